// A player's pointer over every control that reacts to a click, window by
// window (tests/forms/real_input_sweep.h says what each control must do).
// The rows: the settings window's frame (close button, tabs, cancel,
// confirm) and each of its pages, the install-folder window, the
// pre-download confirmation and popup, the message box and the options box;
// the main window has rows of its own (main_window_sweep_test.cc).
//
// A window or box the click opened is closed before the next control.
#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "forms/dialogs/pre_dlc_form.h"
#include "forms/dialogs/pre_dlc_popup_form.h"
#include "forms/dialogs/setup_path_form.h"
#include "forms/setting/setting_form.h"
#include "gtest/gtest.h"
#include "tests/forms/form_fixture.h"
#include "tests/forms/real_input_sweep.h"
#include "tools/driver/real_input.h"
#include "ui/core/window.h"

namespace {

using test::FormWindowTest;
using test::Named;
using test::Stack;
using test::WaitUntil;

class RealInputSweepTest;

// How each window stood to the owner the moment it was shown, noted on
// thread 0 within the showing: where the launcher put it. Read any later,
// the order can be Wine's passing mistake: Wine reorders its list, sending
// no message, from the display's reports of a window to draw again. When a
// translucent window appears, the display asks the owner beneath it to draw
// again, and Wine lists the owner above the window, which the display shows
// in front, until the window's own reports follow: on a busy machine some
// hundreds of milliseconds later.
struct ShowingNotes {
  std::mutex lock;
  HWND owner = nullptr;
  // The windows from the top down, and the one in the foreground, when the
  // window was shown beneath the owner; empty when above it.
  std::map<HWND, std::string> beneath;
};

ShowingNotes& Showings() {
  static ShowingNotes notes;
  return notes;
}

bool AboveOwner(HWND window, HWND owner) {
  for (HWND below = ::GetWindow(window, GW_HWNDNEXT); below;
       below = ::GetWindow(below, GW_HWNDNEXT)) {
    if (below == owner)
      return true;
  }
  return false;
}

LRESULT CALLBACK NoteShowing(int code, WPARAM wparam, LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
  if (code == HC_ACTION && call->message == WM_WINDOWPOSCHANGED &&
      (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW) &&
      !(::GetWindowLongW(call->hwnd, GWL_STYLE) & WS_CHILD)) {
    ShowingNotes& notes = Showings();
    std::lock_guard<std::mutex> hold(notes.lock);
    if (call->hwnd != notes.owner && !notes.beneath.count(call->hwnd))
      notes.beneath[call->hwnd] = AboveOwner(call->hwnd, notes.owner)
                                      ? std::string()
                                      : Stack(call->hwnd) + "; in the foreground " +
                                            Named(::GetForegroundWindow(), call->hwnd);
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

struct SweepRow {
  const char* name;
  const wchar_t* window_class;
  // Shows the window; its handle.
  HWND (*open)(RealInputSweepTest* test);
  // A tab clicked first to bring a page into view (none when null).
  const char* tab;
  // Only the controls inside this box, where it shows them (none: all).
  const wchar_t* within;
  // The controls inside this box are left to other rows (none: none).
  const wchar_t* outside;
  // Controls the row must find among those it sweeps.
  std::vector<const char*> expected;
};

class RealInputSweepTest : public FormWindowTest,
                           public testing::WithParamInterface<SweepRow>,
                           public test::RealInputSweep {
 public:
  // A modal form of the launcher over the owner.
  template <typename Form>
  HWND OpenModal() {
    return OnUi([this] {
      auto* form = new Form(&store_);
      return form->ShowModal(owner_) ? form->GetHWND() : nullptr;
    });
  }
  HWND OpenPopup() {
    return OnUi([this] {
      auto* form = new PreDlcPopupForm(&store_);
      RECT anchor = {20, 500, 400, 560};
      return form->ShowAt(anchor, L"(1.00GB/4.00GB)", L"00:12:34", L"2.50MB/S") ? form->GetHWND()
                                                                                : nullptr;
    });
  }
  HWND OpenOptionsBox() {
    store_.ShowOptionsBox(L"STRING_SHUT_OPTION_NOTICE", L"close_choice",
                          {L"STRING_SHUT_OPTION_TRAYICON", L"STRING_SHUT_OPTION_EXIT"},
                          L"STRING_CONFIRM", answers_.Collect("options"));
    return WaitForBox(L"OptionsBox", known_);
  }
  HWND OpenMsgBox() {
    store_.ShowMsgBox(owner_, L"STRING_ERROR_NOTICE", L"STRING_ERROR_INVALID_GAME_PATH",
                      L"STRING_CANCEL", L"STRING_CONFIRM", answers_.Collect("msg"), false);
    return WaitForBox(L"MsgBox", known_);
  }

 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    // The folder button's browser answers "cancelled" at once, and the
    // links' addresses open nothing.
    BrowserAnswers(L"");
    threads_->RunOn(0, [this] { store_.SetShellOpenForTesting([](HWND, const std::wstring&) {}); });
    // The update and repair buttons start the flow on thread 1: the starts
    // are noted instead of made, and a repair deletes only in a folder of
    // the test's own.
    store_.SetStateFactoriesForTesting([](int32_t) { return StatePtr(); }, nullptr);
    {
      pbase::AutoLock hold(store_.lock);
      store_.envConfig.gamePath = dir_.Join(L"game");
    }
    threads_->RunOn(0, [this] {
      Showings().owner = owner_;
      showing_hook_ =
          ::SetWindowsHookExW(WH_CALLWNDPROCRET, &NoteShowing, nullptr, ::GetCurrentThreadId());
    });
    real_input::Rest();
  }
  void TearDown() override {
    real_input::Release();
    real_input::Rest();
    threads_->RunOn(0, [this] {
      if (showing_hook_)
        ::UnhookWindowsHookEx(showing_hook_);
      ShowingNotes& notes = Showings();
      std::lock_guard<std::mutex> hold(notes.lock);
      notes.beneath.clear();
    });
    FormWindowTest::TearDown();
  }

  // The row's window shown and laid out, its page brought into view.
  HWND Show() {
    const SweepRow& row = GetParam();
    HWND window = row.open(this);
    if (!window || WaitForBox(row.window_class, known_) != window)
      return nullptr;
    known_.push_back(window);
    holds_owner_ = !::IsWindowEnabled(owner_);
    // The window comes up in front of its owner by itself, as a player sees
    // it: as it was shown.
    std::string beneath;
    EXPECT_TRUE(WaitUntil([&] {
      ShowingNotes& notes = Showings();
      std::lock_guard<std::mutex> hold(notes.lock);
      auto noted = notes.beneath.find(window);
      if (noted == notes.beneath.end())
        return false;
      beneath = noted->second;
      notes.beneath.erase(noted);
      return true;
    })) << "its showing was not seen";
    EXPECT_EQ("", beneath) << "shown beneath its owner; from the top";
    // And it stays there: read from here, the order may be Wine's passing
    // mistake (above) for some hundreds of milliseconds, so the window must
    // come to stand above its owner and keep standing there for a second,
    // within the time a player waits; a window that ends beneath its owner
    // never does.
    EXPECT_TRUE(StaysAboveOwner(window)) << "it ended beneath its owner; from the top: "
                                         << Stack(window);
    if (row.tab) {
      if (!real_input::ClickControl(window, row.tab) || !WaitResting(window))
        return nullptr;
      real_input::Rest();
    }
    return WaitResting(window) ? window : nullptr;
  }

  // Whether `window` stands above the owner for kSteadyMs on end within
  // kSteadyWithinMs of now.
  bool StaysAboveOwner(HWND window) const {
    constexpr DWORD kSteadyMs = 1000;
    constexpr DWORD kSteadyWithinMs = 5000;
    DWORD above_since = 0;
    bool above = false;
    return WaitUntil(
        [&] {
          if (!AboveOwner(window, owner_)) {
            above = false;
            return false;
          }
          if (!above) {
            above = true;
            above_since = ::GetTickCount();
          }
          return ::GetTickCount() - above_since >= kSteadyMs;
        },
        kSteadyWithinMs);
  }

  // Closes every window of this process the click opened (a message box, a
  // notice), so the next control is reached over the swept window alone.
  void CloseOthers(HWND swept) {
    struct Search {
      std::vector<HWND> found;
    } search;
    ::EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
          DWORD pid = 0;
          ::GetWindowThreadProcessId(w, &pid);
          if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(w))
            reinterpret_cast<Search*>(data)->found.push_back(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    for (HWND w : search.found) {
      if (w == swept || w == owner_ || ::GetWindow(w, GW_OWNER) == nullptr)
        continue;
      bool known = false;
      for (HWND k : known_)
        known = known || k == w;
      if (known)
        continue;
      ::PostMessageW(w, WM_CLOSE, 0, 0);
      WaitGone(w);
    }
  }

  // test::RealInputSweep:
  bool OnSweptWindow(HWND window, const std::function<void(ui::Window*)>& task) override {
    return OnBox(window, task);
  }
  HWND ShowAgain() override {
    // The owner has taken the activation back from the window that went, as
    // the system gives it, before the next window opens over it.
    EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == owner_; }))
        << "the owner did not come back to the foreground";
    return Show();
  }
  // A modal window gives its owner back as it begins closing.
  bool Closing(HWND window) override {
    return (holds_owner_ && ::IsWindowEnabled(owner_)) || RealInputSweep::Closing(window);
  }
  // A folder browser the click opened has answered, and a window or box it
  // opened is closed.
  void AfterClick(HWND window) override {
    EXPECT_TRUE(WaitBrowsersDone());
    CloseOthers(window);
  }

  // Whether the swept window holds the owner disabled (a modal window gives
  // it back as it begins closing).
  bool holds_owner_ = false;
  HHOOK showing_hook_ = nullptr;

  std::vector<HWND> known_;
};

TEST_P(RealInputSweepTest, EveryClickableControlLightsShowsItsCursorAndTakesARealClick) {
  const SweepRow& row = GetParam();
  HWND window = Show();
  ASSERT_NE(nullptr, window);
  Sweep(&window, row.within, row.outside, row.expected);
  if (::IsWindow(window)) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    WaitGone(window);
  }
}

HWND OpenSettings(RealInputSweepTest* t) {
  return t->OpenModal<SettingForm>();
}
HWND OpenInstallFolder(RealInputSweepTest* t) {
  return t->OpenModal<SetupPathForm>();
}
HWND OpenPreDownloadConfirmation(RealInputSweepTest* t) {
  return t->OpenModal<PreDlcForm>();
}
HWND OpenPopup(RealInputSweepTest* t) {
  return t->OpenPopup();
}
HWND OpenMsgBox(RealInputSweepTest* t) {
  return t->OpenMsgBox();
}
HWND OpenOptionsBox(RealInputSweepTest* t) {
  return t->OpenOptionsBox();
}

const SweepRow kRows[] = {
    // The settings window around its pages: the close button, the tabs
    // (chosen through their list), cancel and confirm.
    {"SettingsFrame",
     L"SettingForm",
     &OpenSettings,
     nullptr,
     nullptr,
     L"setting_pages",
     {"btn_close", "0", "1", "2", "btn_cancel", "btn_confirm"}},
    {"SettingsPage0",
     L"SettingForm",
     &OpenSettings,
     "0",
     L"setting_pages",
     nullptr,
     {"option_trayicon", "option_exit"}},
    {"SettingsPage1",
     L"SettingForm",
     &OpenSettings,
     "1",
     L"setting_pages",
     nullptr,
     {"btn_find_game", "btn_repair_game"}},
    {"SettingsPage2",
     L"SettingForm",
     &OpenSettings,
     "2",
     L"setting_pages",
     nullptr,
     {"btn_launcher_update", "btn_game_update", "btn_agreement", "btn_privacy"}},
    {"InstallFolder",
     L"SetupPathForm",
     &OpenInstallFolder,
     nullptr,
     nullptr,
     nullptr,
     {"btn_close", "btn_change", "btn_ok"}},
    {"PreDownloadConfirmation",
     L"PreDlcForm",
     &OpenPreDownloadConfirmation,
     nullptr,
     nullptr,
     nullptr,
     {"btn_close", "btn_cancel", "btn_confirm"}},
    {"PreDownloadPopup", L"PreDlcPopupForm", &OpenPopup, nullptr, nullptr, nullptr, {}},
    {"MessageBox", L"MsgBox", &OpenMsgBox, nullptr, nullptr, nullptr, {"btn_yes", "btn_no"}},
    {"OptionsBox", L"OptionsBox", &OpenOptionsBox, nullptr, nullptr, nullptr, {"btn_ok"}},
};

INSTANTIATE_TEST_SUITE_P(Windows,
                         RealInputSweepTest,
                         testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<SweepRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
