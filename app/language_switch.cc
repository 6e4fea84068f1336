// The store's language switch at run time.
#include "app/font_util.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "ui/core/ui_globals.h"

bool LauncherStore::ApplyLanguage(const std::wstring& language) {
  if (language == ui::UiGlobals::GetLanguage())
    return false;
  ui::UiGlobals::SetLanguage(language);
  FontUtil::SetPreferredButtonFaces();
  // The outside archive may lack or spoil this language's file.
  LoadSkin([] { ui::UiGlobals::ReloadSkin(std::wstring(), nullptr); });
  // The reload dropped the override texts with the texts they belong to; the
  // common configuration sets them again.
  if (LoadCommonConfig())
    NotifyMainWindow(LauncherMessage::kReloadAll, 0, 0);
  return true;
}
