// The combo box: the drop-down's height and placement as plain functions,
// then real combos in real windows on the screen whose popups open above or
// below, choose, close without a choice, and die with the combo or its
// window, with every element accounted for.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/scoped_dpi_scale.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/box/layout.h"
#include "ui/box/list_box.h"
#include "ui/box/list_container_element.h"
#include "ui/control/combo.h"
#include "ui/control/combo_wnd.h"
#include "ui/control/scroll_bar.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"

namespace ui {
static void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace ui

namespace {

// Plain arithmetic

TEST(ComboMath, DropHeightIsTheElementsPlusTheFrameUpToTheLimit) {
  // The list's padding is its frame: 1 pixel a side at 100 % and 125 %, 2 at
  // 150 % and 200 %, as the combo scales it.
  const ui::Rect one(1, 1, 1, 1);
  const ui::Rect two(2, 2, 2, 2);
  struct Case {
    const char* what;
    std::vector<int32_t> heights;
    ui::Rect padding;
    int32_t max;
    int32_t height;
  } const cases[] = {
      {"17 of 30 against 150", std::vector<int32_t>(17, 30), one, 150, 150},
      {"3 of 30", std::vector<int32_t>(3, 30), one, 150, 92},
      {"3 of 30 against 200", std::vector<int32_t>(3, 30), one, 200, 92},
      {"exactly the limit", {74, 74}, one, 150, 150},
      {"no element: the frame", {}, one, 150, 2},
      {"a negative measure counts as nothing", {-40, 30}, one, 150, 32},
      {"a negative limit", {30}, one, -5, 0},
      {"3 of 38 at 125 %", std::vector<int32_t>(3, 38), one, 188, 116},
      {"3 of 45 at 150 %", std::vector<int32_t>(3, 45), two, 225, 139},
      {"5 of 45 at 150 %, exactly the limit", std::vector<int32_t>(5, 45), two, 229, 229},
      {"3 of 60 at 200 %", std::vector<int32_t>(3, 60), two, 300, 184},
      {"17 of 60 at 200 %", std::vector<int32_t>(17, 60), two, 300, 300},
      {"a skin's own padding", std::vector<int32_t>(2, 30), ui::Rect(0, 3, 0, 5), 150, 68},
      {"a negative padding counts as nothing", {30}, ui::Rect(0, -4, 0, 1), 150, 31},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.height, ui::ComboDropHeight(c.heights, c.padding, c.max)) << c.what;
}

TEST(ComboMath, DropRectSitsBelowWithAGapOrOnTheTopEdge) {
  const ui::Rect combo(100, 500, 280, 530);  // 180 x 30
  struct Case {
    const char* what;
    int32_t drop_width;
    int32_t height;
    int32_t work_bottom;
    bool above;
    ui::Rect rect;
  } const cases[] = {
      {"room below", 0, 92, 1000, false, {100, 531, 280, 623}},
      {"bottom exactly at the work area", 0, 92, 623, false, {100, 531, 280, 623}},
      {"one pixel too low", 0, 92, 622, false, {100, 408, 280, 500}},
      {"asked to open above", 0, 92, 1000, true, {100, 408, 280, 500}},
      {"own width", 240, 150, 1000, false, {100, 531, 340, 681}},
      {"own width above", 240, 150, 600, false, {100, 350, 340, 500}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rect, ui::ComboDropRect(combo, c.drop_width, c.height, c.work_bottom, c.above))
        << c.what;
  }
}

// Real combos

ui::Rect WindowRectOf(HWND hwnd) {
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  return ui::Rect(r);
}

// An element 30 pixels high that counts how many of its kind are alive.
class CountedElement : public ui::ListContainerElement {
 public:
  explicit CountedElement(int tag) {
    ++alive;
    SetName(L"item" + std::to_wstring(tag));
    SetText(L"Item " + std::to_wstring(tag));
    SetFixedHeight(30, false);
  }
  ~CountedElement() override { --alive; }
  static int alive;
};
int CountedElement::alive = 0;

// A shown 180 x 30 window at `origin` (screen pixels) whose root box holds
// one 180 x 30 combo with `count` elements; the combo's events go to `log`.
class ComboWindow {
 public:
  ComboWindow(POINT origin, int count) {
    EXPECT_NE(nullptr,
              window.CreateAndBind(ui::Rect(origin.x, origin.y, origin.x + 180, origin.y + 30)));
    root = new ui::Box(new ui::Layout());
    window.AttachRoot(root);
    combo = new ui::Combo();
    combo->SetFixedWidth(180, true, false);
    combo->SetFixedHeight(30, false);
    EXPECT_TRUE(root->Add(combo));
    for (int i = 0; i < count; ++i)
      EXPECT_TRUE(combo->Add(new CountedElement(i)));
    root->SetPos(ui::Rect(0, 0, 180, 30));
    combo->AttachEvent(ui::kEvSelect, [this](ui::EventArgs* args) {
      log.push_back("select " + std::to_string(static_cast<int>(args->wparam)) + "/" +
                    std::to_string(static_cast<int>(args->lparam)));
      return true;
    });
    combo->AttachEvent(ui::kEvClick, [this](ui::EventArgs*) {
      log.push_back("click");
      return true;
    });
    ::ShowWindow(window.GetHWND(), SW_SHOWNORMAL);
    // Let the activation settle before a popup takes the focus from it.
    test::PumpFor(30);
  }

  // A shown window at `origin` whose tree is built from `markup` at the
  // process's scale, as a skin is; its combo is the one named "c".
  ComboWindow(POINT origin, const std::wstring& markup) {
    EXPECT_NE(nullptr,
              window.CreateAndBind(ui::Rect(origin.x, origin.y, origin.x + 300, origin.y + 60)));
    ui::MarkupBuilder builder;
    ui::Control* built = builder.Create(markup, nullptr, &window);
    root = dynamic_cast<ui::Box*>(built);
    EXPECT_NE(nullptr, root);
    window.AttachRoot(built);
    combo = dynamic_cast<ui::Combo*>(window.FindControlByName(L"c"));
    EXPECT_NE(nullptr, combo);
    ::ShowWindow(window.GetHWND(), SW_SHOWNORMAL);
    test::PumpFor(30);
  }

  // Opens the popup and waits until it has laid the list out; the popup's
  // rectangle right after opening is kept in `opened_at`. Tests share one
  // display: a window of another test taking the focus closes the popup, as
  // it should, so such an attempt is undone and made again.
  HWND Open() {
    for (int attempt = 0; attempt < 10; ++attempt) {
      const size_t logged = log.size();
      combo->Activate();
      ui::CComboWnd* popup = combo->GetPopup();
      if (popup == nullptr)
        return nullptr;
      HWND hwnd = popup->GetHWND();
      opened_at = WindowRectOf(hwnd);
      const bool laid_out = test::PumpUntil([this] {
        ui::CComboWnd* open = combo->GetPopup();
        return open == nullptr || open->GetRoot()->GetPos().Height() > 0;
      });
      if (laid_out && combo->GetPopup() != nullptr)
        return hwnd;
      EXPECT_TRUE(WaitClosed());
      log.resize(logged);
      test::PumpFor(30);
    }
    ADD_FAILURE() << "the popup never stayed open";
    return nullptr;
  }
  bool WaitClosed() {
    return test::PumpUntil([this] { return combo->GetPopup() == nullptr; });
  }
  // Left click at the centre of element `index`, in the popup's client area.
  void ClickElement(HWND popup, int index) {
    const ui::Rect r = combo->GetListBox()->GetItemAt(static_cast<size_t>(index))->GetPos();
    const LPARAM at = test::MakePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageW(popup, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(popup, WM_LBUTTONUP, 0, at);
  }

  test::CountingWindow window;
  ui::Box* root = nullptr;
  ui::Combo* combo = nullptr;
  std::vector<std::string> log;
  ui::Rect opened_at;
};

RECT WorkArea() {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

class ComboTest : public test::UiTest {
 protected:
  void TearDown() override {
    test::UiTest::TearDown();
    EXPECT_EQ(0, CountedElement::alive) << "elements leaked or died twice";
    CountedElement::alive = 0;
  }
};

// At a larger scale the list's frame is 2 pixels a side (the elements here
// keep their 30 pixels): the drop-down grows by the frame, so the three
// elements fit whole with no bar.
TEST_F(ComboTest, OpensBelowWithAGapOrAboveNearTheScreenBottom) {
  const RECT work = WorkArea();
  struct Case {
    const char* what;
    int dpi;
    POINT origin;
    int count;
    bool popup_top;
    ui::Rect expected;  // relative to the combo's top-left
  } const cases[] = {
      {"room below, 3 elements", 96, {100, 100}, 3, false, {0, 31, 180, 31 + 92}},
      {"room below, 17 elements", 96, {100, 100}, 17, false, {0, 31, 180, 31 + 150}},
      {"at the screen's bottom", 96, {100, work.bottom - 30}, 3, false, {0, -92, 180, 0}},
      {"asked to open above", 96, {100, 200}, 3, true, {0, -92, 180, 0}},
      {"at 150 %, 3 elements", 144, {100, 100}, 3, false, {0, 31, 180, 31 + 94}},
      {"at 150 %, 17 elements", 144, {100, 100}, 17, false, {0, 31, 180, 31 + 150}},
      {"at 200 %, above", 192, {100, 200}, 3, true, {0, -94, 180, 0}},
  };
  for (const Case& c : cases) {
    test::ScopedDpiScale scale(c.dpi);
    ComboWindow w(c.origin, c.count);
    if (c.popup_top)
      w.combo->SetAttribute(L"popuptop", L"true");
    HWND popup = w.Open();
    ASSERT_NE(nullptr, popup) << c.what;
    ui::Rect expected = c.expected;
    expected.Offset(c.origin.x, c.origin.y);
    EXPECT_EQ(expected, w.opened_at) << c.what;
    EXPECT_EQ(std::vector<std::string>{"click"}, w.log) << c.what;
    EXPECT_NE(std::string::npos, ui::TestSeam::DescribeControl(w.combo).find("\"open\":true"))
        << c.what;
    // The list moved into the popup and scrolls only when it overflows.
    ui::ListBox* list = w.combo->GetListBox();
    EXPECT_EQ(w.combo->GetPopup(), list->GetWindow()) << c.what;
    EXPECT_EQ(c.count == 17, list->GetScrollRange().height > 0) << c.what;
    // A list that holds more than it shows says so from the start, with the
    // pointer nowhere near it.
    ui::ScrollBar* bar = list->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar) << c.what;
    EXPECT_EQ(c.count == 17, bar->IsVisible()) << c.what;
    w.combo->Deactivate();
    EXPECT_TRUE(w.WaitClosed()) << c.what;
    EXPECT_FALSE(::IsWindow(popup)) << c.what;
  }
}

TEST_F(ComboTest, OwnDropBoxSizeFromTheSkin) {
  ComboWindow w(POINT{100, 100}, 17);
  w.combo->SetAttribute(L"dropboxsize", L"240,200");
  HWND popup = w.Open();
  ASSERT_NE(nullptr, popup);
  EXPECT_EQ(ui::Rect(100, 131, 340, 331), w.opened_at);
  w.combo->Deactivate();
  EXPECT_TRUE(w.WaitClosed());
}

TEST_F(ComboTest, AChoiceRaisesSelectAndNoChoiceNothing) {
  ComboWindow w(POINT{100, 100}, 5);
  ASSERT_TRUE(w.combo->SelectItem(1));
  EXPECT_TRUE(w.log.empty()) << "a silent selection";

  // Opened and closed without a choice: nothing but the click.
  HWND popup = w.Open();
  ASSERT_NE(nullptr, popup);
  w.combo->Deactivate();
  ASSERT_TRUE(w.WaitClosed());
  EXPECT_EQ(std::vector<std::string>{"click"}, w.log);
  EXPECT_EQ(1, w.combo->GetCurSel());
  // The list is back with the combo, outside every window.
  EXPECT_EQ(nullptr, w.combo->GetListBox()->GetWindow());
  EXPECT_EQ(nullptr, w.combo->GetListBox()->GetParent());

  // A choice in the open list closes it and raises select once.
  w.log.clear();
  popup = w.Open();
  ASSERT_NE(nullptr, popup);
  w.ClickElement(popup, 3);
  ASSERT_TRUE(w.WaitClosed());
  test::PumpFor(50);
  EXPECT_EQ((std::vector<std::string>{"click", "select 3/-1"}), w.log);
  EXPECT_EQ(3, w.combo->GetCurSel());
  const std::string seam = ui::TestSeam::DescribeControl(w.combo);
  EXPECT_NE(std::string::npos, seam.find("\"cursel\":3")) << seam;
  EXPECT_NE(std::string::npos, seam.find("\"open\":false")) << seam;
  EXPECT_FALSE(::IsWindow(popup));
  auto* chosen = dynamic_cast<ui::Control*>(w.combo->GetListBox()->GetItemAt(3));
  EXPECT_EQ(ui::kControlStateNormal, chosen->GetState()) << "the choice does not stay lit";

  // The current selection again is refused; so is anything outside.
  EXPECT_FALSE(w.combo->SelectItem(3));
  EXPECT_FALSE(w.combo->SelectItem(5));
  EXPECT_FALSE(w.combo->SelectItem(-1));
  EXPECT_EQ(3, w.combo->GetCurSel());
}

TEST_F(ComboTest, FocusLostToTheOwnerCloses) {
  ComboWindow w(POINT{100, 100}, 3);
  HWND popup = w.Open();
  ASSERT_NE(nullptr, popup);
  ::SetFocus(popup);
  ::SetFocus(w.window.GetHWND());
  EXPECT_TRUE(w.WaitClosed());
  EXPECT_EQ(std::vector<std::string>{"click"}, w.log);
}

TEST_F(ComboTest, NoElementLeaksAcrossRepeatedOpenAndClose) {
  ComboWindow w(POINT{100, 100}, 4);
  for (int round = 0; round < 10; ++round) {
    HWND popup = w.Open();
    ASSERT_NE(nullptr, popup) << round;
    if (round % 2 == 0)
      w.combo->Deactivate();
    else
      w.ClickElement(popup, round % 4);
    ASSERT_TRUE(w.WaitClosed()) << round;
  }
  test::PumpFor(50);
  EXPECT_EQ(4, CountedElement::alive);
  EXPECT_EQ(4, w.combo->GetCount());

  // Removed elements go back to the caller; the rest die with the combo.
  std::unique_ptr<ui::Control> taken(w.combo->GetListBox()->GetItemAt(0));
  EXPECT_TRUE(w.combo->Remove(taken.get()));
  std::unique_ptr<ui::Control> taken_by_index(w.combo->GetListBox()->GetItemAt(0));
  EXPECT_TRUE(w.combo->RemoveAt(0));
  EXPECT_EQ(4, CountedElement::alive);
  EXPECT_EQ(2, w.combo->GetCount());
  EXPECT_EQ(nullptr, taken->GetParent());
  taken.reset();
  taken_by_index.reset();
  EXPECT_EQ(2, CountedElement::alive);
}

TEST_F(ComboTest, AddRefusesNothingAndControlsAlreadyOwned) {
  ComboWindow w(POINT{100, 100}, 1);
  EXPECT_FALSE(w.combo->Add(nullptr));
  auto* element = new CountedElement(9);
  EXPECT_TRUE(w.combo->Add(element));
  EXPECT_TRUE(element->IsReceivePointer());
  EXPECT_FALSE(w.combo->Add(element)) << "already in the list";
  EXPECT_FALSE(w.root->Add(element)) << "owned by the list";
  EXPECT_EQ(2, w.combo->GetCount());
  // The box's own operations see the combo's own, empty, child list.
  EXPECT_EQ(nullptr, w.combo->GetItemAt(0));
  EXPECT_EQ(-1, w.combo->FindSelectableIndex(1, true));
  EXPECT_EQ(-1, w.combo->FindSelectableIndex(1, false));
}

TEST_F(ComboTest, DestroyingTheComboOrItsWindowWithTheListOpenIsSafe) {
  enum Way { kRemoveCombo, kRemoveInSelectHandler, kDestroyWindow };
  for (Way way : {kRemoveCombo, kRemoveInSelectHandler, kDestroyWindow}) {
    SCOPED_TRACE(way);
    auto w = std::make_unique<ComboWindow>(POINT{100, 100}, 6);
    std::weak_ptr<pbase::WeakFlag> combo_alive = w->combo->GetWeakFlag();
    HWND popup = w->Open();
    ASSERT_NE(nullptr, popup);
    switch (way) {
      case kRemoveCombo:
        EXPECT_TRUE(w->root->Remove(w->combo));
        break;
      case kRemoveInSelectHandler: {
        ComboWindow* raw = w.get();
        w->combo->AttachEvent(ui::kEvSelect, [raw](ui::EventArgs*) {
          raw->root->Remove(raw->combo);
          return true;
        });
        w->ClickElement(popup, 2);
        break;
      }
      case kDestroyWindow:
        ::DestroyWindow(w->window.GetHWND());
        break;
    }
    test::PumpUntil([&] { return !::IsWindow(popup) && combo_alive.expired(); }, 2000);
    EXPECT_FALSE(::IsWindow(popup));
    if (way != kDestroyWindow) {
      EXPECT_TRUE(combo_alive.expired());
      EXPECT_EQ(0, CountedElement::alive);
    }
    w.reset();
    test::PumpFor(20);
    EXPECT_EQ(0, CountedElement::alive);
  }
}

// What a drop-down shows, in pixels: its size, where it stands against its
// combo on the screen, the list's frame and scrolling and each element.
struct DropDownSizes {
  ui::Size popup;
  ui::Point from_combo;  // the popup's top left less the combo's bottom left
  ui::Rect padding;
  ui::Rect borders;
  int32_t scroll_range = 0;
  std::vector<ui::Size> elements;
};

bool operator==(const DropDownSizes& a, const DropDownSizes& b) {
  return a.popup == b.popup && a.from_combo.x == b.from_combo.x &&
         a.from_combo.y == b.from_combo.y && a.padding == b.padding &&
         a.borders == b.borders && a.scroll_range == b.scroll_range && a.elements == b.elements;
}

std::ostream& operator<<(std::ostream& os, const DropDownSizes& d) {
  os << "popup " << d.popup.width << "x" << d.popup.height << " at combo+(" << d.from_combo.x
     << "," << d.from_combo.y << ") padding " << d.padding.left << "," << d.padding.top << ","
     << d.padding.right << "," << d.padding.bottom << " borders " << d.borders.left << ","
     << d.borders.top << "," << d.borders.right << "," << d.borders.bottom << " range "
     << d.scroll_range << " elements";
  for (const ui::Size& e : d.elements)
    os << " " << e.width << "x" << e.height;
  return os;
}

DropDownSizes MeasureDropDown(ComboWindow& w, HWND popup) {
  DropDownSizes sizes;
  const ui::Rect at = WindowRectOf(popup);
  sizes.popup = ui::Size{at.Width(), at.Height()};
  const ui::Rect combo = w.combo->GetPos();
  POINT corner{combo.left, combo.bottom};
  ::ClientToScreen(w.window.GetHWND(), &corner);
  sizes.from_combo = ui::Point{at.left - corner.x, at.top - corner.y};
  ui::ListBox* list = w.combo->GetListBox();
  sizes.padding = list->GetLayout()->GetPadding();
  sizes.borders = list->GetBorderSizes();
  sizes.scroll_range = list->GetScrollRange().height;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    const ui::Rect r = list->GetItemAt(static_cast<size_t>(i))->GetPos();
    sizes.elements.push_back(ui::Size{r.Width(), r.Height()});
  }
  return sizes;
}

std::wstring ComboMarkup(int count) {
  std::wstring markup =
      L"<Window><VBox><Combo name=\"c\" width=\"180\" height=\"30\" dropboxsize=\"0,150\" "
      L"vscrollbar=\"true\">";
  for (int i = 0; i < count; ++i)
    markup += L"<ListContainerElement height=\"30\" text=\"Item " + std::to_wstring(i) + L"\"/>";
  return markup + L"</Combo></VBox></Window>";
}

// The display's scale changes while the list is open (the window moved to
// another monitor): the list, which lives in the popup then, follows the
// change once, and the popup stands under its combo with the sizes of one
// built and opened at the new scale.
TEST_F(ComboTest, ADpiChangeWithTheListOpenGivesItAFreshBuildsSizes) {
  struct Case {
    const char* what;
    int count;
  } const cases[] = {{"three elements", 3}, {"twelve, scrolling", 12}};
  for (const Case& c : cases) {
    test::ScopedDpiScale at_100(96);
    const std::wstring markup = ComboMarkup(c.count);
    DropDownSizes changed;
    {
      ComboWindow w(POINT{100, 100}, markup);
      HWND popup = w.Open();
      ASSERT_NE(nullptr, popup) << c.what;
      ui::UiGlobals::ChangeScale(150);
      ASSERT_TRUE(test::PumpUntil([&] {
        ui::CComboWnd* open = w.combo->GetPopup();
        return open == nullptr || (!open->IsLayoutPending() && !w.window.IsLayoutPending());
      })) << c.what;
      ASSERT_EQ(popup, w.combo->GetPopup() ? w.combo->GetPopup()->GetHWND() : nullptr)
          << c.what << ": the list stays open";
      changed = MeasureDropDown(w, popup);
      w.combo->Deactivate();
      ASSERT_TRUE(w.WaitClosed()) << c.what;
    }
    ComboWindow fresh(POINT{100, 100}, markup);
    HWND fresh_popup = fresh.Open();
    ASSERT_NE(nullptr, fresh_popup) << c.what;
    const DropDownSizes built = MeasureDropDown(fresh, fresh_popup);
    EXPECT_EQ(45, built.elements.front().height) << c.what << ": built at 150 %";
    EXPECT_EQ(built, changed) << c.what;
    fresh.combo->Deactivate();
    ASSERT_TRUE(fresh.WaitClosed()) << c.what;
  }
}

TEST_F(ComboTest, TheSkinTagBuildsAComboWhoseChildrenFillItsList) {
  test::CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 200, 40)));
  ui::MarkupBuilder builder;
  ui::Control* built = builder.Create(
      L"<Window><Combo name=\"c\" vscrollbar=\"true\" dropboxsize=\"0,200\" popuptop=\"true\" "
      L"dropbox=\"bkcolor='graye5' padding='2,2,2,2'\">"
      L"<ListContainerElement text=\"a\"/><ListContainerElement text=\"b\"/></Combo></Window>",
      nullptr, &window);
  auto* combo = dynamic_cast<ui::Combo*>(built);
  ASSERT_NE(nullptr, combo);
  EXPECT_EQ(2, combo->GetCount());
  EXPECT_TRUE(combo->items().empty()) << "the combo's own child list stays empty";
  EXPECT_EQ(200, combo->GetDropBoxSize().height);
  EXPECT_EQ(0, combo->GetDropBoxSize().width);
  EXPECT_TRUE(combo->IsPopupTop());
  EXPECT_EQ(L"graye5", combo->GetListBox()->GetBkColor());
  EXPECT_EQ(ui::Rect(2, 2, 2, 2), combo->GetListBox()->GetLayout()->GetPadding());
  delete built;
}

// The closed combo shows its choice as the skin styles the combo itself,
// not in the rows' smaller font and narrower padding; without its own style
// it takes the row's.
TEST_F(ComboTest, TheChoiceIsShownInTheCombosOwnFontAndPadding) {
  test::CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 200, 40)));
  ui::MarkupBuilder builder;
  ui::Control* built = builder.Create(
      L"<Window><HBox><Combo name=\"styled\" width=\"180\" height=\"30\" font=\"system_14\" "
      L"textpadding=\"10,0,30,0\" normaltextcolor=\"black\">"
      L"<ListContainerElement text=\"Deutsch\" font=\"system_12\" textpadding=\"6,0,6,0\"/>"
      L"</Combo><Combo name=\"plain\" width=\"180\" height=\"30\">"
      L"<ListContainerElement text=\"Deutsch\" font=\"system_12\" textpadding=\"6,0,6,0\"/>"
      L"</Combo></HBox></Window>",
      nullptr, &window);
  ASSERT_NE(nullptr, built);
  window.AttachRoot(built);
  built->SetPos(ui::Rect(0, 0, 400, 30));
  auto* styled = dynamic_cast<ui::Combo*>(window.FindControlByName(L"styled"));
  auto* plain = dynamic_cast<ui::Combo*>(window.FindControlByName(L"plain"));
  ASSERT_NE(nullptr, styled);
  ASSERT_NE(nullptr, plain);
  ASSERT_TRUE(styled->SelectItem(0) || styled->GetCurSel() == 0);
  ASSERT_TRUE(plain->SelectItem(0) || plain->GetCurSel() == 0);

  EXPECT_EQ(L"system_14", styled->GetShownFont());
  const ui::Rect at = styled->GetPos();
  EXPECT_EQ(ui::Rect(at.left + 10, at.top, at.right - 30, at.bottom), styled->GetShownTextRect());
  EXPECT_EQ(L"system_12", plain->GetShownFont());
  const ui::Rect plain_at = plain->GetPos();
  EXPECT_EQ(ui::Rect(plain_at.left + 6, plain_at.top, plain_at.right - 6, plain_at.bottom),
            plain->GetShownTextRect());
  const std::string json = ui::TestSeam::DescribeControl(styled);
  EXPECT_NE(std::string::npos, json.find("\"font\":\"system_14\"")) << json;
}

}  // namespace
