// The offscreen control's input forwarding: real window messages to a real
// framework window, read back as the host calls the test runtime recorded.
#include <algorithm>
#include <string>
#include <vector>

#include "browser/cef_control.h"
#include "tests/browser/control_fixture.h"

namespace test {
namespace {

using Strings = std::vector<std::string>;

// Runs with the calling thread's keyboard state set to `down` (and, for the
// lock keys, toggled) and puts the previous state back.
class ScopedKeys {
 public:
  ScopedKeys(std::initializer_list<int> down, std::initializer_list<int> toggled = {}) {
    ::GetKeyboardState(saved_);
    BYTE state[256] = {};
    for (int key : down)
      state[key] = 0x80;
    for (int key : toggled)
      state[key] |= 0x01;
    ::SetKeyboardState(state);
  }
  ~ScopedKeys() { ::SetKeyboardState(saved_); }

 private:
  BYTE saved_[256] = {};
};

class CefControlInputTest : public BrowserControlFixture {
 protected:
  void SetUp() override {
    BrowserControlFixture::SetUp();
    OnUi([&] {
      control_ = new pux_comp::CefControl();
      ShowControl(control_);
      control_->LoadURL("http://input.test/");
    });
    Settle();
    id_ = OnlyBrowser();
    ASSERT_GT(id_, 0);
  }

  // Sends `message` to the window on thread 0 with no key held; answers the
  // host calls it caused. The system makes up a mouse move at the resting
  // pointer's place now and then (a window shown or closed under it, the
  // capture changing); while the window holds the capture that move is
  // rightly forwarded, but it is not this message's doing.
  Strings Send(UINT message, WPARAM wparam, LPARAM lparam) {
    Mark(id_);
    std::string resting_move;
    OnUi([&] {
      POINT pointer = {};
      ::GetCursorPos(&pointer);
      ::ScreenToClient(hwnd_, &pointer);
      resting_move = "SendMouseMoveEvent(x=" + std::to_string(pointer.x - kLeft) +
                     ",y=" + std::to_string(pointer.y - kTop) + ",mods=0,leave=false)";
      ScopedKeys none({});
      ::SendMessageW(hwnd_, message, wparam, lparam);
    });
    Settle();
    Strings calls = CallsSinceMark(id_);
    calls.erase(std::remove(calls.begin(), calls.end(), resting_move), calls.end());
    return calls;
  }

  pux_comp::CefControl* control_ = nullptr;
  int id_ = -1;
};

std::string Click(int x, int y, int mods, int button, bool up, int count) {
  return "SendMouseClickEvent(x=" + std::to_string(x) + ",y=" + std::to_string(y) +
         ",mods=" + std::to_string(mods) + ",button=" + std::to_string(button) +
         ",up=" + (up ? "true" : "false") + ",count=" + std::to_string(count) + ")";
}

TEST_F(CefControlInputTest, MouseMessagesAreForwardedInsideTheControlOrUnderCapture) {
  // The control is at (100, 50)-(300, 200) in the window's client area. The
  // window takes the capture on a button press (its own handling), so each
  // case starts without it.
  struct Case {
    const char* what;
    bool captured;
    UINT message;
    WPARAM wparam;
    int x, y;
    Strings expected;
  } cases[] = {
      {"down outside", false, WM_LBUTTONDOWN, MK_LBUTTON, 20, 20, {}},
      {"up outside", false, WM_LBUTTONUP, 0, 350, 250, {}},
      // The window lets the capture go on the button-up: the page hears that too.
      {"up outside under capture: a drag that ends outside",
       true,
       WM_LBUTTONUP,
       0,
       350,
       250,
       {Click(250, 200, 0, MBT_LEFT, true, 1), "SendCaptureLostEvent()"}},
      {"move outside", false, WM_MOUSEMOVE, 0, 300, 200, {}},
      {"move outside under capture",
       true,
       WM_MOUSEMOVE,
       0,
       10,
       10,
       {"SendMouseMoveEvent(x=-90,y=-40,mods=0,leave=false)"}},
      {"move inside with shift and control",
       false,
       WM_MOUSEMOVE,
       MK_SHIFT | MK_CONTROL,
       299,
       199,
       {"SendMouseMoveEvent(x=199,y=149,mods=" +
        std::to_string(EVENTFLAG_SHIFT_DOWN | EVENTFLAG_CONTROL_DOWN) + ",leave=false)"}},
      {"right up is sent in client coordinates",
       false,
       WM_RBUTTONUP,
       0,
       250,
       150,
       {Click(250, 150, 0, MBT_RIGHT, true, 1)}},
      {"left up is made relative",
       false,
       WM_LBUTTONUP,
       0,
       250,
       150,
       {Click(150, 100, 0, MBT_LEFT, true, 1)}},
      {"middle up", false, WM_MBUTTONUP, 0, 101, 51, {Click(1, 1, 0, MBT_MIDDLE, true, 1)}},
      {"right double click is a left press counted twice",
       false,
       WM_RBUTTONDBLCLK,
       MK_RBUTTON,
       120,
       60,
       {Click(20, 10, EVENTFLAG_RIGHT_MOUSE_BUTTON, MBT_LEFT, false, 2)}},
      {"double click outside", false, WM_LBUTTONDBLCLK, 0, 99, 60, {}},
      {"leave carries the client origin, outside the control", false, WM_MOUSELEAVE, 0, 0, 0, {}},
      {"capture lost", false, WM_CANCELMODE, 0, 0, 0, {"SendCaptureLostEvent()"}},
  };
  for (const Case& c : cases) {
    OnUi([&] {
      if (c.captured)
        window_->SetCapture();
      else
        window_->ReleaseCapture();
    });
    Settle();
    EXPECT_EQ(c.expected, Send(c.message, c.wparam, MakePoint(c.x, c.y))) << c.what;
  }
  OnUi([&] { window_->ReleaseCapture(); });
  Settle();

  // A press inside focuses the control first, then goes to the page (the
  // window's own capture may follow).
  OnUi([&] { EXPECT_FALSE(control_->IsFocused()); });
  Strings calls = Send(WM_MBUTTONDOWN, MK_MBUTTON, MakePoint(150, 100));
  ASSERT_LE(2u, calls.size());
  EXPECT_EQ("SendFocusEvent(true)", calls[0]);
  EXPECT_EQ(Click(50, 50, EVENTFLAG_MIDDLE_MOUSE_BUTTON, MBT_MIDDLE, false, 1), calls[1]);
  OnUi([&] { EXPECT_TRUE(control_->IsFocused()); });
}

TEST_F(CefControlInputTest, KeysGoToThePageOnlyWhileTheControlHasTheFocus) {
  OnUi([&] { other_->SetFocus(); });
  EXPECT_EQ(Strings{}, Send(WM_KEYDOWN, 'A', 0x001E0001));
  OnUi([&] { control_->SetFocus(); });
  Settle();
  struct Case {
    UINT message;
    WPARAM key;
    LPARAM lparam;
    std::string expected;
  } cases[] = {
      {WM_KEYDOWN, 'A', 0x001E0001, "SendKeyEvent(type=0,mods=0,key=65,native=1966081,system=0)"},
      {WM_CHAR, '1', 0x00020001, "SendKeyEvent(type=3,mods=0,key=49,native=131073,system=0)"},
      {WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001),
       "SendKeyEvent(type=2,mods=0,key=65,native=-1071775743,system=0)"},
      {WM_SYSKEYDOWN, VK_F4, 0x203E0001,
       "SendKeyEvent(type=0,mods=0,key=115,native=540934145,system=1)"},
      {WM_SYSCHAR, 'x', 0x20000001,
       "SendKeyEvent(type=3,mods=0,key=120,native=536870913,system=1)"},
      {WM_DEADCHAR, '^', 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected.empty() ? Strings{} : Strings{c.expected},
              Send(c.message, c.key, c.lparam))
        << c.message;
  }
}

TEST_F(CefControlInputTest, TheWheelScrollsOverTheControlOnlyAndSidewaysWithShift) {
  POINT inside = {150, 100};
  OnUi([&] { ::ClientToScreen(hwnd_, &inside); });
  const LPARAM at = MakePoint(inside.x, inside.y);
  const WPARAM notch = MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA));

  EXPECT_EQ((Strings{"SendMouseWheelEvent(x=50,y=50,mods=0,dx=0,dy=-120)"}),
            Send(WM_MOUSEWHEEL, notch, at));
  Mark(id_);
  OnUi([&] {
    ScopedKeys shift({VK_SHIFT, VK_LSHIFT});
    ::SendMessageW(hwnd_, WM_MOUSEWHEEL, notch, at);
  });
  Settle();
  EXPECT_EQ((Strings{"SendMouseWheelEvent(x=50,y=50,mods=0,dx=-120,dy=0)"}), CallsSinceMark(id_));

  // Outside the control, or with another window (a menu) over the point.
  POINT outside = {20, 20};
  OnUi([&] { ::ClientToScreen(hwnd_, &outside); });
  EXPECT_EQ(Strings{}, Send(WM_MOUSEWHEEL, notch, MakePoint(outside.x, outside.y)));
  HWND cover = nullptr;
  // An edit window (a static one lets the point through to what lies below).
  OnUi([&] {
    cover =
        ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"EDIT", L"menu", WS_POPUP | WS_VISIBLE,
                          inside.x - 10, inside.y - 10, 20, 20, nullptr, nullptr, nullptr, nullptr);
  });
  EXPECT_EQ(Strings{}, Send(WM_MOUSEWHEEL, notch, at));
  OnUi([&] { ::DestroyWindow(cover); });
}

TEST_F(CefControlInputTest, AHiddenOrDisabledControlForwardsNothing) {
  OnUi([&] { control_->SetFocus(); });
  Settle();
  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"hidden", [&] { control_->SetVisible(false); }},
      {"disabled",
       [&] {
         control_->SetVisible(true);
         control_->SetEnabled(false);
       }},
  };
  for (const Step& step : steps) {
    OnUi(step.change);
    Settle();
    EXPECT_EQ(Strings{}, Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePoint(150, 100))) << step.what;
    EXPECT_EQ(Strings{}, Send(WM_KEYDOWN, 'A', 1)) << step.what;
    EXPECT_EQ(Strings{}, Send(WM_CANCELMODE, 0, 0)) << step.what;
  }
}

TEST_F(CefControlInputTest, AControlMovedToAnotherWindowFiltersThatWindowsMessages) {
  std::unique_ptr<CountingWindow> second;
  HWND second_hwnd = nullptr;
  OnUi([&] {
    second = std::make_unique<CountingWindow>();
    second_hwnd = second->CreateAndBind(ui::Rect(500, 40, 900, 340));
    ASSERT_NE(nullptr, second_hwnd);
    auto* root = new ui::Box();
    second->AttachRoot(root);
    // Out of the first window's tree without being destroyed, into the second's.
    root_->SetAutoDestroy(false);
    root_->Remove(control_);
    root_->SetAutoDestroy(true);
    root->Add(control_);
    control_->SetPos(ui::Rect(kLeft, kTop, kLeft + kWidth, kTop + kHeight));
    EXPECT_EQ(second_hwnd, control_->handler()->GetHostWindow());
  });
  Settle();
  EXPECT_EQ(Strings{}, Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePoint(150, 100))) << "old window";
  Mark(id_);
  OnUi([&] {
    ::SendMessageW(second_hwnd, WM_MBUTTONUP, 0, MakePoint(150, 100));
    second.reset();  // the control goes with its new window
  });
  Settle();
  EXPECT_EQ((Strings{Click(50, 50, 0, MBT_MIDDLE, true, 1), "CloseBrowser(true)"}),
            CallsSinceMark(id_));
  EXPECT_TRUE(runtime_.is_closed(id_));
}

TEST(CefControlFlags, KeyAndMouseFlagsFollowTheKeyboardState) {
  const LPARAM extended = 1 << 24;
  struct Case {
    const char* what;
    std::initializer_list<int> down;
    std::initializer_list<int> toggled;
    WPARAM key;
    LPARAM lparam;
    uint32_t expected;
  } cases[] = {
      {"left shift",
       {VK_SHIFT, VK_LSHIFT},
       {},
       VK_SHIFT,
       0,
       EVENTFLAG_SHIFT_DOWN | EVENTFLAG_IS_LEFT},
      {"right control",
       {VK_CONTROL, VK_RCONTROL},
       {},
       VK_CONTROL,
       0,
       EVENTFLAG_CONTROL_DOWN | EVENTFLAG_IS_RIGHT},
      {"left alt", {VK_MENU, VK_LMENU}, {}, VK_MENU, 0, EVENTFLAG_ALT_DOWN | EVENTFLAG_IS_LEFT},
      {"pad enter", {}, {}, VK_RETURN, extended, EVENTFLAG_IS_KEY_PAD},
      {"main enter", {}, {}, VK_RETURN, 0, 0},
      {"pad arrow, num lock off", {}, {}, VK_LEFT, 0, EVENTFLAG_IS_KEY_PAD},
      {"cursor block arrow", {}, {}, VK_LEFT, extended, 0},
      {"pad digit, num lock on",
       {},
       {VK_NUMLOCK},
       VK_NUMPAD5,
       0,
       EVENTFLAG_IS_KEY_PAD | EVENTFLAG_NUM_LOCK_ON},
      {"separator is no pad key", {}, {}, VK_SEPARATOR, 0, 0},
      {"caps lock", {}, {VK_CAPITAL}, 'A', 0, EVENTFLAG_CAPS_LOCK_ON},
      {"windows keys", {}, {}, VK_RWIN, 0, EVENTFLAG_IS_RIGHT},
      {"windows keys", {}, {}, VK_LWIN, 0, EVENTFLAG_IS_LEFT},
  };
  for (const Case& c : cases) {
    ScopedKeys keys(c.down, c.toggled);
    EXPECT_EQ(c.expected, pux_comp::CefControl::KeyEventFlags(c.key, c.lparam)) << c.what;
  }

  ScopedKeys alt({VK_MENU}, {VK_CAPITAL});
  EXPECT_EQ(
      static_cast<uint32_t>(EVENTFLAG_SHIFT_DOWN | EVENTFLAG_CONTROL_DOWN | EVENTFLAG_ALT_DOWN |
                            EVENTFLAG_LEFT_MOUSE_BUTTON | EVENTFLAG_MIDDLE_MOUSE_BUTTON |
                            EVENTFLAG_RIGHT_MOUSE_BUTTON | EVENTFLAG_CAPS_LOCK_ON),
      pux_comp::CefControl::MouseEventFlags(MK_SHIFT | MK_CONTROL | MK_LBUTTON | MK_MBUTTON |
                                            MK_RBUTTON));
}

}  // namespace
}  // namespace test
