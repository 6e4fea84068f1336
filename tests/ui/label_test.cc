// The label template: its arithmetic as plain functions (alignment flags,
// attribute values, colour fallbacks, measuring), then real labels in a shown
// window: defaults by base, measuring through the render context, the
// language switch that repaints with no rebuild, state colours, padding and
// the text effect, probed in the offscreen render.
#include "ui/control/label.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/label_window.h"
#include "ui/control/button.h"
#include "ui/control/label_format.h"
#include "ui/control/progress.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/named_fonts.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "ui/render/font_fallback.h"
#include "ui/render/gdi_text.h"
#include "ui/render/render_context.h"
#include "ui/render/shaped_text.h"
#include "ui/render/text_effect.h"

namespace {

using test::kBlue;
using test::kGrey;
using test::kRed;

// Plain functions

TEST(LabelFormat, AlignKeywordsGiveTheTextFlags) {
  struct Case {
    const wchar_t* value;
    uint32_t from;
    uint32_t expected;
  } cases[] = {
      {L"left", ui::kLabelTextStyle, 0x8100},
      {L"left", ui::kButtonTextStyle, 0x8100},
      {L"center", ui::kLabelTextStyle, 0x8121},
      {L"right", ui::kButtonTextStyle, 0x8102},
      {L"right top", ui::kLabelTextStyle, 0x8122},
      {L"top", ui::kButtonTextStyle, 0x8121},
      {L"vcenter", ui::kLabelTextStyle, 0x8125},
      {L"hcenter,vcenter", ui::kLabelTextStyle, 0x8125},
      {L"bottom", ui::kLabelTextStyle, 0x8128},
      {L"bottom", ui::kButtonTextStyle, 0x8129},
      {L"", ui::kButtonTextStyle, 0x8125},
      {L"middle", ui::kLabelTextStyle, 0x8120},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ui::ApplyTextAlign(c.from, c.value))
        << std::string(c.value, c.value + wcslen(c.value)) << " from " << std::hex << c.from;
  }
  EXPECT_EQ(0x8120u, ui::kLabelTextStyle);
  EXPECT_EQ(0x8125u, ui::kButtonTextStyle);
  EXPECT_EQ(0x8100u, ui::WithSingleLine(0x8120, false));
  EXPECT_EQ(0x8125u, ui::WithSingleLine(0x8105, true));
}

TEST(LabelFormat, TextPaddingFillsLeftTopRightBottomAndMissingNumbersAreZero) {
  struct Case {
    const wchar_t* value;
    ui::Rect expected;
  } cases[] = {
      {L"1,2,3,4", ui::Rect(1, 2, 3, 4)},
      {L"0,-2,0,0", ui::Rect(0, -2, 0, 0)},
      {L"8", ui::Rect(8, 0, 0, 0)},
      {L"12,2", ui::Rect(12, 2, 0, 0)},
      {L"20,4", ui::Rect(20, 4, 0, 0)},
      {L"", ui::Rect()},
      // A stray letter reads as 0 and the separator after it as another 0.
      {L"x,5", ui::Rect(0, 0, 5, 0)},
      {L"1;2 3,4,99", ui::Rect(1, 2, 3, 4)},
      {L"3,", ui::Rect(3, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ui::ParseTextPadding(c.value))
        << std::string(c.value, c.value + wcslen(c.value));
  }
}

TEST(LabelFormat, GradientAndOutlineValues) {
  ui::TextGradientSpec gradient;
  ASSERT_TRUE(ui::ParseTextGradient(L"red,,blue,0.5,1.25", &gradient));
  EXPECT_EQ(L"red", gradient.color1);
  EXPECT_EQ(L"blue", gradient.color2);
  EXPECT_FLOAT_EQ(0.5f, gradient.width_factor);
  EXPECT_FLOAT_EQ(1.25f, gradient.height_factor);
  EXPECT_FALSE(gradient.has_spacing);
  ASSERT_TRUE(ui::ParseTextGradient(L"red,blue,1,1,3", &gradient));
  EXPECT_TRUE(gradient.has_spacing);
  EXPECT_EQ(3, gradient.spacing);
  // Six items: no spacing, as the fifth is read only when it is the last.
  ASSERT_TRUE(ui::ParseTextGradient(L"red,blue,1,1,3,9", &gradient));
  EXPECT_FALSE(gradient.has_spacing);
  EXPECT_FALSE(ui::ParseTextGradient(L"red,blue,1", &gradient));
  EXPECT_FALSE(ui::ParseTextGradient(L"", &gradient));

  struct Case {
    const wchar_t* value;
    bool accepted;
    int width;
    bool gradient;
  } cases[] = {
      {L"red,blue,3", true, 3, true},    {L"red,blue,3,false", true, 3, false},
      {L"red,blue,3,0", true, 3, false}, {L"red,blue,3,true", true, 3, true},
      {L"red,blue,3,no", true, 3, true}, {L"red,blue,0", false, 0, true},
      {L"red,blue,-4", false, 0, true},  {L"red,blue", false, 0, true},
      {L"red,blue,x", false, 0, true},   {L"red,blue,64,false", true, 64, false},
      {L"red,blue,65", false, 0, true},  {L"a,b,2000000000,false", false, 0, true},
  };
  for (const Case& c : cases) {
    ui::TextOutlineSpec outline;
    const std::string name(c.value, c.value + wcslen(c.value));
    ASSERT_EQ(c.accepted, ui::ParseTextOutline(c.value, &outline)) << name;
    if (!c.accepted)
      continue;
    EXPECT_EQ(L"red", outline.color1) << name;
    EXPECT_EQ(L"blue", outline.color2) << name;
    EXPECT_EQ(c.width, outline.width) << name;
    EXPECT_EQ(c.gradient, outline.gradient) << name;
  }
}

TEST(LabelFormat, TextColourFallsBackByState) {
  using M = std::map<ui::ControlState, std::wstring>;
  const M all{{ui::kControlStateNormal, L"n"},
              {ui::kControlStateHot, L"h"},
              {ui::kControlStatePushed, L"p"},
              {ui::kControlStateDisabled, L"d"}};
  const M normal_and_hot{{ui::kControlStateNormal, L"n"}, {ui::kControlStateHot, L"h"}};
  const M normal_only{{ui::kControlStateNormal, L"n"}, {ui::kControlStateHot, L""}};
  struct Case {
    const M* colors;
    ui::ControlState state;
    const wchar_t* expected;
  } cases[] = {
      {&all, ui::kControlStateNormal, L"n"},
      {&all, ui::kControlStateHot, L"h"},
      {&all, ui::kControlStatePushed, L"p"},
      {&all, ui::kControlStateDisabled, L"d"},
      {&normal_and_hot, ui::kControlStatePushed, L"h"},
      {&normal_only, ui::kControlStatePushed, L"n"},
      {&normal_only, ui::kControlStateHot, L"n"},
      {&normal_only, ui::kControlStateDisabled, L"n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, ui::ChooseTextColor(*c.colors, c.state)) << c.state;
}

TEST(LabelFormat, MeasuringFromTheTextAndItsPadding) {
  // A text that is 10 pixels a character on one line of 20, and wraps into
  // lines of 20 within a limit.
  std::vector<int32_t> limits;
  auto measurer = [&](const std::wstring& text) {
    return [&limits, text](int32_t limit) {
      limits.push_back(limit);
      const int32_t natural = 10 * static_cast<int32_t>(text.size());
      if (limit <= 0 || natural <= limit)
        return ui::Size{natural, 20};
      const int32_t per_line = std::max(1, limit / 10);
      const int32_t lines = (static_cast<int32_t>(text.size()) + per_line - 1) / per_line;
      return ui::Size{per_line * 10, lines * 20};
    };
  };
  struct Case {
    const char* name;
    ui::LabelMeasure label;
    ui::Size available;
    ui::Size expected;
    bool again;
    std::vector<int32_t> limits;
  } cases[] = {
      {"empty text with padding",
       {L"", true, -2, -2, 9999999, ui::Rect(5, 5, 5, 5)},
       {300, 300},
       {0, 0},
       false,
       {}},
      {"auto both",
       {L"abcd", true, -2, -2, 9999999, ui::Rect(1, 2, 3, 4)},
       {300, 300},
       {44, 26},
       false,
       {0}},
      {"auto width only: height stays 0",
       {L"abcd", true, -2, 30, 9999999, ui::Rect(1, 2, 3, 4)},
       {300, 300},
       {44, 0},
       false,
       {0}},
      {"fixed width limits the measure",
       {L"abcd", true, 25, -2, 9999999, ui::Rect()},
       {300, 300},
       {20, 40},
       false,
       {25}},
      {"multi-line, auto width, stretch max: wraps at the room",
       {L"abcdefghij", false, -2, -2, -1, ui::Rect(10, 0, 10, 0)},
       {80, 300},
       {80, 40},
       true,
       {0, 60}},
      {"a maximum of -2, a scaled stretch, is no limit either",
       {L"abcdefghij", false, -2, -2, -2, ui::Rect()},
       {60, 300},
       {60, 40},
       true,
       {0, 60}},
      {"multi-line that fits its room: measured again, no wrap",
       {L"abc", false, -2, -2, -1, ui::Rect(10, 0, 10, 0)},
       {80, 300},
       {50, 20},
       true,
       {0}},
      {"multi-line with a maximum width does not ask again",
       {L"abcdefghij", false, -2, -2, 200, ui::Rect()},
       {80, 300},
       {100, 20},
       false,
       {0}},
      {"single line never wraps",
       {L"abcdefghij", true, -2, -2, -1, ui::Rect()},
       {80, 300},
       {100, 20},
       false,
       {0}},
  };
  for (const Case& c : cases) {
    limits.clear();
    bool again = false;
    const ui::Size size =
        ui::MeasureLabelSize(c.label, c.available, measurer(c.label.text), &again);
    EXPECT_EQ(c.expected.width, size.width) << c.name;
    EXPECT_EQ(c.expected.height, size.height) << c.name;
    EXPECT_EQ(c.again, again) << c.name;
    EXPECT_EQ(c.limits, limits) << c.name;
  }
}

// Labels in a window

class LabelTest : public test::LabelWindowTest {
 protected:
  // A label of `height` pixels across the window, text in red.
  ui::Label* AddLabel(const std::wstring& text, int height = 40) {
    auto* label = new ui::Label();
    label->SetFixedWidth(ui::kSizeStretch, true, false);
    label->SetFixedHeight(height, false);
    label->SetText(text);
    root_->Add(label);
    return label;
  }
};

// What `change` invalidates in the shown window: read before any message is
// handled, so nothing else (a hover, a timer) can add to it.
ui::Rect InvalidatedBy(HWND window, const std::function<void()>& change) {
  ::ValidateRect(window, nullptr);
  change();
  RECT rect = {};
  ::GetUpdateRect(window, &rect, FALSE);
  ::ValidateRect(window, nullptr);
  return ui::Rect(rect);
}

TEST_F(LabelTest, DefaultsDependOnTheBase) {
  ui::Label label;
  EXPECT_EQ(ui::kSizeAuto, label.GetFixedWidth());
  EXPECT_EQ(ui::kSizeAuto, label.GetFixedHeight());
  EXPECT_EQ(0x8120u, label.GetTextStyle());
  EXPECT_TRUE(label.IsSingleLine());
  EXPECT_FALSE(label.IsLineLimit());
  EXPECT_EQ(ui::Rect(), label.GetTextPadding());
  EXPECT_EQ(L"red", label.GetStateTextColor(ui::kControlStateNormal));
  EXPECT_EQ(L"grey", label.GetStateTextColor(ui::kControlStateDisabled));
  EXPECT_EQ(L"", label.GetStateTextColor(ui::kControlStateHot));
  EXPECT_TRUE(label.CanTakeFocus());
  EXPECT_EQ(nullptr, label.GetTextEffect());

  ui::LabelBox box;
  EXPECT_EQ(ui::kSizeStretch, box.GetFixedWidth());
  EXPECT_EQ(ui::kSizeStretch, box.GetFixedHeight());
  EXPECT_FALSE(box.CanTakeFocus());
  ASSERT_NE(nullptr, box.GetLayout());

  std::unique_ptr<ui::Control> built(ui::MarkupBuilder::CreateControlByTag(L"Label"));
  EXPECT_NE(nullptr, dynamic_cast<ui::Label*>(built.get()));
  built.reset(ui::MarkupBuilder::CreateControlByTag(L"LabelBox"));
  EXPECT_NE(nullptr, dynamic_cast<ui::LabelBox*>(built.get()));
}

TEST_F(LabelTest, TextsAndIdsAndTheSeamDescription) {
  ui::Label label;
  label.SetTextId(L"STRING_BYE");
  EXPECT_EQ(L"Bye", label.GetText());
  EXPECT_EQ("Bye", label.GetUTF8Text());
  label.SetText(L"literal");
  EXPECT_EQ(L"literal", label.GetText());
  label.SetTextId(L"STRING_BYE", false);
  EXPECT_EQ(L"literal", label.GetText()) << "the same id without clearing changes nothing";
  label.SetUTF8TextId("STRING_BYE", true);
  EXPECT_EQ(L"Bye", label.GetText());
  const std::string described = ui::TestSeam::DescribeControl(&label);
  EXPECT_NE(std::string::npos, described.find("\"text\":\"Bye\"")) << described;
  EXPECT_NE(std::string::npos, described.find("\"textid\":\"STRING_BYE\"")) << described;
  // A plain control carries no text fields.
  ui::Control plain;
  EXPECT_EQ(std::string::npos, ui::TestSeam::DescribeControl(&plain).find("\"text\""));
}

TEST_F(LabelTest, SwitchingTheLanguageRepaintsTheSameLabel) {
  ui::Label* label = AddLabel(L"");
  label->SetAttribute(L"textid", L"STRING_HELLO");
  Show();
  const ui::Rect rect = label->GetPos();
  EXPECT_EQ(L"", label->GetText());
  EXPECT_EQ(0, CountColor(rect, kRed)) << "English has no text for the id";

  // What the launcher does on a language change: the skin's texts reload,
  // and nothing is built again.
  const int before = window_.GetPresentCount();
  ui::UiGlobals::SetLanguage(L"th");
  ui::UiGlobals::ReloadSkin(L"", nullptr);
  ASSERT_TRUE(test::PumpUntil([&] { return window_.GetPresentCount() > before; }));
  EXPECT_EQ(label, root_->GetItemAt(0));
  EXPECT_EQ(L"WWWW", label->GetText());
  EXPECT_GT(CountColor(rect, kRed), 20);
}

TEST_F(LabelTest, MeasuresItsTextAndOnlyPadsAText) {
  auto* empty = new ui::Label();
  empty->SetAttribute(L"textpadding", L"5,6,7,8");
  root_->Add(empty);
  auto* one_line = new ui::Label();
  one_line->SetAttribute(L"text", L"WW");
  one_line->SetAttribute(L"textpadding", L"5,6,7,8");
  root_->Add(one_line);
  // Wraps inside the root's 300 pixels less its padding.
  auto* paragraph = new ui::Label();
  paragraph->SetAttribute(L"singleline", L"false");
  paragraph->SetAttribute(L"maxwidth", L"stretch");
  paragraph->SetAttribute(L"textpadding", L"20,0,20,0");
  paragraph->SetAttribute(L"text", std::wstring(40, L'W').insert(20, L" "));
  root_->Add(paragraph);
  Show();

  EXPECT_EQ(0, empty->GetPos().Width());
  EXPECT_EQ(0, empty->GetPos().Height());
  const ui::Rect text = window_.GetRenderContext()->MeasureText(L"WW", L"", 0x8120, 0);
  EXPECT_EQ(12 + text.Width(), one_line->GetPos().Width());
  EXPECT_EQ(14 + text.Height(), one_line->GetPos().Height());

  const ui::Rect line = window_.GetRenderContext()->MeasureText(L"W", L"", 0x8120, 0);
  EXPECT_LE(paragraph->GetPos().Width(), 300);
  EXPECT_GE(paragraph->GetPos().Height(), 2 * line.Height()) << "wrapped onto two lines at least";
  EXPECT_TRUE(paragraph->NeedsMeasure()) << "its height depends on the width it gets";
}

// A label sizing itself to its text in a row of buttons: a text longer than
// the row gives way to the buttons, which keep their size inside the row,
// and ends where its room ends, drawing nothing over them. A text that fits
// keeps its width.
TEST_F(LabelTest, AnAutoWidthLabelInARowGivesWayToTheButtonsBesideIt) {
  struct Case {
    const char* what;
    std::wstring title;
    bool fits;
  } const cases[] = {
      {"a short title", L"WW", true},
      {"a title longer than the row", std::wstring(200, L'W'), false},
  };
  bool shown = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_->RemoveAll();
    auto* row = new ui::HBox();
    row->SetFixedHeight(30, false);
    row->SetAttribute(L"childmargin", L"4");
    auto* title = new ui::Label();
    title->SetText(c.title);
    title->SetAttribute(L"height", L"stretch");
    auto* version = new ui::Label();
    version->SetText(L"1.0");
    version->SetAttribute(L"height", L"stretch");
    auto* gap = new ui::Control();
    std::vector<ui::Button*> buttons;
    row->Add(title);
    row->Add(version);
    row->Add(gap);
    for (int i = 0; i < 3; ++i) {
      auto* button = new ui::Button();
      button->SetFixedWidth(40, false, false);
      button->SetFixedHeight(20, false);
      row->Add(button);
      buttons.push_back(button);
    }
    root_->Add(row);
    if (!shown)
      Show();
    shown = true;
    Repaint();

    const ui::Rect room = row->GetPos();
    const int natural = window_.GetRenderContext()->MeasureText(c.title, L"", 0x8120, 0).Width();
    int left = room.left;
    for (ui::Button* button : buttons) {
      EXPECT_EQ(40, button->GetPos().Width());
      EXPECT_GE(button->GetPos().left, left);
      EXPECT_LE(button->GetPos().right, room.right);
      left = button->GetPos().right;
      EXPECT_EQ(0, CountColor(button->GetPos(), kRed)) << "the title drawn over a button";
    }
    EXPECT_GE(title->GetPos().left, room.left);
    EXPECT_LE(title->GetPos().right, buttons[0]->GetPos().left);
    if (c.fits)
      EXPECT_EQ(natural, title->GetPos().Width());
    else
      EXPECT_LT(title->GetPos().Width(), natural);
    EXPECT_GT(CountColor(title->GetPos(), kRed), 0);
  }
}

// A text that wraps where its row leaves it room (a link after another
// one): the row is measured as it is arranged, each child in the room the
// ones before it leave, so it is as tall as the wrapped lines and nothing of
// them is cut by it; one that fits in that room keeps its single line.
TEST_F(LabelTest, ARowIsAsTallAsTheTextWrappedInTheRoomItLeaves) {
  struct Case {
    const char* what;
    std::wstring second;
    bool wraps;
  } const cases[] = {
      {"a short second text", L"WW WW", false},
      {"a second text longer than the room left", L"WWWW WWWW WWWW WWWW WWWW WWWW", true},
  };
  bool shown = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_->RemoveAll();
    auto* column = new ui::VBox();
    auto* row = new ui::HBox();
    row->SetAttribute(L"height", L"auto");
    row->SetAttribute(L"childmargin", L"10");
    ui::Label* texts[2] = {new ui::Label(), new ui::Label()};
    for (ui::Label* text : texts) {
      text->SetAttribute(L"width", L"auto");
      text->SetAttribute(L"height", L"auto");
      text->SetAttribute(L"maxwidth", L"stretch");
      text->SetAttribute(L"singleline", L"false");
      row->Add(text);
    }
    texts[0]->SetText(L"WWWWWWWWWWWWWWWW");
    texts[1]->SetText(c.second);
    auto* below = new ui::Control();
    below->SetFixedHeight(10, false);
    column->Add(row);
    column->Add(below);
    root_->Add(column);
    if (!shown)
      Show();
    shown = true;
    // Room for the first text, the margin and two words of the second.
    ui::IRenderContext* context = window_.GetRenderContext();
    const int line = context->MeasureText(L"W", L"", 0x8120, 0).Height();
    row->SetFixedWidth(context->MeasureText(L"WWWWWWWWWWWWWWWW", L"", 0x8120, 0).Width() + 10 +
                           context->MeasureText(L"WWWW WWWW", L"", 0x8120, 0).Width(),
                       true, false);
    Repaint();

    const ui::Rect room = row->GetPos();
    const ui::Rect second = texts[1]->GetPos();
    EXPECT_LE(second.right, room.right);
    EXPECT_EQ(c.wraps, second.Height() > line) << second.Height() << " for lines of " << line;
    // The row holds the wrapped lines, and what follows it starts below them.
    EXPECT_GE(room.bottom, second.bottom);
    EXPECT_GE(below->GetPos().top, second.bottom);
    EXPECT_EQ(second.Height(), texts[1]->GetTextExtent().height);
  }
}

TEST_F(LabelTest, PaintsInTheColourOfItsState) {
  struct Case {
    const char* name;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> attributes;
    int hot_alpha;
    uint32_t shown;
    std::vector<uint32_t> absent;
  } cases[] = {
      {"normal", {}, 0, kRed, {kBlue, kGrey}},
      {"pushed without pushed and hot colours", {{L"state", L"pushed"}}, 0, kRed, {kBlue}},
      {"pushed falls back to hot",
       {{L"hottextcolor", L"blue"}, {L"fadehot", L"false"}, {L"state", L"pushed"}},
       0,
       kBlue,
       {kRed}},
      {"disabled", {{L"enabled", L"false"}}, 0, kGrey, {kRed}},
      {"hot fade half way: the hot colour at half over the normal",
       {{L"hottextcolor", L"blue"}, {L"state", L"hot"}},
       128,
       0xFF7F0080,
       {kBlue}},
  };
  std::vector<ui::Label*> labels;
  for (const Case& c : cases) {
    ui::Label* label = AddLabel(L"MMMM");
    for (const auto& attribute : c.attributes)
      label->SetAttribute(attribute.first, attribute.second);
    labels.push_back(label);
  }
  Show();
  for (size_t i = 0; i < labels.size(); ++i) {
    if (cases[i].hot_alpha)
      labels[i]->SetHotAlpha(cases[i].hot_alpha);
  }
  Repaint();
  for (size_t i = 0; i < labels.size(); ++i) {
    const ui::Rect rect = labels[i]->GetPos();
    EXPECT_GT(CountColor(rect, cases[i].shown), 20) << cases[i].name;
    for (uint32_t other : cases[i].absent)
      EXPECT_EQ(0, CountColor(rect, other)) << cases[i].name << " " << std::hex << other;
  }
}

TEST_F(LabelTest, PaddingMovesTheText) {
  ui::Label* plain = AddLabel(L"MMMM");
  ui::Label* raised = AddLabel(L"MMMM");
  raised->SetAttribute(L"textpadding", L"0,-2,0,0");
  ui::Label* indented = AddLabel(L"MMMM");
  indented->SetAttribute(L"textpadding", L"0,5,0,0");
  Show();
  const int top = FirstRowWith(plain->GetPos(), kRed) - plain->GetPos().top;
  ASSERT_GE(top, 2);
  EXPECT_EQ(top - 2, FirstRowWith(raised->GetPos(), kRed) - raised->GetPos().top);
  EXPECT_EQ(top + 5, FirstRowWith(indented->GetPos(), kRed) - indented->GetPos().top);
}

TEST_F(LabelTest, TextEffectFromTheSkinValues) {
  ui::Label label;
  label.SetAttribute(L"gradient_outline", L"red,blue,0");
  label.SetAttribute(L"gradient_outline", L"red,blue");
  label.SetAttribute(L"gradient_text", L"red,blue,1");
  EXPECT_EQ(nullptr, label.GetTextEffect()) << "values that ask for nothing make no effect";

  label.SetAttribute(L"gradient_outline", L"red,blue,3,false");
  auto* effect = dynamic_cast<ui::TextEffect_GdiPlus*>(label.GetTextEffect());
  ASSERT_NE(nullptr, effect);
  // The narrowest stroke in the first colour, the two wider in the second.
  EXPECT_EQ((std::vector<uint32_t>{kRed, kBlue, kBlue}), effect->outline_colors());
  label.SetAttribute(L"gradient_outline", L"red,blue,3");
  ASSERT_EQ(3u, effect->outline_colors().size());
  for (uint32_t color : effect->outline_colors())
    EXPECT_EQ(0xFFu, color >> 24);
  EXPECT_NE(effect->outline_colors().front(), effect->outline_colors().back()) << "blended";
  EXPECT_EQ(effect, label.GetTextEffect()) << "one effect for the label's life";

  EXPECT_EQ(0, effect->GetCharacterSpacing());
  label.SetAttribute(L"gradient_text", L"red,blue,0.5,0.5,4");
  EXPECT_EQ(4, effect->GetCharacterSpacing());
}

// A label whose effect spaces its letters is as wide as the effect draws its
// text: the spacing goes between clusters only, a gap fewer than there are
// letters, none inside a joined Arabic word or between a Thai letter and its
// marks. The reference is the line the effect lays out in the label's own
// text rectangle (its advance, not its pixels): it must be the whole text,
// and the rectangle a pixel wider than it, as a measured text's bounds are.
TEST_F(LabelTest, ASpacedLabelIsAsWideAsItsEffectDrawsTheText) {
  constexpr int32_t kSpacing = 4;
  struct Case {
    const char* what;
    std::wstring text;
  } const cases[] = {
      {"Latin", L"Tarnvale"},
      {"Arabic, joined letters and a mark",
       L"\u062C\u0627\u0631\u064D \u0627\u0644\u062A\u062D\u0645\u064A\u0644"},
      {"Thai, marks above and below their letters",
       L"\u0E01\u0E33\u0E25\u0E31\u0E07\u0E14\u0E32\u0E27\u0E19\u0E4C\u0E42\u0E2B\u0E25\u0E14"},
  };
  std::vector<ui::Label*> labels;
  for (const Case& c : cases) {
    auto* label = new ui::Label();
    label->SetText(c.text);
    label->SetAttribute(L"textpadding", L"3,0,5,0");
    label->SetAttribute(L"gradient_text", L"red,blue,0.5,0.5," + std::to_wstring(kSpacing));
    root_->Add(label);
    labels.push_back(label);
  }
  Show();
  for (size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    ui::Label* label = labels[i];
    const std::wstring& text = cases[i].text;
    ASSERT_EQ(kSpacing, label->GetTextEffect()->GetCharacterSpacing());
    // The font the effect draws this text with: the label's, or the face
    // with its letters, smoothed as text is by default.
    const HFONT font =
        ui::FontsForText(ui::TextFonts{ui::UiGlobals::GetFont(label->GetFont())->font}, text).font;
    ASSERT_NE(nullptr, font);
    const ui::Rect box = label->GetTextRect();
    int32_t line_height = 0;
    const std::vector<ui::PlacedLine> lines = ui::LayoutShapedText(
        text, ui::SmoothFont(font), box, label->GetTextStyle(), false, kSpacing, &line_height);
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(text == lines[0].text) << "the label is too narrow: its text is cut";
    EXPECT_EQ(lines[0].width + 1, box.Width()) << "drawn " << lines[0].width << " px wide";
    EXPECT_EQ(box.Width(), label->GetTextExtent().width) << "the extent the seam reports";
  }
}

TEST_F(LabelTest, ActivateClicksOnlyAVisibleEnabledLabelInAWindow) {
  int clicks = 0;
  auto count = [&clicks](ui::EventArgs* args) {
    EXPECT_EQ(ui::kEvClick, args->type);
    ++clicks;
    return true;
  };
  ui::Label orphan;
  orphan.AttachEvent(ui::kEvClick, count);
  orphan.Activate();
  EXPECT_EQ(0, clicks);

  ui::Label* label = AddLabel(L"x");
  label->AttachEvent(ui::kEvClick, count);
  Show();
  label->Activate();
  EXPECT_EQ(1, clicks);
  label->SetEnabled(false);
  label->Activate();
  label->SetEnabled(true);
  label->SetVisible(false);
  label->Activate();
  EXPECT_EQ(1, clicks);
}

// The main window refreshes its labels on every state change of the update
// flow; the same words again must not repaint (or relayout) anything.
TEST_F(LabelTest, TheSameTextIdAgainRepaintsOnlyWhenItReadsDifferently) {
  auto* label = new ui::Label();
  label->SetTextId(L"STRING_BYE", true);
  root_->Add(label);
  Show();
  const HWND window = window_.GetHWND();
  EXPECT_TRUE(InvalidatedBy(window, [&] { label->SetTextId(L"STRING_BYE", true); }).IsEmpty());

  label->SetText(L"literal");
  EXPECT_FALSE(InvalidatedBy(window, [&] { label->SetTextId(L"STRING_BYE", true); }).IsEmpty())
      << "a literal text to clear";
  EXPECT_EQ(L"Bye", label->GetText());

  // A language change re-reads the id: the label may need another size.
  ui::UiGlobals::SetLanguage(L"th");
  ui::UiGlobals::ReloadSkin(L"", nullptr);
  EXPECT_FALSE(InvalidatedBy(window, [&] { label->SetTextId(L"STRING_BYE", true); }).IsEmpty());
  EXPECT_EQ(L"Bye-th", label->GetText());
  EXPECT_TRUE(InvalidatedBy(window, [&] { label->SetTextId(L"STRING_BYE", true); }).IsEmpty());
  EXPECT_FALSE(InvalidatedBy(window, [&] { label->SetTextId(L"STRING_HELLO", true); }).IsEmpty());
}

// A long task reports far more values than its bar has pixels.
TEST_F(LabelTest, ABarRepaintsOnlyWhenItsFilledPixelsChange) {
  auto* bar = new ui::Progress();
  bar->SetFixedWidth(200, true, false);
  root_->Add(bar);
  Show();
  ASSERT_EQ(200, bar->GetPos().Width());
  const HWND window = window_.GetHWND();
  struct Step {
    double value;
    bool repaints;
  } const steps[] = {
      {10, true},     // 20 pixels from 0
      {10, false},    // the same value
      {10.4, false},  // 20.8 pixels: still 20
      {10.6, true},   // 21
      {-5, true},     // clamped to nothing
      {-1, false},    // nothing still
  };
  for (const Step& step : steps) {
    const ui::Rect dirty = InvalidatedBy(window, [&] { bar->SetValue(step.value); });
    EXPECT_EQ(step.repaints, !dirty.IsEmpty()) << step.value;
    EXPECT_EQ(step.value, bar->GetValue()) << "the value is kept all the same";
  }
}

// Text is shaped once for its font: painting the same window again, however
// often, shapes nothing, and a new text is shaped and drawn, not a stale one.
TEST_F(LabelTest, ARepaintOfAnUnchangedWindowShapesNothing) {
  ui::Label* english = AddLabel(L"The update is downloaded in the background; play as it runs.", 60);
  AddLabel(L"\u062C\u0627\u0631\u064D \u0627\u0644\u062A\u062D\u0645\u064A\u0644 23.67% ( 7.10M/30.00M)");
  AddLabel(L"\u0E01\u0E33\u0E25\u0E31\u0E07\u0E14\u0E32\u0E27\u0E19\u0E4C\u0E42\u0E2B\u0E25\u0E14"
           L"\u0E40\u0E21\u0E37\u0E48\u0E2D\u0E01\u0E32\u0E23\u0E2D\u0E31\u0E1B\u0E40\u0E14\u0E15", 60);
  const uint64_t before_show = ui::ShapedLineCount();
  Show();
  const uint64_t shown = ui::ShapedLineCount();
  ASSERT_GT(shown, before_show) << "the first paint shapes its lines";
  const int red_before = CountColor(english->GetPos(), test::kRed);
  ASSERT_GT(red_before, 0);

  for (int repaint = 0; repaint < 3; ++repaint)
    Repaint();
  EXPECT_EQ(shown, ui::ShapedLineCount()) << "lines shaped again for an unchanged window";
  EXPECT_EQ(red_before, CountColor(english->GetPos(), test::kRed)) << "drawn from the kept shapes";

  english->SetText(L"Wait");
  Repaint();
  EXPECT_GT(ui::ShapedLineCount(), shown) << "a new text is shaped";
  EXPECT_LT(CountColor(english->GetPos(), test::kRed), red_before / 2) << "and drawn, not the old one";
}

// A text's ink is kept: repainting an unchanged window, whole or in part,
// lays out and draws no text again and leaves every pixel as the first
// paint left it; a text in another colour, or moved into another part of
// the clip, is drawn afresh.
TEST_F(LabelTest, ARepaintOfAnUnchangedWindowDrawsNoTextAgain) {
  ui::Label* english = AddLabel(L"The update is downloaded in the background; play as it runs.", 60);
  AddLabel(L"\u062C\u0627\u0631\u064D \u0627\u0644\u062A\u062D\u0645\u064A\u0644 23.67% ( 7.10M/30.00M)");
  AddLabel(L"\u0E01\u0E33\u0E25\u0E31\u0E07\u0E14\u0E32\u0E27\u0E19\u0E4C\u0E42\u0E2B\u0E25\u0E14"
           L"\u0E40\u0E21\u0E37\u0E48\u0E2D\u0E01\u0E32\u0E23\u0E2D\u0E31\u0E1B\u0E40\u0E14\u0E15", 60);
  Show();
  ui::IRenderContext* offscreen = window_.GetOffscreen();
  auto pixels = [offscreen] {
    const uint8_t* bits = offscreen->GetBits();
    return std::vector<uint8_t>(
        bits, bits + static_cast<size_t>(offscreen->GetWidth()) * offscreen->GetHeight() * 4);
  };
  const std::vector<uint8_t> first = pixels();
  const uint64_t drawn = ui::FreshlyDrawnTextCount();
  ASSERT_GT(CountColor(english->GetPos(), kRed), 0);

  for (int repaint = 0; repaint < 3; ++repaint)
    Repaint();
  EXPECT_EQ(drawn, ui::FreshlyDrawnTextCount()) << "texts drawn again for an unchanged window";
  EXPECT_TRUE(first == pixels()) << "the kept ink is the ink drawn";

  // Part of the window, cutting every label: each drawn once for that part,
  // then kept for it too, and the pixels are those of the whole paint.
  RECT client = {};
  ::GetClientRect(window_.GetHWND(), &client);
  const ui::Rect part(client.right / 3, 0, client.right / 3 + 57, client.bottom);
  // Painted here and now, with nothing pumped in between: under load the
  // system now and then marked the whole window invalid on its own (an
  // exposure), and a part repaint that waited for its message came as a
  // whole one.
  for (int repaint = 0; repaint < 2; ++repaint) {
    const int before = window_.GetPresentCount();
    ::ValidateRect(window_.GetHWND(), nullptr);
    window_.Invalidate(part);
    window_.Paint();
    ASSERT_GT(window_.GetPresentCount(), before);
    EXPECT_TRUE(first == pixels()) << "repaint " << repaint << " of a part";
  }
  const uint64_t after_part = ui::FreshlyDrawnTextCount();
  EXPECT_EQ(drawn + 3, after_part) << "each label drawn once for the part";

  english->SetStateTextColor(ui::kControlStateNormal, L"blue");
  Repaint();
  EXPECT_EQ(after_part + 1, ui::FreshlyDrawnTextCount()) << "a new colour is drawn afresh";
  EXPECT_EQ(0, CountColor(english->GetPos(), kRed)) << "not the old ink";
  EXPECT_GT(CountColor(english->GetPos(), kBlue), 0);
}

}  // namespace
