// The tab box: which page is shown as pages are added from a skin or from
// code, how insertions and removals move the selection (and that a removal
// sends no "select"), the "select" event of SelectItem, and the horizontal
// slide of "fadeswitch" on a timer moved by hand, checked by state and by
// pixel probes of a render (within 2 per channel).
#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/argb_probe.h"
#include "tests/ui/manual_timers.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/layout.h"
#include "ui/box/tab_box.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace {

// What a page looks like to the player: shown or not, opaque or not, and
// whether it takes the mouse.
void ExpectSelectedPage(ui::Control* page, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_TRUE(page->IsVisible());
  EXPECT_EQ(255, page->GetAlpha());
  EXPECT_TRUE(page->IsMouseEnabled());
  if (auto* box = dynamic_cast<ui::Box*>(page))
    EXPECT_TRUE(box->IsMouseChildEnabled());
}

void ExpectOtherPage(ui::Control* page, bool stays_visible, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(stays_visible, page->IsVisible());
  EXPECT_EQ(0, page->GetAlpha());
  EXPECT_FALSE(page->IsMouseEnabled());
  if (auto* box = dynamic_cast<ui::Box*>(page))
    EXPECT_FALSE(box->IsMouseChildEnabled());
}

ui::Control* Page(const wchar_t* color = nullptr) {
  auto* page = new ui::Box();
  if (color)
    page->SetAttribute(L"bkcolor", color);
  return page;
}

class TabBoxTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::UiGlobals::AddTextColor(L"red", 0xFFFF0000);
    ui::UiGlobals::AddTextColor(L"blue", 0xFF0000FF);
    ui::UiGlobals::AddTextColor(L"green", 0xFF00FF00);
  }
  // A tab box with `count` pages added in code.
  static std::unique_ptr<ui::TabBox> WithPages(int count) {
    auto tab = std::make_unique<ui::TabBox>();
    for (int i = 0; i < count; ++i)
      tab->Add(Page());
    return tab;
  }
};

TEST_F(TabBoxTest, PagesFromASkinShowOnlyTheSelectedOne) {
  struct Case {
    const wchar_t* tag;
    const wchar_t* attributes;
    const wchar_t* first_page;  // the first page's own attributes
    int selected;
    bool fade_switch;
  } const cases[] = {
      {L"TabBox", L"", L"", 0, false},
      {L"HTabBox", L"selectedid=\"1\"", L"", 1, false},
      {L"VTabBox", L"selectedid=\"2\" fadeswitch=\"true\"", L"", 2, true},
      {L"TabBox", L"fadeswitch=\"true\"", L"", 0, true},
      // A page that is hidden when it arrives is never chosen by itself.
      {L"TabBox", L"", L"visible=\"false\"", 1, false},
  };
  for (const Case& c : cases) {
    const std::wstring xml = std::wstring(L"<Window><") + c.tag + L" " + c.attributes + L"><Box " +
                             c.first_page + L"/><Control/><Box/></" + c.tag + L"></Window>";
    SCOPED_TRACE(std::string(xml.begin(), xml.end()));
    ui::MarkupBuilder builder;
    std::unique_ptr<ui::Control> built(builder.Create(xml, nullptr, nullptr));
    auto* tab = dynamic_cast<ui::TabBox*>(built.get());
    ASSERT_NE(nullptr, tab);
    ASSERT_EQ(3, tab->GetCount());
    EXPECT_EQ(c.selected, tab->GetCurSel());
    EXPECT_EQ(c.fade_switch, tab->IsFadeSwitch());
    const std::wstring tag = c.tag;
    ui::Layout* layout = tab->GetLayout();
    EXPECT_EQ(tag == L"HTabBox", dynamic_cast<ui::HLayout*>(layout) != nullptr);
    EXPECT_EQ(tag == L"VTabBox", dynamic_cast<ui::VLayout*>(layout) != nullptr);
    for (int i = 0; i < 3; ++i) {
      ui::Control* page = tab->GetItemAt(static_cast<size_t>(i));
      const std::string where = "page " + std::to_string(i);
      if (i == c.selected)
        ExpectSelectedPage(page, where);
      else
        ExpectOtherPage(page, c.fade_switch, where);
    }
  }
}

TEST_F(TabBoxTest, InsertionsAndRemovalsMoveTheSelection) {
  auto tab = WithPages(3);
  ASSERT_TRUE(tab->SelectItem(1));
  ui::Control* selected = tab->GetItemAt(1);

  // Inserted at or before the selection: the selection follows its page.
  ui::Control* front = Page();
  ASSERT_TRUE(tab->AddAt(front, 0));
  EXPECT_EQ(2, tab->GetCurSel());
  EXPECT_EQ(selected, tab->GetItemAt(2));
  ExpectSelectedPage(selected, "the selected page after AddAt(0)");
  ExpectOtherPage(front, false, "the page inserted at 0");
  ASSERT_TRUE(tab->AddAt(Page(), 2));
  EXPECT_EQ(3, tab->GetCurSel());
  // After it: nothing moves.
  ASSERT_TRUE(tab->AddAt(Page(), 5));
  EXPECT_EQ(3, tab->GetCurSel());
  // Refused insertions change nothing.
  std::unique_ptr<ui::Control> stray(Page());
  EXPECT_FALSE(tab->AddAt(stray.get(), 8));
  EXPECT_FALSE(tab->AddAt(tab->GetItemAt(0), 0)) << "a page is never owned twice";
  EXPECT_EQ(3, tab->GetCurSel());

  // Removed before the selection: the selection follows its page down.
  ASSERT_TRUE(tab->RemoveAt(0));
  EXPECT_EQ(2, tab->GetCurSel());
  EXPECT_EQ(selected, tab->GetItemAt(2));
  EXPECT_FALSE(tab->RemoveAt(9));
  EXPECT_FALSE(tab->Remove(nullptr));
  EXPECT_FALSE(tab->Remove(stray.get()));
  tab->RemoveAll();
  EXPECT_EQ(-1, tab->GetCurSel());

  // The first visible page inserted into an empty tab box is selected.
  ui::Control* only = Page();
  ASSERT_TRUE(tab->AddAt(only, 0));
  EXPECT_EQ(0, tab->GetCurSel());
  ExpectSelectedPage(only, "the only page");
}

// In a window, where a selection made by SelectItem raises "select".
class TabBoxWindowTest : public TabBoxTest {
 protected:
  ui::TabBox* MakeWindow(std::unique_ptr<ui::TabBox> tab) {
    EXPECT_NE(nullptr, window_.CreateAndBind(ui::Rect(0, 0, 300, 200)));
    ui::TabBox* raw = tab.release();
    window_.AttachRoot(raw);
    raw->SetPos(ui::Rect(0, 0, 300, 200));
    raw->AttachEvent(ui::kEvSelect, [this](ui::EventArgs* args) {
      selects_.push_back({static_cast<int>(args->wparam), static_cast<int>(args->lparam)});
      return true;
    });
    return raw;
  }
  test::CountingWindow window_;
  std::vector<std::pair<int, int>> selects_;
};

TEST_F(TabBoxWindowTest, SelectItemSendsSelectOnlyForAChange) {
  ui::TabBox* tab = MakeWindow(WithPages(3));
  ASSERT_TRUE(tab->SelectItem(2));
  ExpectSelectedPage(tab->GetItemAt(2), "page 2");
  ExpectOtherPage(tab->GetItemAt(0), false, "page 0");
  ExpectOtherPage(tab->GetItemAt(1), false, "page 1");
  EXPECT_TRUE(tab->SelectItem(2));
  EXPECT_FALSE(tab->SelectItem(3));
  EXPECT_FALSE(tab->SelectItem(-1));
  ASSERT_TRUE(tab->SelectItem(0));
  const std::vector<std::pair<int, int>> expected = {{2, 0}, {0, 2}};
  EXPECT_EQ(expected, selects_);
  ExpectSelectedPage(tab->GetItemAt(0), "page 0 again");
  ExpectOtherPage(tab->GetItemAt(2), false, "page 2 again");
}

TEST_F(TabBoxWindowTest, FirstSelectionReportsNoOldPage) {
  auto tab = std::make_unique<ui::TabBox>();
  for (int i = 0; i < 2; ++i) {
    ui::Control* page = Page();
    page->SetVisible(false);
    tab->Add(page);
  }
  ASSERT_EQ(-1, tab->GetCurSel());
  ui::TabBox* raw = MakeWindow(std::move(tab));
  ASSERT_TRUE(raw->SelectItem(1));
  const std::vector<std::pair<int, int>> expected = {{1, -1}};
  EXPECT_EQ(expected, selects_);
}

TEST_F(TabBoxWindowTest, RemovingTheSelectedPageSelectsPageZeroQuietly) {
  ui::TabBox* tab = MakeWindow(WithPages(3));
  ASSERT_TRUE(tab->SelectItem(2));
  selects_.clear();
  ASSERT_TRUE(tab->Remove(tab->GetItemAt(2)));
  EXPECT_EQ(0, tab->GetCurSel());
  ExpectSelectedPage(tab->GetItemAt(0), "page 0");
  ExpectOtherPage(tab->GetItemAt(1), false, "page 1");
  ASSERT_TRUE(tab->RemoveAt(0));
  EXPECT_EQ(0, tab->GetCurSel());
  ExpectSelectedPage(tab->GetItemAt(0), "the former page 1");
  ASSERT_TRUE(tab->RemoveAt(0));
  EXPECT_EQ(-1, tab->GetCurSel());
  EXPECT_TRUE(selects_.empty()) << "a removal is no choice of the player";
}

// Pages coloured red, blue and green in a 200 x 20 tab box, sliding on a
// timer moved by hand.
class TabBoxSlideTest : public TabBoxTest {
 protected:
  void SetUp() override {
    TabBoxTest::SetUp();
    tab_ = std::make_unique<ui::TabBox>();
    tab_->SetAttribute(L"fadeswitch", L"true");
    for (const wchar_t* color : {L"red", L"blue", L"green"}) {
      ui::Control* page = Page(color);
      page->animator().SetTimerManager(timers_.manager());
      tab_->Add(page);
    }
    tab_->SetPos(ui::Rect(0, 0, kWidth, 20));
    context_ = ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
    ASSERT_TRUE(context_);
    context_->Resize(kWidth, 20);
  }
  void TearDown() override {
    context_.reset();
    tab_.reset();
    TabBoxTest::TearDown();
  }
  // The render of the tab box at (x, 10) as 0xAARRGGBB.
  uint32_t PaintAndProbe(int x) {
    context_->Clear();
    tab_->PaintBlended(context_.get(), ui::Rect(0, 0, kWidth, 20));
    return test::ArgbAt(context_.get(), x, 10);
  }
  static bool Near(uint32_t a, uint32_t b) { return test::NearArgb(a, b); }
  int OffsetX(int page) { return tab_->GetItemAt(static_cast<size_t>(page))->GetRenderOffset().x; }

  static constexpr int kWidth = 200;
  static constexpr uint32_t kRed = 0xFFFF0000;
  static constexpr uint32_t kGreen = 0xFF00FF00;
  test::ManualTimers timers_;
  std::unique_ptr<ui::TabBox> tab_;
  std::unique_ptr<ui::IRenderContext> context_;
};

TEST_F(TabBoxSlideTest, PagesStayVisibleWhileTheySlide) {
  // Forward, 0 to 2: page 2 enters from the right, page 0 leaves to the left.
  ASSERT_TRUE(tab_->SelectItem(2));
  EXPECT_EQ(-kWidth, OffsetX(2));
  EXPECT_EQ(0, OffsetX(0));
  ExpectOtherPage(tab_->GetItemAt(1), true, "page 1, made transparent at once");
  EXPECT_TRUE(Near(kRed, PaintAndProbe(kWidth / 2))) << "nothing has moved yet";

  timers_.Advance(96);
  EXPECT_GT(OffsetX(0), 0);
  EXPECT_LT(OffsetX(0), kWidth);
  EXPECT_GT(OffsetX(2), -kWidth);
  EXPECT_LT(OffsetX(2), 0);
  for (int i : {0, 2})
    EXPECT_TRUE(tab_->GetItemAt(static_cast<size_t>(i))->IsVisible()) << "page " << i;
  EXPECT_EQ(255, tab_->GetItemAt(0)->GetAlpha()) << "the leaving page shows while it slides";
  EXPECT_TRUE(Near(kRed, PaintAndProbe(1))) << std::hex << PaintAndProbe(1);
  EXPECT_TRUE(Near(kGreen, PaintAndProbe(kWidth - 2))) << std::hex << PaintAndProbe(kWidth - 2);

  timers_.Advance(1000);
  EXPECT_EQ(0, OffsetX(2));
  EXPECT_EQ(kWidth, OffsetX(0));
  ExpectSelectedPage(tab_->GetItemAt(2), "page 2 after the slide");
  ExpectOtherPage(tab_->GetItemAt(0), true, "page 0 after the slide");
  EXPECT_TRUE(Near(kGreen, PaintAndProbe(1))) << std::hex << PaintAndProbe(1);

  // Backward, 2 to 0: page 0 enters from the left, page 2 leaves to the right.
  ASSERT_TRUE(tab_->SelectItem(0));
  EXPECT_EQ(kWidth, OffsetX(0));
  timers_.Advance(96);
  EXPECT_TRUE(Near(kGreen, PaintAndProbe(kWidth - 2))) << std::hex << PaintAndProbe(kWidth - 2);
  EXPECT_TRUE(Near(kRed, PaintAndProbe(1))) << std::hex << PaintAndProbe(1);
  timers_.Advance(1000);
  EXPECT_EQ(0, OffsetX(0));
  EXPECT_EQ(-kWidth, OffsetX(2));
  ExpectSelectedPage(tab_->GetItemAt(0), "page 0 back");
  ExpectOtherPage(tab_->GetItemAt(2), true, "page 2 gone");
}

TEST_F(TabBoxSlideTest, ARemovalDuringASlideNeverBlanksTheSelectedPage) {
  ASSERT_TRUE(tab_->SelectItem(1));
  timers_.Advance(1000);
  ASSERT_TRUE(tab_->SelectItem(2));  // page 1 slides out
  ui::Control* selected = tab_->GetItemAt(2);
  timers_.Advance(48);
  // Page 0 goes: the selected page moves onto index 1, where the leaving
  // page's slide will end.
  ASSERT_TRUE(tab_->RemoveAt(0));
  ASSERT_EQ(1, tab_->GetCurSel());
  timers_.Advance(1000);
  ExpectSelectedPage(selected, "the selected page after the slide");

  // A tab box destroyed mid-slide takes its pages' ticks along.
  ASSERT_TRUE(tab_->SelectItem(0));
  timers_.Advance(48);
  ASSERT_NE(0u, timers_.manager()->queued());
  tab_.reset();
  timers_.Advance(1000);
  EXPECT_EQ(0u, timers_.manager()->queued());
}

TEST_F(TabBoxSlideTest, ThePageThatSlidOutEndsTransparentWhereverRemovalsMovedIt) {
  ASSERT_TRUE(tab_->SelectItem(1));
  timers_.Advance(1000);
  ui::Control* leaving = tab_->GetItemAt(1);
  ASSERT_TRUE(tab_->SelectItem(2));
  timers_.Advance(48);
  // Page 0 goes: the leaving page moves to index 0, the selected one to 1.
  ASSERT_TRUE(tab_->RemoveAt(0));
  timers_.Advance(1000);
  ExpectOtherPage(leaving, true, "the page that slid out, now at index 0");
  ExpectSelectedPage(tab_->GetItemAt(1), "the selected page, now at index 1");

  // A page taken out of the box during its own slide ends transparent too.
  tab_->SetAutoDestroy(false);
  ASSERT_TRUE(tab_->SelectItem(0));
  std::unique_ptr<ui::Control> taken(tab_->GetItemAt(1));
  timers_.Advance(48);
  ASSERT_TRUE(tab_->Remove(taken.get()));
  timers_.Advance(1000);
  EXPECT_EQ(nullptr, taken->GetParent());
  EXPECT_EQ(0, taken->GetAlpha());
  EXPECT_FALSE(taken->IsMouseEnabled());
  ExpectSelectedPage(tab_->GetItemAt(0), "the selected page");

  // A page deleted during its slide takes its ticks along.
  tab_->SetAutoDestroy(true);
  ASSERT_TRUE(tab_->Add(taken.release()));
  ASSERT_TRUE(tab_->SelectItem(1));
  timers_.Advance(48);
  ASSERT_TRUE(tab_->RemoveAt(0));
  timers_.Advance(1000);
  EXPECT_EQ(0u, timers_.manager()->queued());
  ExpectSelectedPage(tab_->GetItemAt(0), "the last page");
}

TEST_F(TabBoxTest, TheTestSeamReportsTheSelectedPage) {
  auto tab = WithPages(3);
  tab->SelectItem(2);
  EXPECT_NE(std::string::npos, ui::TestSeam::DescribeControl(tab.get()).find("\"selected\":2"))
      << ui::TestSeam::DescribeControl(tab.get());
}

}  // namespace
