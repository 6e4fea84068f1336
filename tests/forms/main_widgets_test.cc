// The main window's news and poster widgets, built from the launcher's own
// theme into real windows: a page keeps the last four headlines, presses on
// headlines and posters open only links the store's table knows (and only
// http and https ones, through the store's shell call, replaced here), and
// tab headers light their name.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "forms/main/widgets/find_in_box.h"
#include "forms/main/widgets/scroll_dot.h"
#include "forms/main/widgets/scroll_page.h"
#include "forms/main/widgets/tab_label.h"
#include "forms/main/widgets/tab_page.h"
#include "gtest/gtest.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/box/layout.h"
#include "ui/box/list_box.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/ui_globals.h"

namespace {

// The store's link table for these tests.
const char kLinks[] = R"json({
  "Privacy": {"en": "https://example.test/privacy"},
  "Service": {"en": "HTTP://example.test/service"},
  "Local": {"en": "file:///C:/windows/system32/calc.exe"},
  "Script": {"en": "javascript:alert(1)"}
})json";

std::wstring Resources() {
  return std::wstring(TVL_RESOURCES_DIR) + L"\\";
}

// Each test gets a real 480 by 320 window over a freshly started framework. SetUp() points the
// store's shell call at opened_ and the framework's error reporter at reports_, so a test reads
// what a press opened from opened_, and any skin failure reported on the way fails the test in
// TearDown().
class MainWidgets : public testing::Test {
 protected:
  void SetUp() override {
    ui::MarkupBuilder::InstallGlobalResourceLoader();
    ui::UiGlobals::Startup(Resources(), nullptr, L"themes\\default\\", L"en");
    ui::UiGlobals::SetErrorReporter(
        [this](const std::wstring&, const std::wstring& text) { reports_.push_back(text); });
    ASSERT_NE(nullptr, window_.CreateAndBind(ui::Rect(0, 0, 480, 320)));
    ::ShowWindow(window_.GetHWND(), SW_SHOWNOACTIVATE);
    // The store is a shared instance that outlives the test. The window and the shell call are
    // taken back in TearDown(), while the link table stays and is loaded again by the next
    // SetUp().
    LauncherStore* store = LauncherStore::GetInstance();
    ASSERT_TRUE(store->ApplyCommonConfig(kLinks));
    store->SetMainWindow(window_.GetHWND());
    store->SetShellOpenForTesting(
        [this](HWND owner, const std::wstring& url) { opened_.push_back(url); });
  }
  void TearDown() override {
    LauncherStore* store = LauncherStore::GetInstance();
    // The replaced shell call holds this fixture's address, so it must go before the fixture does.
    store->SetShellOpenForTesting(nullptr);
    store->SetMainWindow(nullptr);
    ::DestroyWindow(window_.GetHWND());
    // Messages left by the window's end are handled here, while the framework is still up and the
    // reporter can still record a failure.
    test::PumpFor(20);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(reports_.empty()) << reports_.front();
    ui::UiGlobals::SetErrorReporter(nullptr);
    ui::UiGlobals::Shutdown();
  }

  // Lays the window's tree out over the whole client area.
  void Layout() { window_.GetRoot()->SetPos(ui::Rect(0, 0, 480, 320)); }
  // A left press and release at the centre of `control`.
  void Press(ui::Control* control) {
    // The position is the one the last layout gave, so Layout() has to run after a control is
    // added and before it is pressed. Edges at 10 and 30 give a press at 20.
    const ui::Rect r = control->GetPos();
    const LPARAM at = test::MakePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageW(window_.GetHWND(), WM_MOUSEMOVE, 0, at);
    ::SendMessageW(window_.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(window_.GetHWND(), WM_LBUTTONUP, 0, at);
  }

  test::CountingWindow window_;
  std::vector<std::wstring> opened_;
  std::vector<std::wstring> reports_;
};

// A missing label becomes a text that no test expects, so the comparison fails with a readable
// message instead of dereferencing null.
std::string Text(ui::Label* label) {
  return label != nullptr ? label->GetUTF8Text() : std::string("(none)");
}

TEST_F(MainWidgets, AFifthHeadlineDropsTheFirst) {
  auto* page = new MainComponents::TabPage();
  window_.AttachRoot(page);
  std::vector<std::weak_ptr<pbase::WeakFlag>> items;
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    page->AddNews("Headline " + n, "12/0" + n, "Tip " + n, "Privacy");
    // A new headline goes to the end: index 0 after the first call, and index 3 after the fifth,
    // when one has already been dropped.
    auto* last = dynamic_cast<MainComponents::TabPage::NewsItem*>(
        page->GetItemAt(static_cast<size_t>(page->GetCount() - 1)));
    ASSERT_NE(nullptr, last) << i;
    items.push_back(last->GetWeakFlag());
  }
  ASSERT_EQ(4, page->GetCount());
  for (int i = 0; i < 4; ++i) {
    auto* item = dynamic_cast<MainComponents::TabPage::NewsItem*>(page->GetItemAt(i));
    ASSERT_NE(nullptr, item);
    // With the first headline gone, slot 0 holds headline 2 and slot 3 holds headline 5.
    const std::string n = std::to_string(i + 2);
    EXPECT_EQ("Headline " + n, Text(item->GetHeadline()));
    EXPECT_EQ("12/0" + n, Text(item->GetDate()));
    EXPECT_EQ("Tip " + n, item->GetHeadline()->GetUTF8ToolTipText());
    EXPECT_EQ(i, item->GetIndex()) << "renumbered";
  }
  // The weak flag tells when the item is gone without touching its memory. Waiting with the
  // message loop running lets the check pass whether the deletion is immediate or deferred.
  EXPECT_TRUE(test::PumpUntil([&] { return items[0].expired(); })) << "the first is deleted";
  EXPECT_FALSE(items[1].expired());
}

TEST_F(MainWidgets, HeadlinesOpenOnlyKnownWebLinks) {
  auto* page = new MainComponents::TabPage();
  window_.AttachRoot(page);
  // The link is a key into kLinks, not an address, which is why a well-formed https address opens
  // nothing. The Service row expects its upper-case scheme to be accepted and the address handed
  // on unchanged.
  struct Case {
    const char* link;
    const wchar_t* opened;  // null: nothing opens
  } const cases[] = {
      {"Privacy", L"https://example.test/privacy"},
      {"Service", L"HTTP://example.test/service"},
      {"Unknown", nullptr},
      {"", nullptr},
      {"Local", nullptr},
      {"Script", nullptr},
      {"https://example.test/not-a-key", nullptr},
  };
  for (const Case& c : cases) {
    page->RemoveAll();
    page->AddNews("A headline", "12/01", "", c.link);
    Layout();
    auto* item = dynamic_cast<MainComponents::TabPage::NewsItem*>(page->GetItemAt(0));
    ASSERT_NE(nullptr, item);
    // A headline without width could not be hit, and the rows that expect nothing to open would
    // then pass without testing anything.
    ASSERT_GT(item->GetHeadline()->GetPos().Width(), 0) << c.link;
    opened_.clear();
    Press(item->GetHeadline());
    Press(item->GetDate());  // not the headline: never opens
    if (c.opened)
      EXPECT_EQ(std::vector<std::wstring>{c.opened}, opened_) << c.link;
    else
      EXPECT_TRUE(opened_.empty()) << c.link;
  }
}

TEST_F(MainWidgets, PostersTakeTheirPictureAndOpenOnlyKnownLinks) {
  auto* list = new ui::ListBox(new ui::HLayout());
  window_.AttachRoot(list);
  struct Case {
    const char* link;
    bool opens;
  } const cases[] = {{"Privacy", true}, {"Unknown", false}, {"Local", false}};
  for (const Case& c : cases) {
    auto* page = new MainComponents::ScrollPage();
    // The skin goes in before Init(), which needs its picture control: the bare page at the end
    // gets the same call without a skin and has no picture.
    ui::UiGlobals::FillBoxWithCache(page, L"main/scroll_page.xml", nullptr);
    // Each poster goes in at the front, so the one under test is laid out first and the earlier
    // ones follow it.
    ASSERT_TRUE(list->InsertElementAt(page, 0));
    page->Init("main/dot_filled.png", c.link);
    ASSERT_NE(nullptr, page->GetPicture()) << c.link;
    EXPECT_EQ(c.link, page->GetLink());
    Layout();
    EXPECT_EQ(462, page->GetPicture()->GetPos().Width());
    opened_.clear();
    Press(page->GetPicture());
    EXPECT_EQ(c.opens ? 1u : 0u, opened_.size()) << c.link;
  }
  // A skin without the picture keeps the link and opens nothing.
  auto* bare = new MainComponents::ScrollPage();
  ASSERT_TRUE(list->InsertElementAt(bare, 0));
  bare->Init("x.png", "Privacy");
  EXPECT_EQ(nullptr, bare->GetPicture());
  EXPECT_EQ("Privacy", bare->GetLink());
}

TEST_F(MainWidgets, DotsBindTheirButton) {
  auto* list = new ui::ListBox(new ui::HLayout());
  window_.AttachRoot(list);
  auto* dot = new MainComponents::ScrollDot();
  ui::UiGlobals::FillBoxWithCache(dot, L"main/scroll_dot.xml", nullptr);
  ASSERT_TRUE(list->InsertElementAt(dot, 0));
  dot->BindControls();
  ASSERT_NE(nullptr, dot->GetDot());
  EXPECT_FALSE(dot->GetDot()->IsMouseEnabled()) << "the element takes the press";
}

// One tab goes through all the steps in order, so each step starts from the state the previous one
// left. A hot alpha of 255 is the lit name, 0 the unlit one.
TEST_F(MainWidgets, ATabNameLightsUpAndStaysLitWhileSelected) {
  auto* list = new ui::ListBox(new ui::HLayout());
  window_.AttachRoot(list);
  auto* tab = new MainComponents::TabLabel();
  ui::UiGlobals::FillBoxWithCache(tab, L"main/tab_label.xml", nullptr);
  ASSERT_TRUE(list->InsertElementAt(tab, 0));
  tab->InitControls();
  ui::Label* name = tab->GetNameLabel();
  ASSERT_NE(nullptr, name);
  ASSERT_NE(nullptr, tab->GetLine());
  name->SetUTF8Text("News");

  struct Step {
    const char* what;
    bool select;
    ui::EventType event;
    ui::ControlState state;
    int hot_alpha;
  } const steps[] = {
      {"enter", false, ui::kEvMouseEnter, ui::kControlStateHot, 255},
      {"leave, unselected", false, ui::kEvMouseLeave, ui::kControlStateNormal, 0},
      {"enter again", false, ui::kEvMouseEnter, ui::kControlStateHot, 255},
      {"leave, selected", true, ui::kEvMouseLeave, ui::kControlStateHot, 255},
  };
  for (const Step& s : steps) {
    // The selection comes before the leave event, so the tab is already selected when the pointer
    // goes. That is the only difference from the second step, which ends at normal and 0 instead
    // of hot and 255.
    if (s.select)
      ASSERT_TRUE(list->SelectItem(0, false, false));
    // The event goes straight to the tab, with no pointer position involved, so this test needs no
    // layout.
    tab->SendEvent(s.event);
    EXPECT_EQ(s.state, name->GetState()) << s.what;
    EXPECT_EQ(s.hot_alpha, name->GetHotAlpha()) << s.what;
  }
}

}  // namespace
