// A player's pointer over every control that reacts to a click, window by
// window: for each such control (every kind of button: plain, option, check
// box) the real pointer moving onto it lights it, shows the hand where the
// skin asks for one (the system's cursor, GetCursorInfo), and a real click
// there delivers its action (the test seam's log of delivered actions, or
// the window going when the action closes it) without moving the window.
// The rows: the settings window's first page, the pre-download popup and the
// options box.
//
// A control is found again by its place in the tree, since a click that
// closes the window makes the next control's window anew; a window or box
// the click opened is closed before the next control.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/dialogs/pre_dlc_popup_form.h"
#include "forms/setting/setting_form.h"
#include "gtest/gtest.h"
#include "tests/forms/form_fixture.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "ui/box/box.h"
#include "ui/control/button.h"
#include "ui/core/state_image.h"
#include "ui/core/window.h"

namespace {

using test::FormWindowTest;
using test::WaitUntil;

// How long a light or a cursor may take to follow the pointer.
constexpr DWORD kFollowMs = 5000;

// A control of the swept window: its child indices from the root.
struct Swept {
  std::vector<size_t> path;
  std::string name;
  bool hand = false;
};

class RealInputSweepTest;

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

class RealInputSweepTest : public FormWindowTest, public testing::WithParamInterface<SweepRow> {
 public:
  HWND OpenSettings() {
    return OnUi([this] {
      auto* form = new SettingForm(&store_);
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

 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    // The folder button's browser answers "cancelled" at once, and the
    // links' addresses open nothing.
    BrowserAnswers(L"");
    threads_->RunOn(0, [this] { store_.SetShellOpenForTesting([](HWND, const std::wstring&) {}); });
    real_input::Rest();
  }
  void TearDown() override {
    real_input::Release();
    real_input::Rest();
    FormWindowTest::TearDown();
  }

  // The row's window shown and laid out, its page brought into view.
  HWND Show() {
    const SweepRow& row = GetParam();
    HWND window = row.open(this);
    if (!window || WaitForBox(row.window_class, known_) != window)
      return nullptr;
    known_.push_back(window);
    // In front, as a window a player has just opened is: the system shows
    // the cursor of the foreground window's thread.
    OnBox(window, [window](ui::Window*) {
      ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      ::SetForegroundWindow(window);
    });
    if (row.tab) {
      if (!real_input::ClickControl(window, row.tab) || !WaitResting(window))
        return nullptr;
      real_input::Rest();
    }
    return WaitResting(window) ? window : nullptr;
  }

  // Waits until the window's tree reads the same twice in a row (a scroll
  // or a fade has come to rest).
  static bool WaitResting(HWND window) {
    std::string last;
    return WaitUntil([&] {
      std::string tree;
      seam::Sync(window);
      if (!seam::Ask(window, seam::kTree, &tree))
        return false;
      const bool same = tree == last;
      last = tree;
      if (!same)
        ::Sleep(50);
      return same;
    });
  }

  // The controls of `window` that react to a click, by the row's bounds.
  std::vector<Swept> Clickable(HWND window) {
    const SweepRow& row = GetParam();
    std::vector<Swept> found;
    OnBox(window, [&](ui::Window* w) {
      ui::Control* within = row.within ? w->FindControlByName(row.within) : nullptr;
      ui::Control* outside = row.outside ? w->FindControlByName(row.outside) : nullptr;
      RECT client = {};
      ::GetClientRect(window, &client);
      const ui::Rect bounds = within ? Shown(within) : ui::Rect(client);
      std::function<void(ui::Control*, std::vector<size_t>, bool)> walk =
          [&](ui::Control* control, std::vector<size_t> path, bool inside) {
            if (!control->IsVisible() || control == outside)
              return;
            inside = inside || control == within;
            const bool button = dynamic_cast<ui::ButtonTemplate<ui::Control>*>(control) ||
                                dynamic_cast<ui::ButtonTemplate<ui::Box>*>(control);
            const ui::Rect at = Shown(control);
            if (button && control->IsEnabled() && control->IsMouseEnabled() &&
                (inside || !within) && at.left >= bounds.left && at.top >= bounds.top &&
                at.right <= bounds.right && at.bottom <= bounds.bottom && at.right > at.left &&
                at.bottom > at.top) {
              Swept swept;
              swept.path = path;
              swept.name = Utf8(control->GetName());
              swept.hand = control->GetCursorType() == ui::kCursorHand;
              found.push_back(swept);
            }
            if (auto* box = dynamic_cast<ui::Box*>(control)) {
              for (size_t i = 0; i < box->items().size(); ++i) {
                std::vector<size_t> child = path;
                child.push_back(i);
                walk(box->items()[i], child, inside);
              }
            }
          };
      walk(w->GetRoot(), {}, false);
    });
    return found;
  }

  // Where `control` is drawn and hit, in client pixels (as the seam gives it).
  static ui::Rect Shown(ui::Control* control) {
    ui::Rect rect = control->GetPos(true);
    const ui::Point scroll = control->GetScrollOffset();
    rect.Offset(-scroll.x, -scroll.y);
    return rect;
  }

  static std::string Utf8(const std::wstring& text) {
    char out[512] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, sizeof(out), nullptr, nullptr);
    return out;
  }

  // Runs `task` with the control at `path` of `window`; false when it is
  // gone.
  bool OnControl(HWND window,
                 const std::vector<size_t>& path,
                 const std::function<void(ui::Control*)>& task) {
    bool found = false;
    OnBox(window, [&](ui::Window* w) {
      ui::Control* control = w->GetRoot();
      for (size_t index : path) {
        auto* box = dynamic_cast<ui::Box*>(control);
        control = box && index < box->items().size() ? box->items()[index] : nullptr;
        if (!control)
          return;
      }
      found = true;
      task(control);
    });
    return found;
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

  std::vector<HWND> known_;
};

// What lies under `point` when it is not `window`: a control that is not
// lit may be hidden by another window.
std::string UnderPointer(POINT point, HWND window) {
  HWND under = ::WindowFromPoint(point);
  if (under == window)
    return "the window itself";
  wchar_t name[64] = {};
  ::GetClassNameW(under, name, 64);
  char utf8[128] = {};
  ::WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof(utf8), nullptr, nullptr);
  return std::string("a window of class ") + utf8;
}

// Whether the cursor the system shows now is the hand.
bool HandShown() {
  CURSORINFO info = {};
  info.cbSize = sizeof(info);
  return ::GetCursorInfo(&info) && info.hCursor == ::LoadCursorW(nullptr, IDC_HAND);
}

TEST_P(RealInputSweepTest, EveryClickableControlLightsShowsItsCursorAndTakesARealClick) {
  const SweepRow& row = GetParam();
  HWND window = Show();
  ASSERT_NE(nullptr, window);
  const std::vector<Swept> controls = Clickable(window);
  for (const char* name : row.expected) {
    bool seen = false;
    for (const Swept& swept : controls)
      seen = seen || swept.name == name;
    EXPECT_TRUE(seen) << name << " is not among the controls swept";
  }

  for (const Swept& swept : controls) {
    SCOPED_TRACE("control \"" + swept.name + "\"");
    if (!::IsWindow(window) || !::IsWindowVisible(window)) {
      window = Show();
      ASSERT_NE(nullptr, window);
    }
    ui::Rect at;
    ASSERT_TRUE(OnControl(window, swept.path, [&](ui::Control* c) { at = Shown(c); }));
    const POINT centre = real_input::CentreOnScreen(window, at.ToRECT());

    // The pointer arrives from outside, as a hand brings it.
    ASSERT_TRUE(real_input::GlideTo(centre, 3));
    int state = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
          OnControl(window, swept.path, [&](ui::Control* c) { state = c->GetState(); });
          return state == ui::kControlStateHot;
        },
        kFollowMs))
        << "not lit under the pointer (state " << state << "); under the pointer "
        << UnderPointer(centre, window);
    if (swept.hand)
      EXPECT_TRUE(WaitUntil(HandShown, kFollowMs)) << "no hand over it";
    else
      EXPECT_FALSE(HandShown()) << "the hand over a control that does not ask for it";

    RECT before = {};
    ::GetWindowRect(window, &before);
    std::string log;
    seam::Ask(window, seam::kEvents, &log);
    ASSERT_TRUE(real_input::ClickRect(window, at.ToRECT()));
    const std::string delivered = swept.name + " ";
    bool gone = false;
    EXPECT_TRUE(WaitUntil(
        [&] {
          gone = !::IsWindow(window) || !::IsWindowVisible(window);
          std::string more;
          if (!gone && seam::Ask(window, seam::kEvents, &more))
            log += more;
          for (const char* action : {"click\n", "select\n", "unselect\n"})
            if (log.find(delivered + action) != std::string::npos)
              return true;
          return gone;
        },
        kFollowMs))
        << "the click delivered nothing; the log: " << log;
    if (!gone) {
      RECT after = {};
      ::GetWindowRect(window, &after);
      EXPECT_TRUE(::EqualRect(&before, &after))
          << "the window moved by " << after.left - before.left << "," << after.top - before.top;
      if (::IsIconic(window))
        ::ShowWindow(window, SW_RESTORE);
    }
    CloseOthers(window);
    ASSERT_TRUE(real_input::Rest());
  }
  if (::IsWindow(window)) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    WaitGone(window);
  }
}

HWND OpenSettings(RealInputSweepTest* t) {
  return t->OpenSettings();
}
HWND OpenPopup(RealInputSweepTest* t) {
  return t->OpenPopup();
}
HWND OpenOptionsBox(RealInputSweepTest* t) {
  return t->OpenOptionsBox();
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    RealInputSweepTest,
    testing::Values(
        SweepRow{"SettingsPage0",
                 L"SettingForm",
                 &OpenSettings,
                 "0",
                 L"setting_pages",
                 nullptr,
                 {"option_trayicon", "option_exit"}},
        SweepRow{"PreDownloadPopup", L"PreDlcPopupForm", &OpenPopup, nullptr, nullptr, nullptr, {}},
        SweepRow{"OptionsBox", L"OptionsBox", &OpenOptionsBox, nullptr, nullptr, nullptr, {}}),
    [](const testing::TestParamInfo<SweepRow>& info) { return std::string(info.param.name); });

}  // namespace
