// The stand-in main window's part in the store's work across threads: a show
// request that may start an update, decided from the published snapshot only,
// the window as the owner of the requested boxes, and the language switch it
// starts when the settings changed the language.
#include "forms/stand_in_main_window.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"
#include "tests/app/test_paths.h"
#include "tests/app/test_states.h"
#include "tests/support/temp_dir.h"
#include "ui/core/language_table.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window_messages.h"

namespace {

using Threads = test::StoreThreads;

struct ShowCase {
  const char* name;
  // The current state; type 0 for none.
  int32_t type;
  int32_t phase;
  WPARAM wparam;
  LPARAM lparam;
  // The phase of the PrepareState the request makes, or -1 for none.
  int32_t started_phase;
  bool enter_game_after;
};

class ShowRequest : public testing::TestWithParam<ShowCase> {};

TEST_P(ShowRequest, StartsAnUpdateOnlyWhileNoneRuns) {
  const ShowCase& c = GetParam();
  test::Journal journal;
  LauncherStore store;
  std::atomic<int32_t> started_phase{-1};
  store.SetStateFactoriesForTesting(
      [&](int32_t phase) {
        started_phase = phase;
        return StatePtr(new test::JournalState("prepare", 1, phase, &journal, &store));
      },
      nullptr);
  Threads threads(&store, Threads::MainWindow::kStandIn);
  if (c.type != 0) {
    ASSERT_TRUE(threads.RunOn(1, [&] {
      store.SetState(StatePtr(new test::JournalState("running", c.type, c.phase, &journal)));
    }));
  }
  HWND window = threads.main_window();
  ::ShowWindow(window, SW_HIDE);

  ::SendMessageW(window, LauncherMessage::kShowMainWindow, c.wparam, c.lparam);
  ASSERT_TRUE(threads.Drain(1));

  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(c.started_phase, started_phase.load());
  EXPECT_EQ(c.enter_game_after, store.enterGameAfterUpdate.load());
  ASSERT_TRUE(threads.RunOn(1, [&] { store.SetState(nullptr); }));
}

INSTANTIATE_TEST_SUITE_P(
    StandInMainWindow,
    ShowRequest,
    testing::Values(ShowCase{"ShowOnly", 0, 0, 0, 0, -1, false},
                    ShowCase{"GameUpdateWithoutState", 0, 0, 1, 0, 1, false},
                    ShowCase{"GameStartWhileIdle", 7, 1, 1, 1, 1, true},
                    ShowCase{"LauncherCheckAfterGameFailure", 8, 1, 2, 0, 0, false},
                    ShowCase{"NotWhileLauncherPhaseRuns", 1, 0, 1, 1, -1, false},
                    ShowCase{"NotWhileLauncherPhaseIdles", 7, 0, 1, 1, -1, false},
                    ShowCase{"NotWhileGameDownloads", 5, 1, 1, 1, -1, false},
                    ShowCase{"NotWhileGameApplies", 6, 1, 2, 0, -1, false}),
    [](const testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

struct PreDownloadClickCase {
  const char* name;
  // The current state; type 0 for none.
  int32_t type;
  int32_t phase;
  bool started;
};

class PreDownloadClick : public testing::TestWithParam<PreDownloadClickCase> {};

// The stand-in's pre-download click starts the run, marked as wanted, only
// while the game phase idles.
TEST_P(PreDownloadClick, StartsThePreDownloadOnlyWhileTheGamePhaseIdles) {
  const PreDownloadClickCase& c = GetParam();
  test::Journal journal;
  LauncherStore store;
  std::atomic<int> made{0};
  std::atomic<bool> wanted_when_made{false};
  store.SetStateFactoriesForTesting(nullptr, [&] {
    ++made;
    wanted_when_made = store.preDownloadWanted.load();
    return StatePtr(new test::JournalState("predownload", 9, 1, &journal));
  });
  Threads threads(&store, Threads::MainWindow::kStandIn);
  if (c.type != 0) {
    ASSERT_TRUE(threads.RunOn(1, [&] {
      store.SetState(StatePtr(new test::JournalState("running", c.type, c.phase, &journal)));
    }));
  }

  // Twice: a second click while the run exists starts no second one.
  for (int i = 0; i < 2; ++i) {
    ::SendMessageW(threads.main_window(), StandInMainWindow::kStartPreDownloadMessage, 0, 0);
    ASSERT_TRUE(threads.Drain(1));
  }

  EXPECT_EQ(c.started ? 1 : 0, made.load());
  EXPECT_EQ(c.started, wanted_when_made.load());
  EXPECT_EQ(c.started, store.GetStateSnapshot().preDownloadExists);
  EXPECT_EQ(c.started, store.preDownloadWanted.load());
  ASSERT_TRUE(threads.RunOn(1, [&] {
    store.StopPreDownload(true);
    store.SetState(nullptr);
  }));
}

INSTANTIATE_TEST_SUITE_P(
    StandInMainWindow,
    PreDownloadClick,
    testing::Values(PreDownloadClickCase{"GamePhaseIdle", 7, 1, true},
                    PreDownloadClickCase{"NoState", 0, 0, false},
                    PreDownloadClickCase{"LauncherPhaseIdle", 7, 0, false},
                    PreDownloadClickCase{"GameDownloads", 5, 1, false},
                    PreDownloadClickCase{"GameFailed", 8, 1, false}),
    [](const testing::TestParamInfo<PreDownloadClickCase>& info) {
      return std::string(info.param.name);
    });

TEST(StandInMainWindowBoxes, OwnsTheBoxesWhileItExists) {
  LauncherStore store;
  Threads threads(&store, Threads::MainWindow::kStandIn);
  std::atomic<int> answered{0};
  threads.box().ScriptAnswers({1});
  store.ShowMsgBox(
      nullptr, L"STRING_T", L"STRING_C", L"", L"STRING_CONFIRM",
      [&](int32_t result) { answered += result; }, false);
  ASSERT_TRUE(test::WaitUntil([&] { return answered.load() == 1; }));
  std::vector<RecordingBox::Record> records = threads.box().records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(threads.main_window(), records[0].owner);
  EXPECT_EQ(0, store.msgBoxOpen.load());

  // Once the window is gone, nothing shows boxes any more: a request is
  // dropped and does not stay counted.
  ASSERT_TRUE(threads.RunOn(0, [&] { ::DestroyWindow(threads.main_window()); }));
  EXPECT_EQ(nullptr, store.boxPresenter);
  store.ShowMsgBox(
      nullptr, L"STRING_T", L"STRING_C", L"", L"STRING_CONFIRM",
      [&](int32_t result) { answered += 10 + result; }, false);
  ASSERT_TRUE(threads.Drain(0));
  ASSERT_TRUE(threads.Drain(0));
  EXPECT_EQ(1, answered.load());
  EXPECT_EQ(0, store.msgBoxOpen.load());
}

// The settings changed the language: the window finds the store's flag, on
// its 500 ms tick or when told that the top window changed, clears it and
// has thread 0 switch the interface to the store's language code.
TEST(StandInMainWindowLanguage, SwitchesWhenTheSettingsChangedTheLanguage) {
  test::TempDir dir;
  dir.WriteFile(L"resources\\lang\\en.ini", "STRING_CONFIRM=Confirm\n");
  dir.WriteFile(L"resources\\lang\\de.ini", "STRING_CONFIRM=Bestätigen\n");
  dir.WriteFile(L"resources\\lang\\fr.ini", "STRING_CONFIRM=Confirmer\n");
  test::ScopedCurrentDirectory cwd(dir.path());
  LauncherStore store;
  Threads threads(&store, Threads::MainWindow::kStandIn);
  ASSERT_TRUE(threads.RunOn(0, [] {
    ui::UiGlobals::CloseResourceZip();
    ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", L"en");
  }));
  auto set_language = [&](const char* code, bool changed) {
    {
      pbase::AutoLock hold(store.lock);
      store.envConfig.language = code;
    }
    store.languageChanged = changed;
  };

  struct Case {
    const char* label;
    UINT message;
    const char* code;
    bool changed;
    const wchar_t* language;
    const wchar_t* confirm;
  };
  const Case cases[] = {
      {"tick after a change", LauncherMessage::kPreDownloadTick, "de", true, L"de", L"Bestätigen"},
      {"tick without a change", LauncherMessage::kPreDownloadTick, "fr", false, L"de",
       L"Bestätigen"},
      {"top window changed", ui::kMsgTopWindowChanged, "fr", true, L"fr", L"Confirmer"},
      {"top window changed again", ui::kMsgTopWindowChanged, "en", false, L"fr", L"Confirmer"},
  };
  for (const Case& c : cases) {
    set_language(c.code, c.changed);
    ::SendMessageW(threads.main_window(), c.message, 0, 0);
    ASSERT_TRUE(threads.Drain(0)) << c.label;
    EXPECT_FALSE(store.languageChanged.load()) << c.label;
    EXPECT_EQ(c.language, ui::UiGlobals::GetLanguage()) << c.label;
    EXPECT_EQ(c.confirm, ui::LanguageTable::GetInstance()->GetText(L"STRING_CONFIRM")) << c.label;
  }
}

}  // namespace
