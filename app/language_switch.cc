// The store's language switch at run time.
#include "app/font_util.h"
#include "app/language_text.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "ui/core/ui_globals.h"

bool LauncherStore::ApplyLanguage(const std::wstring& language) {
  if (language == ui::UiGlobals::GetLanguage())
    return false;
  ui::UiGlobals::SetLanguage(language);
  FontUtil::SetPreferredButtonFaces();
  ui::UiGlobals::ReloadSkin(std::wstring(), nullptr);
  // The override texts belong to the texts just replaced; the common
  // configuration sets them again.
  LanguageText::ClearOverrides();
  if (LoadCommonConfig())
    NotifyMainWindow(LauncherMessage::kReloadAll, 0, 0);
  return true;
}
