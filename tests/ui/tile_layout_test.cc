// The tile layout: the column rule as a plain function, then boxes without a
// window arranged and measured: cells one pixel wider at the front of each
// row, rows as high as their tallest member, children centred in their
// cells, "itemsize" winning over "columns", floating and hidden children,
// and the auto height; the skin tags that use it.
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/list_box.h"
#include "ui/box/tile_layout.h"
#include "ui/markup/markup_builder.h"

namespace {

using ui::Rect;
using ui::Size;

std::string Str(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

TEST(TileColumns, ItemWidthWinsAndNeverGivesZero) {
  EXPECT_EQ(3, ui::ComputeTileColumns(500, 0, 3)) << "no item width: the columns as set";
  EXPECT_EQ(4, ui::ComputeTileColumns(500, 120, 3));
  EXPECT_EQ(1, ui::ComputeTileColumns(100, 120, 3));
  EXPECT_EQ(1, ui::ComputeTileColumns(-40, 120, 3));
}

// A control of fixed size; -1 stretches.
ui::Control* Child(int width, int height) {
  auto* control = new ui::Control();
  control->SetFixedWidth(width, false, false);
  control->SetFixedHeight(height, false);
  return control;
}

class TileLayoutTest : public test::UiTest {};

TEST_F(TileLayoutTest, SevenChildrenInThreeColumnsOfAHundredPixels) {
  ui::TileBox box;
  box.SetAttribute(L"columns", L"3");
  const int heights[] = {20, 30, 20, 20, 20, 20, 10};
  for (int height : heights)
    ASSERT_TRUE(box.Add(Child(-1, height)));
  box.GetItemAt(2)->SetFixedWidth(13, false, false);  // narrower than its cell
  box.SetPos(Rect(0, 0, 100, 200));

  const char* expected[] = {// Row 0 is 30 high (child 1); cells 34, 33, 33 wide.
                            "0,5,34,25", "34,0,67,30", "77,5,90,25",
                            // Row 1 at 30, 20 high.
                            "0,30,34,50", "34,30,67,50", "67,30,100,50",
                            // Row 2 at 50: the one child, 10 high, in the first (wider) cell.
                            "0,50,34,60"};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_EQ(expected[i], Str(box.GetItemAt(i)->GetPos())) << "child " << i;

  // The child margin separates rows and halves at the row's edges.
  box.SetAttribute(L"childmargin", L"10");
  box.SetPos(Rect(0, 0, 100, 200));
  EXPECT_EQ("5,5,29,25", Str(box.GetItemAt(0)->GetPos()));
  EXPECT_EQ("5,40,29,60", Str(box.GetItemAt(3)->GetPos())) << "row 1 at 30 + 10";
}

TEST_F(TileLayoutTest, ItemSizeDecidesTheColumns) {
  ui::TileBox box;
  auto* layout = static_cast<ui::TileLayout*>(box.GetLayout());
  box.SetAttribute(L"columns", L"2");
  box.SetAttribute(L"itemsize", L"120,80");
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(box.Add(Child(100, 80)));
  box.SetPos(Rect(0, 0, 500, 400));
  EXPECT_EQ(4, layout->GetColumns());
  EXPECT_EQ("12,0,112,80", Str(box.GetItemAt(0)->GetPos())) << "centred in a 125 cell";
  EXPECT_EQ("12,80,112,160", Str(box.GetItemAt(4)->GetPos())) << "the fifth starts row 2";
  box.SetPos(Rect(0, 0, 100, 400));
  EXPECT_EQ(1, layout->GetColumns());

  // Zero or less leaves the count; a hidden child takes no cell; a
  // floating one is placed outside the grid.
  ui::TileBox other;
  auto* other_layout = static_cast<ui::TileLayout*>(other.GetLayout());
  other.SetAttribute(L"columns", L"2");
  other.SetAttribute(L"columns", L"0");
  other.SetAttribute(L"columns", L"-3");
  EXPECT_EQ(2, other_layout->GetColumns());
  ui::Control* hidden = Child(-1, 20);
  hidden->SetVisible(false);
  ui::Control* floating = Child(30, 30);
  floating->SetFloat(true);
  ASSERT_TRUE(other.Add(hidden));
  ASSERT_TRUE(other.Add(floating));
  ASSERT_TRUE(other.Add(Child(-1, 20)));
  ASSERT_TRUE(other.Add(Child(-1, 20)));
  other.SetPos(Rect(0, 0, 100, 100));
  EXPECT_EQ("0,0,50,20", Str(other.GetItemAt(2)->GetPos()));
  EXPECT_EQ("50,0,100,20", Str(other.GetItemAt(3)->GetPos()));
  EXPECT_EQ("0,0,30,30", Str(floating->GetPos()));
}

TEST_F(TileLayoutTest, AutoHeightCountsRowsOfTheFirstChildsHeight) {
  ui::MarkupBuilder builder;
  std::unique_ptr<ui::Control> built(builder.Create(
      L"<Window><TileBox width=\"200\" height=\"auto\" columns=\"2\" childmargin=\"10\">"
      L"<Control height=\"50\"/><Control height=\"70\"/><Control/><Control/><Control/>"
      L"</TileBox></Window>",
      nullptr, nullptr));
  ASSERT_TRUE(dynamic_cast<ui::TileBox*>(built.get()));
  EXPECT_EQ(170, built->MeasureSize(Size{200, 1000}).height) << "3 x 50 + 2 x 10";
  // With padding, and with no children at all.
  built->SetAttribute(L"padding", L"0,5,0,7");
  EXPECT_EQ(182, built->MeasureSize(Size{200, 1000}).height);
  ui::TileBox empty;
  empty.SetFixedHeight(ui::kSizeAuto, false);
  EXPECT_EQ(0, empty.MeasureSize(Size{200, 1000}).height);
  empty.SetPos(Rect(0, 0, 200, 100));  // arranging nothing is fine
}

TEST_F(TileLayoutTest, TileListBoxIsAListWithTheTileLayout) {
  ui::MarkupBuilder builder;
  std::unique_ptr<ui::Control> built(builder.Create(
      L"<Window><TileListBox itemsize=\"50,20\"><ListContainerElement height=\"20\"/>"
      L"<ListContainerElement height=\"20\"/></TileListBox></Window>",
      nullptr, nullptr));
  auto* list = dynamic_cast<ui::ListBox*>(built.get());
  ASSERT_TRUE(list);
  ASSERT_TRUE(dynamic_cast<ui::TileLayout*>(list->GetLayout()));
  list->SetPos(Rect(0, 0, 100, 100));
  EXPECT_EQ("0,0,50,20", Str(list->GetItemAt(0)->GetPos()));
  EXPECT_EQ("50,0,100,20", Str(list->GetItemAt(1)->GetPos()));
}

}  // namespace
