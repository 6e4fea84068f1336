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

#include "app/font_util.h"
#include "app/launcher_store.h"
#include "forms/setting/setting_form.h"
#include "ui/box/list_box.h"
#include "ui/core/markup_builder.h"
#include "tools/shots/shots.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"

namespace {

// The language index of each code the demo draws (the store's table order).
int32_t LanguageType(const std::wstring& code) {
  if (code == L"ar")
    return 13;
  if (code == L"de")
    return 15;
  if (code == L"zh_CN")
    return 1;
  return 0;
}

// Waits until the window has painted and its page scroll has come to rest
// (a generous guard only, so a broken window fails instead of hanging).
bool WaitSettled(SettingForm* form) {
  auto* pages = dynamic_cast<ui::ListBox*>(form->FindControlByName(L"setting_pages"));
  const DWORD start = ::GetTickCount();
  while (form->GetPresentCount() == 0 || form->GetWindowAlpha() != 255 ||
         (pages && pages->scroll_animation().IsPlaying())) {
    if (::GetTickCount() - start > 10000)
      return false;
    tools::Pump(20);
  }
  tools::Pump(200);
  return true;
}

bool Save(SettingForm* form, const std::wstring& path) {
  const bool ok = WaitSettled(form) && tools::WriteFileBytes(path, ui::TestSeam::RenderPng(form));
  fwprintf(ok ? stdout : stderr, L"%ls %ls\n", ok ? L"saved" : L"cannot save", path.c_str());
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    fwprintf(stderr, L"usage: tvl_setting_shots RESOURCES_DIR OUT_DIR LANGUAGE...\n");
    return 2;
  }
  const std::wstring resources = argv[1];
  const std::wstring out = argv[2];
  tools::LoadPrivateFonts(resources + L"\\fonts");
  FontUtil::SetPreferredFaces();
  ui::MarkupBuilder::InstallGlobalResourceLoader();
  ui::UiGlobals::Startup(resources + L"\\", nullptr, L"themes\\default\\", argv[3]);
  HWND owner = ::CreateWindowExW(0, L"STATIC", L"Launcher", WS_POPUP, 0, 0, 1024, 768, nullptr,
                                 nullptr, nullptr, nullptr);

  LauncherStore store;
  store.mainWindow = owner;
  store.envConfig.gamePath = L"C:\\Program Files\\Tarnvale Launcher\\Tarnvale Game";
  store.envConfig.closeToHide = true;
  store.envConfig.downloadLimit = true;
  store.envConfig.downloadSpeed = 2048;
  store.launcherVersion = "1.4.2";
  store.displayVersion = "2.0.17";

  const wchar_t* const pages[] = {L"general", L"resources", L"version"};
  bool all = true;
  for (int i = 3; i < argc; ++i) {
    const std::wstring language = argv[i];
    if (language == L"ar") {
      // The launcher's own face has no Arabic and Wine links no fallback to
      // it; Wine's Tahoma carries Latin and Arabic.
      ui::UiGlobals::SetSystemFontFaces(L"Tahoma", L"Tahoma", L"Tahoma");
      ui::UiGlobals::SetButtonFontFaces(L"Tahoma", L"Tahoma", L"Tahoma");
    } else {
      FontUtil::SetPreferredFaces();
    }
    if (i > 3 || language == L"ar") {
      ui::UiGlobals::SetLanguage(language);
      ui::UiGlobals::ReloadSkin(std::wstring(), nullptr);
    }
    store.envConfig.languageType = LanguageType(language);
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
  ::DestroyWindow(owner);
  ui::UiGlobals::Shutdown();
  return all ? 0 : 1;
}
