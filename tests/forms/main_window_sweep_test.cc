// A player's pointer over every control of the main window that reacts to a
// click (tests/forms/real_input_sweep.h says what each must do), in each
// page the asset area shows: the install page, the check, the download, the
// download held, and the game at rest with the game button; and at rest
// beside a pre-download offered and one downloading. Every row sweeps the
// whole window, so the caption's gear, minimise and close buttons and the
// link row are met in every page.
//
// Nothing real starts: the flow's starts are noted by the store's state
// factories, the links' addresses by its shell seam, and the close's hide
// and exit are kept from the window and noted; the install folder's button
// opens the real install-folder window over the main window, the
// pre-download's start the real confirmation and the gear the real settings
// window, each closed again before the next control. The pause buttons drive
// the process's download manager, whose reports reach this window as they
// reach the launcher's.
#include <windows.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/pipeline_hooks.h"
#include "app/store_download_events.h"
#include "base/critical_section.h"
#include "forms/dialogs/pre_dlc_form.h"
#include "forms/dialogs/setup_path_form.h"
#include "forms/main/main_form.h"
#include "forms/main/pages/page_windows.h"
#include "forms/main/pages/predownload_rules.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"
#include "tests/app/test_paths.h"
#include "tests/forms/main_window_fixture.h"
#include "tests/forms/real_input_sweep.h"
#include "tests/support/temp_dir.h"
#include "tools/driver/real_input.h"
#include "ui/control/button.h"
#include "ui/core/test_seam.h"
#include "update/download/download_events.h"

namespace test {
namespace {

// What the fixture's seams noted, from any thread.
class Notes {
 public:
  void Add(const std::string& line) {
    pbase::AutoLock hold(lock_);
    fresh_ += line + "\n";
    all_ += line + "\n";
  }
  // The lines since the last call.
  std::string TakeFresh() {
    pbase::AutoLock hold(lock_);
    std::string fresh;
    fresh.swap(fresh_);
    return fresh;
  }
  std::string All() {
    pbase::AutoLock hold(lock_);
    return all_;
  }

 private:
  pbase::CriticalSection lock_;
  std::string fresh_;
  std::string all_;
};

// The close's hide and exit, kept from the window (a hidden window cannot
// be swept, an exit would end thread 0's loop) and noted instead.
Notes* g_notes = nullptr;
WNDPROC g_window_proc = nullptr;

LRESULT CALLBACK KeepHideAndExit(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == LauncherMessage::kHideToTray || message == LauncherMessage::kExitLauncher) {
    g_notes->Add(message == LauncherMessage::kHideToTray ? "hide to tray" : "exit");
    return 0;
  }
  return ::CallWindowProcW(g_window_proc, hwnd, message, wparam, lparam);
}

struct MainSweepRow {
  const char* name;
  // The game's program in its folder.
  bool installed;
  // The flow's state as thread 1 published it.
  int32_t type;
  int32_t phase;
  // The downloads held before the sweep, and after it (the pause buttons'
  // clicks toggle them).
  bool paused;
  bool paused_after;
  // The pre-download area's page (MainComponents::kPreDownloadPage...): a
  // pre-download offered, or running (its state at the download step).
  int32_t predownload_page;
  // Controls the row must find among those it sweeps.
  std::vector<const char*> expected;
  // Lines the row's clicks must leave among the notes.
  std::vector<const char*> effects;
};

// The row by its name in a failure's message.
void PrintTo(const MainSweepRow& row, std::ostream* out) {
  *out << row.name;
}

class MainWindowSweepTest : public MainWindowTest,
                            public testing::WithParamInterface<MainSweepRow>,
                            public RealInputSweep {
 protected:
  void SetUp() override {
    const MainSweepRow& row = GetParam();
    ::CreateDirectoryW(dir_.Join(L"save").c_str(), nullptr);
    cwd_ = std::make_unique<ScopedCurrentDirectory>(dir_.path());
    ui::TestSeam::SetEnabledForTesting(true);
    if (row.installed)
      game_.WriteFile(L"TALO.exe", "MZ");
    {
      pbase::AutoLock hold(store_.lock);
      // An install makes the folder it goes to.
      store_.envConfig.gamePath = row.installed ? game_.path() : game_.Join(L"Tarnvale");
      store_.envConfig.closeToHide = true;
    }
    // The install's click asks for 4 GiB on the game's drive; the machine
    // running the tests may have less.
    store_.freeSpaceQuery = [](const std::wstring&, uint64_t* free_bytes) {
      *free_bytes = 64ull << 30;
      return true;
    };
    store_.SetStateFactoriesForTesting(
        [this](int32_t phase) {
          notes_.Add("start phase " + std::to_string(phase));
          return StatePtr();
        },
        nullptr);
    saved_windows_ = MainComponents::GetPageWindows();
    MainComponents::GetPageWindows().open_setup_path =
        [this](HWND owner, MainComponents::WindowResult result) {
          auto* form = new SetupPathForm(&store_);
          form->SetResultCallback(std::move(result));
          return form->ShowModal(owner);
        };
    MainComponents::GetPageWindows().open_predownload_confirm =
        [this](HWND owner, MainComponents::WindowResult result) {
          auto* form = new PreDlcForm(&store_);
          form->SetResultCallback(std::move(result));
          return form->ShowModal(owner);
        };
    download_events_ = std::make_unique<StoreDownloadEvents>(&store_);
    SetDownloadEvents(download_events_.get());

    StartWindow();
    if (HasFatalFailure())
      return;
    g_notes = &notes_;
    threads_->RunOn(0, [this] {
      store_.SetShellOpenForTesting(
          [this](HWND, const std::wstring& url) { notes_.Add("open " + Narrow(url)); });
      // The link row as the launcher fills it from the theme's common
      // configuration.
      store_.LoadCommonConfig();
      form_->RefreshJumpLinks();
      g_window_proc = reinterpret_cast<WNDPROC>(
          ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeepHideAndExit)));
    });
    store_.published.SetCurrent(row.type, row.phase);
    Send(LauncherMessage::kRefreshState);
    if (row.predownload_page != MainComponents::kPreDownloadPageNone) {
      const bool running = row.predownload_page == MainComponents::kPreDownloadPageDownload;
      store_.published.SetPreDownload(running, running ? 5 : 0);
      Send(LauncherMessage::kPreDownloadStatus, static_cast<WPARAM>(row.predownload_page), 0);
    }
    if (row.paused) {
      // Held as the player's pause holds them: on thread 1, the report
      // reaching the window.
      threads_->RunOn(1, [] { PipelineHooks::PauseAllTransfers(); });
      ASSERT_TRUE(WaitUntil([&] { return GameButtonTextId() == MainForm::kPausedTextId; }))
          << "the pause's report did not reach the window";
    }
    real_input::Rest();
  }

  void TearDown() override {
    real_input::Release();
    real_input::Rest();
    if (threads_) {
      threads_->RunOn(1, [] {
        if (PipelineHooks::DownloadsPaused())
          PipelineHooks::ResumeTransfers();
      });
    }
    MainWindowTest::TearDown();
    SetDownloadEvents(nullptr);
    MainComponents::GetPageWindows() = saved_windows_;
    g_notes = nullptr;
    ui::TestSeam::SetEnabledForTesting(false);
    cwd_.reset();
  }

  std::wstring GameButtonTextId() {
    std::wstring id;
    threads_->RunOn(0, [&] { id = form_->game_button()->GetTextId(); });
    return id;
  }

  // RealInputSweep:
  bool OnSweptWindow(HWND window, const std::function<void(ui::Window*)>& task) override {
    return threads_->OnWindow(window, task);
  }
  HWND ShowAgain() override {
    ADD_FAILURE() << "a click ended the main window";
    return nullptr;
  }
  // The windows a click opened over the main window (the settings, the
  // install folder) closed as their close box closes them, and the main
  // window given back: enabled, and active again as the system hands the
  // activation back to the owner of the window that went.
  void AfterClick(HWND window) override {
    std::vector<HWND> opened;
    threads_->RunOn(0, [&] {
      for (ui::Window* w : ui::UiGlobals::GetWindows()) {
        HWND hwnd = w->GetHWND();
        if (hwnd != window && ::IsWindow(hwnd) && ::IsWindowVisible(hwnd))
          opened.push_back(hwnd);
      }
    });
    for (HWND w : opened) {
      ::PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
      EXPECT_TRUE(WaitUntil([w] { return !::IsWindow(w); })) << Named(w, window) << " stayed";
    }
    EXPECT_TRUE(WaitUntil([window] { return ::IsWindowEnabled(window) != FALSE; }))
        << "the main window was not given back";
    if (!opened.empty()) {
      EXPECT_TRUE(WaitUntil([window] { return ::GetForegroundWindow() == window; }))
          << "the main window did not come back to the foreground but "
          << Named(::GetForegroundWindow(), window);
    }
  }
  std::string TakeEffects() override { return notes_.TakeFresh(); }

  TempDir dir_;
  TempDir game_;
  Notes notes_;
  std::unique_ptr<ScopedCurrentDirectory> cwd_;
  MainComponents::PageWindows saved_windows_;
  std::unique_ptr<StoreDownloadEvents> download_events_;
};

TEST_P(MainWindowSweepTest, EveryClickableControlLightsShowsItsCursorAndTakesARealClick) {
  const MainSweepRow& row = GetParam();
  HWND window = hwnd_;
  ASSERT_TRUE(WaitResting(window));
  std::vector<std::string> addresses;
  {
    pbase::AutoLock hold(store_.lock);
    for (const JumpLinkInfo& link : store_.jumpLinks)
      addresses.push_back(store_.linkUrls[link.linkKey]);
  }
  EXPECT_FALSE(addresses.empty()) << "the link row is empty";

  Sweep(&window, nullptr, nullptr, row.expected);

  const std::string notes = notes_.All();
  for (const char* effect : row.effects)
    EXPECT_NE(std::string::npos, notes.find(std::string(effect) + "\n"))
        << "no \"" << effect << "\" among the notes:\n"
        << notes;
  // The pause button's click reached the download manager, whose report
  // reached the page that shows it: the game button's text, or during a
  // pre-download its own page.
  const bool predownloading = row.predownload_page == MainComponents::kPreDownloadPageDownload;
  EXPECT_TRUE(WaitUntil([&] {
    bool paused = false;
    threads_->RunOn(1, [&] { paused = PipelineHooks::DownloadsPaused(); });
    const bool shown = predownloading ? store_.preDownloadPaused.load()
                                      : GameButtonTextId() == MainForm::kPausedTextId;
    return paused == row.paused_after && shown == row.paused_after;
  })) << "the downloads are " << (row.paused_after ? "not held" : "held")
      << " after the sweep, or the window does not show it; the game button says "
      << Narrow(GameButtonTextId());
  // Each link opened its own address.
  for (const std::string& address : addresses)
    EXPECT_NE(std::string::npos, notes.find("open " + address + "\n"))
        << address << " was not opened; the notes:\n"
        << notes;
}

constexpr int32_t kNoPreDownload = MainComponents::kPreDownloadPageNone;

// The caption's buttons, met in every row.
#define CAPTION "btn_settings", "minbtn", "btn_close"

const MainSweepRow kRows[] = {
    // Nothing installed: the install page's folder button and the game
    // button's install.
    {"Install", false, 7, 1, false, false, kNoPreDownload, {CAPTION, "btn_set_path", "btn_game"},
     {"hide to tray", "start phase 1"}},
    // The files are checked: nothing in the page takes a click, the game
    // button waits.
    {"Check", true, 2, 1, false, false, kNoPreDownload, {CAPTION}, {"hide to tray"}},
    // The download runs: its pause button.
    {"Download", true, 5, 1, false, true, kNoPreDownload, {CAPTION, "btn_download_ctrl"},
     {"hide to tray"}},
    // The download held: the same button continues it.
    {"Paused", true, 5, 1, true, false, kNoPreDownload, {CAPTION, "btn_download_ctrl"},
     {"hide to tray"}},
    // Installed and current, at rest: the game button plays.
    {"AtRest", true, 7, 1, false, false, kNoPreDownload, {CAPTION, "btn_game"},
     {"hide to tray", "start phase 1"}},
    // At rest with a pre-download offered: its start button asks first (the
    // confirmation window, closed unanswered).
    {"PreDownloadOffered", true, 7, 1, false, false, MainComponents::kPreDownloadPageBefore,
     {CAPTION, "btn_game", "btn_download_ctrl"}, {"hide to tray", "start phase 1"}},
    // At rest with a pre-download downloading: its pause button holds it.
    {"PreDownloadRunning", true, 7, 1, false, true, MainComponents::kPreDownloadPageDownload,
     {CAPTION, "btn_game", "btn_download_ctrl"}, {"hide to tray", "start phase 1"}},
};

#undef CAPTION

INSTANTIATE_TEST_SUITE_P(Pages,
                         MainWindowSweepTest,
                         testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<MainSweepRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace test
