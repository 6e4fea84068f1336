// The virtual list box: its placement plans as plain functions, then a real
// window holding a list of 1,000 items in 20 re-used elements: the range the
// scroll bar gets, which items show after scrolling down and back up, the
// End and Home keys, Refresh shrinking and growing the data, the selected
// and hot looks of recycled elements, and the guards against an element
// height of 0 and too few elements.
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/list_container_element.h"
#include "ui/box/virtual_list_box.h"
#include "ui/control/scroll_bar.h"
#include "ui/markup/markup_builder.h"

namespace {

using ui::Rect;
using ui::Size;

TEST(VirtualPlacementMath, FullPlacementPutsTheSpareElementsAbove) {
  // 20 elements of 30 pixels over 300: 9 above the first visible item.
  std::vector<ui::VirtualPlacement> rows = ui::PlanVirtualFullPlacement(2990, 300, 30, 20);
  ASSERT_EQ(20u, rows.size());
  EXPECT_EQ(90, rows[0].item);
  EXPECT_EQ(90 * 30, rows[0].top);
  EXPECT_EQ(99, rows[9].item);
  EXPECT_EQ(109, rows[19].item);
  // At the top the rows above hold no item (below 0: not filled).
  rows = ui::PlanVirtualFullPlacement(0, 300, 30, 20);
  EXPECT_EQ(-9, rows[0].item);
  EXPECT_EQ(0, rows[9].item);
  // The guards: no height, no elements, too few to cover the view.
  EXPECT_TRUE(ui::PlanVirtualFullPlacement(100, 300, 0, 20).empty());
  EXPECT_TRUE(ui::PlanVirtualFullPlacement(100, 300, -5, 20).empty());
  EXPECT_TRUE(ui::PlanVirtualFullPlacement(100, 300, 30, 0).empty());
  EXPECT_TRUE(ui::PlanVirtualFullPlacement(100, 300, 30, 10).empty()) << "needs 11";
  EXPECT_EQ(11u, ui::PlanVirtualFullPlacement(100, 300, 30, 11).size());
  EXPECT_TRUE(ui::PlanVirtualDownwardPlacement(100, 0, 20).empty());
  rows = ui::PlanVirtualDownwardPlacement(3000, 30, 20);
  EXPECT_EQ(100, rows[0].item);
  EXPECT_EQ(119, rows[19].item);
}

// Items are numbers; an element shows the last item it was filled with.
class NumberProvider : public ui::VirtualListDataProvider {
 public:
  explicit NumberProvider(int count) : count(count) {}
  ui::Control* CreateElement() override {
    ++created;
    auto* element = new ui::ListContainerElement();
    element->SetFixedHeight(30, false);
    return element;
  }
  void FillElement(ui::Control* control, int32_t index) override {
    shown[control] = index;
    ++fills;
  }
  int32_t GetElementCount() override { return count; }

  int count;
  int created = 0;
  int fills = 0;
  std::map<ui::Control*, int> shown;
};

class VirtualListTest : public test::UiTest {
 protected:
  // A 200 x 300 window whose root is the list, with a vertical bar.
  void Open(NumberProvider* provider, int element_height, int elements) {
    ASSERT_NE(nullptr, window_.CreateAndBind(Rect(0, 0, 200, 300)));
    list_ = new ui::VirtualListBox();
    list_->SetAttribute(L"vscrollbar", L"true");
    window_.AttachRoot(list_);
    list_->SetDataProvider(provider);
    list_->SetElementHeight(element_height);
    list_->InitElements(elements);
    list_->SetPos(Rect(0, 0, 200, 300));
    provider_ = provider;
  }
  // The item the element at `row` pixels below the view's top shows, -1
  // when no element covers that row.
  int ItemAtRow(int row) {
    const int y = list_->GetScrollPos().height + row;
    for (int i = 0; i < list_->GetCount(); ++i) {
      const Rect pos = list_->GetItemAt(i)->GetPos();
      if (y >= pos.top && y < pos.bottom)
        return provider_->shown[list_->GetItemAt(i)];
    }
    return -1;
  }
  void Key(WPARAM key) { ::SendMessageW(window_.GetHWND(), WM_KEYDOWN, key, 0); }

  test::CountingWindow window_;
  ui::VirtualListBox* list_ = nullptr;
  NumberProvider* provider_ = nullptr;
};

TEST_F(VirtualListTest, ScrollingReusesTheElementsForTheItemsInView) {
  NumberProvider provider(1000);
  Open(&provider, 30, 20);
  EXPECT_EQ(20, provider.created);
  EXPECT_EQ(20, list_->GetCount());
  EXPECT_TRUE(list_->IsVirtual());
  EXPECT_EQ(29700, list_->GetScrollRange().height) << "1,000 x 30 - 300";
  EXPECT_EQ(0, ItemAtRow(0));
  EXPECT_EQ(9, ItemAtRow(299));

  list_->SetScrollPos(Size{0, 3000});
  for (int row = 0; row < 300; row += 30)
    EXPECT_EQ(100 + row / 30, ItemAtRow(row)) << "row " << row;
  EXPECT_EQ(Rect(0, 3000, 200, 3030), list_->GetItemAt(0)->GetPos()) << "downward from 100";

  // Small steps down keep every element below the first visible item.
  for (int y = 3010; y <= 3100; y += 10) {
    list_->SetScrollPos(Size{0, y});
    EXPECT_EQ(y / 30, ItemAtRow(0)) << y;
    EXPECT_EQ((y + 299) / 30, ItemAtRow(299)) << y;
  }
  // Back up past the first element's top: 9 elements go above.
  list_->SetScrollPos(Size{0, 2990});
  EXPECT_EQ(99, ItemAtRow(0));
  EXPECT_EQ(Rect(0, 90 * 30, 200, 91 * 30), list_->GetItemAt(0)->GetPos());
  EXPECT_EQ(90, provider.shown[list_->GetItemAt(0)]);
  for (int step = 1; step <= 9; ++step) {
    list_->SetScrollPos(Size{0, 2990 - step * 30});
    EXPECT_EQ(99 - step, ItemAtRow(0)) << "no re-placement needed for the 9 above";
  }
  EXPECT_EQ(20, provider.created) << "no element made while scrolling";

  // End jumps to the bottom at once, Home back to the top; the keys reach
  // the list through a focused element.
  window_.SetFocusControl(list_->GetItemAt(5));
  Key(VK_END);
  EXPECT_EQ(29700, list_->GetScrollPos().height);
  EXPECT_EQ(990, ItemAtRow(0));
  EXPECT_EQ(999, ItemAtRow(299));
  Key(VK_HOME);
  EXPECT_EQ(0, list_->GetScrollPos().height);
  EXPECT_EQ(0, ItemAtRow(0));
}

TEST_F(VirtualListTest, RefreshFollowsTheData) {
  NumberProvider provider(1000);
  Open(&provider, 30, 20);
  list_->SetScrollPos(Size{0, 3000});
  ui::Control* last = list_->GetItemAt(19);

  provider.count = 5;
  list_->Refresh();
  ASSERT_EQ(5, list_->GetCount());
  EXPECT_FALSE(list_->IsVirtual());
  EXPECT_EQ(last, list_->GetItemAt(4)) << "elements go from the front";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(i, provider.shown[list_->GetItemAt(i)]);
    EXPECT_EQ(Rect(0, i * 30, 200, i * 30 + 30), list_->GetItemAt(i)->GetPos())
        << "a plain vertical list";
  }

  // Growing again makes elements up to the limit and scrolls as before.
  provider.count = 500;
  list_->Refresh();
  EXPECT_EQ(20, list_->GetCount());
  EXPECT_TRUE(list_->IsVirtual());
  list_->SetPos(Rect(0, 0, 200, 300));
  EXPECT_EQ(500 * 30 - 300, list_->GetScrollRange().height);
  list_->SetScrollPos(Size{0, 6000});
  EXPECT_EQ(200, ItemAtRow(0));

  // RemoveAll starts over at the top.
  list_->RemoveAll();
  EXPECT_EQ(0, list_->GetCount());
  EXPECT_EQ(0, list_->GetVerticalScrollBar()->GetScrollPos());
}

TEST_F(VirtualListTest, NoHeightOrTooFewElementsPlaceNothing) {
  struct Case {
    const char* what;
    int element_height;
    int elements;
  } const cases[] = {
      {"element height 0", 0, 20},
      {"negative element height", -30, 20},
      {"fewer elements than the view needs", 30, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NumberProvider provider(1000);
    test::CountingWindow window;
    ASSERT_NE(nullptr, window.CreateAndBind(Rect(0, 0, 200, 300)));
    auto* list = new ui::VirtualListBox();
    list->SetAttribute(L"vscrollbar", L"true");
    window.AttachRoot(list);
    list->SetDataProvider(&provider);
    list->SetElementHeight(c.element_height);
    list->InitElements(c.elements);
    list->SetPos(Rect(0, 0, 200, 300));
    list->SetScrollPos(Size{0, 500});
    list->SetScrollPos(Size{0, 100});
    list->Refresh();
    window.SetFocusControl(list->GetCount() > 0 ? list->GetItemAt(0) : nullptr);
    ::SendMessageW(window.GetHWND(), WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(c.elements, list->GetCount());
    EXPECT_EQ(c.elements, provider.fills) << "filled once by InitElements, never again";
  }
  // Without a provider nothing is made or filled.
  ui::VirtualListBox bare;
  bare.InitElements(10);
  bare.Refresh();
  bare.SetPos(Rect(0, 0, 100, 100));
  EXPECT_EQ(0, bare.GetCount());
}

TEST_F(VirtualListTest, ARecycledElementLeavesTheLookOfItsFormerItemBehind) {
  NumberProvider provider(1000);
  Open(&provider, 30, 20);
  auto element = [this](int i) {
    return static_cast<ui::ListContainerElement*>(list_->GetItemAt(static_cast<size_t>(i)));
  };
  ASSERT_EQ(0, provider.shown[element(0)]);
  ASSERT_TRUE(list_->SelectItem(0, false, false));
  element(1)->SetState(ui::kControlStateHot);
  element(1)->SetHotAlpha(255);

  list_->SetScrollPos(Size{0, 3000});
  ASSERT_EQ(100, provider.shown[element(0)]);
  EXPECT_FALSE(element(0)->IsSelected()) << "item 100 was never selected";
  EXPECT_EQ(-1, list_->GetCurSel());
  EXPECT_EQ(ui::kControlStateNormal, element(1)->GetState());
  EXPECT_EQ(0, element(1)->GetHotAlpha());

  // Back at the top the element that shows item 0 is the selection again.
  list_->SetScrollPos(Size{0, 0});
  int holder = -1;
  for (int i = 0; i < list_->GetCount(); ++i) {
    if (provider.shown[element(i)] == 0)
      holder = i;
  }
  ASSERT_NE(-1, holder);
  EXPECT_EQ(holder, list_->GetCurSel());
  for (int i = 0; i < list_->GetCount(); ++i)
    EXPECT_EQ(i == holder, element(i)->IsSelected()) << "element " << i;
}

TEST_F(VirtualListTest, SkinTagMakesAVirtualList) {
  ui::MarkupBuilder builder;
  std::unique_ptr<ui::Control> built(
      builder.Create(L"<Window><VirtualListBox vscrollbar=\"true\"/></Window>", nullptr, nullptr));
  EXPECT_TRUE(dynamic_cast<ui::VirtualListBox*>(built.get()));
}

}  // namespace
