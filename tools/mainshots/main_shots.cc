// tvl_main_shots: the demo's pictures of the launcher's main window.
//
//   tvl_main_shots RESOURCES_DIR OUT_DIR LANGUAGE...
//
// Starts the framework on the launcher's own theme (RESOURCES_DIR holds
// "themes", "lang" and "fonts") with the launcher's bundled fonts loaded
// privately and preferred as the launcher prefers them, takes the theme's
// common configuration (titles and link row) into a store of its own, and for
// each language code shows the main window and saves its offscreen render as
// OUT_DIR\main-LANGUAGE-PAGE.png for the pages the flow's messages bring:
// install, check, download (with the pre-download offered) and paused. Then,
// with the test browser runtime standing in for the real one, the window again
// per language with its web panel showing the runtime's page for the store's
// activity address, as OUT_DIR\main-LANGUAGE-panel.png. Exit 0 when every
// picture was written, 1 otherwise, 2 on a usage error.
#include <windows.h>

#include <stdio.h>

#include <functional>
#include <string>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/util/file_util.h"
#include "base/framework_thread.h"
#include "base/message_loop.h"
#include "base/thread_registry.h"
#include "browser/cef_control_base.h"
#include "browser/cef_manager.h"
#include "forms/main/main_form.h"
#include "test_runtime/test_runtime.h"
#include "tools/shots/shot_state.h"
#include "tools/shots/shots.h"
#include "tools/shots/theme_shots.h"

namespace {

bool Save(ui::Window* window, const std::wstring& path) {
  return tools::SaveSettled(window, path, 200);
}

// A store as a freshly started launcher of `language` would have it, with the
// theme's common configuration (titles, links) and, when given, an activity
// address for the web panel.
void FillStore(LauncherStore* store,
               const std::wstring& language,
               const std::string& common,
               const char* activity_address) {
  tools::shot_state::Fill(store);
  {
    pbase::AutoLock hold(store->lock);
    store->envConfig.language.assign(language.begin(), language.end());
    if (activity_address)
      store->activityAddress = activity_address;
  }
  store->ApplyCommonConfig(common);
}

// Web panel
// The browser's notifications reach the window as tasks posted to thread 0,
// so the panel's pictures are taken from a task inside a running UI loop of
// a registered thread 0 (this thread, for the time of the shots), and its
// waits run the loop itself (a nested run), where those tasks can run.
bool RunLoopUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = ::GetTickCount();
  pbase::MessageLoop* loop = pbase::MessageLoop::current();
  while (!done()) {
    if (::GetTickCount() - start > timeout_ms)
      return false;
    loop->PostDelayedTask([loop] { loop->Quit(); }, pbase::TimeDelta::FromMilliseconds(20));
    loop->Run();
  }
  return true;
}

class PanelShots : public pbase::FrameworkThread {
 public:
  PanelShots(tools::ThemeShots* shots, const std::string& common)
      : pbase::FrameworkThread("MainThread"), shots_(shots), common_(common) {}

  bool ok() const { return ok_; }

 protected:
  void Init() override {
    pbase::ThreadRegistry::RegisterThread(0);
    pbase::MessageLoop::current()->PostTask([this] {
      ok_ = TakeAll();
      pbase::MessageLoop::current()->Quit();
    });
  }
  void Cleanup() override { pbase::ThreadRegistry::UnregisterThread(); }

 private:
  bool TakeAll() {
    cef_test::TestRuntime runtime;
    pux_comp::CefManager::GetInstance()->set_initialized(true);
    bool all = true;
    for (const std::wstring& language : shots_->languages()) {
      shots_->UseLanguage(language);
      LauncherStore store;
      FillStore(&store, language, common_, "https://activity.tarnvale.example/events?id=1");
      auto* form = new MainForm(&store);
      HWND window = form->CreateAndShow();
      if (!window) {
        all = false;
        continue;
      }
      ::SendMessageW(window, LauncherMessage::kGameButtonRefresh, 0, 0);
      // The panel shows itself once the runtime has loaded the page.
      const bool loaded =
          RunLoopUntil([form] { return form->webview() && form->webview()->IsVisible(); }, 10000);
      all = loaded && Save(form, shots_->out() + L"\\main-" + language + L"-panel.png") && all;
      ::DestroyWindow(window);
      all = RunLoopUntil([&runtime] { return runtime.open_browser_count() == 0; }, 10000) && all;
    }
    pux_comp::CefManager::GetInstance()->set_initialized(false);
    return all;
  }

  tools::ThemeShots* shots_;
  std::string common_;
  bool ok_ = false;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  namespace shot_state = tools::shot_state;
  tools::ThemeShots shots(L"tvl_main_shots");
  if (!shots.Start(argc, argv))
    return tools::kUsageError;
  const std::wstring& out = shots.out();
  std::string common;
  FileUtil::ReadTextFile(shots.resources() + L"\\themes\\default\\common_config.json", &common);
  bool all = true;
  for (const std::wstring& language : shots.languages()) {
    shots.UseLanguage(language);
    LauncherStore store;
    FillStore(&store, language, common, nullptr);
    auto* form = new MainForm(&store);
    HWND window = form->CreateAndShow();
    if (!window) {
      all = false;
      continue;
    }
    const std::wstring prefix = out + L"\\main-" + language;
    // The pages as the flow brings them: the install page of a game not yet
    // installed, the check, the download under way and paused, and the
    // pre-download offered beside it.
    ::SendMessageW(window, LauncherMessage::kGameButtonRefresh, 0, 0);
    all = Save(form, prefix + L"-install.png") && all;
    store.published.SetCurrent(1, 1);
    ::SendMessageW(window, LauncherMessage::kGameButtonRefresh, 0, 0);
    ::SendMessageW(window, LauncherMessage::kCheckProgress, shot_state::kCheckCount,
                   shot_state::kCheckPercent);
    all = Save(form, prefix + L"-check.png") && all;
    store.published.SetCurrent(5, 1);
    ::SendMessageW(window, LauncherMessage::kGameButtonRefresh, 0, 0);
    ::SendMessageW(window, LauncherMessage::kDownloadProgress,
                   static_cast<WPARAM>(shot_state::kUpdateTotal),
                   static_cast<LPARAM>(shot_state::kUpdateDone));
    ::SendMessageW(
        window, LauncherMessage::kDownloadSpeed,
        static_cast<WPARAM>(shot_state::SecondsLeft(
            shot_state::kUpdateTotal, shot_state::kUpdateDone, shot_state::kUpdateSpeed)),
        static_cast<LPARAM>(shot_state::kUpdateSpeed));
    ::SendMessageW(window, LauncherMessage::kPreDownloadStatus, 1, 0);
    all = Save(form, prefix + L"-download.png") && all;
    ::SendMessageW(window, LauncherMessage::kDownloadPaused, 0, 1);
    all = Save(form, prefix + L"-paused.png") && all;
    ::DestroyWindow(window);
    tools::Pump(50);
  }
  // Web panel
  {
    PanelShots panel(&shots, common);
    panel.RunOnCurrentThreadWithLoop(pbase::MessageLoop::kUILoop);
    all = panel.ok() && all;
  }
  return shots.Finish(all);
}
