// Buttons, check boxes and options in a shown window, driven by real mouse
// and key messages sent to the window: what each control raises, in which
// order, what it passes to its parent, and how selected controls paint.
#include "ui/control/button.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/label_window.h"
#include "ui/control/check_box.h"
#include "ui/control/option.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/render/render_context.h"

namespace {

using test::kBlue;
using test::kGreen;
using test::kGrey;
using test::kRed;

// The fixture image opaque.png: 32 x 32 of this colour round a light square.
constexpr uint32_t kImageBlue = 0xFF0A78F0;

// `TVL_FIXTURE_IMAGE_DIR` has to be a wide string without a trailing separator, as the slash is
// added here.
std::wstring Fixture(const wchar_t* name) {
  return std::wstring(TVL_FIXTURE_IMAGE_DIR) + L"/" + name;
}

// Cuts each wide character down to one `char`, which keeps ASCII such as the tag names intact.
// Used for the text of failure messages.
std::string Narrow(const std::wstring& wide) {
  return std::string(wide.begin(), wide.end());
}

// Fixture that turns the events of recorded controls into three parallel lists, one entry in each
// per event. `TakeLog` empties `log_` alone, so `wparams_` and `lparams_` keep growing through a
// test and their `back()` is the newest event.
class ButtonTest : public test::LabelWindowTest {
 protected:
  // Adds `control` to the root at a fixed size and records, as
  // "tag:event", the click, select, unselect and menu events it raises.
  template <typename T>
  T* Add(T* control, const std::wstring& tag, int width = 120, int height = 40) {
    control->SetFixedWidth(width, true, false);
    control->SetFixedHeight(height, false);
    Record(control, tag);
    // The control must come from `new`: from here on the tree owns it, and no test deletes a
    // control it has added.
    root_->Add(control);
    return control;
  }
  // The number after the colon is the event type in decimal: 41 is a click, 42 a select, 43 an
  // unselect and 23 a menu event. The handlers hold a copy of `tag` but a plain pointer to the
  // fixture.
  void Record(ui::Control* control, const std::wstring& tag) {
    for (ui::EventType type : {ui::kEvClick, ui::kEvSelect, ui::kEvUnselect, ui::kEvMenu}) {
      control->AttachEvent(type, [this, tag](ui::EventArgs* args) {
        log_.push_back(tag + L":" + std::to_wstring(args->type));
        wparams_.push_back(args->wparam);
        lparams_.push_back(args->lparam);
        return true;
      });
    }
  }
  // `SendMessageW` returns after the window procedure has handled the message, so a test can read
  // the log straight after it without pumping messages.
  LRESULT Send(UINT message, WPARAM wparam, LPARAM lparam) {
    return ::SendMessageW(window_.GetHWND(), message, wparam, lparam);
  }
  // Move, left down and up at the centre of `control` (or at `up_at` for
  // the release).
  void Click(ui::Control* control, const ui::Point* up_at = nullptr) {
    // The rectangle is the one layout gave the control, so `Show` has to come before a click.
    const ui::Rect r = control->GetPos();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    Send(WM_MOUSEMOVE, 0, test::MakePoint(x, y));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, test::MakePoint(x, y));
    // With `up_at` the pointer travels there while the button is still held, as in a drag, so the
    // window has seen the move before the release arrives.
    if (up_at)
      Send(WM_MOUSEMOVE, MK_LBUTTON, test::MakePoint(up_at->x, up_at->y));
    Send(WM_LBUTTONUP, 0, up_at ? test::MakePoint(up_at->x, up_at->y) : test::MakePoint(x, y));
  }
  // Goes to the window, not to a control, so the test chooses the receiver with `SetFocusControl`
  // first. The low bits of both last parameters are a repeat count of 1; the two top bits of the
  // second say that the key was down and is being released.
  void Key(WPARAM key) {
    Send(WM_KEYDOWN, key, 1);
    Send(WM_KEYUP, key, 0xC0000001);
  }
  // Hands over the events since the previous call and leaves the log empty, so each expectation
  // covers just the steps between two calls.
  std::vector<std::wstring> TakeLog() {
    std::vector<std::wstring> taken;
    taken.swap(log_);
    return taken;
  }

  std::vector<std::wstring> log_;
  std::vector<WPARAM> wparams_;
  std::vector<LPARAM> lparams_;
};

using Log = std::vector<std::wstring>;

// Buttons

TEST_F(ButtonTest, DefaultsFocusAndTags) {
  ui::Button button;
  EXPECT_EQ(0x8125u, button.GetTextStyle());
  // The 5 is padding at the bottom; the auto-size test below finds it again as 5 px added to the
  // text's height.
  EXPECT_EQ(ui::Rect(0, 0, 0, 5), button.GetTextPadding());
  EXPECT_EQ(ui::kSizeAuto, button.GetFixedWidth());
  EXPECT_TRUE(button.CanTakeFocus());
  button.SetKeyboardEnabled(false);
  EXPECT_FALSE(button.CanTakeFocus());
  // Switched back on before the button is disabled, so that the last check fails for the enabled
  // state and not for the keyboard.
  button.SetKeyboardEnabled(true);
  button.SetEnabled(false);
  EXPECT_FALSE(button.CanTakeFocus());

  ui::ButtonBox box;
  EXPECT_EQ(ui::kSizeStretch, box.GetFixedWidth());
  EXPECT_TRUE(box.CanTakeFocus()) << "the button decides over both bases";
  EXPECT_EQ(0x8125u, box.GetTextStyle());

  struct Tag {
    const wchar_t* tag;
    // The lambdas capture nothing and so convert to this plain function pointer.
    bool (*is)(ui::Control*);
  } tags[] = {
      {L"Button", [](ui::Control* c) { return dynamic_cast<ui::Button*>(c) != nullptr; }},
      {L"ButtonBox", [](ui::Control* c) { return dynamic_cast<ui::ButtonBox*>(c) != nullptr; }},
      {L"CheckBox", [](ui::Control* c) { return dynamic_cast<ui::CheckBox*>(c) != nullptr; }},
      {L"CheckBoxBox", [](ui::Control* c) { return dynamic_cast<ui::CheckBoxBox*>(c) != nullptr; }},
      {L"Option", [](ui::Control* c) { return dynamic_cast<ui::Option*>(c) != nullptr; }},
      {L"OptionBox", [](ui::Control* c) { return dynamic_cast<ui::OptionBox*>(c) != nullptr; }},
  };
  for (const Tag& t : tags) {
    // The caller owns the control that is created, and the `unique_ptr` frees it at the end of
    // each round.
    std::unique_ptr<ui::Control> built(ui::MarkupBuilder::CreateControlByTag(t.tag));
    EXPECT_TRUE(built && t.is(built.get())) << Narrow(t.tag);
  }
}

TEST_F(ButtonTest, AutoSizedButtonFitsItsTextAndCentresIt) {
  auto* fitted = new ui::Button();
  fitted->SetText(L"MM");
  // Added directly, because `Add` would fix the size that this test wants the button to work out
  // for itself.
  root_->Add(fitted);
  ui::Button* wide = Add(new ui::Button(), L"wide", 240, 60);
  wide->SetText(L"MM");
  Show();
  // Measured with the style a button has by default, so that the result is comparable with the
  // size the button took.
  const ui::Rect text = window_.GetRenderContext()->MeasureText(L"MM", L"", 0x8125, 0);
  EXPECT_EQ(text.Width(), fitted->GetPos().Width());
  EXPECT_EQ(text.Height() + 5, fitted->GetPos().Height());

  // The red columns sit in the middle of the wide button.
  const ui::Rect r = wide->GetPos();
  int first = -1, last = -1;
  for (int x = r.left; x < r.right; ++x) {
    // Scans strips one pixel wide over the full height. `first` keeps the leftmost column with red
    // in it, `last` ends as the rightmost.
    if (CountColor(ui::Rect(x, r.top, x + 1, r.bottom), kRed) > 0) {
      if (first < 0)
        first = x;
      last = x;
    }
  }
  // Without any red both are still -1 and the margins below would mean nothing, so the test stops
  // here.
  ASSERT_GE(first, 0);
  // Within a few pixels: the glyphs' side bearings are not symmetric, and a
  // left or right aligned text would be a hundred off.
  EXPECT_NEAR(first - r.left, r.right - 1 - last, 6);
}

TEST_F(ButtonTest, ClickedByTheMouseAndBySpaceOrReturn) {
  ui::Button* button = Add(new ui::Button(), L"b");
  ui::Control* other = Add(new ui::Control(), L"other");
  Show();

  Click(button);
  EXPECT_EQ(Log{L"b:41"}, TakeLog());
  const ui::Rect away = other->GetPos();
  // A point 5 px inside the other control, so the release lands on a real neighbour and not on
  // empty window.
  const ui::Point outside{away.left + 5, away.top + 5};
  Click(button, &outside);
  EXPECT_EQ(Log{}, TakeLog()) << "released outside";

  // Focus is given once for all cases. Those with the keyboard off come last, so no case relies on
  // switching it on again.
  window_.SetFocusControl(button);
  struct Case {
    const char* name;
    WPARAM key;
    bool keyboard;
    Log expected;
  } cases[] = {
      {"space", VK_SPACE, true, {L"b:41"}},
      {"return", VK_RETURN, true, {L"b:41"}},
      {"another key", 'A', true, {}},
      {"space with the keyboard off", VK_SPACE, false, {}},
      {"return with the keyboard off", VK_RETURN, false, {}},
  };
  for (const Case& c : cases) {
    button->SetKeyboardEnabled(c.keyboard);
    Key(c.key);
    EXPECT_EQ(c.expected, TakeLog()) << c.name;
  }
}

TEST_F(ButtonTest, AMouseDisabledButtonHandsTheMouseToItsParent) {
  ui::ButtonBox* parent = Add(new ui::ButtonBox(), L"parent", 200, 80);
  auto* child = new ui::Button();
  child->SetFixedWidth(100, true, false);
  child->SetFixedHeight(40, false);
  child->SetAttribute(L"mouse", L"false");
  // Both controls are recorded, so a log with just the parent's click also shows that the child
  // raised none.
  Record(child, L"child");
  parent->Add(child);
  Show();

  Click(child);
  EXPECT_EQ(Log{L"parent:41"}, TakeLog());

  // Mouse events that reach the child itself go on to the parent as well.
  child->SendEvent(ui::kEvButtonDown, 0, 0, 0,
                   ui::Point{child->GetPos().left + 1, child->GetPos().top + 1});
  EXPECT_EQ(ui::kControlStatePushed, parent->GetState());
  EXPECT_NE(ui::kControlStatePushed, child->GetState());
  EXPECT_FALSE(child->IsPressed());
}

TEST_F(ButtonTest, AContextMenuRequestBecomesAMenuEventOnlyWithMenu) {
  ui::Button* plain = Add(new ui::Button(), L"plain");
  ui::Button* menu = Add(new ui::Button(), L"menu");
  menu->SetAttribute(L"menu", L"true");
  Show();
  for (ui::Button* button : {plain, menu}) {
    const ui::Rect r = button->GetPos();
    const int x = r.left + 10, y = r.top + 10;
    Send(WM_RBUTTONDOWN, MK_RBUTTON, test::MakePoint(x, y));
    Send(WM_RBUTTONUP, 0, test::MakePoint(x, y));
    // `WM_CONTEXTMENU` carries screen coordinates, unlike the mouse messages before it, which
    // carry client coordinates.
    POINT screen{x, y};
    ::ClientToScreen(window_.GetHWND(), &screen);
    Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_.GetHWND()),
         test::MakePoint(screen.x, screen.y));
  }
  // One entry for two requests: the button without the attribute stayed silent. It must be an
  // `ASSERT`, since `back()` on an empty vector is undefined.
  ASSERT_EQ(Log{L"menu:23"}, TakeLog());
  EXPECT_EQ(reinterpret_cast<WPARAM>(window_.GetHWND()), wparams_.back());
  // The event carries the control as a `ui::Control*`. The cast to that base comes first because a
  // base pointer need not have the same address as the derived one.
  EXPECT_EQ(reinterpret_cast<LPARAM>(static_cast<ui::Control*>(menu)), lparams_.back());
}

// Check boxes

TEST_F(ButtonTest, ACheckBoxClickTogglesWithOneEventAndNoClick) {
  ui::CheckBox* check = Add(new ui::CheckBox(), L"c");
  ui::CheckBoxBox* check_box = Add(new ui::CheckBoxBox(), L"cb");
  Show();
  Click(check);
  EXPECT_TRUE(check->IsSelected());
  Click(check);
  EXPECT_FALSE(check->IsSelected());
  Click(check_box);
  // No 41 appears: a check box reports its new state in place of a click.
  EXPECT_EQ((Log{L"c:42", L"c:43", L"cb:42"}), TakeLog());

  window_.SetFocusControl(check);
  Key(VK_SPACE);
  EXPECT_EQ(Log{L"c:42"}, TakeLog());

  const std::string described = ui::TestSeam::DescribeControl(check);
  // The third toggle, by the space key, has left `check` selected after on and off by the mouse;
  // `check_box` was clicked once.
  EXPECT_NE(std::string::npos, described.find("\"selected\":true")) << described;
  EXPECT_NE(std::string::npos, ui::TestSeam::DescribeControl(check_box).find("\"selected\":true"));
}

TEST_F(ButtonTest, SetSelectedAnnouncesOnlyChangesAndOnlyWhenAsked) {
  ui::CheckBox orphan;
  Record(&orphan, L"orphan");
  // The first argument is the new state, the second asks for an event. The state changes even
  // without a window.
  orphan.SetSelected(true, true);
  EXPECT_TRUE(orphan.IsSelected());
  EXPECT_EQ(Log{}, TakeLog()) << "no window, no event";

  ui::CheckBox* check = Add(new ui::CheckBox(), L"c");
  Show();
  check->SetSelected(true, false);
  EXPECT_TRUE(check->IsSelected());
  EXPECT_EQ(Log{}, TakeLog());
  check->SetSelected(true, true);
  EXPECT_EQ(Log{}, TakeLog()) << "unchanged";
  check->SetSelected(false, true);
  EXPECT_EQ(Log{L"c:43"}, TakeLog());
  // The attribute counts as asking for the event, like `SetSelected` with true as its second
  // argument.
  check->SetAttribute(L"selected", L"true");
  EXPECT_EQ(Log{L"c:42"}, TakeLog());
}

TEST_F(ButtonTest, ASelectedCheckBoxPaintsItsSelectedLook) {
  // `shown` must cover more than 20 pixels of the control, and no pixel may have a colour in
  // `absent`. Where no other text colour applies, the text supplies the red.
  struct Case {
    const char* name;
    std::vector<std::pair<const wchar_t*, std::wstring>> attributes;
    bool selected;
    uint32_t shown;
    std::vector<uint32_t> absent;
  } cases[] = {
      {"selected colour over the normal colour",
       {{L"normalcolor", L"green"}, {L"selectednormalcolor", L"blue"}},
       true,
       kBlue,
       {kGreen}},
      {"unselected keeps the normal colour",
       {{L"normalcolor", L"green"}, {L"selectednormalcolor", L"blue"}},
       false,
       kGreen,
       {kBlue}},
      {"selected without selected images shows no image",
       {{L"normalimage", Fixture(L"opaque.png")}},
       true,
       kRed,
       {kImageBlue}},
      {"selected image", {{L"selectednormalimage", Fixture(L"opaque.png")}}, true, kImageBlue, {}},
      {"selected text colour", {{L"selectedtextcolor", L"blue"}}, true, kBlue, {kRed}},
      {"selected and disabled: the disabled text colour",
       {{L"selectedtextcolor", L"blue"}, {L"enabled", L"false"}},
       true,
       kGrey,
       {kBlue, kRed}},
      {"an empty selected text colour is ignored", {{L"selectedtextcolor", L""}}, true, kRed, {}},
  };
  std::vector<ui::CheckBox*> boxes;
  for (const Case& c : cases) {
    ui::CheckBox* check = Add(new ui::CheckBox(), L"c", 280, 32);
    check->SetText(L"MMMM");
    check->SetAttribute(L"align", L"right");
    for (const auto& attribute : c.attributes)
      check->SetAttribute(attribute.first, attribute.second);
    // Selected without an event, after the attributes, so each control has its final look before
    // the window is shown.
    check->SetSelected(c.selected, false);
    boxes.push_back(check);
  }
  Show();
  // `boxes` is filled in the order of `cases`, so one index serves both.
  for (size_t i = 0; i < boxes.size(); ++i) {
    const ui::Rect rect = boxes[i]->GetPos();
    EXPECT_GT(CountColor(rect, cases[i].shown), 20) << cases[i].name;
    for (uint32_t other : cases[i].absent)
      EXPECT_EQ(0, CountColor(rect, other)) << cases[i].name << " " << std::hex << other;
  }
}

TEST_F(ButtonTest, ACheckBoxWithOnlyASelectedImageSizesByIt) {
  // Never selected, so the size has to come from the selected image even while the unselected look
  // is the one in use.
  auto* check = new ui::CheckBox();
  check->SetAttribute(L"selectednormalimage", Fixture(L"opaque.png"));
  root_->Add(check);
  Show();
  EXPECT_EQ(32, check->GetPos().Width());
  EXPECT_EQ(32, check->GetPos().Height());
}

// Options

TEST_F(ButtonTest, ClickingAnOptionSelectsItAndDeselectsTheGroup) {
  ui::Option* a = Add(new ui::Option(), L"A");
  ui::Option* b = Add(new ui::Option(), L"B");
  ui::OptionBox* c = Add(new ui::OptionBox(), L"C");
  for (ui::CheckBox* option : std::vector<ui::CheckBox*>{a, b})
    option->SetAttribute(L"group", L"g");
  // Joins by the setter while the other two join by the attribute; both ways must lead to the same
  // group.
  c->SetGroup(L"g");
  a->SetSelected(true, false);
  Show();
  // Drops whatever joining the group has announced, so that the log starts with the first click.
  TakeLog();
  ASSERT_NE(nullptr, window_.GetOptionGroup(L"g"));
  EXPECT_EQ(3u, window_.GetOptionGroup(L"g")->size());

  Click(b);
  // The order is the option's own click, then an unselect from every other member in the order
  // they joined, then its own select. C is told although it was not selected.
  EXPECT_EQ((Log{L"B:41", L"A:43", L"C:43", L"B:42"}), TakeLog());
  Click(b);
  EXPECT_EQ((Log{L"B:41", L"A:43", L"C:43", L"B:42"}), TakeLog()) << "clicked again";
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(c->IsSelected());
  Click(c);
  EXPECT_EQ((Log{L"C:41", L"A:43", L"B:43", L"C:42"}), TakeLog());

  // A deselection is announced even without asking and when nothing changes.
  a->SetSelected(false, false);
  EXPECT_EQ(Log{L"A:43"}, TakeLog());
}

TEST_F(ButtonTest, GroupMembershipFollowsTheNameTheWindowAndTheLife) {
  ui::Option* a = Add(new ui::Option(), L"A");
  ui::Option* b = Add(new ui::Option(), L"B");
  auto* gone = new ui::Option();
  Show();

  b->SetSelected(true, false);
  // Joining announces the state the option already has, which the silent `SetSelected` before it
  // did not.
  b->SetGroup(L"g");
  EXPECT_EQ(Log{L"B:42"}, TakeLog()) << "a selected option announces itself in its new group";
  a->SetGroup(L"g");
  EXPECT_EQ(Log{L"A:43"}, TakeLog()) << "an unselected one announces that";
  a->SetSelected(true, true);
  EXPECT_EQ((Log{L"B:43", L"A:42"}), TakeLog());

  // Cleared: the former group no longer reaches it.
  a->SetGroup(L"");
  TakeLog();
  // A had just deselected B, so this is a real change. With A out of the group both end up
  // selected.
  b->SetSelected(true, true);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_EQ(Log{L"B:42"}, TakeLog());

  // A destroyed member has left.
  gone->SetFixedHeight(10, false);
  root_->Add(gone);
  gone->SetGroup(L"g");
  // B and the new option; A left when its group was cleared.
  EXPECT_EQ(2u, window_.GetOptionGroup(L"g")->size());
  root_->Remove(gone);
  // `Remove` does not delete at once: messages have to be pumped until the window does it. `gone`
  // must not be used after this.
  EXPECT_TRUE(test::PumpUntil([&] { return window_.GetOptionGroup(L"g")->size() == 1; }))
      << "leaves when the window deletes it";

  // A group nobody joined in this window: selecting touches only itself.
  ui::Option* alone = Add(new ui::Option(), L"alone");
  alone->SetSelected(true, true);
  EXPECT_EQ(Log{L"alone:42"}, TakeLog());
}

TEST_F(ButtonTest, OptionsBuiltFromMarkupJoinTheirWindowsGroup) {
  ui::MarkupBuilder builder;
  // The window is passed in so that the options can join its group before the tree is added to the
  // root.
  ui::Control* built = builder.Create(
      L"<Window><VBox><Option name=\"x\" group=\"shut\" selected=\"true\" text=\"one\"/>"
      L"<OptionBox name=\"y\" group=\"shut\" height=\"30\"/></VBox></Window>",
      nullptr, &window_);
  ASSERT_NE(nullptr, built);
  root_->Add(built);
  Show();
  auto* x = dynamic_cast<ui::Option*>(window_.FindControlByName(L"x"));
  auto* y = dynamic_cast<ui::OptionBox*>(window_.FindControlByName(L"y"));
  ASSERT_NE(nullptr, x) << ui::TestSeam::DescribeControl(built);
  ASSERT_NE(nullptr, y) << ui::TestSeam::DescribeControl(built);
  ASSERT_NE(nullptr, window_.GetOptionGroup(L"shut"));
  EXPECT_EQ(2u, window_.GetOptionGroup(L"shut")->size());
  EXPECT_TRUE(x->IsSelected());
  // Selects without a mouse message, and the rest of the group is deselected just as after a
  // click.
  y->Activate();
  EXPECT_FALSE(x->IsSelected());
  EXPECT_TRUE(y->IsSelected());
}

TEST_F(ButtonTest, HandlersMayEditTheGroupWhileItIsWalked) {
  ui::Option* a = Add(new ui::Option(), L"A");
  ui::Option* b = Add(new ui::Option(), L"B");
  ui::Option* c = Add(new ui::Option(), L"C");
  // Bound to the window but outside the tree, so the test can destroy them
  // at any moment.
  auto d = std::make_unique<ui::Option>();
  auto e = std::make_unique<ui::Option>();
  Record(d.get(), L"D");
  Record(e.get(), L"E");
  Show();
  for (ui::Option* option : {a, b, c})
    option->SetGroup(L"g");
  // The window keeps the groups, so an option outside the tree needs its window before it can join
  // one.
  d->SetWindow(&window_);
  d->SetGroup(L"g");
  // Selected silently so that it has something to lose: if the walk still reached C after it left,
  // the check below would find it deselected.
  c->SetSelected(true, false);
  TakeLog();

  // A's "unselect" takes C out of the group, destroys D and adds E.
  ui::Option* late = nullptr;
  // Comes on top of the recording handler, and both run. A joined first, so this happens at the
  // start of the walk, with C and D still to come.
  a->AttachEvent(ui::kEvUnselect, [&](ui::EventArgs*) {
    c->SetGroup(L"");
    d.reset();
    e->SetWindow(&window_);
    e->SetGroup(L"g");
    late = e.get();
    return true;
  });
  b->SetSelected(true, true);
  Log log = TakeLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(L"A:43", log.front());
  // Only the ends and E's entry are checked, since the handler's own group changes may log events
  // in between.
  EXPECT_EQ(L"B:42", log.back());
  EXPECT_TRUE(c->IsSelected()) << "left before its turn";
  EXPECT_EQ(late, e.get());
  // E announced its own joining, and the walk, which began before it
  // joined, left it alone.
  EXPECT_EQ(1, std::count(log.begin(), log.end(), L"E:43"));

  // A handler that destroys the option being selected ends the walk.
  auto f = std::make_unique<ui::Option>();
  f->SetWindow(&window_);
  f->SetGroup(L"g");
  // The earlier handler would change C, D and E again, while this part is about the destruction of
  // F alone.
  a->DetachEvent(ui::kEvUnselect);
  a->AttachEvent(ui::kEvUnselect, [&](ui::EventArgs*) {
    // Destroys F while its own `SetSelected` is still running further up the stack, so that call
    // may not touch the option once the handler has returned.
    f.reset();
    return true;
  });
  f->SetSelected(true, true);
  EXPECT_EQ(nullptr, f);
  e->SetGroup(L"");
}

}  // namespace
