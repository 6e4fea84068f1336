// The game button and the asset area on the real main window, built from the
// launcher's theme on the launcher's two threads: the page, text id and
// enabled state for the flow and the installed game in a real folder, the
// automatic continue and update and the starts they make (the store's state
// factories record the starts on thread 1), the click with the game running
// and with too little disk space, a real press held while a restored window
// retakes the keyboard, and the check progress reaching the shown page.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/msgbox_request.h"
#include "base/thread_registry.h"
#include "base/critical_section.h"
#include "forms/main/main_form.h"
#include "forms/main/pages/game_button_rules.h"
#include "forms/main/pages/tab_asset_check.h"
#include "forms/main/pages/tab_asset_download.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"
#include "tests/forms/main_window_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/driver/real_input.h"
#include "ui/box/tab_box.h"
#include "ui/control/button.h"

namespace test {
namespace {

using MainComponents::GameStart;

class GameButtonTest : public MainWindowTest {
 protected:
  void SetUp() override {
    {
      pbase::AutoLock hold(store_.lock);
      store_.envConfig.gamePath = game_.path();
    }
    store_.SetStateFactoriesForTesting(
        [this](int32_t phase) {
          pbase::AutoLock hold(lock_);
          starts_.push_back(phase);
          return StatePtr();
        },
        nullptr);
    MainComponents::SetStartObserverForTesting([this](GameStart start) {
      pbase::AutoLock hold(lock_);
      reported_.push_back(start);
    });
    StartWindow();
  }

  void TearDown() override {
    MainWindowTest::TearDown();
    MainComponents::SetStartObserverForTesting(nullptr);
  }

  struct Shown {
    std::wstring text_id;
    bool enabled = false;
    int32_t page = -1;
  };
  // Sends `message` on thread 0 and reads the button and the page after it.
  Shown After(UINT message, WPARAM w = 0, LPARAM l = 0) {
    Shown shown;
    threads_->RunOn(0, [&] {
      ::SendMessageW(hwnd_, message, w, l);
      shown.text_id = form_->game_button()->GetTextId();
      shown.enabled = form_->game_button()->IsEnabled();
      shown.page = form_->asset_tabs()->GetCurSel();
    });
    threads_->Drain(1);
    return shown;
  }
  void Click() {
    threads_->RunOn(0, [&] {
      ui::EventArgs args;
      args.type = ui::kEvClick;
      args.sender = form_->game_button();
      form_->OnGameButtonClick(&args);
    });
    threads_->Drain(1);
  }
  std::vector<int32_t> Starts() {
    pbase::AutoLock hold(lock_);
    std::vector<int32_t> starts = starts_;
    starts_.clear();
    return starts;
  }
  std::vector<GameStart> Reported() {
    pbase::AutoLock hold(lock_);
    std::vector<GameStart> reported = reported_;
    reported_.clear();
    return reported;
  }
  void SetVersions(const std::string& local, const std::string& remote) {
    pbase::AutoLock hold(store_.lock);
    store_.localGameVersion = local;
    store_.remoteGameVersion = remote;
  }

  TempDir game_;
  pbase::CriticalSection lock_;
  std::vector<int32_t> starts_;
  std::vector<GameStart> reported_;
};

TEST_F(GameButtonTest, StartsDisabledOnTheEmptyPage) {
  const Shown shown = After(WM_NULL);
  EXPECT_EQ(L"STRING_START_GAME", shown.text_id);
  EXPECT_FALSE(shown.enabled);
  EXPECT_EQ(0, shown.page);
}

TEST_F(GameButtonTest, FollowsTheFlowAndTheInstalledGame) {
  // Nothing installed.
  Shown shown = After(LauncherMessage::kGameButtonRefresh);
  EXPECT_EQ(L"STRING_GET_GAME", shown.text_id);
  EXPECT_TRUE(shown.enabled);
  EXPECT_EQ(1, shown.page);
  EXPECT_TRUE(Starts().empty());

  // The launcher checks itself: the text stays, the button waits.
  store_.published.SetCurrent(2, 0);
  shown = After(LauncherMessage::kGameButtonRefresh);
  EXPECT_EQ(L"STRING_GET_GAME", shown.text_id);
  EXPECT_FALSE(shown.enabled);
  EXPECT_EQ(3, shown.page);

  // Installed and current, at rest.
  game_.WriteFile(L"TALO.exe", "MZ");
  store_.published.SetCurrent(7, 1);
  shown = After(LauncherMessage::kRefreshState);
  EXPECT_EQ(L"STRING_START_GAME", shown.text_id);
  EXPECT_TRUE(shown.enabled);
  EXPECT_EQ(0, shown.page);

  // The game update downloads.
  store_.published.SetCurrent(5, 1);
  shown = After(LauncherMessage::kRefreshState);
  EXPECT_FALSE(shown.enabled);
  EXPECT_EQ(2, shown.page);

  // An error ends it: treated as at rest.
  store_.published.SetCurrent(8, 1);
  shown = After(LauncherMessage::kRefreshState);
  EXPECT_TRUE(shown.enabled);
  EXPECT_EQ(L"STRING_START_GAME", shown.text_id);
  EXPECT_TRUE(Starts().empty());
  EXPECT_TRUE(Reported().empty());
}

TEST_F(GameButtonTest, ContinueBeatsUpdateAndIsHeldOnceABoxWasShown) {
  game_.WriteFile(L"TALO.exe", "MZ");
  game_.WriteFile(L"tmp_version_map.txt", "{}");
  SetVersions("1.0.1", "1.0.2");
  store_.published.SetCurrent(7, 1);
  Shown shown = After(LauncherMessage::kRefreshState);
  EXPECT_EQ(L"STRING_DOWNLOAD_CONTINUE", shown.text_id);
  EXPECT_EQ(std::vector<int32_t>{1}, Starts()) << "continued by itself";
  EXPECT_EQ(std::vector<GameStart>{GameStart::kContinue}, Reported());

  store_.msgBoxShown = true;
  shown = After(LauncherMessage::kRefreshState);
  EXPECT_EQ(L"STRING_DOWNLOAD_CONTINUE", shown.text_id);
  EXPECT_TRUE(Starts().empty()) << "held for the rest of the run";
  Click();
  EXPECT_EQ(std::vector<int32_t>{1}, Starts()) << "a click still continues";
  EXPECT_EQ(std::vector<GameStart>{GameStart::kContinue}, Reported());
}

// A failed game update's error box, cancelled by the player; then the tray's
// double click checks the launcher again, which ends in the idle state (a new
// state clears the pending error). The download left behind waits for the
// player's click instead of failing again by itself.
TEST_F(GameButtonTest, AnErrorBoxHoldsTheContinueUntilThePlayerClicks) {
  game_.WriteFile(L"TALO.exe", "MZ");
  game_.WriteFile(L"tmp_version_map.txt", "{}");
  store_.published.SetCurrent(8, 1);
  ErrorBoxRequest error;
  error.titleId = L"STRING_ERROR_NOTICE";
  error.contentText = L"update failed";
  error.confirmButtonId = L"STRING_CONFIRM";
  box_.ScriptAnswers({0});
  ASSERT_TRUE(threads_->RunOn(0, store_.MakeErrorBoxTask(error)));
  threads_->Drain(0);
  threads_->Drain(0);
  ASSERT_EQ(1u, box_.records().size());
  EXPECT_EQ(0, store_.msgBoxOpen.load());

  // The double click's show is posted: thread 0's loop takes it, then the
  // check runs on thread 1.
  Send(LauncherMessage::kTrayNotify, 0, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(test::WaitUntil([this] {
    pbase::AutoLock hold(lock_);
    return !starts_.empty();
  })) << "no launcher check after the double click";
  threads_->Drain(1);
  store_.errorShown = false;
  store_.published.SetCurrent(7, 1);
  Shown shown = After(LauncherMessage::kRefreshState);
  EXPECT_EQ(L"STRING_DOWNLOAD_CONTINUE", shown.text_id);
  EXPECT_TRUE(shown.enabled);
  EXPECT_EQ(std::vector<int32_t>{0}, Starts()) << "only the tray's launcher check";
  EXPECT_TRUE(Reported().empty());
  Click();
  EXPECT_EQ(std::vector<int32_t>{1}, Starts());
  EXPECT_EQ(std::vector<GameStart>{GameStart::kContinue}, Reported());
}

TEST_F(GameButtonTest, UpdateIsHeldOnlyWhileABoxIsOpen) {
  game_.WriteFile(L"TALO.exe", "MZ");
  SetVersions("1.0.1", "1.0.2");
  store_.msgBoxShown = true;
  store_.msgBoxOpen = 1;
  store_.published.SetCurrent(7, 1);
  Shown shown = After(LauncherMessage::kRefreshState);
  EXPECT_EQ(L"STRING_UPDATE_GAME", shown.text_id);
  EXPECT_TRUE(Starts().empty());
  store_.msgBoxOpen = 0;
  shown = After(LauncherMessage::kRefreshState);
  EXPECT_EQ(std::vector<int32_t>{1}, Starts());
  EXPECT_EQ(std::vector<GameStart>{GameStart::kUpdate}, Reported());
  EXPECT_TRUE(shown.enabled) << "enabled after the start";
}

// Thread 1 busy (a poll request under way blocks it for seconds) while
// thread 0 refreshes the button again and again, or the player clicks twice:
// the start is asked and reported once, and once thread 1 has taken it the
// next decision may ask again.
TEST_F(GameButtonTest, AStartNotYetTakenIsNotAskedAgain) {
  game_.WriteFile(L"TALO.exe", "MZ");
  SetVersions("1.0.1", "1.0.2");
  store_.published.SetCurrent(7, 1);
  struct Case {
    const char* name;
    int refreshes;
    int clicks;
    GameStart reported;
  };
  const Case cases[] = {
      {"ten refreshes", 10, 0, GameStart::kUpdate},
      {"a double click", 0, 2, GameStart::kUpdate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.clicks > 0) {
      // The button at rest with its text, nothing asked by the refresh.
      store_.msgBoxOpen = 1;
      After(LauncherMessage::kRefreshState);
      store_.msgBoxOpen = 0;
    }
    Starts();
    Reported();
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, release);
    ASSERT_TRUE(pbase::ThreadRegistry::PostTask(
        1, [release] { ::WaitForSingleObject(release, test::kGuardMs); }));
    threads_->RunOn(0, [&] {
      for (int i = 0; i < c.refreshes; ++i)
        ::SendMessageW(hwnd_, LauncherMessage::kGameButtonRefresh, 0, 0);
      for (int i = 0; i < c.clicks; ++i) {
        ui::EventArgs args;
        args.type = ui::kEvClick;
        args.sender = form_->game_button();
        form_->OnGameButtonClick(&args);
      }
    });
    EXPECT_TRUE(store_.FlowStartAsked());
    ::SetEvent(release);
    threads_->Drain(1);
    ::CloseHandle(release);
    EXPECT_EQ(std::vector<int32_t>{1}, Starts());
    EXPECT_EQ(std::vector<GameStart>{c.reported}, Reported());
    EXPECT_FALSE(store_.FlowStartAsked()) << "thread 1 took the start";
  }
  // Taken: the next refresh decides afresh.
  After(LauncherMessage::kRefreshState);
  EXPECT_EQ(std::vector<int32_t>{1}, Starts());
}

TEST_F(GameButtonTest, ClicksWithTheGameRunningAndWithoutSpace) {
  game_.WriteFile(L"TALO.exe", "MZ");
  store_.published.SetCurrent(7, 1);
  After(LauncherMessage::kRefreshState);
  HANDLE instance = ::CreateMutexW(nullptr, FALSE, L"_Talo_Instance_");
  Click();
  ::CloseHandle(instance);
  EXPECT_TRUE(Starts().empty()) << "only the instance box";
  EXPECT_TRUE(Reported().empty());
  EXPECT_TRUE(store_.msgBoxShown.load());

  Click();
  EXPECT_EQ(std::vector<int32_t>{1}, Starts());
  EXPECT_EQ(std::vector<GameStart>{GameStart::kPlay}, Reported());
  EXPECT_TRUE(store_.enterGameAfterUpdate.load());

  // Not installed, and the drive is short: nothing starts, nothing is sent.
  ::DeleteFileW(game_.Join(L"TALO.exe").c_str());
  After(LauncherMessage::kRefreshState);
  store_.freeSpaceQuery = [](const std::wstring&, uint64_t* free_bytes) {
    *free_bytes = 4294967295ull;
    return true;
  };
  Click();
  EXPECT_TRUE(Starts().empty());
  EXPECT_TRUE(Reported().empty());
}

// The player brings the window back and presses PLAY at once, holding the
// button past the moment the restored window asks for the keyboard again:
// the press survives it and the release starts the game.
TEST_F(GameButtonTest, APressHeldWhileTheRestoredWindowRetakesTheKeyboardStillClicks) {
  game_.WriteFile(L"TALO.exe", "MZ");
  store_.published.SetCurrent(7, 1);
  After(LauncherMessage::kRefreshState);
  RECT button = {};
  threads_->RunOn(0, [&] { button = form_->game_button()->GetPos().ToRECT(); });
  const POINT at = real_input::CentreOnScreen(hwnd_, button);

  After(LauncherMessage::kShowMainWindow);
  ASSERT_TRUE(WaitUntil([this] { return ::GetForegroundWindow() == hwnd_; }));
  ASSERT_TRUE(real_input::MoveTo(at));
  ASSERT_TRUE(real_input::PressAt(at));
  ASSERT_TRUE(WaitUntil([this] { return real_input::CaptureHolder(hwnd_) != nullptr; }))
      << "the press did not reach the button";
  // The window asks for the keyboard again every tenth of a second for the
  // first second after the restore; the press is held past several asks.
  ::Sleep(900);
  ASSERT_TRUE(real_input::ReleaseAt(at));
  ASSERT_TRUE(WaitUntil([this] { return real_input::CaptureHolder(hwnd_) == nullptr; }));
  threads_->RunOn(0, [] {});
  threads_->Drain(1);
  EXPECT_EQ(std::vector<int32_t>{1}, Starts());
  EXPECT_EQ(std::vector<GameStart>{GameStart::kPlay}, Reported());
  real_input::Rest();
}

TEST_F(GameButtonTest, CheckProgressReachesTheShownPage) {
  store_.published.SetCurrent(2, 1);
  After(LauncherMessage::kRefreshState);
  std::wstring text;
  double value = -1;
  threads_->RunOn(0, [&] {
    ::SendMessageW(hwnd_, LauncherMessage::kCheckProgress, 0x50003, 60);
    auto* page = dynamic_cast<MainComponents::TabAssetCheck*>(form_->asset_tabs()->GetItemAt(3));
    text = page->check_label()->GetText();
    value = page->progress()->GetValue();
  });
  EXPECT_EQ(L"(3/5)", text);
  EXPECT_DOUBLE_EQ(60.0, value);

  store_.published.SetCurrent(6, 1);
  After(LauncherMessage::kRefreshState);
  bool pause_visible = true;
  threads_->RunOn(0, [&] {
    ::SendMessageW(hwnd_, LauncherMessage::kCheckProgress, 0, 70);
    auto* page = dynamic_cast<MainComponents::TabAssetDownload*>(form_->asset_tabs()->GetItemAt(2));
    value = page->progress()->GetValue();
    pause_visible = page->pause_button()->IsVisible();
  });
  EXPECT_DOUBLE_EQ(70.0, value);
  EXPECT_FALSE(pause_visible) << "nothing to pause while files are applied";
}

}  // namespace
}  // namespace test
