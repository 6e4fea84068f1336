// The asset and pre-download pages built from the launcher's own theme into
// a real window, with a worker thread registered as thread 1 so the store's
// requests and replies to the game travel as in the launcher: a plain window
// marked as the game's records the state codes it is sent. The store's
// state factories are replaced to record the flow's starts; the page windows
// (install folder, pre-download confirmation) are replaced by recorders.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "base/critical_section.h"
#include "base/thread_registry.h"
#include "forms/main/pages/game_button_rules.h"
#include "forms/main/pages/page_windows.h"
#include "forms/main/pages/predownload_rules.h"
#include "forms/main/pages/progress_texts.h"
#include "forms/main/pages/tab_asset_download.h"
#include "forms/main/pages/tab_asset_setup.h"
#include "forms/main/pages/tab_predlc.h"
#include "forms/main/pages/tab_predlc_before.h"
#include "forms/main/pages/tab_predlc_download.h"
#include "forms/main/pages/tab_predlc_finish.h"
#include "forms/main/widgets/find_in_box.h"
#include "gtest/gtest.h"
#include "tests/base/thread_test_util.h"
#include "tests/ui/window_fixture.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/ui_globals.h"

namespace {

using namespace MainComponents;

std::wstring Resources() {
  return std::wstring(TVL_RESOURCES_DIR) + L"\\";
}

// What the game window was sent, in order: "message:lparam".
pbase::CriticalSection g_game_lock;
// Shared between GameProc and the test body, so every access holds g_game_lock. SetUp and each
// Codes call empty it, so one test's entries do not reach the next.
std::vector<std::string> g_game_log;

// Windows runs this on the thread that created the window, which is the test's own. A message sent
// from thread 1 is therefore recorded only while the test thread pumps, which is why Codes pumps
// before it reads.
LRESULT CALLBACK GameProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message >= LauncherMessage::kGameRegister && message <= LauncherMessage::kGameEcho) {
    pbase::AutoLock hold(g_game_lock);
    // An entry has three fields, message, wparam and lparam, joined by colons. Codes matches the
    // first field and reads the last.
    g_game_log.push_back(std::to_string(message) + ":" + std::to_string(wparam) + ":" +
                         std::to_string(lparam));
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// Fixture that plays the launcher's UI thread: it owns the store, the real window, the worker and
// the fake game, and records what the pages cause. Flow starts are read only after SyncWorker,
// because work posted to thread 1 may still be waiting when a press or a callback returns.
class MainPages : public testing::Test {
 protected:
  void SetUp() override {
    ui::MarkupBuilder::InstallGlobalResourceLoader();
    ui::UiGlobals::Startup(Resources(), nullptr, L"themes\\default\\", L"en");
    // Reports are collected here rather than shown. TearDown expects none, so a skin or image
    // problem fails the test that met it even if the test checks something else.
    ui::UiGlobals::SetErrorReporter(
        [this](const std::wstring&, const std::wstring& text) { reports_.push_back(text); });
    ASSERT_NE(nullptr, window_.CreateAndBind(ui::Rect(0, 0, 960, 200)));
    // The pages' images resolve against the main window's skin folder.
    window_.SetResourcePath(L"main");
    ::ShowWindow(window_.GetHWND(), SW_SHOWNOACTIVATE);
    store_.SetMainWindow(window_.GetHWND());
    // Both factories return an empty StatePtr, so no real flow runs. Only the requested phase, or
    // the count of pre-download starts, is kept.
    store_.SetStateFactoriesForTesting(
        [this](int32_t phase) {
          starts_.push_back(phase);
          return StatePtr();
        },
        [this]() {
          ++predownload_starts_;
          return StatePtr();
        });
    // The first callback registers thread 1 from the worker itself, and the second takes the
    // registration away again when the thread ends.
    worker_ = std::make_unique<pbase::test::TestThread>(
        "Worker", [] { pbase::ThreadRegistry::RegisterThread(1); },
        [] { pbase::ThreadRegistry::UnregisterThread(); });
    ASSERT_TRUE(worker_->Start());

    WNDCLASSW game_class = {};
    game_class.lpfnWndProc = GameProc;
    game_class.hInstance = ::GetModuleHandleW(nullptr);
    game_class.lpszClassName = L"TvlPagesTestGame";
    ::RegisterClassW(&game_class);
    game_ = ::CreateWindowW(L"TvlPagesTestGame", L"game", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            ::GetModuleHandleW(nullptr), nullptr);
    // Registered with this fixture's store only: a window carrying the game's
    // property would be found by every launcher store of every test process
    // (the pipeline's pre-download end tells "the game" its code 4).
    store_.RegisterGameWindow(game_);
    {
      // Drops anything the game window was sent while it was being registered, so the first Codes
      // call counts only the test's own messages.
      pbase::AutoLock hold(g_game_lock);
      g_game_log.clear();
    }
    PageWindows& windows = GetPageWindows();
    // No window appears. The recorder keeps the page's callback in pending_, and the test plays
    // the player by calling it later: pending_(0) cancels and pending_(1) confirms. That gap lets
    // a test change the state, or remove the page, while the window is supposedly open.
    windows.open_setup_path = [this](HWND owner, WindowResult result) {
      opened_.push_back("setup");
      owners_.push_back(owner);
      pending_ = std::move(result);
      return true;
    };
    windows.open_predownload_confirm = [this](HWND owner, WindowResult result) {
      opened_.push_back("predlc");
      owners_.push_back(owner);
      pending_ = std::move(result);
      return true;
    };
    SetStartObserverForTesting([this](GameStart start) { reported_.push_back(start); });
  }

  // The order matters. The global hooks capture this fixture, so they are cleared first; the
  // worker goes before the windows its tasks may reach; the error reporter stays until the last
  // messages are pumped, so that late reports still count.
  void TearDown() override {
    SetStartObserverForTesting(nullptr);
    GetPageWindows() = PageWindows();
    pending_ = nullptr;
    worker_.reset();
    ::DestroyWindow(game_);
    store_.SetMainWindow(nullptr);
    ::DestroyWindow(window_.GetHWND());
    test::PumpFor(20);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(reports_.empty()) << reports_.front();
    ui::UiGlobals::SetErrorReporter(nullptr);
    ui::UiGlobals::Shutdown();
  }

  // Builds `Page` from its skin as the window's root, initialised and laid
  // out.
  template <typename Page>
  Page* Build() {
    // The page becomes the window's root and the test keeps only a borrowed pointer. The next
    // Build or AttachRoot replaces the root, so a pointer from an earlier Build must not be used
    // after it.
    auto* page = new Page(&store_);
    ui::UiGlobals::FillBox(page, Page::kSkin, nullptr);
    window_.AttachRoot(page);
    page->InitControls();
    Layout();
    return page;
  }
  void Layout() {
    // Uses the same 960 by 200 area the window was created with, then pumps briefly so that posted
    // work and painting settle before anything is measured.
    window_.GetRoot()->SetPos(ui::Rect(0, 0, 960, 200));
    test::PumpFor(20);
  }
  // Clicks the centre of the control through real mouse messages, so hit testing and the disabled
  // state apply as for a player. The layout comes first because the position is read from it: a
  // control spanning 100 to 200 across and 50 to 80 down is clicked at 150, 65. The messages are
  // sent, not posted, so the window has handled them on return.
  void Press(ui::Control* control) {
    Layout();
    const ui::Rect r = control->GetPos();
    const LPARAM at = test::MakePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageW(window_.GetHWND(), WM_MOUSEMOVE, 0, at);
    ::SendMessageW(window_.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(window_.GetHWND(), WM_LBUTTONUP, 0, at);
  }
  // Codes sent to the game since the last call (kGamePreDownloadState).
  std::vector<int> Codes(size_t expected) {
    // The expected count covers log entries of every message, not just state codes. It only
    // decides how long to wait; the filter comes afterwards.
    test::PumpUntil([&] {
      pbase::AutoLock hold(g_game_lock);
      return g_game_log.size() >= expected;
    });
    // Pumps a little longer so that an unexpected extra message shows up in this result instead of
    // leaking into the next call.
    test::PumpFor(30);
    pbase::AutoLock hold(g_game_lock);
    std::vector<int> codes;
    for (const std::string& line : g_game_log) {
      // A search from position 0 is a prefix test, and the colon keeps a longer number with the
      // same leading digits from matching. If the message number were 1029, "1029:0:3" would match
      // and give code 3, the text after the last colon.
      if (line.rfind(std::to_string(LauncherMessage::kGamePreDownloadState) + ":", 0) == 0)
        codes.push_back(std::stoi(line.substr(line.rfind(':') + 1)));
    }
    g_game_log.clear();
    return codes;
  }
  // Waits until thread 1 has run what was posted to it before.
  void SyncWorker() {
    pbase::test::Event done;
    pbase::ThreadRegistry::PostTask(1, [&done] { done.Signal(); });
    ASSERT_TRUE(done.Wait());
  }
  void SetState(int32_t type, int32_t phase) { store_.published.SetCurrent(type, phase); }

  LauncherStore store_;
  test::CountingWindow window_;
  std::unique_ptr<pbase::test::TestThread> worker_;
  HWND game_ = nullptr;
  std::vector<int32_t> starts_;
  int predownload_starts_ = 0;
  std::vector<std::string> opened_;
  std::vector<HWND> owners_;
  // The callback of the page window opened last. It stays here after being called, so a test can
  // answer the same window more than once.
  WindowResult pending_;
  std::vector<GameStart> reported_;
  std::vector<std::wstring> reports_;
};

// A label missing from the skin gives "(none)", so the comparison fails with a readable value
// instead of crashing on a null pointer.
std::wstring Text(ui::Label* label) {
  return label ? label->GetText() : L"(none)";
}

TEST_F(MainPages, DownloadPageTexts) {
  auto* page = Build<TabAssetDownload>();
  ASSERT_NE(nullptr, page->info_label());
  ASSERT_NE(nullptr, page->progress());
  // 2.4 times 1073741824 truncates to 2576980377 bytes, and 42.5 percent of that is 1095216660
  // bytes, shown as 1.02G. The expected texts below come from these two numbers.
  const int64_t total = static_cast<int64_t>(2.4 * 1073741824.0);
  const int64_t done = static_cast<int64_t>(total * 0.425);

  page->SetProgress(0, 0);
  EXPECT_EQ(L"", Text(page->info_label())) << "a total of 0 writes nothing";
  EXPECT_DOUBLE_EQ(100.0, page->progress()->GetValue()) << "a total of 0 shows a full bar";
  page->SetProgress(total, done);
  EXPECT_EQ(L"Downloading game resources: 42.50% ( 1.02G/ 2.40G)", Text(page->info_label()));
  EXPECT_NEAR(42.5, page->progress()->GetValue(), 0.01);
  // The arguments are swapped on purpose, so done exceeds total. The rejected call leaves both
  // earlier figures in place, which is why the later texts still show 42.50% of 2.40G.
  page->SetProgress(done, total);
  EXPECT_EQ(total, page->total_bytes()) << "more done than total is not stored";

  // The wording follows the published state while the figures stay as stored: type 5 names the
  // launcher update in phase 0 and the game resources in phase 1. UpdateInfoText rebuilds the line
  // without a new report.
  SetState(5, 0);
  page->UpdateInfoText();
  EXPECT_EQ(L"Update Launcher: 42.50% ( 1.02G/ 2.40G)", Text(page->info_label()));
  SetState(5, 1);
  store_.envConfig.languageType = kPercentFirstLanguage;
  page->UpdateInfoText();
  EXPECT_EQ(L"Downloading game resources: %42.50 ( 1.02G/ 2.40G)", Text(page->info_label()));

  // 90061 seconds is 25 hours, 1 minute and 1 second, so the hours run past 24 instead of turning
  // into days. 5120 bytes a second is 5.00KB, padded on the left to five characters.
  page->SetSpeed(90061, 5.0 * 1024);
  EXPECT_EQ(L"Download speed:  5.00KB/S", Text(page->speed_label()));
  EXPECT_EQ(L"Time remaining: 25:01:01", Text(page->time_label()));

  page->RefreshTexts();
  EXPECT_EQ(L" ", Text(page->info_label()));
  EXPECT_EQ(L"", Text(page->speed_label()));
  EXPECT_EQ(L"STRING_RESOURCE_WAITING", page->time_label()->GetTextId());
}

TEST_F(MainPages, PauseToggleWaitsForTheReport) {
  auto* page = Build<TabAssetDownload>();
  ui::Button* button = page->pause_button();
  ASSERT_NE(nullptr, button);
  const int32_t width = button->GetFixedWidth();
  Press(button);
  EXPECT_FALSE(button->IsEnabled()) << "a second click cannot toggle again";
  // This press lands on a disabled button. Only the SetPaused report that follows makes it usable
  // again.
  Press(button);
  page->SetPaused(true);
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_EQ(L"Download speed: 0.00KB/S", Text(page->speed_label()));
  EXPECT_EQ(width, button->GetFixedWidth());
  page->SetPaused(false);
  EXPECT_TRUE(button->IsEnabled());
}

// The pipeline reports every second whether or not a figure moved; a report
// that changes no text and no pixel of the bar repaints nothing.
TEST_F(MainPages, AReportThatChangesNothingShownRepaintsNothing) {
  auto* page = Build<TabAssetDownload>();
  const int64_t total = int64_t{1} << 30;
  page->SetProgress(total, total / 4);
  page->SetSpeed(100, 1 << 20);
  Layout();
  const HWND hwnd = window_.GetHWND();
  // Marks the whole window as painted, runs the report and reads the update rectangle at once.
  // Nothing is pumped in between, so no paint can clear the rectangle before it is read.
  auto invalidated_by = [hwnd](const std::function<void()>& report) {
    ::ValidateRect(hwnd, nullptr);
    report();
    RECT rect = {};
    ::GetUpdateRect(hwnd, &rect, FALSE);
    return !ui::Rect(rect).IsEmpty();
  };
  EXPECT_FALSE(invalidated_by([&] { page->SetProgress(total, total / 4); }));
  EXPECT_FALSE(invalidated_by([&] { page->SetSpeed(100, 1 << 20); }));
  // One byte in 2^30 is about 0.0000001 percent, far below the two decimals shown and the width of
  // a pixel.
  EXPECT_FALSE(invalidated_by([&] { page->SetProgress(total, total / 4 + 1); }))
      << "one byte more moves no figure and no pixel";
  EXPECT_TRUE(invalidated_by([&] { page->SetProgress(total, total / 2); }));
  // The speed is unchanged, but the remaining time goes from 1:40 to 1:39, and that alone must
  // repaint.
  EXPECT_TRUE(invalidated_by([&] { page->SetSpeed(99, 1 << 20); }));
}

TEST_F(MainPages, InstallPageOpensTheFolderWindowAndStartsOnlyWithSpace) {
  store_.envConfig.gamePath = L"C:\\Launcher\\Tarnvale Game";
  auto* page = Build<TabAssetSetup>();
  EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", Text(page->path_label()));
  EXPECT_EQ(L"STRING_SET_PATH", page->title_label()->GetTextId());
  Press(MainComponents::FindInBoxAs<ui::Control>(page, L"btn_set_path"));
  ASSERT_EQ(std::vector<std::string>{"setup"}, opened_);
  EXPECT_EQ(window_.GetHWND(), owners_[0]);

  // Cancel: nothing starts, nothing is reported.
  pending_(0);
  // Install with a short drive: the store's own box, no start, no analytics.
  store_.freeSpaceQuery = [](const std::wstring&, uint64_t* free_bytes) {
    *free_bytes = 1024;
    return true;
  };
  pending_(1);
  // Gives work posted to thread 1 its turn first; without this, an empty starts_ could merely mean
  // the start had not run yet.
  SyncWorker();
  EXPECT_TRUE(starts_.empty());
  EXPECT_TRUE(reported_.empty());

  store_.freeSpaceQuery = [](const std::wstring&, uint64_t* free_bytes) {
    *free_bytes = 1ull << 33;
    return true;
  };
  pending_(1);
  SyncWorker();
  EXPECT_EQ(std::vector<int32_t>{1}, starts_) << "the game phase";
  EXPECT_FALSE(store_.enterGameAfterUpdate.load()) << "an install does not start the game";
  EXPECT_EQ(std::vector<GameStart>{GameStart::kInstall}, reported_);
}

TEST_F(MainPages, ResultAfterThePageIsGoneIsDropped) {
  auto* page = Build<TabAssetSetup>();
  Press(MainComponents::FindInBoxAs<ui::Control>(page, L"btn_set_path"));
  ASSERT_TRUE(pending_);
  // Replaces the page while its callback is still held in pending_. The space query below reports
  // plenty of room, so the missing page is the only reason left for nothing to start.
  window_.AttachRoot(new ui::VBox());
  test::PumpFor(30);
  store_.freeSpaceQuery = [](const std::wstring&, uint64_t* free_bytes) {
    *free_bytes = 1ull << 33;
    return true;
  };
  pending_(1);
  SyncWorker();
  EXPECT_TRUE(starts_.empty());
}

TEST_F(MainPages, StartPageIsBusyOnEveryTypeButThePatchList) {
  struct Case {
    int32_t type;
    // Types 1, 2, 3, 5 and 6 count as busy and raise the store's message box; 0, 4, 7 and 8 lead
    // to the confirmation instead.
    bool busy;
  } cases[] = {{0, false}, {1, true}, {2, true},  {3, true}, {4, false},
               {5, true},  {6, true}, {7, false}, {8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto* page = Build<TabPreDlcBefore>();
    ASSERT_NE(nullptr, page->start_button());
    // The flag and the list would otherwise carry over from the previous case and hide a wrong
    // result.
    store_.msgBoxShown = false;
    opened_.clear();
    SetState(c.type, 1);
    Press(page->start_button());
    EXPECT_EQ(c.busy, store_.msgBoxShown.load());
    EXPECT_EQ(c.busy ? 0u : 1u, opened_.size()) << "the confirmation";
    EXPECT_TRUE(page->start_button()->IsEnabled());
  }
}

TEST_F(MainPages, ConfirmationChecksBusyAgain) {
  auto* page = Build<TabPreDlcBefore>();
  Press(page->start_button());
  ASSERT_TRUE(pending_);
  SetState(5, 1);  // the game update began while the window was open
  // The busy check runs again when the confirmation is answered, not just when the button is
  // pressed. A refusal here must also leave preDownloadWanted unset, or the pre-download would
  // remain requested.
  pending_(1);
  SyncWorker();
  EXPECT_TRUE(store_.msgBoxShown.load());
  EXPECT_EQ(0, predownload_starts_);
  EXPECT_FALSE(store_.preDownloadWanted.load());

  SetState(7, 1);
  pending_(1);
  SyncWorker();
  EXPECT_EQ(1, predownload_starts_);
  EXPECT_TRUE(store_.preDownloadWanted.load());
  EXPECT_FALSE(page->start_button()->IsEnabled());
}

// Beside a flow that is not busy but not at rest either (fetching the patch
// list, an error), the pre-download cannot start yet: the player's wish is
// kept for the moment the flow comes to rest, the page says it waits, and
// the button stays usable. At rest it starts at once.
TEST_F(MainPages, APreDownloadAskedForBesideTheFlowWaitsForItsRest) {
  const std::wstring waiting = L"The pre-download will start once the game update has finished.";
  struct Case {
    int32_t type;
    bool starts;
  } cases[] = {{4, false}, {8, false}, {7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    for (bool progress_page : {false, true}) {
      SCOPED_TRACE(progress_page ? "progress page" : "start page");
      // Both flags start opposite to what is expected below, so the checks prove that this request
      // set the wish and lifted the pause.
      store_.preDownloadWanted = false;
      store_.preDownloadPaused = true;
      predownload_starts_ = 0;
      SetState(c.type, 1);
      ui::Button* button = nullptr;
      ui::Label* text = nullptr;
      if (progress_page) {
        auto* page = Build<TabPreDlcDownload>();
        page->RefreshTexts(-1);  // interrupted: the button starts it again
        button = page->pause_button();
        text = page->title_label();
        ASSERT_NE(nullptr, button);
        Press(button);
      } else {
        auto* page = Build<TabPreDlcBefore>();
        button = page->start_button();
        text = page->info_label();
        ASSERT_NE(nullptr, button);
        // Cleared so that the assertion after the press proves this press opened a new
        // confirmation, not one left from an earlier case.
        pending_ = nullptr;
        Press(button);
        ASSERT_TRUE(pending_) << "the confirmation";
        pending_(1);
      }
      SyncWorker();
      EXPECT_TRUE(store_.preDownloadWanted.load());
      EXPECT_FALSE(store_.preDownloadPaused.load());
      EXPECT_EQ(c.starts ? 1 : 0, predownload_starts_);
      // The button is disabled only when the pre-download really started; while the request waits,
      // it stays enabled.
      EXPECT_EQ(!c.starts, button->IsEnabled());
      if (!c.starts) {
        EXPECT_EQ(waiting, Text(text));
      }
    }
  }
}

TEST_F(MainPages, HintClickActsAsTheButton) {
  auto* page = Build<TabPreDlcBefore>();
  ASSERT_NE(nullptr, page->hint_box());
  Press(page->info_label());
  EXPECT_EQ(std::vector<std::string>{"predlc"}, opened_);
}

TEST_F(MainPages, GameGetsTheCodeOfEachPage) {
  Build<TabPreDlc>()->ReplyPreDownloadState();
  EXPECT_EQ(std::vector<int>{0}, Codes(1));
  Build<TabPreDlcBefore>()->ReplyPreDownloadState();
  EXPECT_EQ(std::vector<int>{1}, Codes(1));
  Build<TabPreDlcFinish>()->ReplyPreDownloadState();
  EXPECT_EQ(std::vector<int>{4}, Codes(1));

  auto* progress = Build<TabPreDlcDownload>();
  progress->RefreshTexts(1);
  progress->ReplyPreDownloadState();
  EXPECT_EQ(std::vector<int>{3}, Codes(1)) << "running";
  // The page's own status is still 1, yet the code drops from 3 to 2 because the published flow is
  // busy. The reply combines both sources.
  SetState(2, 1);
  progress->ReplyPreDownloadState();
  EXPECT_EQ(std::vector<int>{2}, Codes(1)) << "busy";
  SetState(4, 1);
  progress->ReplyPreDownloadState();
  EXPECT_EQ(std::vector<int>{3}, Codes(1)) << "the patch list is not busy";
  // SetPaused tells the game by itself and the reply repeats the code, hence two entries. Resuming
  // below sends its 3 without any reply being asked for.
  progress->SetPaused(1);
  progress->ReplyPreDownloadState();
  EXPECT_EQ((std::vector<int>{2, 2}), Codes(2)) << "the pause sends its own code";
  EXPECT_EQ(-1, progress->status());
  progress->SetPaused(0);
  EXPECT_EQ(std::vector<int>{3}, Codes(1));
  EXPECT_EQ(1, progress->status()) << "restored";
  // The state published is still type 4, which gave 3 above, so the 2 comes from the page's
  // interrupted status alone.
  progress->RefreshTexts(-1);
  progress->ReplyPreDownloadState();
  EXPECT_EQ(std::vector<int>{2}, Codes(1)) << "interrupted";
}

TEST_F(MainPages, ProgressPageTextsAndDots) {
  auto* page = Build<TabPreDlcDownload>();
  ASSERT_NE(nullptr, page->title_label());
  EXPECT_EQ(L"(--/--)", page->size_text());
  EXPECT_EQ(L"--:--:--", page->time_text());
  EXPECT_EQ(L"0KB/S", page->speed_text());
  page->RefreshTexts(1);
  EXPECT_EQ(L"Pre-downloading", Text(page->title_label()));
  // The dots cycle with a period of four ticks: one, two, three, then none again.
  const std::wstring dots[] = {L"Pre-downloading.", L"Pre-downloading..", L"Pre-downloading...",
                               L"Pre-downloading"};
  for (const std::wstring& expected : dots) {
    page->Tick();
    EXPECT_EQ(expected, Text(page->title_label()));
  }
  page->SetSizes(1024, 512);
  EXPECT_EQ(L"50%", Text(page->percent_label()));
  EXPECT_EQ(L"( 0.50KB/ 1.00KB)", page->size_text());
  // Unlike SetProgress on the download page, this call stores a total smaller than the amount done
  // and only leaves the percentage text alone.
  page->SetSizes(100, 600);
  EXPECT_EQ(L"50%", Text(page->percent_label())) << "more done than total changes no text";
  EXPECT_EQ(100, page->total_bytes()) << "but is stored";
  // 425 of 1000 is 42.5 percent, shown as a whole 42. The language changes after the sizes are
  // set, so the text is rebuilt by a refresh, and kRefreshTextsOnly must leave the status at 1.
  page->SetSizes(1000, 425);
  store_.envConfig.languageType = kPercentFirstLanguage;
  page->RefreshTexts(kRefreshTextsOnly);
  EXPECT_EQ(L"%42", Text(page->percent_label()));
  EXPECT_EQ(1, page->status());

  page->SetRate(3600, 2048);
  EXPECT_EQ(L"01:00:00", page->time_text());
  EXPECT_EQ(L" 2.00KB/S", page->speed_text());
  // Pausing puts the remaining time back to its placeholder, and the title then ignores ticks.
  page->SetPaused(1);
  EXPECT_EQ(L"Pre-download paused", Text(page->title_label()));
  EXPECT_EQ(L"--:--:--", page->time_text());
  page->Tick();
  EXPECT_EQ(L"Pre-download paused", Text(page->title_label())) << "no dots while held";
  page->ReleaseControls();
  EXPECT_EQ(0, page->status());
}

}  // namespace
