// ui::Window on real windows under Wine: creation, the window list and
// message 3025, root replacement and delayed deletion, focus and tab order,
// the delayed close, option groups and the resource path.
#include "ui/core/window.h"

#include <memory>

#include "gtest/gtest.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/core/ui_globals.h"

namespace {

using test::CountingWindow;
using test::RecordingControl;

class WindowTest : public test::UiTest {};

// A negative lfHeight comes back as its magnitude, so -13 reads as 13. Bold starts above
// FW_SEMIBOLD (600) and no later than FW_BOLD (700): the 600 case must read as not bold, the 700
// and 900 cases as bold.
TEST(WindowFontInfoTest, DescribesTheLogfont) {
  struct Case {
    LONG height, weight;
    BYTE underline, italic;
    int32_t pixels;
    bool bold;
  } const cases[] = {
      {-13, FW_NORMAL, 0, 0, 13, false},
      {-20, FW_BOLD, 1, 0, 20, true},
      {-9, FW_HEAVY, 0, 1, 9, true},
      {-9, FW_SEMIBOLD, 0, 0, 9, false},
  };
  for (const Case& c : cases) {
    LOGFONTW logfont = {};
    logfont.lfHeight = c.height;
    logfont.lfWeight = c.weight;
    logfont.lfUnderline = c.underline;
    logfont.lfItalic = c.italic;
    lstrcpyW(logfont.lfFaceName, L"Tahoma");
    const ui::WindowFontInfo info = ui::DescribeWindowFont(logfont);
    // The four weights differ, so the weight alone tells which case failed.
    SCOPED_TRACE(c.weight);
    EXPECT_EQ(L"Tahoma", info.face);
    EXPECT_EQ(c.pixels, info.height);
    EXPECT_EQ(c.bold, info.bold);
    EXPECT_EQ(c.underline != 0, info.underline);
    EXPECT_EQ(c.italic != 0, info.italic);
  }
}

TEST_F(WindowTest, TheDefaultFontTakesTheFrameworksFaceWhenOneIsSet) {
  LOGFONTW stock = {};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock);
  // Reads the face back from the GDI font itself, so the description and the HFONT are checked
  // separately and cannot drift apart unnoticed.
  auto face_of = [](HFONT font) {
    LOGFONTW logfont = {};
    ::GetObjectW(font, sizeof(logfont), &logfont);
    return std::wstring(logfont.lfFaceName);
  };
  {
    CountingWindow window;
    EXPECT_EQ(std::wstring(stock.lfFaceName), window.GetDefaultFontInfo().face);
    // The description holds a positive pixel height, hence the negated lfHeight of the stock font.
    EXPECT_EQ(-stock.lfHeight, window.GetDefaultFontInfo().height);
    EXPECT_EQ(std::wstring(stock.lfFaceName), face_of(window.GetDefaultFont()));
  }
  ui::UiGlobals::SetDefaultWindowFontFace(L"DejaVu Sans");
  {
    CountingWindow window;
    EXPECT_EQ(L"DejaVu Sans", window.GetDefaultFontInfo().face);
    EXPECT_EQ(L"DejaVu Sans", face_of(window.GetDefaultFont()));
    EXPECT_EQ(-stock.lfHeight, window.GetDefaultFontInfo().height) << "only the face changes";
  }
  // The face is kept in UiGlobals and not in a window, so it would outlast both windows above
  // unless it is replaced here.
  ui::UiGlobals::SetDefaultWindowFontFace(L"");
}

TEST_F(WindowTest, CaptionBitsAreClearedAndAClassMayBeRegisteredTwice) {
  // The first window is gone before the second pass starts, and creating another of the same class
  // must still succeed.
  for (int i = 0; i < 2; ++i) {
    CountingWindow window;
    HWND hwnd =
        window.Create(nullptr, L"w", WS_OVERLAPPEDWINDOW, 0, false, ui::Rect(0, 0, 200, 100));
    ASSERT_NE(nullptr, hwnd) << "window " << i;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so a result of 0 demands that
    // both are gone. WS_OVERLAPPEDWINDOW asked for them along with WS_THICKFRAME, which has to
    // survive.
    EXPECT_EQ(0, ::GetWindowLongW(hwnd, GWL_STYLE) & WS_CAPTION);
    EXPECT_NE(0, ::GetWindowLongW(hwnd, GWL_STYLE) & WS_THICKFRAME);
    EXPECT_FALSE(window.IsLayeredWindow());
  }
  CountingWindow layered;
  HWND hwnd = layered.Create(nullptr, L"w", WS_POPUP, 0, true, ui::Rect(0, 0, 50, 50));
  ASSERT_NE(nullptr, hwnd);
  EXPECT_NE(0, ::GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
}

// Which window hears 3025 again when one of three is destroyed.
TEST_F(WindowTest, TopWindowChangedReachesTheLastWindowOfTheList) {
  // The one told is the last window still in the list: with 2 destroyed that is 1, with 0 or 1
  // destroyed it is 2.
  struct Case {
    int destroyed;
    int told;  // -1: nobody
  } cases[] = {{2, 1}, {0, 2}, {1, 2}};
  for (const Case& c : cases) {
    std::unique_ptr<CountingWindow> windows[3];
    for (auto& w : windows) {
      w = std::make_unique<CountingWindow>();
      ASSERT_NE(nullptr, w->CreateAndBind(ui::Rect(0, 0, 40, 40)));
      // Each window hears the message once for its own creation. Creating the later ones adds
      // nothing to the earlier, which the count of 1 further down relies on.
      EXPECT_EQ(1, w->top_window_changed);
    }
    // Exactly three also shows that the windows of the previous round have left the list.
    ASSERT_EQ(3u, ui::UiGlobals::GetWindows().size());
    windows[c.destroyed].reset();
    for (int i = 0; i < 3; ++i) {
      if (i == c.destroyed)
        continue;
      // The told window stands at 2, one from its creation and one from the destruction; the other
      // survivor stays at 1.
      EXPECT_EQ(i == c.told ? 2 : 1, windows[i]->top_window_changed)
          << "destroyed " << c.destroyed << ", window " << i;
    }
  }
  EXPECT_TRUE(ui::UiGlobals::GetWindows().empty());

  auto only = std::make_unique<CountingWindow>();
  ASSERT_NE(nullptr, only->CreateAndBind(ui::Rect(0, 0, 40, 40)));
  only.reset();  // nothing left to tell, nothing sent
  EXPECT_TRUE(ui::UiGlobals::GetWindows().empty());
}

TEST_F(WindowTest, AnOldRootLivesUntilTheDeletionMessage) {
  CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 100, 100)));
  auto* old_root = new ui::VBox();
  auto* child = RecordingControl::Sized(20, 20, L"child");
  old_root->Add(child);
  ASSERT_TRUE(window.AttachRoot(old_root));
  EXPECT_EQ(child, window.FindControlByName(L"child"));
  window.SetFocusControl(child);
  EXPECT_EQ(child, window.GetFocusControl());

  // The flag expires with its control, so the test can tell when the old root is deleted without
  // touching a pointer that may dangle.
  std::weak_ptr<pbase::WeakFlag> old_alive = old_root->GetWeakFlag();
  auto* new_root = new ui::VBox();
  ASSERT_TRUE(window.AttachRoot(new_root));
  // Pointers into the old tree are gone at once; the tree itself is not.
  EXPECT_EQ(nullptr, window.GetFocusControl());
  EXPECT_FALSE(old_alive.expired());
  EXPECT_EQ(new_root, window.GetRoot());

  MSG msg;
  // The filter takes this one message off the queue without running its handler, so the old tree
  // must still be alive on the next line. Only the dispatch after it deletes the tree.
  ASSERT_TRUE(::PeekMessageW(&msg, window.GetHWND(), ui::kMsgDeleteQueuedControls,
                             ui::kMsgDeleteQueuedControls, PM_REMOVE));
  EXPECT_FALSE(old_alive.expired());
  ::DispatchMessageW(&msg);
  EXPECT_TRUE(old_alive.expired());
  EXPECT_EQ(nullptr, window.FindControlByName(L"child"));

  // A null root is refused with false.
  EXPECT_FALSE(window.AttachRoot(nullptr));
}

TEST_F(WindowTest, TabOrderWrapsRoundBothWays) {
  CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 100, 200)));
  auto* root = new ui::VBox();
  RecordingControl* c[5];
  for (int i = 0; i < 5; ++i) {
    c[i] = RecordingControl::Sized(-1, 20, L"c" + std::to_wstring(i));
    root->Add(c[i]);
  }
  // The hidden and the disabled control stand last, so wrapping forward from 2 to 0 and backward
  // from 0 to 2 both have to step over them.
  c[3]->SetVisible(false);
  c[4]->SetEnabled(false);
  window.AttachRoot(root);
  window.ShowWindow(true, false);
  ASSERT_TRUE(test::PumpUntil([&] { return !window.IsLayoutPending(); }));

  struct Case {
    int from;  // -1: nothing focused
    bool forward;
    int to;
  } cases[] = {{-1, true, 0}, {0, true, 1}, {2, true, 0}, {0, false, 2}, {1, false, 0}};
  for (const Case& t : cases) {
    // A null control clears the focus, which gives the first case its start; moving forward from
    // there lands on the first control.
    window.SetFocusControl(t.from < 0 ? nullptr : c[t.from]);
    EXPECT_TRUE(window.SetNextTabControl(t.forward));
    EXPECT_EQ(c[t.to], window.GetFocusControl())
        << "from " << t.from << (t.forward ? " forward" : " backward");
  }

  // Focus events: the old control loses it before the new one gains it.
  window.SetFocusControl(nullptr);
  // Drops the events recorded during the tab moves above, so the lists below hold just the two
  // focus changes that follow.
  c[0]->types.clear();
  c[1]->types.clear();
  window.SetFocusControl(c[0]);
  window.SetFocusControl(c[1]);
  // For each change the inner event comes before its plain counterpart.
  EXPECT_EQ((std::vector<int>{ui::kEvInnerSetFocus, ui::kEvSetFocus, ui::kEvInnerKillFocus,
                              ui::kEvKillFocus}),
            c[0]->types);
  EXPECT_EQ((std::vector<int>{ui::kEvInnerSetFocus, ui::kEvSetFocus}), c[1]->types);
  // Hidden and disabled controls never take it.
  window.SetFocusControl(c[3]);
  // The focus was on c[1]: asking for a hidden control does not leave it there but clears it.
  EXPECT_EQ(nullptr, window.GetFocusControl());
  window.SetFocusControl(c[4]);
  EXPECT_EQ(nullptr, window.GetFocusControl());
}

TEST_F(WindowTest, CloseFadesThenPostsWmCloseLater) {
  CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 100, 100)));
  window.AttachRoot(new ui::VBox());
  window.Close(7);
  MSG msg;
  // PM_NOREMOVE leaves the queue as it is, so the look itself cannot swallow the close awaited
  // below.
  EXPECT_FALSE(::PeekMessageW(&msg, window.GetHWND(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE))
      << "posted at once";
  // Hang guard only: the close is due after 300 ms.
  ASSERT_TRUE(test::PumpUntil([&] { return window.closes == 1; }, 5000));
  // The code given to Close arrives with the delayed WM_CLOSE.
  EXPECT_EQ(7u, window.close_code);
}

// The delayed close is bound to the window object: once it is gone, nothing
// reaches the native window it had.
TEST_F(WindowTest, CloseOfAWindowGoneWithinTheFadePostsNothing) {
  // Static because the window procedure below captures nothing, which is what lets it convert to a
  // plain function pointer. It is set to 0 separately, since the initializer runs only once per
  // process even if the test is repeated.
  static int closes_seen = 0;
  closes_seen = 0;
  auto window = std::make_unique<CountingWindow>();
  HWND hwnd = window->CreateAndBind(ui::Rect(0, 0, 100, 100));
  ASSERT_NE(nullptr, hwnd);
  window->AttachRoot(new ui::VBox());
  window->Close(1);
  // Detach the native window from the object and watch it on its own.
  ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  ::SetWindowLongPtrW(
      hwnd, GWLP_WNDPROC,
      reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CLOSE)
          ++closes_seen;
        return ::DefWindowProcW(h, m, w, l);
      }));
  // The object goes while its close is still pending, and the native window stays behind to
  // receive anything sent late.
  window.reset();
  // Well past the 300 ms after which the close would have been due.
  test::PumpFor(700);
  EXPECT_EQ(0, closes_seen);
  ::DestroyWindow(hwnd);
}

TEST_F(WindowTest, OptionGroupsAndResourcePaths) {
  CountingWindow window;
  RecordingControl a, b;
  EXPECT_TRUE(window.AddOptionGroup(L"g", &a));
  // Adding the same control to a group twice is refused, and the list below still holds it once.
  EXPECT_FALSE(window.AddOptionGroup(L"g", &a));
  EXPECT_TRUE(window.AddOptionGroup(L"g", &b));
  ASSERT_NE(nullptr, window.GetOptionGroup(L"g"));
  EXPECT_EQ((std::vector<ui::Control*>{&a, &b}), *window.GetOptionGroup(L"g"));
  window.RemoveOptionGroup(L"g", &a);
  // Removing from a group that does not exist changes nothing.
  window.RemoveOptionGroup(L"nope", &a);
  window.RemoveOptionGroup(L"g", &b);
  // The group goes with its last member: the lookup gives null, not an empty list.
  EXPECT_EQ(nullptr, window.GetOptionGroup(L"g"));

  // A backslash is appended only to a path that ends in neither kind of slash: "main" becomes
  // "main\", while "main/" keeps its own and an empty path stays empty.
  struct {
    const wchar_t* given;
    const wchar_t* stored;
  } paths[] = {{L"main", L"main\\"}, {L"main/", L"main/"}, {L"a\\", L"a\\"}, {L"", L""}};
  for (const auto& p : paths) {
    window.SetResourcePath(p.given);
    EXPECT_EQ(p.stored, window.GetResourcePath());
  }
}

}  // namespace
