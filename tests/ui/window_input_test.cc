// Window message handling as tables of synthetic input: real messages sent
// to a real window whose tree has two controls side by side, and the events
// each control receives, in order. Touch and pointer input, which Wine never
// produces, enter through the window's sample entry points.
#include <windows.h>

#include <commctrl.h>

#include <stdint.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/tooltip_window.h"
#include "tests/ui/window_fixture.h"
#include "tools/driver/real_input.h"
#include "ui/box/box.h"
#include "ui/core/own_notification.h"
#include "ui/core/tooltip_text.h"
#include "ui/core/window.h"
#include "ui/render/font_fallback.h"

namespace {

using test::CountingWindow;
using test::MakePoint;
using test::RecordingControl;

// Events the window itself produces (control defaults may add others).
bool FromWindow(int type) {
  switch (type) {
    case ui::kEvInnerDoubleClick:
    case ui::kEvInnerMenu:
    case ui::kEvInnerSetFocus:
    case ui::kEvInnerKillFocus:
    case ui::kEvSetFocus:
    case ui::kEvKillFocus:
    case ui::kEvMouseMove:
    case ui::kEvMouseEnter:
    case ui::kEvMouseLeave:
    case ui::kEvMouseHover:
    case ui::kEvButtonDown:
    case ui::kEvButtonUp:
    case ui::kEvRButtonDown:
    case ui::kEvRButtonUp:
    case ui::kEvScrollWheel:
    case ui::kEvTouchDown:
    case ui::kEvTouchMove:
    case ui::kEvTouchUp:
    case ui::kEvPointerDown:
    case ui::kEvPointerMove:
    case ui::kEvPointerUp:
      return true;
    default:
      return false;
  }
}

class WindowInputTest : public test::UiTest {
 protected:
  void SetUp() override {
    test::UiTest::SetUp();
    ParkCursor();
    ASSERT_NE(nullptr, window_.CreateAndBind(ui::Rect(500, 300, 700, 400)));
    root_ = new ui::HBox();
    a_ = new RecordingControl(&log_, L"a");
    a_->SetFixedWidth(100, true, false);
    b_ = new RecordingControl(&log_, L"b");
    b_->SetFixedWidth(100, true, false);
    b_->SetToolTipText(L"tip of b");
    root_->Add(a_);
    root_->Add(b_);
    window_.AttachRoot(root_);
    window_.ShowWindow(true, false);
    ASSERT_TRUE(test::PumpUntil([&] { return !window_.IsLayoutPending(); }));
    ASSERT_EQ(ui::Rect(100, 0, 200, 100), b_->GetPos());
    log_.clear();
  }

  void TearDown() override {
    ParkCursor();
    test::UiTest::TearDown();
  }
  // The real cursor stays off the test windows, so the system's own mouse
  // messages never mix with the synthetic ones.
  static void ParkCursor() {
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
  }

  LRESULT Send(UINT message, WPARAM wparam, LPARAM lparam) {
    return ::SendMessageW(window_.GetHWND(), message, wparam, lparam);
  }
  LPARAM Screen(int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(window_.GetHWND(), &p);
    return MakePoint(p.x, p.y);
  }
  ui::Point ScreenPoint(int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(window_.GetHWND(), &p);
    return ui::Point{p.x, p.y};
  }
  // The log without what the controls' own defaults add.
  std::vector<std::wstring> WindowEvents() {
    std::vector<std::wstring> kept;
    for (const std::wstring& entry : log_) {
      if (FromWindow(std::stoi(entry.substr(entry.find(L':') + 1))))
        kept.push_back(entry);
    }
    return kept;
  }

  CountingWindow window_;
  ui::HBox* root_ = nullptr;
  RecordingControl* a_ = nullptr;
  RecordingControl* b_ = nullptr;
  std::vector<std::wstring> log_;
};

using Events = std::vector<std::wstring>;

TEST_F(WindowInputTest, MouseMessagesReachTheControlsAsRouted) {
  struct Step {
    UINT message;
    WPARAM wparam;
    int x, y;
    bool screen;  // the point is in screen coordinates
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Events expected;
  } cases[] = {
      {"press, drag onto the neighbour, release: the pressed control keeps the mouse",
       {{WM_LBUTTONDOWN, MK_LBUTTON, 10, 10, false},
        {WM_MOUSEMOVE, MK_LBUTTON, 150, 10, false},
        {WM_LBUTTONUP, 0, 150, 10, false}},
       {L"a:2", L"a:36", L"a:18", L"b:15", L"a:14", L"a:19"}},
      {"right button up, then the context menu for the same control",
       {{WM_RBUTTONDOWN, MK_RBUTTON, 150, 10, false},
        {WM_RBUTTONUP, 0, 150, 10, false},
        {WM_CONTEXTMENU, 0, 150, 10, true}},
       {L"b:2", L"b:36", L"b:20", L"b:21", L"b:1"}},
      {"a leave while tracking ends the hover through a move to (-1, -1)",
       {{WM_MOUSEMOVE, 0, 10, 10, false}, {WM_MOUSELEAVE, 0, 0, 0, false}},
       {L"a:15", L"a:14", L"a:16"}},
      {"hover moves from one control to the next",
       {{WM_MOUSEMOVE, 0, 10, 10, false}, {WM_MOUSEMOVE, 0, 150, 10, false}},
       {L"a:15", L"a:14", L"a:16", L"b:15", L"b:14"}},
      {"a double click goes straight in, without taking the focus",
       {{WM_LBUTTONDBLCLK, MK_LBUTTON, 150, 10, false}, {WM_LBUTTONUP, 0, 150, 10, false}},
       {L"b:0", L"b:19"}},
      {"the wheel reaches the control under the screen point",
       {{WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 150, 10, true}},
       {L"b:24"}},
      {"a release with nothing pressed reaches nobody",
       {{WM_LBUTTONUP, 0, 10, 10, false}, {WM_CONTEXTMENU, 0, 10, 10, true}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.SetFocusControl(nullptr);
    Send(WM_MOUSEMOVE, 0, MakePoint(-1, -1));  // nothing hovered
    Send(WM_MOUSELEAVE, 0, 0);
    log_.clear();
    for (const Step& s : c.steps)
      Send(s.message, s.wparam, s.screen ? Screen(s.x, s.y) : MakePoint(s.x, s.y));
    EXPECT_EQ(c.expected, WindowEvents());
    EXPECT_FALSE(window_.IsCaptured());
    EXPECT_EQ(nullptr, window_.GetLastPressedControl());
  }
  // The wheel's delta arrives signed in wParam.
  b_->wparams.clear();
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), Screen(150, 10));
  ASSERT_EQ(1u, b_->wparams.size());
  EXPECT_EQ(-WHEEL_DELTA, static_cast<int>(static_cast<INT_PTR>(b_->wparams[0])));
}

TEST_F(WindowInputTest, ThePressHoldsTheCaptureUntilRelease) {
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePoint(10, 10));
  EXPECT_TRUE(window_.IsCaptured());
  EXPECT_EQ(a_, window_.GetLastPressedControl());
  EXPECT_EQ(a_, window_.GetFocusControl());
  // A touch while the button is held is left to the system.
  ui::Window::TouchSample touch{ScreenPoint(150, 10), 0x0002};
  EXPECT_FALSE(window_.HandleTouchSample(touch, 0));
  Send(WM_LBUTTONUP, 0, MakePoint(150, 10));
  EXPECT_FALSE(window_.IsCaptured());
  EXPECT_EQ((Events{L"a:2", L"a:36", L"a:18", L"a:19"}), WindowEvents());
}

TEST_F(WindowInputTest, TouchAndPointerSamplesFollowTheirOwnRoutes) {
  using Touch = ui::Window::TouchSample;
  EXPECT_TRUE(window_.HandleTouchSample(Touch{ScreenPoint(150, 10), 0x0002}, 5));
  EXPECT_EQ(b_, window_.GetLastPressedControl());
  // A move to the same point is no move.
  EXPECT_FALSE(window_.HandleTouchSample(Touch{ScreenPoint(150, 10), 0x0001}, 0));
  EXPECT_TRUE(window_.HandleTouchSample(Touch{ScreenPoint(160, 20), 0x0001}, 0));
  EXPECT_TRUE(window_.HandleTouchSample(Touch{ScreenPoint(160, 20), 0x0004}, 6));
  EXPECT_EQ(nullptr, window_.GetLastPressedControl());
  EXPECT_EQ((Events{L"b:2", L"b:36", L"b:27", L"b:15", L"b:28", L"b:29"}), WindowEvents());
  // Touch events carry the touch point in client coordinates.
  EXPECT_EQ(160, b_->points.back().x);
  EXPECT_EQ(20, b_->points.back().y);

  log_.clear();
  using Pointer = ui::Window::PointerSample;
  bool handled = false;
  // A second pointer is swallowed without any event.
  window_.HandlePointerSample(Pointer{0x0246, false, ScreenPoint(10, 10), 0.5f}, 0, handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(log_.empty());
  const UINT messages[] = {0x0246, 0x0245, 0x0247};
  for (UINT message : messages) {
    handled = false;
    window_.HandlePointerSample(Pointer{message, true, ScreenPoint(10, 10), 0.5f}, 0, handled);
    if (message != 0x0247)
      EXPECT_TRUE(handled) << "pointer control takes pointer input: " << message;
  }
  // b, focused and hovered by the touch, gives both up.
  EXPECT_EQ((Events{L"b:3", L"b:37", L"a:2", L"a:36", L"a:32", L"b:16", L"a:15", L"a:33", L"a:34"}),
            WindowEvents());
  EXPECT_EQ(nullptr, window_.GetLastPressedControl());
}

TEST_F(WindowInputTest, AHandlerThatDestroysItsOwnTargetIsSafe) {
  root_->SetDelayedDestroy(false);
  std::weak_ptr<pbase::WeakFlag> a_alive = a_->GetWeakFlag();
  a_->AttachEvent(ui::kEvButtonDown, [this](ui::EventArgs*) {
    root_->Remove(a_);  // deletes it at once
    return true;
  });
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePoint(10, 10));
  EXPECT_TRUE(a_alive.expired());
  EXPECT_EQ(nullptr, window_.GetLastPressedControl());
  EXPECT_EQ(nullptr, window_.GetFocusControl());
  Send(WM_MOUSEMOVE, MK_LBUTTON, MakePoint(10, 10));
  Send(WM_LBUTTONUP, 0, MakePoint(10, 10));
  Send(WM_CLOSE + 0, 0, 0);  // leave, releases and focus with nothing left
  EXPECT_FALSE(window_.IsCaptured());
}

class CountingFilter : public ui::IUIMessageFilter {
 public:
  explicit CountingFilter(UINT claims) : claims_(claims) {}
  LRESULT MessageHandler(UINT message, WPARAM, LPARAM, bool& handled) override {
    if (message == claims_) {
      ++seen;
      handled = true;
      return 42;
    }
    return 0;
  }
  int seen = 0;

 private:
  UINT claims_;
};

TEST_F(WindowInputTest, FiltersComeFirstButNeverStopTheMouseMove) {
  CountingFilter moves(WM_MOUSEMOVE);
  CountingFilter presses(WM_LBUTTONDOWN);
  window_.AddMessageFilter(&moves);
  window_.AddMessageFilter(&presses);
  Send(WM_MOUSEMOVE, 0, MakePoint(10, 10));
  EXPECT_EQ(42, Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePoint(10, 10)));
  EXPECT_EQ(1, moves.seen);
  EXPECT_EQ(1, presses.seen);
  EXPECT_EQ((Events{L"a:15", L"a:14"}), WindowEvents());
  window_.RemoveMessageFilter(&presses);
  window_.RemoveMessageFilter(&moves);
  window_.RemoveMessageFilter(&moves);  // absent: nothing
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePoint(10, 10));
  Send(WM_LBUTTONUP, 0, MakePoint(10, 10));
  EXPECT_EQ(1, presses.seen);
}

// The real hover: the cursor rests on a control, the system reports the
// hover after the tooltip's delay and the tooltip shows the control's text,
// read right to left when its first letter is right-to-left (an Arabic tip
// would otherwise put "KB/S." at its right end, where it is read first).
struct TooltipCase {
  const wchar_t* text;
  bool right_to_left;
  // Drawn and wrapped by the launcher's text path rather than the system's
  // (which reads left to right and breaks only at spaces).
  bool launcher_draws;
};

class WindowTooltipTest : public WindowInputTest,
                          public ::testing::WithParamInterface<TooltipCase> {};

TEST_P(WindowTooltipTest, HoverRaisesTheEventAndShowsTheTooltip) {
  b_->SetToolTipText(GetParam().text);
  POINT on_b{150, 50};
  ::ClientToScreen(window_.GetHWND(), &on_b);
  ::SetWindowPos(window_.GetHWND(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetCursorPos(on_b.x, on_b.y);
  Send(WM_MOUSEMOVE, 0, MakePoint(150, 50));
  TRACKMOUSEEVENT query = {sizeof(query), TME_QUERY};
  ASSERT_TRUE(::TrackMouseEvent(&query));
  EXPECT_EQ(static_cast<DWORD>(TME_HOVER | TME_LEAVE), query.dwFlags & (TME_HOVER | TME_LEAVE));
  EXPECT_EQ(200u, query.dwHoverTime);
  // Hang guard only: the hover is due 200 ms after the move.
  ASSERT_TRUE(test::PumpUntil([&] {
    for (int type : b_->types)
      if (type == ui::kEvMouseHover)
        return true;
    return false;
  }));
  HWND tooltip = ::FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr);
  ASSERT_NE(nullptr, tooltip);
  TOOLINFOW info = {};
  info.cbSize = sizeof(info);
  wchar_t text[256] = {};
  info.lpszText = text;
  info.hwnd = window_.GetHWND();
  info.uId = reinterpret_cast<UINT_PTR>(window_.GetHWND());
  ASSERT_TRUE(::SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_STREQ(GetParam().text, text);
  EXPECT_EQ(GetParam().right_to_left, (info.uFlags & TTF_RTLREADING) != 0);
  EXPECT_EQ(GetParam().launcher_draws, ui::DrawsTipText(GetParam().text));
  if (GetParam().launcher_draws) {
    // The box holds the launcher's own lines, drawn in a face that has
    // every letter of the text (no empty boxes).
    ::UpdateWindow(tooltip);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(tooltip, WM_GETFONT, 0, 0));
    LOGFONTW drawn_in = {};
    ASSERT_EQ(static_cast<int>(sizeof(drawn_in)),
              ::GetObjectW(ui::TipDrawFont(font, GetParam().text), sizeof(drawn_in), &drawn_in));
    for (const wchar_t* c = GetParam().text; *c; ++c) {
      if (*c != L' ')
        EXPECT_TRUE(ui::FaceHasGlyph(drawn_in.lfFaceName, *c)) << static_cast<int>(*c);
    }
    const ui::Rect text_rect = ui::TipTextRect(tooltip);
    int32_t line_height = 0;
    const std::vector<ui::PlacedLine> lines =
        ui::LayOutTipText(GetParam().text, font, text_rect, &line_height);
    EXPECT_LE(static_cast<int32_t>(lines.size()) * line_height, text_rect.Height());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tips,
    WindowTooltipTest,
    ::testing::Values(
        TooltipCase{L"tip of b", false, false},
        // "Set the download speed limit, in KB/S."
        TooltipCase{L"\u062D\u062F\u062F \u0633\u0631\u0639\u0629 \u0627\u0644\u062A\u0646\u0632\u064A\u0644 "
                    L"\u0628\u0640 KB/S.",
                    true, true},
        // A tip that starts with a figure reads as its first letter.
        TooltipCase{L"100 - 10240 KB/S \u0641\u0642\u0637", false, false},
        TooltipCase{L"100 - 10240 \u0641\u0642\u0637 KB/S", true, true},
        // Thai, written without spaces between words: "if the game does not
        // open, the repair checks every game file". Wrapped by the system,
        // a run wider than the tip is cut inside a word.
        TooltipCase{L"\u0E2B\u0E32\u0E01\u0E40\u0E01\u0E21\u0E40\u0E1B\u0E34\u0E14\u0E44\u0E21\u0E48"
                    L"\u0E44\u0E14\u0E49 \u0E01\u0E32\u0E23\u0E0B\u0E48\u0E2D\u0E21\u0E41\u0E0B\u0E21"
                    L"\u0E08\u0E30\u0E15\u0E23\u0E27\u0E08\u0E2A\u0E2D\u0E1A\u0E44\u0E1F\u0E25\u0E4C"
                    L"\u0E40\u0E01\u0E21\u0E17\u0E31\u0E49\u0E07\u0E2B\u0E21\u0E14",
                    false, true}));

// A player's pointer resting on a control whose tip is the Arabic
// download-limit help: the tip reads right to left. Its lines are laid out
// by the launcher's text path from a right-to-left paragraph, each flush
// right, the box as tall as they are; and in the pixels the tip shows, the
// Latin "KB/S." that ends the sentence lies at the left end of its line (a
// blob of ink as wide as the system's own GDI measures "KB/S." in the tip's
// font), and the line's ink reaches the right edge.
class WindowArabicTipTest : public WindowInputTest, public ::testing::WithParamInterface<int> {};

TEST_P(WindowArabicTipTest, ShowsItsLinesRightToLeftFlushRight) {
  // "Limits the speed of game update downloads. Enter a value between 100
  // and 10240 KB/S."
  const std::wstring text =
      L"\u064A\u062D\u062F\u0651 \u0645\u0646 \u0633\u0631\u0639\u0629 \u062A\u0646\u0632\u064A\u0644 "
      L"\u062A\u062D\u062F\u064A\u062B\u0627\u062A \u0627\u0644\u0644\u0639\u0628\u0629. "
      L"\u0623\u062F\u062E\u0644 \u0642\u064A\u0645\u0629 \u0628\u064A\u0646 100 \u064810240 KB/S.";
  b_->SetToolTipText(text);
  b_->SetToolTipWidth(GetParam());
  ::SetWindowPos(window_.GetHWND(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  POINT on_b{150, 50};
  ::ClientToScreen(window_.GetHWND(), &on_b);
  ASSERT_TRUE(real_input::MoveTo(on_b));
  HWND tip = nullptr;
  ASSERT_TRUE(test::PumpUntil([&] { return (tip = test::ShownTooltipOf(window_.GetHWND())) != nullptr; }))
      << "no tip after resting on the control";
  ::UpdateWindow(tip);
  wchar_t shown[256] = {};
  ::GetWindowTextW(tip, shown, 256);
  ASSERT_EQ(text, shown);

  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(tip, WM_GETFONT, 0, 0));
  const ui::Rect text_rect = ui::TipTextRect(tip);
  int32_t line_height = 0;
  const std::vector<ui::PlacedLine> lines = ui::LayOutTipText(text, font, text_rect, &line_height);
  ASSERT_GE(lines.size(), 2u) << "the tip's width wraps the sentence";
  EXPECT_LE(static_cast<int32_t>(lines.size()) * line_height, text_rect.Height());
  size_t with_unit = lines.size();
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_TRUE(lines[k].rtl) << k;
    EXPECT_EQ(text_rect.right, lines[k].x + lines[k].width) << k;
    EXPECT_LE(text_rect.left, lines[k].x) << k;
    if (lines[k].text.find(L"KB/S.") != std::wstring::npos)
      with_unit = k;
  }
  ASSERT_LT(with_unit, lines.size());

  // The system's own width of "KB/S." and of a space in the tip's font.
  const SIZE unit = test::TextExtentIn(font, L"KB/S.");
  const SIZE space = test::TextExtentIn(font, L" ");

  for (size_t k : {with_unit, lines.size() - 1}) {
    SCOPED_TRACE("line " + std::to_string(k));
    // The ink's words, in the line's rows less a row above and below that
    // marks of a neighbour may reach.
    const int top = lines[k].y + 1;
    const std::vector<std::pair<int, int>> words = test::InkWordsOnScreen(
        tip, top, top + line_height - 2, text_rect.left - 1, text_rect.right + 1, space.cx);
    ASSERT_FALSE(words.empty());
    EXPECT_GE(words.back().second, text_rect.right - 3) << "the line's ink ends short of the right";
    if (k == with_unit) {
      const int first = words.front().second - words.front().first;
      EXPECT_TRUE(first >= unit.cx - 4 && first <= unit.cx + 1)
          << "the leftmost word is " << first << " px wide, \"KB/S.\" " << unit.cx;
    }
  }
}

// The launcher's width for the settings window's tips, and narrower ones
// that put Arabic words beside "KB/S." on its line.
INSTANTIATE_TEST_SUITE_P(Widths, WindowArabicTipTest, ::testing::Values(300, 200, 150));

// The launcher's tip box where the control placed its own, smaller one:
// moved back inside the work area by what it overhangs, a box larger than
// the area kept at its top left.
TEST(TipPlacement, TheLaunchersBoxStaysInsideTheWorkArea) {
  const RECT work = {0, 0, 1920, 1040};
  struct Case {
    POINT at;
    SIZE size;
    POINT expected;
  } cases[] = {
      {{100, 100}, {300, 60}, {100, 100}},     // inside: untouched
      {{1700, 100}, {300, 60}, {1620, 100}},   // over the right edge
      {{100, 1000}, {300, 60}, {100, 980}},    // over the bottom
      {{1800, 1020}, {300, 60}, {1620, 980}},  // over both
      {{-20, -5}, {300, 60}, {0, 0}},          // left of and above the area
      {{50, 50}, {2000, 1100}, {0, 0}},        // larger than the area
  };
  for (const Case& c : cases) {
    const ui::Point placed = ui::PlaceInside(ui::Point{c.at.x, c.at.y},
                                             ui::Size{c.size.cx, c.size.cy}, ui::Rect(work));
    EXPECT_EQ(c.expected.x, placed.x) << c.at.x << "," << c.at.y;
    EXPECT_EQ(c.expected.y, placed.y) << c.at.x << "," << c.at.y;
  }
}

// WM_NOTIFY's lParam is a pointer only for a sender in this process; another
// thread or process can send any number. The window reads a notification
// (its filters too) and reflects it to its sender only when it was sent on
// the window's own thread and names the window or one of its child windows;
// anything else is dropped unread, without a fault.
enum class NotifySender { kOwnWindow, kChildWindow, kForeignWindow, kUnmappedAddress };

struct NotifyCase {
  const char* name;
  NotifySender sender;
  bool from_other_thread;
  bool read;
};

// Counts what reaches a plain window: the reflections of notifications.
LRESULT CALLBACK CountReflections(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NOTIFY + 0x2000) {
    auto* count = reinterpret_cast<std::atomic<int>*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (count)
      ++*count;
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

// A plain window of the test that counts reflections; a child of `parent`
// when one is given, else a top-level window of its own.
class ReflectionTarget {
 public:
  explicit ReflectionTarget(HWND parent) {
    static const ATOM atom = [] {
      WNDCLASSW klass = {};
      klass.lpfnWndProc = CountReflections;
      klass.hInstance = ::GetModuleHandleW(nullptr);
      klass.lpszClassName = L"TvlReflectionTarget";
      return ::RegisterClassW(&klass);
    }();
    hwnd_ = ::CreateWindowExW(0, MAKEINTATOM(atom), L"", parent ? WS_CHILD : WS_POPUP, 0, 0, 10, 10,
                              parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&reflections));
  }
  ~ReflectionTarget() { ::DestroyWindow(hwnd_); }
  ReflectionTarget(const ReflectionTarget&) = delete;
  ReflectionTarget& operator=(const ReflectionTarget&) = delete;

  HWND hwnd() const { return hwnd_; }
  std::atomic<int> reflections{0};

 private:
  HWND hwnd_ = nullptr;
};

// Counts the notifications the window's filters are shown (never reading
// them) and the reflections that come back to the window itself.
class NotifyWatch : public ui::IUIMessageFilter {
 public:
  LRESULT MessageHandler(UINT message, WPARAM, LPARAM, bool&) override {
    if (message == WM_NOTIFY)
      ++shown;
    else if (message == WM_NOTIFY + 0x2000)
      ++reflected;
    return 0;
  }
  int shown = 0;
  int reflected = 0;
};

class WindowNotifyTest : public WindowInputTest, public testing::WithParamInterface<NotifyCase> {};

TEST_P(WindowNotifyTest, OnlyTheWindowsOwnNotificationIsReadAndReflected) {
  const NotifyCase& c = GetParam();
  ReflectionTarget child(window_.GetHWND());
  ReflectionTarget foreign(nullptr);
  ASSERT_NE(nullptr, child.hwnd());
  ASSERT_NE(nullptr, foreign.hwnd());
  NMHDR header = {};
  header.code = NM_CLICK;
  LPARAM lparam = reinterpret_cast<LPARAM>(&header);
  switch (c.sender) {
    case NotifySender::kOwnWindow:
      header.hwndFrom = window_.GetHWND();
      break;
    case NotifySender::kChildWindow:
      header.hwndFrom = child.hwnd();
      break;
    case NotifySender::kForeignWindow:
      header.hwndFrom = foreign.hwnd();
      break;
    case NotifySender::kUnmappedAddress: {
      // A page given back to the system: reading it faults.
      void* page = ::VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
      ASSERT_NE(nullptr, page);
      ASSERT_TRUE(::VirtualFree(page, 0, MEM_RELEASE));
      lparam = reinterpret_cast<LPARAM>(page);
      break;
    }
  }
  NotifyWatch watch;
  window_.AddMessageFilter(&watch);
  if (c.from_other_thread) {
    std::atomic<bool> sent{false};
    const HWND target = window_.GetHWND();
    std::thread sender([&] {
      ::SendMessageW(target, WM_NOTIFY, 0, lparam);
      sent = true;
    });
    const bool done = test::PumpUntil([&] { return sent.load(); });
    sender.join();
    ASSERT_TRUE(done);
  } else {
    Send(WM_NOTIFY, 0, lparam);
  }
  window_.RemoveMessageFilter(&watch);

  EXPECT_EQ(c.read ? 1 : 0, watch.shown);
  const bool to_own = c.read && c.sender == NotifySender::kOwnWindow;
  const bool to_child = c.read && c.sender == NotifySender::kChildWindow;
  EXPECT_EQ(to_own ? 1 : 0, watch.reflected);
  EXPECT_EQ(to_child ? 1 : 0, child.reflections.load());
  EXPECT_EQ(0, foreign.reflections.load());
}

// A notification whose header is readable but whose record runs into memory
// that is not: the window must not take it, or a receiver reading the record
// its code names faults. The record ends exactly where a page without access
// begins.
TEST_F(WindowInputTest, ANotificationIsReadOnlyWhenItsWholeRecordIsReadable) {
  struct Case {
    const char* what;
    UINT code;
    size_t readable;  // bytes from the header's start to the end of the page
    bool read;
  } const cases[] = {
      {"a plain header", NM_CLICK, sizeof(NMHDR), true},
      {"a link with only its header readable", EN_LINK, sizeof(NMHDR), false},
      {"a link one byte short", EN_LINK, sizeof(ENLINK) - 1, false},
      {"a whole link", EN_LINK, sizeof(ENLINK), true},
      {"a protected change with only its header", EN_PROTECTED, sizeof(NMHDR), false},
      {"a whole protected change", EN_PROTECTED, sizeof(ENPROTECTED), true},
      {"a selection change cut short", EN_SELCHANGE, sizeof(SELCHANGE) - 4, false},
  };
  char* pages = static_cast<char*>(
      ::VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(nullptr, pages);
  DWORD old_protect = 0;
  ASSERT_TRUE(::VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old_protect));
  for (const Case& c : cases) {
    auto* header = reinterpret_cast<NMHDR*>(pages + 4096 - c.readable);
    header->hwndFrom = window_.GetHWND();
    header->idFrom = 0;
    header->code = c.code;
    const LPARAM lparam = reinterpret_cast<LPARAM>(header);
    EXPECT_EQ(c.read ? header : nullptr, ui::OwnNotification(window_.GetHWND(), lparam)) << c.what;

    // Through the window: a record cut short reaches no filter either.
    NotifyWatch watch;
    window_.AddMessageFilter(&watch);
    Send(WM_NOTIFY, 0, lparam);
    window_.RemoveMessageFilter(&watch);
    EXPECT_EQ(c.read ? 1 : 0, watch.shown) << c.what;
  }
  ::VirtualFree(pages, 0, MEM_RELEASE);
}

INSTANTIATE_TEST_SUITE_P(
    Senders,
    WindowNotifyTest,
    testing::Values(
        NotifyCase{"OwnWindow", NotifySender::kOwnWindow, false, true},
        NotifyCase{"ChildWindow", NotifySender::kChildWindow, false, true},
        NotifyCase{"ForeignWindow", NotifySender::kForeignWindow, false, false},
        NotifyCase{"OwnWindowFromAnotherThread", NotifySender::kOwnWindow, true, false},
        NotifyCase{"UnmappedFromAnotherThread", NotifySender::kUnmappedAddress, true, false},
        NotifyCase{"UnmappedOnItsThread", NotifySender::kUnmappedAddress, false, false}),
    [](const testing::TestParamInfo<NotifyCase>& info) { return info.param.name; });

}  // namespace
