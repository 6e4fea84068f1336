// tvl_page_shots: the demo's pictures of the main window's pages.
//
//   tvl_page_shots RESOURCES_DIR OUT_DIR LANGUAGE...
//
// Starts the framework on the launcher's own theme with the launcher's fonts,
// and for each language code shows the main window over a store of its own
// and walks it through the pages the update flow shows, by publishing a
// state and sending the main window the messages the pipeline sends: the
// install page (no game), the check page at 3 of 5 files, the download page
// mid-way, the same paused, the pre-download start page, its progress page
// and its finished page. Each is saved as OUT_DIR\page-LANGUAGE-NAME.png.
// Exit 0 when every picture was written, 1 otherwise, 2 on a usage error.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "app/font_util.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "forms/main/main_form.h"
#include "ui/control/control.h"
#include "ui/core/markup_builder.h"
#include "tools/shots/shots.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"

namespace {

bool Save(ui::Window* window, const std::wstring& path) {
  const DWORD start = ::GetTickCount();
  while (window->GetPresentCount() == 0 || window->GetWindowAlpha() != 255) {
    if (::GetTickCount() - start > 10000)
      break;
    tools::Pump(20);
  }
  window->Invalidate(window->GetRoot()->GetPos());
  // Tab pages slide in; let them settle.
  tools::Pump(600);
  const bool ok = tools::WriteFileBytes(path, ui::TestSeam::RenderPng(window));
  fwprintf(ok ? stdout : stderr, L"%ls %ls\n", ok ? L"saved" : L"cannot save", path.c_str());
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    fwprintf(stderr, L"usage: tvl_page_shots RESOURCES_DIR OUT_DIR LANGUAGE...\n");
    return 2;
  }
  const std::wstring resources = argv[1];
  const std::wstring out = argv[2];
  tools::LoadPrivateFonts(resources + L"\\fonts");
  FontUtil::SetPreferredFaces();
  ui::MarkupBuilder::InstallGlobalResourceLoader();
  ui::UiGlobals::Startup(resources + L"\\", nullptr, L"themes\\default\\", argv[3]);
  bool all = true;
  for (int i = 3; i < argc; ++i) {
    const std::wstring language = argv[i];
    if (i > 3) {
      ui::UiGlobals::SetLanguage(language);
      ui::UiGlobals::ReloadSkin(std::wstring(), nullptr);
    }
    LauncherStore store;
    {
      pbase::AutoLock hold(store.lock);
      store.envConfig.language.assign(language.begin(), language.end());
      // A folder without the game: the install page.
      store.envConfig.gamePath = L"C:\\Games\\Tarnvale Game";
      store.displayVersion = "1.0.2";
    }
    auto* form = new MainForm(&store);
    HWND window = form->CreateAndShow();
    if (!window) {
      all = false;
      continue;
    }
    const std::wstring prefix = out + L"\\page-" + language + L"-";
    auto send = [window](UINT message, WPARAM w, LPARAM l) {
      ::SendMessageW(window, message, w, l);
    };

    send(LauncherMessage::kGameButtonRefresh, 0, 0);
    all = Save(form, prefix + L"install.png") && all;

    store.published.SetCurrent(2, 1);
    send(LauncherMessage::kRefreshState, 0, 0);
    send(LauncherMessage::kCheckProgress, 0x50003, 60);
    all = Save(form, prefix + L"check.png") && all;

    store.published.SetCurrent(5, 1);
    send(LauncherMessage::kRefreshState, 0, 0);
    const int64_t total = static_cast<int64_t>(2.4 * 1073741824.0);
    send(LauncherMessage::kDownloadProgress, static_cast<WPARAM>(total),
         static_cast<LPARAM>(total * 0.425));
    send(LauncherMessage::kDownloadSpeed, 3725, 5 * 1048576 + 262144);
    all = Save(form, prefix + L"download.png") && all;
    send(LauncherMessage::kDownloadPaused, 0, 1);
    all = Save(form, prefix + L"download-paused.png") && all;

    store.published.SetCurrent(7, 1);
    send(LauncherMessage::kPreDownloadStatus, 1, 0);
    all = Save(form, prefix + L"predlc-before.png") && all;
    store.published.SetPreDownload(true, 5);
    send(LauncherMessage::kPreDownloadStatus, 2, 1);
    send(LauncherMessage::kDownloadProgress, 3ull << 30, 1288490188);
    send(LauncherMessage::kPreDownloadTick, 0, 0);
    all = Save(form, prefix + L"predlc-download.png") && all;
    store.published.SetPreDownload(false, 0);
    send(LauncherMessage::kPreDownloadStatus, 3, 0);
    all = Save(form, prefix + L"predlc-finish.png") && all;

    ::DestroyWindow(window);
    tools::Pump(50);
  }
  ui::UiGlobals::Shutdown();
  return all ? 0 : 1;
}
