// The touch-keyboard manager against a stand-in for the system's keyboard
// (Wine has none): the deferred check settles on the last request, a shown
// keyboard is closed by message, a hidden one is opened through the COM
// object and, failing that, by starting its program; nothing happens before
// Windows 8; and a check queued before the manager was reset lapses.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/manual_timers.h"
#include "ui/control/onscreen_keyboard.h"
#include "ui/core/dpi_manager.h"

namespace {

// A keyboard that is a style and a log of what was asked of it.
struct FakeKeyboard {
  // The defaults describe a keyboard with no window whose COM object works, so a request to show
  // it logs "toggle".
  bool exists = false;
  LONG style = 0;
  bool com_works = true;
  std::wstring common_files;
  std::vector<std::string> log;
};

// Holds only a pointer to the fixture's FakeKeyboard. The manager owns this object, yet the test
// can still change the keyboard's state and read its log after handing it over.
class FakePlatform : public ui::OnScreenKeyboardPlatform {
 public:
  explicit FakePlatform(FakeKeyboard* keyboard) : k_(keyboard) {}
  HWND FindKeyboardWindow() override {
    // Not a real window: it only has to be non-null, since GetStyle and PostClose here ignore the
    // handle.
    return k_->exists ? reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234)) : nullptr;
  }
  LONG GetStyle(HWND) override { return k_->style; }
  void PostClose(HWND) override { k_->log.push_back("close"); }
  bool ToggleThroughComObject() override {
    k_->log.push_back(k_->com_works ? "toggle" : "toggle-failed");
    return k_->com_works;
  }
  std::wstring GetEnvironment(const wchar_t*) override { return k_->common_files; }
  void OpenProgram(const std::wstring& path) override {
    // Narrows character by character, which is enough for the ASCII paths used here.
    k_->log.push_back("open " + std::string(path.begin(), path.end()));
  }

 private:
  FakeKeyboard* k_;
};

class OnScreenKeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    // Answers whether the system is at least the version asked for, looking at the minor number
    // only; Windows 8 is 6.2. The lambda captures the fixture, so TearDown has to remove it.
    ui::SetVersionCheckForTesting(
        [this](uint16_t, uint16_t minor, uint16_t) { return minor <= system_minor_; });
    manager_->SetPlatformForTesting(std::make_unique<FakePlatform>(&keyboard_));
    manager_->SetTimerManagerForTesting(timers_.manager());
    manager_->ResetForTesting();
  }
  void TearDown() override {
    // The manager is a singleton that outlives the fixture, so it must let go of the fake platform
    // and the timers before they are destroyed.
    manager_->ResetForTesting();
    manager_->SetPlatformForTesting(nullptr);
    manager_->SetTimerManagerForTesting(nullptr);
    ui::SetVersionCheckForTesting(nullptr);
  }

  FakeKeyboard keyboard_;
  uint16_t system_minor_ = 2;
  test::ManualTimers timers_;
  ui::OnScreenKeyboardManager* manager_ = ui::OnScreenKeyboardManager::GetInstance();
};

TEST(OnScreenKeyboardMath, ShownMeansVisibleAndEnabled) {
  EXPECT_TRUE(ui::IsKeyboardStyleShown(WS_VISIBLE | WS_POPUP));
  EXPECT_FALSE(ui::IsKeyboardStyleShown(WS_VISIBLE | WS_DISABLED));
  EXPECT_FALSE(ui::IsKeyboardStyleShown(WS_POPUP));
  EXPECT_EQ(L"D:\\Common\\microsoft shared\\ink\\TabTip.exe", ui::TabTipPath(L"D:\\Common"));
  // Without the environment value a fixed path is used, with two backslashes after the drive; the
  // length of 62 includes both.
  const std::wstring fixed = ui::TabTipPath(L"");
  EXPECT_EQ(L"C:\\\\Program Files\\Common Files\\microsoft shared\\ink\\TabTip.exe", fixed);
  EXPECT_EQ(62u, fixed.size());
}

TEST_F(OnScreenKeyboardTest, ChecksRunOnTheNextBeatAndSettleOnTheLastRequest) {
  manager_->ShowOSK(true);
  EXPECT_TRUE(keyboard_.log.empty()) << "deferred, not at once";
  // The first check is still queued and is not cancelled. It reads the request when it runs, so it
  // finds false.
  manager_->ShowOSK(false);
  timers_.Advance(16);
  EXPECT_TRUE(keyboard_.log.empty()) << "both checks see the hide; a hidden keyboard stays";

  manager_->ShowOSK(true);
  timers_.Advance(16);
  EXPECT_EQ(std::vector<std::string>{"toggle"}, keyboard_.log);
}

// `log` is what each row must produce. A visible but disabled keyboard counts as hidden: hiding it
// does nothing and showing it toggles. The program is opened only after the COM object has failed.
TEST_F(OnScreenKeyboardTest, ShowAndHideAgainstTheKeyboardsState) {
  struct Case {
    bool exists;
    LONG style;
    bool com_works;
    const wchar_t* common;
    bool show;
    std::vector<std::string> log;
  } const cases[] = {
      {true, WS_VISIBLE, true, L"", true, {}},
      {true, WS_VISIBLE, true, L"", false, {"close"}},
      {true, WS_VISIBLE | WS_DISABLED, true, L"", false, {}},
      {true, WS_VISIBLE | WS_DISABLED, true, L"", true, {"toggle"}},
      {false,
       0,
       false,
       L"E:\\CF",
       true,
       {"toggle-failed", "open E:\\CF\\microsoft shared\\ink\\TabTip.exe"}},
      {false,
       0,
       false,
       L"",
       true,
       {"toggle-failed",
        "open C:\\\\Program Files\\Common Files\\microsoft shared\\ink\\TabTip.exe"}},
  };
  for (const Case& c : cases) {
    // Assigned in place so that the platform's pointer stays valid and each row starts with an
    // empty log.
    keyboard_ = FakeKeyboard();
    keyboard_.exists = c.exists;
    keyboard_.style = c.style;
    keyboard_.com_works = c.com_works;
    keyboard_.common_files = c.common;
    manager_->ShowOSK(c.show);
    timers_.Advance(16);
    EXPECT_EQ(c.log, keyboard_.log) << c.exists << " " << c.style << " " << c.show;
  }
}

TEST_F(OnScreenKeyboardTest, DoesNothingBeforeWindows8) {
  system_minor_ = 1;
  manager_->ShowOSK(true);
  EXPECT_FALSE(manager_->IsRequestedVisible()) << "not even the request is kept";
  EXPECT_EQ(0u, timers_.manager()->queued());
  timers_.Advance(32);
  EXPECT_TRUE(keyboard_.log.empty());
  // The version is asked once and remembered until ResetForTesting, so raising it now has no
  // effect. SetUp resets the manager for the same reason.
  system_minor_ = 2;
  manager_->ShowOSK(true);
  EXPECT_FALSE(manager_->IsRequestedVisible()) << "the first answer is kept";
}

TEST_F(OnScreenKeyboardTest, QueuedCheckLapsesAfterReset) {
  manager_->ShowOSK(true);
  manager_->ResetForTesting();
  // Two beats, where one would have been enough for a live check to log "toggle".
  timers_.Advance(32);
  EXPECT_TRUE(keyboard_.log.empty());
}

}  // namespace
