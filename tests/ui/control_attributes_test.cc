// Skin attributes of a control as the markup builder applies them: the
// value syntaxes (bool, size, rect, pair), DPI scaling, style classes in
// order with their cycles and chains cut, attribute lists, the
// "applyattribute" receiver lookup and the channel filter.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/scoped_dpi_scale.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/control/label.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/image_descriptor.h"
#include "ui/core/state_image.h"
#include "ui/core/skin_limits.h"
#include "ui/core/ui_globals.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace {

using test::UiTest;

// Feeds attribute strings to fresh controls and reads the stored state back through getters, so
// the path from markup text to control needs no skin file. Tables of cases build a new control per
// row, since a value set for one row would otherwise carry into the next. Classes and the channel
// live in UiGlobals, shared by the controls of a test, and have to be in place before the
// attribute that looks them up. The last test drops exact values for survival: it puts random
// attributes on a small tree, then measures, positions, paints and hit-tests it.
class ControlAttributeTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Set after the base SetUp so that this is the channel the tests see. The channel test matches
    // its lists against this exact spelling.
    ui::UiGlobals::SetChannel(L"AppStore");
  }
};

// Gives EXPECT_TRUE a plain bool, so a failing row reports the attribute text streamed after it,
// not the two rects.
bool SameRect(const ui::Rect& a, const ui::Rect& b) {
  return a == b;
}

// The numbers fill left, top, right and bottom in that order. A lone "30" is therefore a left
// margin, not a uniform one. Missing parts and text that is no number become 0, and numbers past
// the fourth are dropped: "-4,5,6,7,8,9" keeps -4,5,6,7.
TEST_F(ControlAttributeTest, NumbersAndListsOfNumbers) {
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
    ui::Rect margin;
  } const cases[] = {
      {L"margin", L"30", {30, 0, 0, 0}},     {L"margin", L"1,2", {1, 2, 0, 0}},
      {L"margin", L"1,2,3,4", {1, 2, 3, 4}}, {L"margin", L"x", {0, 0, 0, 0}},
      {L"margin", L"", {0, 0, 0, 0}},        {L"margin", L"-4,5,6,7,8,9", {-4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    ui::Control control;
    control.SetAttribute(c.name, c.value);
    EXPECT_TRUE(SameRect(c.margin, control.GetMargin())) << c.value;
  }
  // Side borders take a rect; a plain number is the uniform border and
  // resets the sides.
  ui::Control border;
  // The comma alone selects the rect reading. Two numbers are enough, and the right and bottom
  // sides come out 0.
  border.SetAttribute(L"bordersize", L"2,0");
  EXPECT_EQ(2, border.GetBorderSizes().left);
  EXPECT_EQ(0, border.GetBorderSizes().bottom);
  // Starts from a left side of 2 on purpose: if the uniform setter left the sides alone, that 2
  // would still be there in the check below.
  border.SetAttribute(L"bordersize", L"3");
  EXPECT_EQ(3, border.GetBorderSize());
  EXPECT_TRUE(SameRect(ui::Rect(), border.GetBorderSizes()));
}

TEST_F(ControlAttributeTest, PixelValuesScaleAt150Percent) {
  // The argument is dots per inch, with 96 as 100 %, so 144 multiplies by 1.5: 30 becomes 45, 100
  // becomes 150 and "4,6" becomes 6 by 9. The scale has to stand before the first SetAttribute,
  // because lengths are scaled as they are set.
  test::ScopedDpiScale dpi(144);
  ui::Control control;
  control.SetAttribute(L"margin", L"30");
  EXPECT_EQ(45, control.GetMargin().left);
  EXPECT_EQ(0, control.GetMargin().right);
  control.SetAttribute(L"width", L"100");
  EXPECT_EQ(150, control.GetFixedWidth());
  control.SetAttribute(L"maxwidth", L"-10");
  EXPECT_EQ(-15, control.GetMaxWidth()) << "max sizes scale whatever their sign";
  // The -1 expected below is the value of a control that never had a min height. A scaled -10
  // would read -15, as the max width above does.
  control.SetAttribute(L"minheight", L"-10");
  EXPECT_EQ(-1, control.GetMinHeight()) << "a negative min size is ignored";
  control.SetAttribute(L"borderround", L"4,6");
  EXPECT_EQ(6, control.GetBorderRound().width);
  EXPECT_EQ(9, control.GetBorderRound().height);
  control.SetAttribute(L"bordersize", L"2");
  EXPECT_EQ(3, control.GetBorderSize());
}

// A DPI change at run time does not build the tree again: controls built at
// 100 % and taken to 150 % must hold what the same skin builds at 150 %
// (auto, stretch and "no limit" kept, image destinations parsed again).
TEST_F(ControlAttributeTest, LengthsBuiltAtOneScaleFollowAChangeLikeABuildAtTheNew) {
  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } attributes[] = {
      {L"width", L"101"},       {L"height", L"auto"},        {L"minwidth", L"11"},
      {L"maxheight", L"401"},   {L"margin", L"1,2,3,-5"},    {L"bordersize", L"3"},
      {L"borderround", L"4,7"}, {L"renderoffset", L"5,-9"},  {L"padding", L"2,4,6,9"},
      {L"childmargin", L"7"},   {L"textpadding", L"1,3,5,7"},
      {L"bkimage", L"file='bk.png' dest='1,2,31,23'"},
  };
  // Run twice with the same strings, once under each scale. Since SetAttribute scales by whatever
  // is current, the moment of the call decides the lengths the tree holds.
  auto build = [&attributes] {
    auto box = std::make_unique<ui::LabelBox>();
    for (const auto& a : attributes)
      box->SetAttribute(a.name, a.value);
    auto* child = new ui::Label();
    child->SetAttribute(L"width", L"stretch");
    child->SetAttribute(L"height", L"33");
    child->SetAttribute(L"normalimage", L"file='n.png' dest='0,0,9,9'");
    // With destscale='false' the dest stays 9 wide at 150 %, while the normal image's dest grows.
    // Following a scale change must honour that flag per image and cannot simply multiply every
    // stored rect.
    child->SetAttribute(L"hotimage", L"file='h.png' destscale='false' dest='0,0,9,9'");
    box->Add(child);
    return box;
  };
  test::ScopedDpiScale dpi(96);
  std::unique_ptr<ui::LabelBox> followed = build();
  // This takes percent, unlike the DPI of the guard above. The global scale moves before the tree
  // is told, because image destinations are parsed again and a parse reads the current scale.
  ui::DpiManager::GetInstance()->SetScale(150);
  // Needs both the old and the new percentage: the stored lengths are already scaled, so the step
  // is the ratio 150 to 100, not 150 % of the skin's numbers.
  followed->FollowScaleChange(ui::ScaleChange{100, 150});
  std::unique_ptr<ui::LabelBox> built = build();

  // Checks what both a box and a label have, with the third argument naming the pair in failures.
  // An ASSERT in here leaves only the lambda, so the child is still compared when the box fails.
  auto same = [](ui::Control* a, ui::Control* b, const char* which) {
    EXPECT_EQ(a->GetFixedWidth(), b->GetFixedWidth()) << which;
    EXPECT_EQ(a->GetFixedHeight(), b->GetFixedHeight()) << which;
    EXPECT_EQ(a->GetMinWidth(), b->GetMinWidth()) << which;
    EXPECT_EQ(a->GetMinHeight(), b->GetMinHeight()) << which;
    EXPECT_EQ(a->GetMaxWidth(), b->GetMaxWidth()) << which;
    EXPECT_EQ(a->GetMaxHeight(), b->GetMaxHeight()) << which;
    EXPECT_EQ(a->GetMargin(), b->GetMargin()) << which;
    EXPECT_EQ(a->GetBorderSize(), b->GetBorderSize()) << which;
    EXPECT_EQ(a->GetBorderRound(), b->GetBorderRound()) << which;
    EXPECT_EQ(a->GetRenderOffset().x, b->GetRenderOffset().x) << which;
    EXPECT_EQ(a->GetRenderOffset().y, b->GetRenderOffset().y) << which;
    const RECT dest_a = a->GetBackgroundImage().descriptor.dest;
    const RECT dest_b = b->GetBackgroundImage().descriptor.dest;
    EXPECT_EQ(ui::Rect(dest_a), ui::Rect(dest_b)) << which;
    // The box sets no state images and the child sets both. Presence is compared first, so that
    // the descriptors are read only when both sides have an image.
    for (ui::ControlState state : {ui::kControlStateNormal, ui::kControlStateHot}) {
      ui::Image* image_a = a->GetStateImages().Get(ui::kStateImageBackground)->Find(state);
      ui::Image* image_b = b->GetStateImages().Get(ui::kStateImageBackground)->Find(state);
      ASSERT_EQ(image_a == nullptr, image_b == nullptr) << which;
      if (image_a) {
        EXPECT_EQ(ui::Rect(image_a->descriptor.dest), ui::Rect(image_b->descriptor.dest)) << which;
      }
    }
  };
  same(followed.get(), built.get(), "the box");
  same(followed->GetItemAt(0), built->GetItemAt(0), "its child");
  // Padding and child margin belong to the box's layout rather than to the control, which is why
  // they are compared outside the lambda.
  EXPECT_EQ(built->GetLayout()->GetPadding(), followed->GetLayout()->GetPadding());
  EXPECT_EQ(built->GetLayout()->GetChildMargin(), followed->GetLayout()->GetChildMargin());
  EXPECT_EQ(built->GetTextPadding(), followed->GetTextPadding());
  // Not a change that happened to be none.
  EXPECT_EQ(152, followed->GetFixedWidth());
  // Auto and stretch are markers, not lengths. Multiplied by 1.5 like the width, they would no
  // longer compare equal to their constants.
  EXPECT_EQ(ui::kSizeAuto, followed->GetFixedHeight());
  EXPECT_EQ(ui::kSizeStretch, followed->GetItemAt(0)->GetFixedWidth());
}

// A refused negative leaves the earlier value: "40" then "-5" stays 40, and "-3" on a fresh
// control leaves the default, stretch. Keywords are matched by case, so "Auto" is read as a number
// and gives 0. A plain "0" is a valid width.
TEST_F(ControlAttributeTest, SizesTakeStretchAutoAndRefuseOtherNegatives) {
  struct Case {
    // Up to three values applied in turn to one control, with nullptr for unused slots. The
    // sequence matters, because the refused values can only be seen against what was set before.
    const wchar_t* values[3];
    int expected;
  } const cases[] = {
      {{L"40", L"-5", nullptr}, 40},
      {{L"0", nullptr, nullptr}, 0},
      {{L"auto", L"stretch", nullptr}, ui::kSizeStretch},
      {{L"stretch", L"auto", nullptr}, ui::kSizeAuto},
      {{L"-3", nullptr, nullptr}, ui::kSizeStretch},
      {{L"Auto", nullptr, nullptr}, 0},
  };
  for (const Case& c : cases) {
    ui::Control control;
    for (const wchar_t* value : c.values) {
      if (value != nullptr)
        control.SetAttribute(L"width", value);
    }
    EXPECT_EQ(c.expected, control.GetFixedWidth()) << c.values[0];
  }
}

// Anything but the exact text "true" reads as false, including "1" and the empty string, so a skin
// that writes visible="True" hides its control.
TEST_F(ControlAttributeTest, BooleansAreTrueOnlyForLowerCaseTrue) {
  struct Case {
    const wchar_t* value;
    bool visible;
  } const cases[] = {
      {L"true", true}, {L"True", false}, {L"TRUE", false}, {L"1", false}, {L"", false},
  };
  for (const Case& c : cases) {
    ui::Control control;
    control.SetAttribute(L"visible", c.value);
    EXPECT_EQ(c.visible, control.IsVisible()) << c.value;
    control.SetAttribute(L"mouse", c.value);
    EXPECT_EQ(c.visible, control.IsMouseEnabled()) << c.value;
  }
  // "nofocus" reads no value at all.
  ui::Control unfocusable;
  unfocusable.SetAttribute(L"nofocus", L"false");
  EXPECT_TRUE(unfocusable.IsNoFocus());
}

TEST_F(ControlAttributeTest, EnumerationsIgnoreUnknownValues) {
  ui::Control control;
  control.SetAttribute(L"halign", L"right");
  // "middle" is no horizontal alignment, so the earlier "right" has to survive. Starting from a
  // value set on purpose tells "ignored" apart from "reset to the default".
  control.SetAttribute(L"halign", L"middle");
  EXPECT_EQ(ui::kHorAlignRight, control.GetHorAlignType());
  // Setting the state by attribute also takes the hot alpha to 255. No pointer event runs the fade
  // here, so the hot look has to be complete at once.
  control.SetAttribute(L"state", L"hot");
  EXPECT_EQ(ui::kControlStateHot, control.GetState());
  EXPECT_EQ(255, control.GetHotAlpha());
  control.SetAttribute(L"state", L"glowing");
  EXPECT_EQ(ui::kControlStateHot, control.GetState());
  control.SetAttribute(L"cursortype", L"hand");
  EXPECT_EQ(ui::kCursorHand, control.GetCursorType());
  control.SetAttribute(L"alpha", L"300");
  EXPECT_EQ(300, control.GetAlpha()) << "stored as given, clamped only when painting";
}

// The hot fade is switched by each attribute as it arrives: hotcolor turns it on, fadehot="false"
// turns it off, hotimage turns it on again. To keep the fade off, a skin must write fadehot after
// its hot appearance.
TEST_F(ControlAttributeTest, HotFadeFollowsTheOrderOfAttributes) {
  ui::Control control;
  control.SetAttribute(L"hotcolor", L"white");
  EXPECT_TRUE(control.animator().HasHotFade());
  control.SetAttribute(L"fadehot", L"false");
  EXPECT_FALSE(control.animator().HasHotFade());
  control.SetAttribute(L"hotimage", L"hot.png");
  EXPECT_TRUE(control.animator().HasHotFade()) << "a hot image switches it back on";
}

TEST_F(ControlAttributeTest, ClassesApplyInOrderAndLaterAttributesWin) {
  ui::UiGlobals::AddClass(L"a", L"width=\"10\" height=\"20\" tooltiptext=\"from a\"");
  ui::UiGlobals::AddClass(L"b", L"width=\"30\"");
  ui::Control control;
  // The double blank and the unknown name are both harmless. Class a gives 10 by 20, then b
  // overwrites the width with 30 and leaves the height at 20.
  control.SetAttribute(L"class", L"a  b missing");
  EXPECT_EQ(30, control.GetFixedWidth());
  EXPECT_EQ(20, control.GetFixedHeight());
  // Comes after the class and so replaces its "from a". The <n> mark turns into a carriage return
  // and line feed.
  control.SetAttribute(L"tooltiptext", L"own<n>line");
  EXPECT_EQ(L"own\r\nline", control.GetToolTipText());

  // A window's own class serves when the global map has none.
  test::CountingWindow window;
  window.AddClass(L"local", L"name=\"from_window\"");
  ui::Control bound;
  // The control needs its window before the class attribute is set, as the window is where "local"
  // is found.
  bound.SetWindow(&window);
  bound.SetAttribute(L"class", L"local");
  EXPECT_EQ(L"from_window", bound.GetName());
  // The control was never part of the window's tree, so the link set by hand is taken back by hand
  // before the two go out of scope.
  bound.SetWindow(nullptr);
}

// Classes that name classes: a cycle is cut where it comes round, a chain at
// the depth bound; the attributes around the cut still apply. Unbounded, each
// of these overflowed the stack.
TEST_F(ControlAttributeTest, ClassCyclesAreCutAndChainsStopAtTheDepthBound) {
  ui::UiGlobals::AddClass(L"self", L"class=\"self\" width=\"7\"");
  ui::UiGlobals::AddClass(L"ping", L"height=\"3\" class=\"pong\"");
  ui::UiGlobals::AddClass(L"pong", L"class=\"ping\" width=\"9\"");
  // chain0 -> chain1 -> ... -> chain39, each setting its own height.
  for (int k = 0; k < 40; ++k) {
    // The height stands before the class, so each deeper class overwrites it and the final height
    // is the number of the deepest class reached. The chain has to be longer than kMaxClassDepth,
    // or it would end by itself and prove nothing.
    ui::UiGlobals::AddClass(L"chain" + std::to_wstring(k),
                            L"height=\"" + std::to_wstring(k) + L"\" class=\"chain" +
                                std::to_wstring(k + 1) + L"\"");
  }
  // An attribute list, as an "applyattribute" event hands it over, naming
  // a class that names itself.
  ui::UiGlobals::AddClass(L"listed", L"class=\"listed\" name=\"listed\"");

  ui::Control self;
  self.SetAttribute(L"class", L"self");
  EXPECT_EQ(7, self.GetFixedWidth());

  ui::Control pair;
  pair.SetAttribute(L"class", L"ping");
  EXPECT_EQ(3, pair.GetFixedHeight());
  EXPECT_EQ(9, pair.GetFixedWidth());

  ui::Control chain;
  chain.SetAttribute(L"class", L"chain0");
  // With chain0 as the first level, a bound of N applies chain0 to chain(N-1), hence the minus
  // one.
  EXPECT_EQ(ui::kMaxClassDepth - 1, chain.GetFixedHeight());

  ui::Control listed;
  listed.ApplyAttributeList(L"class=\"listed\" width=\"4\"");
  EXPECT_EQ(L"listed", listed.GetName());
  EXPECT_EQ(4, listed.GetFixedWidth());

  // The bound is on depth, not on how often a class is used.
  ui::Control twice;
  // A class that has been applied and finished does not count against the next name in the list.
  // The width goes 7, 7 and then 9, through ping and pong.
  twice.SetAttribute(L"class", L"self self ping");
  EXPECT_EQ(9, twice.GetFixedWidth());
}

// Pairs read before the fault are kept and the rest is dropped. Values need quotes of either kind,
// and the other kind may stand inside. Exactly one blank separates pairs, so quotes that touch end
// the list after the first pair.
TEST_F(ControlAttributeTest, AttributeListsStopAtTheFirstMalformedPair) {
  struct Case {
    const wchar_t* list;
    size_t pairs;
  } const cases[] = {
      {L"a=\"1\" b='2'", 2},    {L"a=\"it's\" b='say \"x\"'", 2},
      {L"a=\"1\"  b=\"2\"", 2},  // the second name keeps its leading blank
      {L"a=\"1\"b=\"2\"", 1},   {L"a=1 b=\"2\"", 0},
      {L"a=\"1\" b=\"2", 1},    {L"a=\"1\" ", 1},
      {L"novalue", 0},          {L"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.pairs, ui::ParseAttributeList(c.list).size()) << c.list;
  EXPECT_EQ(L" b", ui::ParseAttributeList(L"a=\"1\"  b=\"2\"")[1].first);
}

// Two controls share one name on purpose. The "./" form searches below the sender and finds inner,
// while the bare name goes through the window's name map and finds outer.
TEST_F(ControlAttributeTest, DotSlashReceiverStaysInTheSendersSubtree) {
  test::CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 200, 200)));
  auto* root = new ui::VBox();
  auto* left = new ui::Box();
  auto* right = new ui::Box();
  auto* inner = new ui::Control();
  inner->SetName(L"target");
  auto* outer = new ui::Control();
  outer->SetName(L"target");
  left->Add(inner);
  right->Add(outer);
  root->Add(left);
  root->Add(right);
  // Names and children are in place before the tree is attached, with right added after left. That
  // order makes outer the control the name map ends up with.
  window.AttachRoot(root);
  // The name map holds the later control of that name.
  ASSERT_EQ(outer, window.FindControlByName(L"target"));

  EXPECT_TRUE(ui::ApplyAttributeToReceiver(left, L"./target", L"width=\"11\""));
  EXPECT_EQ(11, inner->GetFixedWidth());
  EXPECT_NE(11, outer->GetFixedWidth());

  EXPECT_TRUE(ui::ApplyAttributeToReceiver(left, L"target", L"width=\"12\""));
  EXPECT_EQ(12, outer->GetFixedWidth());
  // The call reports true although no control has this name, so the result does not tell whether
  // an attribute was set.
  EXPECT_TRUE(ui::ApplyAttributeToReceiver(left, L".\\nobody", L"width=\"13\""));
}

// The list is split at blanks and one matching name is enough. Matching is by case, so "appstore"
// hides the control, and an empty list names no channel and hides it too.
TEST_F(ControlAttributeTest, ChannelListsHideControlsOfOtherChannels) {
  struct Case {
    const wchar_t* channels;
    bool visible;
  } const cases[] = {
      {L"AppStore", true}, {L"VN AppStore", true}, {L"VN", false},
      {L"", false},        {L"appstore", false},
  };
  for (const Case& c : cases) {
    ui::Control control;
    control.SetAttribute(L"channel", c.channels);
    EXPECT_EQ(c.visible, control.IsVisible()) << c.channels;
  }
}

// Skin files are data on disk: any attribute list, however broken, must
// leave a tree that still measures, lays out and paints.
TEST_F(ControlAttributeTest, SeededHostileAttributesKeepTheTreeUsable) {
  const wchar_t* const names[] = {L"class",
                                  L"halign",
                                  L"valign",
                                  L"margin",
                                  L"bkcolor",
                                  L"bordersize",
                                  L"borderround",
                                  L"width",
                                  L"height",
                                  L"maxwidth",
                                  L"maxheight",
                                  L"state",
                                  L"cursortype",
                                  L"renderoffset",
                                  L"normalcolor",
                                  L"hotcolor",
                                  L"bordercolor",
                                  L"leftbordersize",
                                  L"bkimage",
                                  L"minwidth",
                                  L"minheight",
                                  L"name",
                                  L"tooltiptext",
                                  L"enabled",
                                  L"visible",
                                  L"fadevisible",
                                  L"float",
                                  L"alpha",
                                  L"normalimage",
                                  L"hotimage",
                                  L"forehotimage",
                                  L"fadealpha",
                                  L"fadehot",
                                  L"fadewidth",
                                  L"fadeheight",
                                  L"fadeinoutxfromleft",
                                  L"fadeinoutyfrombottom",
                                  L"channel",
                                  L"padding",
                                  L"childmargin",
                                  L"mousechild"};
  // Mixes the ends of the 32-bit range, a number too large even for 64 bits, lists too short or
  // too long, unclosed quotes and a dest whose extent is negative. Each name may meet any of them,
  // so most pairs make no sense by design.
  const wchar_t* const values[] = {L"",
                                   L"-",
                                   L"auto",
                                   L"stretch",
                                   L"true",
                                   L"99999999999999999999",
                                   L"-2147483648",
                                   L"2147483647",
                                   L",,,,",
                                   L"1,2,3,4,5,6,7,8",
                                   L"-9999999",
                                   L"'",
                                   L"\"",
                                   L"<n><n>",
                                   L"file='",
                                   L"file='a.png' dest='1,2,3' source='-1,-1' corner='9,9,9,9'",
                                   L"file='x.png' dest='0,0,-5,-7'",
                                   L"red",
                                   L"a b c",
                                   L"0",
                                   L"-1",
                                   L"-2",
                                   L"-3",
                                   L"\x00e9\x4e2d",
                                   L"1e9"};
  // Gives the value "a b c" something to find when it lands on "class": a applies, b applies a
  // again through its own class, and c does not exist.
  ui::UiGlobals::AddClass(L"a", L"width=\"10\" padding='1,2'");
  ui::UiGlobals::AddClass(L"b", L"class=\"a\" fadealpha=\"true\"");
  auto context = ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
  context->Resize(80, 80);
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    ui::VBox root;
    // Plain pointers beside the tree, good for this round only, because the root is a local. The
    // root is in the list too, so it also receives random attributes.
    std::vector<ui::Control*> nodes{&root};
    for (int i = 0; i < 4; ++i) {
      // Alternates boxes and plain controls, so layout attributes such as padding also reach
      // controls that are not boxes.
      ui::Control* node =
          (i % 2 == 0) ? static_cast<ui::Control*>(new ui::HBox()) : new ui::Control();
      root.Add(node);
      nodes.push_back(node);
    }
    for (int i = 0; i < 40; ++i) {
      ui::Control* node = nodes[random() % nodes.size()];
      node->SetAttribute(names[random() % (sizeof(names) / sizeof(names[0]))],
                         values[random() % (sizeof(values) / sizeof(values[0]))]);
    }
    // Measuring, positioning and painting run in the order a layout pass needs, so sizes left by
    // the random values flow into the later steps.
    root.MeasureSize(ui::Size{80, 80});
    root.SetPos(ui::Rect(0, 0, 80, 80));
    root.PaintBlended(context.get(), ui::Rect(0, 0, 80, 80));
    ui::Point point{40, 40};
    // The callback accepts whatever control it is offered, leaving the choice to the flags and the
    // geometry. The result is unused; only the walk matters.
    root.FindControl([](ui::Control* c, void*) { return c; }, &point,
                     ui::kFindHitTest | ui::kFindTopFirst);
  }
}

}  // namespace
