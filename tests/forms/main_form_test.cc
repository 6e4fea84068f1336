// The main window built from the launcher's own theme into a real layered
// window under Xvfb, on thread 0 of the launcher's two threads: what it binds
// and publishes, the messages it handles itself (pause look of the game
// button, the game's echo and questions, show and hide), the close request
// and close choice as a table, the tray's commands and its balloon request,
// and the tear-down on WM_CLOSE. Boxes go to the recording presenter, which
// answers them as a player would. The settings window is opened by a real
// click on the settings button through the test seam.
#include "forms/main/main_form.h"

#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/data/settings_files.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/pipeline_hooks.h"
#include "app/store_download_events.h"
#include "base/thread_registry.h"
#include "forms/main/notify_tray_data.h"
#include "forms/main/pages/game_button_rules.h"
#include "forms/main/pages/predownload_rules.h"
#include "forms/main/pages/tab_asset_download.h"
#include "forms/main/pages/tab_predlc_download.h"
#include "tests/support/recording_box.h"
#include "forms/setting/setting_form.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"
#include "tests/app/test_paths.h"
#include "tests/forms/main_window_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "ui/box/list_box.h"
#include "ui/box/tab_box.h"
#include "ui/control/button.h"
#include "ui/control/combo.h"
#include "ui/control/label.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/language_table.h"
#include "ui/core/named_fonts.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window_messages.h"
#include "update/download/download_events.h"
#include "update/patch/binpatch.h"

namespace test {
namespace {

// Messages the window was sent that the tests keep from it: the close
// choice's hide and exit, recorded instead of carried out.
std::vector<UINT> g_kept;
WNDPROC g_original_proc = nullptr;

LRESULT CALLBACK KeepCloseChoice(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == LauncherMessage::kHideToTray || message == LauncherMessage::kExitLauncher) {
    g_kept.push_back(message);
    return 0;
  }
  return ::CallWindowProcW(g_original_proc, hwnd, message, wparam, lparam);
}

// The store's messages the window was sent, recorded on their way in.
std::vector<std::vector<LONG_PTR>> g_reports;
WNDPROC g_report_proc = nullptr;

LRESULT CALLBACK RecordReports(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message >= LauncherMessage::kClearHover && message <= LauncherMessage::kDownloadPaused)
    g_reports.push_back({static_cast<LONG_PTR>(message), static_cast<LONG_PTR>(wparam),
                         static_cast<LONG_PTR>(lparam)});
  return ::CallWindowProcW(g_report_proc, hwnd, message, wparam, lparam);
}

// A window standing in for the game: it records what the launcher sends it.
std::vector<std::vector<LONG_PTR>> g_game_messages;
LRESULT CALLBACK GameProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message >= LauncherMessage::kGameRegister && message <= LauncherMessage::kGameEcho)
    g_game_messages.push_back({static_cast<LONG_PTR>(message), static_cast<LONG_PTR>(wparam),
                               static_cast<LONG_PTR>(lparam)});
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

class MainFormTest : public MainWindowTest {
 protected:
  void SetUp() override { Start(ShippedResources()); }

  void Start(const std::wstring& resources) {
    g_kept.clear();
    StartWindow(resources);
  }

  void KeepCloseChoiceMessages() {
    threads_->RunOn(0, [this] {
      g_original_proc = reinterpret_cast<WNDPROC>(
          ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeepCloseChoice)));
    });
  }

  std::wstring GameButtonTextId() {
    std::wstring id;
    threads_->RunOn(0, [&] { id = form_->game_button()->GetTextId(); });
    return id;
  }

  // A window standing in for the game on thread 1, where the launcher sends
  // to it; what it receives is collected in g_game_messages.
  HWND MakeGameWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &GameProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TvlMainFormTestGame";
    HWND game = nullptr;
    threads_->RunOn(1, [&] {
      ::RegisterClassW(&wc);
      game = ::CreateWindowExW(0, wc.lpszClassName, L"game", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                               nullptr, wc.hInstance, nullptr);
      g_game_messages.clear();
    });
    return game;
  }

  // Waits until the game window has received `count` messages and takes them.
  std::vector<std::vector<LONG_PTR>> GameMessages(size_t count) {
    std::vector<std::vector<LONG_PTR>> got;
    WaitUntil([&] {
      bool enough = false;
      threads_->RunOn(1, [&] {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
          ::DispatchMessageW(&m);
        enough = g_game_messages.size() >= count;
      });
      return enough;
    });
    threads_->RunOn(1, [&] { got.swap(g_game_messages); });
    return got;
  }

  // The flow's restarts, recorded on thread 1 by phase instead of made.
  void RecordRestarts(std::vector<int32_t>* restarts) {
    store_.SetStateFactoriesForTesting(
        [restarts](int32_t phase) {
          restarts->push_back(phase);
          return StatePtr();
        },
        nullptr);
  }
};

TEST_F(MainFormTest, BuildsFromItsSkinAndPublishesItself) {
  wchar_t text[32] = {};
  ::GetWindowTextW(hwnd_, text, 32);
  EXPECT_STREQ(L"Launcher", text);
  wchar_t class_name[32] = {};
  ::GetClassNameW(hwnd_, class_name, 32);
  EXPECT_STREQ(L"Launcher", class_name);
  EXPECT_TRUE(::GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(0, ::GetWindowLongW(hwnd_, GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(::IsWindowVisible(hwnd_));

  EXPECT_EQ(hwnd_, store_.GetMainWindow());
  EXPECT_EQ(hwnd_, ::GetPropW(hwnd_, L"_TVL_LAUNCHER_"));
  threads_->RunOn(0, [this] {
    ASSERT_NE(nullptr, form_->tray());
    EXPECT_EQ(form_->tray(), ::GetPropW(hwnd_, L"NotifyTrayData"));
    // The tray menu: open, then exit, each id a message to this window.
    std::vector<uint32_t> ids;
    for (const auto& item : form_->tray()->menu_items())
      ids.push_back(item.first);
    EXPECT_EQ(
        (std::vector<uint32_t>{LauncherMessage::kShowMainWindow, LauncherMessage::kExitLauncher}),
        ids);
    EXPECT_EQ(2, ::GetMenuItemCount(form_->tray()->popup_menu()));
    // The areas the pages live in are bound; the button waits, disabled,
    // for the first state of the flow.
    ASSERT_NE(nullptr, form_->game_button());
    EXPECT_FALSE(form_->game_button()->IsEnabled());
    EXPECT_EQ(L"STRING_START_GAME", form_->game_button()->GetTextId());
    EXPECT_NE(nullptr, form_->asset_tabs());
    EXPECT_NE(nullptr, form_->predownload_tabs());
    // The web panel is the placeholder the factory makes.
    for (const wchar_t* name : {L"webview", L"webview_debug"}) {
      ui::Control* panel = form_->FindControlByName(name);
      ASSERT_NE(nullptr, panel) << name;
      EXPECT_NE(std::string::npos, std::string(typeid(*panel).name()).find("CefDummyControl"));
    }
  });
}

// Scripts wait for the flow through the seam tree's root: it carries the
// snapshot thread 1 published, as it is at the time of the question.
TEST_F(MainFormTest, SeamTreeRootCarriesThePublishedState) {
  const struct {
    int32_t type;
    int32_t phase;
    bool pre_download;
    int32_t step;
    const char* expected[4];
  } cases[] = {
      {0, 0, false, 0, {"0", "0", "false", "0"}},
      {7, 1, false, 0, {"7", "1", "false", "0"}},
      {5, 0, true, 5, {"5", "0", "true", "5"}},
  };
  const char* const fields[] = {"stateType", "statePhase", "preDownload", "preDownloadStep"};
  for (const auto& c : cases) {
    store_.published.SetCurrent(c.type, c.phase);
    store_.published.SetPreDownload(c.pre_download, c.step);
    std::string tree;
    threads_->RunOn(0, [&] { tree = ui::TestSeam::DescribeTree(form_); });
    for (int i = 0; i < 4; ++i) {
      std::string value;
      EXPECT_TRUE(seam::ReadField(tree, "", fields[i], &value)) << fields[i];
      EXPECT_EQ(c.expected[i], value) << fields[i] << " of type " << c.type;
    }
  }
  // Only the main window's root carries them.
  std::string tree;
  threads_->RunOn(0, [&] { tree = ui::TestSeam::DescribeTree(form_); });
  EXPECT_EQ(tree.find("\"stateType\""), tree.rfind("\"stateType\""));
}

TEST_F(MainFormTest, BuildsOnlyTheExactBrowserTag) {
  const struct {
    const wchar_t* tag;
    bool built;
  } cases[] = {
      {L"CefControl", true},   {L"cefcontrol", false}, {L"CEFCONTROL", false},
      {L"CefControlX", false}, {L"CefContro", false},  {L"", false},
  };
  threads_->RunOn(0, [&] {
    for (const auto& c : cases) {
      ui::Control* control = form_->CreateControl(c.tag);
      EXPECT_EQ(c.built, control != nullptr) << std::string(c.tag, c.tag + wcslen(c.tag));
      delete control;
    }
  });
}

TEST_F(MainFormTest, PauseKeepsTheButtonTextToPutBack) {
  // Paused twice in a row: the second report must not save the paused text,
  // so the resume brings START back.
  Send(LauncherMessage::kDownloadPaused, 0, 1);
  EXPECT_EQ(L"STRING_DLC_PAUSED", GameButtonTextId());
  Send(LauncherMessage::kDownloadPaused, 0, 1);
  EXPECT_EQ(L"STRING_DLC_PAUSED", GameButtonTextId());
  Send(LauncherMessage::kDownloadPaused, 0, 0);
  EXPECT_EQ(L"STRING_START_GAME", GameButtonTextId());

  // While the pre-download downloads, the pause is its own and the button
  // keeps its text.
  store_.published.SetPreDownload(true, 5);
  Send(LauncherMessage::kDownloadPaused, 0, 1);
  EXPECT_EQ(L"STRING_START_GAME", GameButtonTextId());
}

TEST_F(MainFormTest, HandledMessagesReturnZeroAndAnswerTheGame) {
  HWND game = MakeGameWindow();
  ASSERT_NE(nullptr, game);
  EXPECT_EQ(0, Send(LauncherMessage::kGameRegister, 0, reinterpret_cast<LPARAM>(game)));
  EXPECT_EQ(0, Send(LauncherMessage::kGameRegister, 0, reinterpret_cast<LPARAM>(game)));
  EXPECT_EQ(std::vector<HWND>{game}, store_.GetGameWindows());

  // Without pre-download pages every question gets its zero reply.
  const UINT questions[] = {LauncherMessage::kGameEcho, LauncherMessage::kGameAskSpeed,
                            LauncherMessage::kGameAskPreDownloadState,
                            LauncherMessage::kGameAskPreDownloadValues};
  for (UINT question : questions)
    EXPECT_EQ(0, Send(question, 7, 9));
  EXPECT_EQ((std::vector<std::vector<LONG_PTR>>{{LauncherMessage::kGameEcho, 0, 0},
                                                {LauncherMessage::kGameSpeed, 0, 0},
                                                {LauncherMessage::kGamePreDownloadState, 0, 0},
                                                {LauncherMessage::kGamePreDownloadValues, 0, 0}}),
            GameMessages(4));
  threads_->RunOn(1, [&] { ::DestroyWindow(game); });

  // Progress with nothing to show it on is taken and dropped.
  for (UINT message : {LauncherMessage::kClearHover, LauncherMessage::kDownloadSpeed,
                       LauncherMessage::kDownloadProgress, LauncherMessage::kCheckProgress,
                       LauncherMessage::kPeriodicRefresh, LauncherMessage::kGameButtonRefresh,
                       LauncherMessage::kPreDownloadStatus, LauncherMessage::kPreDownloadTick,
                       LauncherMessage::kRefreshState, LauncherMessage::kReloadAll}) {
    EXPECT_EQ(0, Send(message, 5, 6)) << message;
  }
}

// Download reports go to the page the player sees: the asset area's
// download page, or, while the pre-download downloads (step 5), its progress
// page; a report for a page not shown is dropped. The pre-download status
// selects a page by the low 32 bits of its index; 4 and -1 keep the page.
TEST_F(MainFormTest, DownloadReportsReachOnlyTheShownPage) {
  const UINT progress = LauncherMessage::kDownloadProgress;
  const UINT speed = LauncherMessage::kDownloadSpeed;
  const struct {
    const char* what;
    int32_t type;              // the game phase's state, which picks the asset page
    int32_t predownload_step;  // 0: no pre-download
    WPARAM predownload_page;   // the status message's page index
    UINT message;
    WPARAM w;
    LPARAM l;
    int64_t asset_total;        // the asset download page's total afterwards
    int64_t predownload_total;  // the pre-download progress page's total afterwards
    int32_t predownload_seconds;
  } cases[] = {
      {"asset download page shown", 5, 0, 0, progress, 1000, 10, 1000, 0, 0},
      {"asset check page shown", 2, 0, 0, progress, 2000, 20, 1000, 0, 0},
      {"asset page at rest", 7, 0, 0, progress, 2500, 25, 1000, 0, 0},
      {"pre-download downloading, its progress page shown", 7, 5, 2, progress, 3000, 30, 1000, 3000,
       0},
      {"pre-download at another step goes to the assets", 5, 3, 2, progress, 3500, 35, 3500, 3000,
       0},
      {"pre-download downloading, its start page shown", 7, 5, 1, progress, 4000, 40, 3500, 3000,
       0},
      {"speed on the shown progress page", 7, 5, 2, speed, 55, 4096, 3500, 3000, 55},
      {"speed with the finished page shown", 7, 5, 3, speed, 66, 4096, 3500, 3000, 55},
      {"page index in the low 32 bits", 7, 5, 0x100000002ull, speed, 77, 4096, 3500, 3000, 77},
      {"page 4 keeps the page", 7, 5, 4, speed, 88, 4096, 3500, 3000, 88},
      {"page -1 keeps the page", 7, 5, static_cast<WPARAM>(-1), speed, 99, 8192, 3500, 3000, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store_.published.SetCurrent(c.type, 1);
    store_.published.SetPreDownload(c.predownload_step != 0, c.predownload_step);
    Send(LauncherMessage::kRefreshState);
    // -11 only refreshes the page's texts.
    Send(LauncherMessage::kPreDownloadStatus, c.predownload_page, -11);
    Send(c.message, c.w, c.l);
    threads_->RunOn(0, [&] {
      auto* asset = dynamic_cast<MainComponents::TabAssetDownload*>(
          form_->asset_tabs()->GetItemAt(MainComponents::kAssetPageDownload));
      auto* predownload = dynamic_cast<MainComponents::TabPreDlcDownload*>(
          form_->predownload_tabs()->GetItemAt(MainComponents::kPreDownloadPageDownload));
      ASSERT_NE(nullptr, asset);
      ASSERT_NE(nullptr, predownload);
      EXPECT_EQ(c.asset_total, asset->total_bytes());
      EXPECT_EQ(c.predownload_total, predownload->total_bytes());
      EXPECT_EQ(c.predownload_seconds, predownload->remaining_seconds());
    });
  }

  // The game's questions are answered from the shown progress page: its
  // sizes, and its speed while the flow is not busy (a patch request, type
  // 4, is not), else zeros.
  HWND game = MakeGameWindow();
  ASSERT_NE(nullptr, game);
  Send(LauncherMessage::kGameRegister, 0, reinterpret_cast<LPARAM>(game));
  Send(LauncherMessage::kGameAskPreDownloadValues);
  store_.published.SetCurrent(4, 1);
  Send(LauncherMessage::kGameAskSpeed);
  store_.published.SetCurrent(5, 1);
  Send(LauncherMessage::kGameAskSpeed);
  EXPECT_EQ((std::vector<std::vector<LONG_PTR>>{{LauncherMessage::kGamePreDownloadValues, 3000, 30},
                                                {LauncherMessage::kGameSpeed, 99, 8192},
                                                {LauncherMessage::kGameSpeed, 0, 0}}),
            GameMessages(3));
  threads_->RunOn(1, [&] { ::DestroyWindow(game); });
}

// The worker's progress reports of one frame reach the window as one batch:
// the newest of each kind, in the order of first arrival, so a report
// overtaken inside the frame costs the window nothing; and a message of
// another kind sends the reports before it, so the pause's zero speed is
// what stays.
TEST_F(MainFormTest, ReportsOfOneFrameReachTheWindowOnceWithTheNewest) {
  store_.published.SetCurrent(5, 1);
  Send(LauncherMessage::kRefreshState);
  MainComponents::TabAssetDownload* page = nullptr;
  threads_->RunOn(0, [&] {
    page = dynamic_cast<MainComponents::TabAssetDownload*>(
        form_->asset_tabs()->GetItemAt(MainComponents::kAssetPageDownload));
    g_reports.clear();
    g_report_proc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordReports)));
  });
  ASSERT_NE(nullptr, page);
  // Sent from inside one task of thread 0, so the batch cannot be delivered
  // between them however the machine schedules the threads; the last
  // message (one the window handles by doing nothing) closes the batch, so
  // when it has been handled everything before it has been delivered.
  auto send = [&](std::vector<std::vector<LONG_PTR>> messages) {
    messages.push_back({LauncherMessage::kClearHover, 0, 0});
    threads_->RunOn(0, [&] {
      g_reports.clear();
      for (const auto& m : messages)
        store_.NotifyMainWindow(static_cast<uint32_t>(m[0]), static_cast<WPARAM>(m[1]), m[2]);
    });
    EXPECT_TRUE(WaitUntil([&] {
      bool done = false;
      threads_->RunOn(0, [&] {
        done = !g_reports.empty() && g_reports.back()[0] == LauncherMessage::kClearHover;
      });
      return done;
    }));
    std::vector<std::vector<LONG_PTR>> got;
    threads_->RunOn(0, [&] { got = g_reports; });
    got.pop_back();
    return got;
  };
  auto texts = [&] {
    std::wstring info, speed;
    threads_->RunOn(0, [&] {
      info = page->info_label()->GetText();
      speed = page->speed_label()->GetText();
    });
    return info + L"|" + speed;
  };

  const std::vector<LONG_PTR> first = {LauncherMessage::kDownloadProgress, 1 << 30, 1 << 20};
  const std::vector<LONG_PTR> speed = {LauncherMessage::kDownloadSpeed, 5, 2 << 20};
  const std::vector<LONG_PTR> last = {LauncherMessage::kDownloadProgress, 1 << 30, 300 << 20};
  EXPECT_EQ((std::vector<std::vector<LONG_PTR>>{last, speed}), send({first, speed, last}));
  const std::wstring shown = texts();
  EXPECT_NE(std::wstring::npos, shown.find(L"2.00M")) << shown;
  EXPECT_NE(std::wstring::npos, shown.find(L"300.00M")) << shown;

  // The same reports again, in another order: delivered as they came.
  EXPECT_EQ((std::vector<std::vector<LONG_PTR>>{speed, last}), send({speed, last}));
  EXPECT_EQ(shown, texts());

  // A speed report, then the pause within the same frame: the pause comes
  // last, and its zero speed stays.
  const std::vector<LONG_PTR> faster = {LauncherMessage::kDownloadSpeed, 7, 4 << 20};
  const std::vector<LONG_PTR> pause = {LauncherMessage::kDownloadPaused, 0, 1};
  EXPECT_EQ((std::vector<std::vector<LONG_PTR>>{faster, pause}), send({faster, pause}));
  const std::wstring paused = texts();
  EXPECT_NE(std::wstring::npos, paused.find(L"0.00KB")) << paused;
  EXPECT_EQ(std::wstring::npos, paused.find(L"4.00M")) << paused;
  threads_->RunOn(0, [&] {
    ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_report_proc));
  });
}

// A pause report, too, goes to the page the player sees: the asset area's
// download page, or, while the pre-download downloads, its progress page.
TEST_F(MainFormTest, PauseReportsReachOnlyTheShownPage) {
  const struct {
    const char* what;
    int32_t type;
    int32_t predownload_step;
    WPARAM predownload_page;
    bool asset_paused;
    bool predownload_paused;
  } cases[] = {
      {"asset download page shown", 5, 0, 0, true, false},
      {"asset check page shown", 2, 0, 0, false, false},
      {"asset page at rest", 7, 0, 0, false, false},
      {"pre-download downloading, its progress page shown", 7, 5, 2, false, true},
      {"pre-download downloading, its start page shown", 7, 5, 1, false, false},
      {"pre-download at another step: the assets' page", 5, 3, 2, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store_.published.SetCurrent(c.type, 1);
    store_.published.SetPreDownload(c.predownload_step != 0, c.predownload_step);
    Send(LauncherMessage::kRefreshState);
    Send(LauncherMessage::kPreDownloadStatus, c.predownload_page, -11);
    MainComponents::TabAssetDownload* asset = nullptr;
    MainComponents::TabPreDlcDownload* predownload = nullptr;
    threads_->RunOn(0, [&] {
      asset = dynamic_cast<MainComponents::TabAssetDownload*>(
          form_->asset_tabs()->GetItemAt(MainComponents::kAssetPageDownload));
      predownload = dynamic_cast<MainComponents::TabPreDlcDownload*>(
          form_->predownload_tabs()->GetItemAt(MainComponents::kPreDownloadPageDownload));
      ASSERT_NE(nullptr, asset);
      ASSERT_NE(nullptr, predownload);
      // Both pages running, neither paused.
      asset->speed_label()->SetText(L"running");
      predownload->RefreshTexts(0);
    });
    ASSERT_TRUE(asset && predownload);
    Send(LauncherMessage::kDownloadPaused, 0, 1);
    threads_->RunOn(0, [&] {
      EXPECT_EQ(c.asset_paused,
                asset->speed_label()->GetText().find(L"0.00KB") != std::wstring::npos)
          << "asset page";
      EXPECT_EQ(c.predownload_paused, predownload->status() < 0) << "pre-download page";
    });
    Send(LauncherMessage::kDownloadPaused, 0, 0);
  }
}

TEST_F(MainFormTest, ShowRequestRestartsOnlyAFlowAtRest) {
  std::vector<int32_t> restarts;
  RecordRestarts(&restarts);
  const struct {
    const char* what;
    int32_t type;
    int32_t phase;
    WPARAM w;
    LPARAM l;
    std::vector<int32_t> restarts;
    bool start_game;
  } cases[] = {
      {"no state, game update and play", 0, 0, 1, 1, {1}, true},
      {"idle, game update only", 7, 1, 1, 0, {1}, false},
      {"error state counts as at rest", 8, 1, 1, 1, {1}, true},
      {"idle, launcher check", 7, 1, 2, 0, {0}, false},
      {"game download runs", 5, 1, 1, 1, {}, false},
      {"game apply runs", 6, 1, 2, 0, {}, false},
      {"launcher phase at rest still counts as busy", 7, 0, 1, 1, {}, false},
      {"plain show", 7, 1, 0, 1, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restarts.clear();
    store_.enterGameAfterUpdate = false;
    store_.published.SetCurrent(c.type, c.phase);
    Send(LauncherMessage::kHideToTray);
    Send(LauncherMessage::kShowMainWindow, c.w, c.l);
    EXPECT_TRUE(::IsWindowVisible(hwnd_));
    threads_->Drain(1);
    EXPECT_EQ(c.restarts, restarts);
    EXPECT_EQ(c.start_game, store_.enterGameAfterUpdate.load());
  }
}

TEST_F(MainFormTest, TopWindowChangeAppliesAPendingLanguageOnce) {
  // The settings changed the language (flag set) or not; the switch itself
  // runs later, outside the message, and the interface then speaks the
  // store's language. The switch reads the language files beside the
  // program, as the launcher's "resources\lang".
  std::wstring program_folder = ShippedResources();
  program_folder.resize(program_folder.size() - std::wstring(L"resources\\").size());
  ScopedCurrentDirectory cwd(program_folder);
  const struct {
    const char* code;
    bool changed;
    const wchar_t* language;
    const wchar_t* play;
  } cases[] = {
      {"de", true, L"de", L"SPIELEN"}, {"fr", false, L"de", L"SPIELEN"},
      {"fr", true, L"fr", L"JOUER"},   {"fr", true, L"fr", L"JOUER"},
      {"en", true, L"en", L"PLAY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    {
      pbase::AutoLock hold(store_.lock);
      store_.envConfig.language = c.code;
    }
    store_.languageChanged = c.changed;
    Send(ui::kMsgTopWindowChanged);
    EXPECT_FALSE(store_.languageChanged);
    EXPECT_TRUE(threads_->Drain(0));
    threads_->RunOn(0, [&] {
      EXPECT_EQ(c.language, ui::UiGlobals::GetLanguage());
      EXPECT_EQ(c.play, ui::LanguageTable::GetInstance()->GetText(L"STRING_START_GAME"));
    });
  }
}

TEST_F(MainFormTest, HidesAndShowsFromTheTray) {
  Send(LauncherMessage::kHideToTray);
  EXPECT_FALSE(::IsWindowVisible(hwnd_));
  // Hidden, it is still the running launcher and keeps its tray icon.
  EXPECT_EQ(hwnd_, ::GetPropW(hwnd_, L"_TVL_LAUNCHER_"));
  // The tray's double click shows it; a plain click does nothing.
  Send(LauncherMessage::kTrayNotify, 0, WM_LBUTTONDOWN);
  EXPECT_FALSE(::IsWindowVisible(hwnd_));
  // The double click's show is posted: the window's own loop takes it.
  Send(LauncherMessage::kTrayNotify, 0, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(WaitUntil([this] { return ::IsWindowVisible(hwnd_) != FALSE; }));

  // The menu's "open" shows a hidden window; an id the menu lacks is not
  // the tray's and changes nothing.
  Send(LauncherMessage::kHideToTray);
  Send(WM_COMMAND, MAKEWPARAM(LauncherMessage::kHideToTray, 0), 0);
  EXPECT_FALSE(::IsWindowVisible(hwnd_));
  Send(WM_COMMAND, MAKEWPARAM(LauncherMessage::kShowMainWindow, 0), 0);
  EXPECT_TRUE(::IsWindowVisible(hwnd_));

  // A second launcher's show request restores a minimised window.
  threads_->RunOn(0, [this] { ::ShowWindow(hwnd_, SW_MINIMIZE); });
  ASSERT_TRUE(::IsIconic(hwnd_));
  Send(LauncherMessage::kShowMainWindow, 0, 0);
  EXPECT_FALSE(::IsIconic(hwnd_));
  EXPECT_TRUE(::IsWindowVisible(hwnd_));
}

// For a second after a restore the window asks for the keyboard again every
// tenth of a second (the display may have ignored its first requests). It takes the front back when
// the system then counts no window in front, as it does when the display's
// focus stayed with the tray's window whose click restored it; it never
// takes it from another window in front.
TEST_F(MainFormTest, TheRestoredWindowTakesTheFrontBackOnlyWhenNoWindowHasIt) {
  struct Case {
    const char* label;
    bool other_window;
    bool main_in_front_after;
  } const cases[] = {
      {"no window in front", false, true},
      {"another window in front", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    threads_->RunOn(0, [this] { ::ShowWindow(hwnd_, SW_MINIMIZE); });
    Send(LauncherMessage::kShowMainWindow, 0, 0);
    ASSERT_TRUE(WaitUntil([this] { return ::GetForegroundWindow() == hwnd_; }));
    HWND other = nullptr;
    threads_->RunOn(0, [&] {
      if (c.other_window) {
        other = ::CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 10, 10, 80, 40,
                                  nullptr, nullptr, nullptr, nullptr);
        ::SetForegroundWindow(other);
      } else {
        ::SetForegroundWindow(::GetDesktopWindow());
      }
    });
    HWND front = ::GetForegroundWindow();
    ASSERT_TRUE(c.other_window ? front == other : (!front || front == ::GetDesktopWindow()))
        << "the test could not set up who is in front";
    // Past the second of asking.
    ::Sleep(1200);
    threads_->RunOn(0, [] {});
    EXPECT_EQ(c.main_in_front_after, ::GetForegroundWindow() == hwnd_);
    if (c.main_in_front_after) {
      HWND focus = nullptr;
      threads_->RunOn(0, [&] { focus = ::GetFocus(); });
      EXPECT_EQ(hwnd_, focus);
    }
    if (other)
      threads_->RunOn(0, [&] { ::DestroyWindow(other); });
  }
}

TEST_F(MainFormTest, CloseRequestAndChoiceAsATable) {
  KeepCloseChoiceMessages();
  // The chosen setting is saved into a "save" folder of its own.
  TempDir dir;
  ScopedCurrentDirectory cwd(dir.path());
  ASSERT_TRUE(::CreateDirectoryW(L"save", nullptr));
  struct Case {
    const char* what;
    bool close_to_hide;
    int32_t state_type;  // game phase; 0 none
    bool pre_download;
    bool first_run;
    std::vector<int32_t> answers;
    // Boxes asked, in order: 'C' the confirmation, 'O' the close choice.
    std::string boxes;
    std::vector<UINT> sent;
    bool saved_close_to_hide;
  };
  const UINT hide = LauncherMessage::kHideToTray;
  const UINT exit = LauncherMessage::kExitLauncher;
  const Case cases[] = {
      {"tray setting while downloading", true, 5, false, false, {}, "", {hide}, true},
      {"tray setting, first run: asks the choice", true, 0, false, true, {0}, "O", {hide}, true},
      {"exit setting, idle", false, 0, false, false, {}, "", {exit}, false},
      {"exit setting, idle game state", false, 7, false, false, {}, "", {exit}, false},
      {"busy, confirmation cancelled", false, 5, false, false, {0}, "C", {}, false},
      {"busy, confirmed", false, 1, false, false, {1}, "C", {exit}, false},
      {"pre-download, confirmed", false, 7, true, false, {1}, "C", {exit}, false},
      {"first run, idle, tray chosen", false, 0, false, true, {0}, "O", {hide}, true},
      {"first run, idle, exit chosen", false, 0, false, true, {1}, "O", {exit}, false},
      {"first run, busy, confirmed then exit", false, 3, false, true, {1, 1}, "CO", {exit}, false},
      {"first run, busy, cancelled", false, 3, false, true, {0}, "C", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_kept.clear();
    {
      pbase::AutoLock hold(store_.lock);
      store_.envConfig.closeToHide = c.close_to_hide;
    }
    store_.firstRun = c.first_run;
    store_.askCloseChoice = c.first_run;
    store_.published.SetCurrent(c.state_type, c.state_type ? 1 : 0);
    store_.published.SetPreDownload(c.pre_download, c.pre_download ? 2 : 0);
    const size_t boxes_before = box_.records().size();
    box_.ScriptAnswers(c.answers);

    threads_->RunOn(0, [this] { form_->RequestClose(); });
    // The boxes and their answers are tasks on thread 0.
    for (int i = 0; i < 4; ++i)
      threads_->Drain(0);

    std::string boxes;
    const auto records = box_.records();
    for (size_t i = boxes_before; i < records.size(); ++i) {
      const RecordingBox::Record& r = records[i];
      if (r.optionsBox) {
        boxes += 'O';
        EXPECT_EQ(L"STRING_SHUT_OPTION_NOTICE", r.optionsBoxContent.content.text);
        EXPECT_EQ(L"shutdown_options", r.optionsBoxContent.groupName);
        ASSERT_EQ(2u, r.optionsBoxContent.options.size());
        EXPECT_EQ(L"STRING_SHUT_OPTION_TRAYICON", r.optionsBoxContent.options[0].text);
        EXPECT_EQ(L"STRING_SHUT_OPTION_EXIT", r.optionsBoxContent.options[1].text);
      } else {
        boxes += 'C';
        EXPECT_EQ(L"STRING_CLOSE_CONFIRM_FOR_DOWNLOAD", r.msgBox.content.text);
        EXPECT_EQ(L"STRING_CANCEL", r.msgBox.cancelButton);
        EXPECT_EQ(L"STRING_CONFIRM", r.msgBox.confirmButton);
        EXPECT_TRUE(r.msgBox.swapStyles);
      }
    }
    EXPECT_EQ(c.boxes, boxes);
    EXPECT_EQ(c.sent, g_kept);
    EXPECT_EQ(c.saved_close_to_hide, store_.GetEnvConfig().closeToHide);
    // The question is asked at most once per run.
    if (c.boxes.find('O') != std::string::npos) {
      EXPECT_FALSE(store_.askCloseChoice);
    }
  }
}

// The close choice on a first run cannot be kept when "EnvConfig.json" is
// read-only: the save-error box tells so, the setting stays what the file
// holds (so a restart behaves as before) and the next close asks again; this
// close still goes the chosen way once the box is answered.
TEST_F(MainFormTest, ACloseChoiceThatCannotBeSavedIsToldAndKeepsTheOldSetting) {
  KeepCloseChoiceMessages();
  TempDir dir;
  ScopedCurrentDirectory cwd(dir.path());
  ASSERT_TRUE(::CreateDirectoryW(L"save", nullptr));
  ASSERT_TRUE(store_.SaveEnvConfig());
  const std::wstring file = dir.Join(L"save\\EnvConfig.json");
  const std::string before = dir.ReadFile(L"save\\EnvConfig.json");
  ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  const bool old_setting = store_.GetEnvConfig().closeToHide;
  ASSERT_FALSE(old_setting);
  store_.firstRun = true;
  store_.askCloseChoice = true;
  // The tray chosen, then the save-error box confirmed.
  box_.ScriptAnswers({0, 1});

  threads_->RunOn(0, [this] { form_->RequestClose(); });
  // Each box and each answer is a task on thread 0.
  for (int i = 0; i < 6; ++i)
    threads_->Drain(0);

  const auto records = box_.records();
  ASSERT_EQ(2u, records.size());
  EXPECT_TRUE(records[0].optionsBox);
  EXPECT_FALSE(records[1].optionsBox);
  EXPECT_EQ(L"STRING_ERROR_SAVE_SETTINGS", records[1].msgBox.content.text);
  EXPECT_EQ(hwnd_, records[1].owner);
  EXPECT_EQ(std::vector<UINT>{LauncherMessage::kHideToTray}, g_kept);
  EXPECT_EQ(old_setting, store_.GetEnvConfig().closeToHide);
  EXPECT_TRUE(store_.askCloseChoice.load());
  EXPECT_EQ(before, dir.ReadFile(L"save\\EnvConfig.json"));
  EnvConfig loaded;
  ASSERT_TRUE(SettingsFiles::LoadEnvConfig(file, &loaded));
  EXPECT_EQ(old_setting, loaded.closeToHide);

  ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(MainFormTest, CloseTakesEverythingDownAndEndsTheLoop) {
  // Watch the window's last moment: the launcher's property and the tray's
  // must be gone by then, so a second launcher never finds a closing window.
  static HANDLE launcher_at_destroy;
  static HANDLE tray_at_destroy;
  launcher_at_destroy = tray_at_destroy = INVALID_HANDLE_VALUE;
  static WNDPROC original;
  threads_->RunOn(0, [this] {
    original = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        hwnd_, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
          if (m == WM_DESTROY) {
            launcher_at_destroy = ::GetPropW(w, L"_TVL_LAUNCHER_");
            tray_at_destroy = ::GetPropW(w, L"NotifyTrayData");
          }
          return ::CallWindowProcW(original, w, m, wp, lp);
        })));
  });
  // The tray's "exit": no question, the window closes and thread 0's loop
  // ends.
  threads_->RunOn(0, [this] {
    ::PostMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(LauncherMessage::kExitLauncher, 0), 0);
  });
  // The thread leaves the registry once its loop is over.
  EXPECT_TRUE(WaitUntil([] { return !pbase::ThreadRegistry::PostTask(0, [] {}); }));
  loop_ended_ = true;
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_EQ(nullptr, launcher_at_destroy);
  EXPECT_EQ(nullptr, tray_at_destroy);
  EXPECT_EQ(nullptr, store_.GetMainWindow());
  EXPECT_TRUE(binpatch::g_abortPatch);
  binpatch::g_abortPatch = false;
  // What the store still sends for the main window is dropped.
  store_.NotifyMainWindow(LauncherMessage::kRefreshState, 0, 0);
}

TEST_F(MainFormTest, BalloonRequestIsOnlyTakenWhole) {
  std::vector<unsigned char> record(TrayBalloonRequest::kSize, 0);
  auto put = [&](size_t offset, const std::wstring& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      record[offset + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
      record[offset + 2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
  };
  put(TrayBalloonRequest::kTitleOffset, L"Update");
  put(TrayBalloonRequest::kTextOffset, L"Ready \x4E2D");
  const uint64_t flash = 0x1234;
  for (int i = 0; i < 8; ++i)
    record[TrayBalloonRequest::kWindowOffset + i] = static_cast<unsigned char>(flash >> (8 * i));

  TrayBalloonRequest parsed;
  ASSERT_TRUE(ParseTrayBalloonRequest(0, record.data(), record.size(), &parsed));
  EXPECT_EQ(L"Update", parsed.title);
  EXPECT_EQ(L"Ready \x4E2D", parsed.text);
  EXPECT_EQ(L"", parsed.sound);
  EXPECT_EQ(reinterpret_cast<HWND>(0x1234), parsed.flash);

  // Another data id, a short or a long record, or none at all: ignored.
  const struct {
    ULONG_PTR id;
    size_t size;
    bool data;
  } refused[] = {{1, TrayBalloonRequest::kSize, true},
                 {0, TrayBalloonRequest::kSize - 1, true},
                 {0, TrayBalloonRequest::kSize + 1, true},
                 {0, 0, true},
                 {0, TrayBalloonRequest::kSize, false}};
  for (const auto& r : refused) {
    std::vector<unsigned char> copy = record;
    copy.resize(r.size + 1);
    EXPECT_FALSE(ParseTrayBalloonRequest(r.id, r.data ? copy.data() : nullptr, r.size, &parsed))
        << r.id << " " << r.size;
  }

  // Fields without a terminator are cut at their size, never read beyond.
  std::fill(record.begin(), record.begin() + TrayBalloonRequest::kWindowOffset, 'A');
  ASSERT_TRUE(ParseTrayBalloonRequest(0, record.data(), record.size(), &parsed));
  EXPECT_EQ(TrayBalloonRequest::kTitleChars, parsed.title.size());
  EXPECT_EQ(TrayBalloonRequest::kTextChars, parsed.text.size());
  EXPECT_EQ(TrayBalloonRequest::kSoundChars, parsed.sound.size());

  // Through the window: handled and answered 0 whatever it held.
  COPYDATASTRUCT copy = {};
  copy.dwData = 1;
  copy.cbData = 3;
  copy.lpData = record.data();
  EXPECT_EQ(0, Send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)));
  record.assign(TrayBalloonRequest::kSize, 0);
  put(TrayBalloonRequest::kTitleOffset, L"Tarnvale");
  copy.dwData = 0;
  copy.cbData = TrayBalloonRequest::kSize;
  EXPECT_EQ(0, Send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)));
}

// The shell's new taskbar knows no icon: once it announces itself with the
// registered "TaskbarCreated" broadcast, the launcher's icon is there again,
// so a window hidden to the tray can still be brought back.
TEST_F(MainFormTest, TheTrayIconIsAddedAgainWhenTheShellAnnouncesANewTaskbar) {
  NOTIFYICONDATAW icon = {};
  icon.cbSize = sizeof(icon);
  icon.hWnd = hwnd_;
  icon.uID = 0;
  auto shown = [&] { return ::Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE; };
  ASSERT_TRUE(WaitUntil(shown)) << "the tray holds no icon of the launcher";
  // The shell forgets it, as a restarted shell does.
  ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &icon));
  ASSERT_FALSE(shown());
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0,
                        SMTO_ABORTIFHUNG, 5000, &ignored);
  EXPECT_TRUE(WaitUntil(shown));
}

// The main window with the settings window over it: the test seam is on, so
// both are clicked as a player would, and the current folder is a private
// one whose "save" folder takes the settings file a confirm writes.
class MainFormSettingsTest : public MainFormTest {
 protected:
  void SetUp() override {
    ::CreateDirectoryW(dir_.Join(L"save").c_str(), nullptr);
    cwd_ = std::make_unique<ScopedCurrentDirectory>(dir_.path());
    ui::TestSeam::SetEnabledForTesting(true);
    MainFormTest::SetUp();
  }
  void TearDown() override {
    MainFormTest::TearDown();
    ui::TestSeam::SetEnabledForTesting(false);
    cwd_.reset();
  }

  // Clicks the visible control `name` of `window` at its centre with the
  // real pointer, as a player would.
  static bool Click(HWND window, const char* name) {
    return real_input::ClickControl(window, name);
  }

  // The settings button's click, then the settings window it opened over
  // the main window (shown and answering); null when none came.
  HWND OpenSettingsByClick() {
    if (!Click(hwnd_, "btn_settings"))
      return nullptr;
    HWND found = nullptr;
    WaitUntil([&] {
      found = ::FindWindowExW(nullptr, nullptr, L"SettingForm", nullptr);
      return found && ::IsWindowVisible(found);
    });
    // A sync behind the window's first posted paint: its tree is laid out
    // before anything in it is clicked.
    std::string tree;
    return found && seam::Sync(found) && seam::Ask(found, seam::kTree, &tree) ? found : nullptr;
  }

  void OnSettings(HWND settings, const std::function<void(SettingForm*)>& task) {
    ASSERT_TRUE(threads_->RunOn(0, [&] {
      auto* form = dynamic_cast<SettingForm*>(ui::UiGlobals::FindWindowByHandle(settings));
      ASSERT_NE(nullptr, form);
      task(form);
    }));
  }

  bool SettingsControlEnabled(HWND settings, const wchar_t* name) {
    bool enabled = false;
    OnSettings(settings, [&](SettingForm* form) {
      ui::Control* control = form->FindControlByName(name);
      ASSERT_NE(nullptr, control);
      enabled = control->IsEnabled();
    });
    return enabled;
  }

  bool WaitGone(HWND window) {
    return WaitUntil([window] { return !::IsWindow(window); });
  }

  // Lets the answer posted to thread 0 run, and what it posted to thread 1.
  void DrainAnswer() {
    for (int i = 0; i < 3; ++i)
      threads_->Drain(0);
    threads_->Drain(1);
  }

  std::wstring GameButtonText() {
    std::wstring text;
    threads_->RunOn(0, [&] { text = form_->game_button()->GetText(); });
    return text;
  }

  test::TempDir dir_;
  std::unique_ptr<ScopedCurrentDirectory> cwd_;
};

TEST_F(MainFormSettingsTest, SettingsButtonOpensTheWindowItsPagesFollowTheStateAndHidingClosesIt) {
  HWND settings = OpenSettingsByClick();
  ASSERT_NE(nullptr, settings);
  EXPECT_EQ(hwnd_, ::GetWindow(settings, GW_OWNER));
  EXPECT_FALSE(::IsWindowEnabled(hwnd_));

  // The main window's state refresh reaches the open window's pages.
  const struct {
    int32_t type;
    int32_t phase;
    bool enabled;
  } states[] = {{5, 1, false}, {7, 1, true}, {2, 0, false}, {0, 0, true}};
  for (const auto& state : states) {
    SCOPED_TRACE(testing::Message() << state.type << "/" << state.phase);
    store_.published.SetCurrent(state.type, state.phase);
    Send(LauncherMessage::kRefreshState);
    EXPECT_EQ(state.enabled, SettingsControlEnabled(settings, L"btn_game_update"));
    EXPECT_EQ(state.enabled, SettingsControlEnabled(settings, L"btn_repair_game"));
  }

  // An edit, then the main window hides to the tray: the settings window
  // closes as cancelled and nothing of the edit is applied.
  ASSERT_TRUE(Click(settings, "option_trayicon"));
  OnSettings(settings, [](SettingForm* form) { EXPECT_TRUE(form->settings().closeToHide); });
  Send(LauncherMessage::kHideToTray);
  ASSERT_TRUE(WaitGone(settings));
  EXPECT_FALSE(::IsWindowVisible(hwnd_));
  EXPECT_TRUE(::IsWindowEnabled(hwnd_));
  EXPECT_FALSE(store_.GetEnvConfig().closeToHide);
  EXPECT_FALSE(dir_.Exists(L"save\\EnvConfig.json"));

  // Shown again, the button opens a new window.
  Send(LauncherMessage::kShowMainWindow);
  settings = OpenSettingsByClick();
  ASSERT_NE(nullptr, settings);
  ASSERT_TRUE(Click(settings, "btn_cancel"));
  ASSERT_TRUE(WaitGone(settings));
  EXPECT_TRUE(::IsWindowEnabled(hwnd_));
}

TEST_F(MainFormSettingsTest, GermanChosenInTheSettingsReTextsTheMainWindowOnceTheyClose) {
  // A language switch reloads the texts from the launcher's own folder, as
  // the launcher keeps them beside itself.
  std::filesystem::create_directories(std::filesystem::path(dir_.path()) / "resources");
  std::filesystem::copy(std::filesystem::path(std::wstring(TVL_RESOURCES_DIR)) / "lang",
                        std::filesystem::path(dir_.path()) / "resources" / "lang",
                        std::filesystem::copy_options::recursive);
  // An installed game, refreshed once: "PLAY" is the button's own choice, not
  // the text it shows before the flow's first state. The switch's reload of
  // everything refreshes the button again, and without a game it would
  // rightly turn to install.
  dir_.WriteFile(L"game\\TALO.exe", "MZ");
  {
    pbase::AutoLock hold(store_.lock);
    store_.envConfig.gamePath = dir_.Join(L"game");
  }
  Send(LauncherMessage::kRefreshState);
  EXPECT_EQ(L"PLAY", GameButtonText());
  HWND settings = OpenSettingsByClick();
  ASSERT_NE(nullptr, settings);
  OnSettings(settings, [](SettingForm* form) {
    auto* combo = dynamic_cast<ui::Combo*>(form->FindControlByName(L"combo_set_language"));
    ASSERT_NE(nullptr, combo);
    // German, the third row, picked in the drop-down's list.
    combo->GetListBox()->SelectItem(2, false, false);
    combo->GetListBox()->SendEvent(ui::kEvSelect, 2, 0);
    EXPECT_EQ(15, form->settings().languageType);
  });
  ASSERT_TRUE(Click(settings, "btn_confirm"));
  ASSERT_TRUE(WaitGone(settings));
  EXPECT_TRUE(WaitUntil([&] { return GameButtonText() == L"SPIELEN"; })) << GameButtonText();
  // The switch posts its reload of everything behind the new texts; the
  // button keeps its German text through it.
  for (int i = 0; i < 3; ++i)
    threads_->Drain(0);
  EXPECT_EQ(L"SPIELEN", GameButtonText());
  EXPECT_EQ("de", store_.GetEnvConfig().language);
  EXPECT_FALSE(store_.languageChanged);
  threads_->RunOn(0, [] { EXPECT_EQ(L"de", ui::UiGlobals::GetLanguage()); });
  EXPECT_TRUE(::IsWindowEnabled(hwnd_));
}

TEST_F(MainFormSettingsTest, TheAnswerStartsAnAvailableUpdateOnlyWhenItNewlyAllowsOne) {
  // An installed game with a newer version known, the flow at rest.
  const std::wstring game = dir_.Join(L"game");
  dir_.WriteFile(L"game\\TALO.exe", "MZ");
  {
    pbase::AutoLock hold(store_.lock);
    store_.envConfig.gamePath = game;
    store_.localGameVersion = "1_0_0";
    store_.remoteGameVersion = "1_0_1";
  }
  store_.published.SetCurrent(7, 1);
  std::vector<int32_t> restarts;
  RecordRestarts(&restarts);
  const struct {
    const char* what;
    bool auto_update_before;
    int32_t boxes_open;
    const char* end;
    std::vector<int32_t> restarts;
  } cases[] = {
      {"turned on and confirmed", false, 0, "btn_confirm", {1}},
      {"turned on, then cancelled", false, 0, "btn_cancel", {}},
      {"already on", true, 0, "btn_confirm", {}},
      {"turned on while a box is open", false, 1, "btn_confirm", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      pbase::AutoLock hold(store_.lock);
      store_.envConfig.autoUpdate = c.auto_update_before;
    }
    store_.msgBoxOpen = c.boxes_open;
    restarts.clear();
    HWND settings = OpenSettingsByClick();
    ASSERT_NE(nullptr, settings);
    ASSERT_TRUE(Click(settings, "option_on"));
    ASSERT_TRUE(Click(settings, c.end));
    ASSERT_TRUE(WaitGone(settings));
    DrainAnswer();
    EXPECT_EQ(c.restarts, restarts);
    store_.msgBoxOpen = 0;
  }
}

// A theme whose main skin has none of the optional controls.
// A resources folder of this process in the temporary folder: the
// launcher's texts and colours, and `main_skin` as the main window's skin.
std::filesystem::path ResourcesWithMainSkin(const std::string& prefix,
                                            const std::string& main_skin) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / (prefix + std::to_string(::GetCurrentProcessId()));
  fs::remove_all(root);
  const fs::path source(std::wstring(TVL_RESOURCES_DIR));
  fs::create_directories(root / "themes" / "default" / "main");
  fs::copy(source / "lang", root / "lang", fs::copy_options::recursive);
  fs::copy_file(source / "themes" / "default" / "global.xml",
                root / "themes" / "default" / "global.xml");
  std::ofstream(root / "themes" / "default" / "main" / "skin.xml") << main_skin;
  return root;
}

// The main window clicked with the real pointer, its store hearing the
// process's one download manager as the launcher's store does: a pause or
// resume is a toggle on thread 1 whose report comes back to the window.
class MainFormPauseTest : public MainFormTest {
 protected:
  void SetUp() override {
    ui::TestSeam::SetEnabledForTesting(true);
    SetDownloadEvents(&events_);
    MainFormTest::SetUp();
  }
  void TearDown() override {
    if (threads_) {
      threads_->RunOn(1, [] {
        if (PipelineHooks::DownloadsPaused())
          PipelineHooks::ResumeTransfers();
      });
    }
    MainFormTest::TearDown();
    SetDownloadEvents(nullptr);
    ui::TestSeam::SetEnabledForTesting(false);
  }

  // Sets the downloads held or running on thread 1, as the player's toggle
  // does, and lets the report reach the window.
  void HoldDownloads(bool held) {
    threads_->RunOn(1, [held] {
      if (held != PipelineHooks::DownloadsPaused())
        held ? PipelineHooks::PauseAllTransfers() : PipelineHooks::ResumeTransfers();
    });
    DrainReports();
  }
  // Everything thread 1 posted to the window so far has been handled.
  void DrainReports() {
    threads_->Drain(1);
    threads_->Drain(0);
  }
  // Waits until the window's tree reads the same twice (a page slid in).
  bool WaitTreeAtRest() {
    std::string last;
    return WaitUntil([&] {
      std::string tree;
      if (!seam::Sync(hwnd_) || !seam::Ask(hwnd_, seam::kTree, &tree))
        return false;
      const bool same = tree == last;
      last = tree;
      if (!same)
        ::Sleep(50);
      return same;
    });
  }
  void ShowAssetPage(int32_t type) {
    store_.published.SetCurrent(type, 1);
    Send(LauncherMessage::kRefreshState);
  }

  StoreDownloadEvents events_{&store_};
};

// A pause button the player can press, showing `look` (part of its normal
// picture's file name).
void ExpectUsableWithLook(ui::Button* button, const wchar_t* look) {
  ASSERT_NE(nullptr, button);
  EXPECT_TRUE(button->IsEnabled());
  ui::Image* image =
      button->GetStateImages().Get(ui::kStateImageBackground)->Find(ui::kControlStateNormal);
  ASSERT_NE(nullptr, image);
  EXPECT_NE(std::wstring::npos, image->descriptor.file.find(look))
      << test::Narrow(image->descriptor.file);
}

// The flow's reports reach only the page shown. The player clicks the
// download page's pause button, and the report of that toggle comes while
// the check page is shown: the download page, shown again, has its button
// usable with the look of the downloads as they now stand (the play look
// while held), not disabled with the look from before the click.
TEST_F(MainFormPauseTest, ADownloadPageShownAgainTakesThePauseReportItMissed) {
  const struct {
    const char* what;
    bool held_before;
    bool held_after;
    const wchar_t* look;  // in the file of the button's normal image
  } cases[] = {
      {"pause", false, true, L"_Play_"},
      {"resume", true, false, L"_Pause_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowAssetPage(5);
    HoldDownloads(c.held_before);
    ASSERT_TRUE(WaitTreeAtRest());
    // Thread 1 takes the toggle only once the page has changed.
    pbase::test::Event go_on;
    pbase::ThreadRegistry::PostTask(1, [&go_on] { go_on.Wait(); });
    const bool clicked = real_input::ClickControl(hwnd_, "btn_download_ctrl");
    ShowAssetPage(2);
    go_on.Signal();
    ASSERT_TRUE(clicked);
    DrainReports();
    threads_->RunOn(1, [&] { EXPECT_EQ(c.held_after, PipelineHooks::DownloadsPaused()); });
    ShowAssetPage(5);
    threads_->RunOn(0, [&] {
      auto* page = dynamic_cast<MainComponents::TabAssetDownload*>(
          form_->asset_tabs()->GetItemAt(MainComponents::kAssetPageDownload));
      ASSERT_NE(nullptr, page);
      ASSERT_EQ(MainComponents::kAssetPageDownload, form_->asset_tabs()->GetCurSel());
      ExpectUsableWithLook(page->pause_button(), c.look);
    });
  }
}

// A pause or resume of the running pre-download is the player's wish about
// the pre-download whichever of its pages is shown: the flow reads it back
// from the store to decide whether to start the pre-download again. Its
// progress page, shown afterwards, shows the downloads as they stand.
TEST_F(MainFormPauseTest, APreDownloadPauseReachesTheStoreWhicheverPageIsShown) {
  const struct {
    const char* what;
    WPARAM shown_page;
    bool held;
    const wchar_t* look;
  } cases[] = {
      {"paused, the start page shown", MainComponents::kPreDownloadPageBefore, true, L"btnStart"},
      {"resumed, the start page shown", MainComponents::kPreDownloadPageBefore, false, L"btnPause"},
      {"paused, the finished page shown", MainComponents::kPreDownloadPageFinish, true, L"btnStart"},
      {"resumed, the progress page shown", MainComponents::kPreDownloadPageDownload, false,
       L"btnPause"},
  };
  store_.published.SetCurrent(7, 1);
  store_.published.SetPreDownload(true, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Send(LauncherMessage::kPreDownloadStatus, c.shown_page, 1);
    HoldDownloads(c.held);
    EXPECT_EQ(c.held, store_.preDownloadPaused.load());
    Send(LauncherMessage::kPreDownloadStatus, MainComponents::kPreDownloadPageDownload, 1);
    threads_->RunOn(0, [&] {
      auto* page = dynamic_cast<MainComponents::TabPreDlcDownload*>(
          form_->predownload_tabs()->GetItemAt(MainComponents::kPreDownloadPageDownload));
      ASSERT_NE(nullptr, page);
      ExpectUsableWithLook(page->pause_button(), c.look);
    });
  }
}

class BareMainFormTest : public MainFormTest {
 protected:
  void SetUp() override {
    root_ = ResourcesWithMainSkin("tvl_bare_main_",
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<Window size=\"400,300\"><VBox bkcolor=\"white\"/></Window>\n");
    Start(root_.wstring() + L"\\");
  }
  void TearDown() override {
    MainFormTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::filesystem::path root_;
};

TEST_F(BareMainFormTest, InitialisesWithoutTheOptionalControls) {
  EXPECT_EQ(hwnd_, store_.GetMainWindow());
  EXPECT_NE(nullptr, ::GetPropW(hwnd_, L"NotifyTrayData"));
  threads_->RunOn(0, [this] {
    EXPECT_EQ(nullptr, form_->game_button());
    EXPECT_EQ(nullptr, form_->asset_tabs());
    EXPECT_EQ(nullptr, form_->predownload_tabs());
  });
  // Every message finds its controls missing and does nothing to them.
  for (UINT message = LauncherMessage::kClearHover; message <= LauncherMessage::kPreDownloadTick;
       ++message)
    EXPECT_EQ(0, Send(message, 1, 1));
  Send(LauncherMessage::kHideToTray);
  EXPECT_FALSE(::IsWindowVisible(hwnd_));
}

// The main window at a display scale the test gives the framework in place
// of the monitor's, on the 1920 x 1080 test display: at 150 % and 200 % the
// window (2010 x 1125 and 2680 x 1500 pixels and its shadow) would pass the work area's
// bottom and cut off the link row, so the whole process runs at 125 %.
class MainFormScaleTest : public MainWindowTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ui::UiGlobals::SetSystemDpiOverride(GetParam());
    StartWindow();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    ui::UiGlobals::SetSystemDpiOverride(0);
    ui::DpiManager::GetInstance()->SetScaleFromDpi(96);
  }
};

TEST_P(MainFormScaleTest, WindowLiesInsideTheWorkArea) {
  struct Expected {
    int dpi;
    int32_t scale;
  } const table[] = {{96, 100}, {120, 125}, {144, 125}, {192, 125}};
  int32_t expected = -1;
  for (const Expected& row : table) {
    if (row.dpi == GetParam())
      expected = row.scale;
  }
  EXPECT_EQ(expected, ui::DpiManager::GetInstance()->GetScale());

  RECT window = {};
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  threads_->RunOn(0, [&] {
    ::GetWindowRect(hwnd_, &window);
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor);
  });
  ASSERT_EQ(1920, monitor.rcWork.right - monitor.rcWork.left) << "the test display";
  // The skin's size and the shadow's margins, each scaled.
  auto scaled = [expected](int32_t units) { return ui::MulDivRound(units, expected, 100); };
  const int32_t shadow = 2 * scaled(ui::kDefaultShadowMargin);
  EXPECT_EQ(scaled(MainForm::kSkinSize.cx) + shadow, window.right - window.left);
  EXPECT_EQ(scaled(MainForm::kSkinSize.cy) + shadow, window.bottom - window.top);
  EXPECT_GE(window.left, monitor.rcWork.left);
  EXPECT_GE(window.top, monitor.rcWork.top);
  EXPECT_LE(window.right, monitor.rcWork.right);
  EXPECT_LE(window.bottom, monitor.rcWork.bottom);
}

INSTANTIATE_TEST_SUITE_P(Scales, MainFormScaleTest, testing::Values(96, 120, 144, 192));

// Wine sends no WM_DPICHANGED: the test sends what Windows sends when the
// window reaches a monitor of another DPI, here of the test display's size
// (1920 x 1080). At 150 % the window would be cut, so the process takes
// 125 %; the built window follows the fitted scale, not the message's: its
// size in pixels, a label's font, the game button sized by its picture and a
// skin margin. Back at 96 dpi everything is as it was built.
TEST_F(MainFormTest, ADpiChangeRefitsTheScaleAndTheBuiltWindowFollows) {
  ASSERT_EQ(100, ui::DpiManager::GetInstance()->GetScale()) << "the test display is at 96 dpi";
  const struct {
    int dpi;
    int32_t scale;
  } steps[] = {{144, 125}, {96, 100}, {120, 125}, {96, 100}};
  for (const auto& step : steps) {
    RECT suggested = {0, 0, 2052, 1167};
    // The window's monitor now has the step's DPI: the framework reads it
    // there, not from the message.
    threads_->RunOn(0, [&] { ui::UiGlobals::SetSystemDpiOverride(step.dpi); });
    Send(0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(step.dpi, step.dpi),
         reinterpret_cast<LPARAM>(&suggested));
    threads_->RunOn(0, [] { ui::UiGlobals::SetSystemDpiOverride(0); });
    // The window lays itself out at the new scale when it next paints.
    ASSERT_TRUE(test::WaitUntil([&] {
      bool pending = true;
      threads_->RunOn(0, [&] { pending = form_->IsLayoutPending(); });
      return !pending;
    })) << step.dpi;
    const int32_t scale = step.scale;
    auto scaled = [scale](int32_t units) { return ui::MulDivRound(units, scale, 100); };
    threads_->RunOn(0, [&] {
      EXPECT_EQ(scale, ui::DpiManager::GetInstance()->GetScale()) << step.dpi;

      RECT window = {};
      ::GetWindowRect(hwnd_, &window);
      MONITORINFO monitor = {};
      monitor.cbSize = sizeof(monitor);
      ::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor);
      const int32_t shadow = 2 * scaled(ui::kDefaultShadowMargin);
      EXPECT_EQ(scaled(MainForm::kSkinSize.cx) + shadow, window.right - window.left) << step.dpi;
      EXPECT_EQ(scaled(MainForm::kSkinSize.cy) + shadow, window.bottom - window.top) << step.dpi;
      EXPECT_GE(window.top, monitor.rcWork.top) << step.dpi;
      EXPECT_LE(window.bottom, monitor.rcWork.bottom) << step.dpi;

      // "wnd_title" names the skin's "system_16".
      auto* title =
          dynamic_cast<ui::LabelTemplate<ui::Control>*>(form_->FindControlByName(L"wnd_title"));
      ASSERT_NE(nullptr, title);
      const ui::FontEntry* font = ui::UiGlobals::GetFont(title->GetFont());
      ASSERT_NE(nullptr, font);
      LOGFONTW logfont = {};
      ASSERT_EQ(static_cast<int>(sizeof(logfont)),
                ::GetObjectW(font->font, sizeof(logfont), &logfont));
      EXPECT_EQ(-scaled(16), logfont.lfHeight) << step.dpi;

      // The game button takes its picture's 262 x 94 and a right margin of
      // 38.
      ui::Control* game = form_->FindControlByName(L"btn_game");
      ASSERT_NE(nullptr, game);
      EXPECT_EQ(scaled(262), game->GetPos().Width()) << step.dpi;
      EXPECT_EQ(scaled(94), game->GetPos().Height()) << step.dpi;
      EXPECT_EQ(scaled(38), game->GetMargin().right) << step.dpi;
    });
  }
}

// A main skin that cannot be built: the creation fails after the native
// window existed, so the window's final message has deleted the form; the
// creation answers null and leaves the caller nothing to delete (the program
// and the shot tools once deleted it a second time).
TEST(UnbuildableMainFormTest, FailedCreationFreesTheFormItself) {
  const std::filesystem::path root =
      ResourcesWithMainSkin("tvl_broken_main_", "<Window size=\"400,");

  LauncherStore store;
  std::vector<std::wstring> reports;
  HWND hwnd = reinterpret_cast<HWND>(1);
  bool freed = false;
  {
    StoreThreads threads(&store, StoreThreads::MainWindow::kNone);
    ASSERT_TRUE(threads.RunOn(0, [&] {
      ui::MarkupBuilder::InstallGlobalResourceLoader();
      ui::UiGlobals::Startup(root.wstring() + L"\\", nullptr, L"themes\\default\\", L"en");
      ui::UiGlobals::SetErrorReporter(
          [&reports](const std::wstring&, const std::wstring& text) { reports.push_back(text); });
      auto* form = new MainForm(&store);
      std::weak_ptr<pbase::WeakFlag> alive = form->GetWeakFlag();
      hwnd = form->CreateAndShow();
      freed = alive.expired();
      ui::UiGlobals::SetErrorReporter(nullptr);
      ui::UiGlobals::Shutdown();
    }));
  }
  EXPECT_EQ(nullptr, hwnd);
  EXPECT_TRUE(freed);
  EXPECT_FALSE(reports.empty()) << "the skin's failure is reported";
  EXPECT_EQ(nullptr, store.GetMainWindow());
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

}  // namespace
}  // namespace test
