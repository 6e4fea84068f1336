// tvl_setting_shots: the demo's pictures of the settings window.
//
//   tvl_setting_shots RESOURCES_DIR OUT_DIR LANGUAGE...
//
// Starts the framework on the launcher's own theme (RESOURCES_DIR holds
// "themes" and "lang") with the launcher's bundled fonts, then, for each
// language code, opens the settings window over a hidden main window, and
// saves the offscreen render of each page (its tab chosen, the pages
// scrolled to it) as OUT_DIR\settings-LANGUAGE-{general,resources,version}.png.
// The settings shown are fixed (a download limit of 2048 KB/s, tray on
// close), so the pictures do not depend on the machine. Nothing is answered:
// the window is destroyed once saved. Exit 0 when every picture was written,
// 1 otherwise, 2 on a usage error.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "app/launcher_store.h"
#include "forms/setting/setting_form.h"
#include "tools/shots/shot_state.h"
#include "tools/shots/shots.h"
#include "tools/shots/theme_shots.h"
#include "ui/box/list_box.h"
#include "ui/core/ui_globals.h"

namespace {

// Saves the window once its page scroll has come to rest.
bool Save(SettingForm* form, const std::wstring& path) {
  auto* pages = dynamic_cast<ui::ListBox*>(form->FindControlByName(L"setting_pages"));
  return tools::SaveSettled(form, path, 200,
                            [pages] { return !pages || !pages->scroll_animation().IsPlaying(); });
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  tools::ThemeShots shots(L"tvl_setting_shots");
  if (!shots.Start(argc, argv))
    return tools::kUsageError;
  const std::wstring& out = shots.out();
  HWND owner = shots.Owner();

  LauncherStore store;
  store.mainWindow = owner;
  tools::shot_state::Fill(&store);
  store.envConfig.closeToHide = true;

  const wchar_t* const pages[] = {L"general", L"resources", L"version"};
  bool all = true;
  for (const std::wstring& language : shots.languages()) {
    shots.UseLanguage(language);
    store.envConfig.languageType = tools::LanguageTypeOf(language);
    auto* form = new SettingForm(&store);
    if (!form->ShowModal(owner)) {
      all = false;
      continue;
    }
    std::weak_ptr<pbase::WeakFlag> alive = form->GetWeakFlag();
    for (int32_t page = 0; page < SettingForm::kPageCount && !alive.expired(); ++page) {
      if (page > 0) {
        auto* tabs = dynamic_cast<ui::ListBox*>(form->FindControlByName(L"setting_btns"));
        if (tabs)
          tabs->SelectItem(page, false, true);
      }
      all = Save(form, out + L"\\settings-" + language + L"-" + pages[page] + L".png") && all;
    }
    if (!alive.expired())
      ::DestroyWindow(form->GetHWND());
    tools::Pump(50);
  }
  store.mainWindow = nullptr;
  return shots.Finish(all);
}
