// Image descriptors as skins write them: keys, order, malformed tails, DPI
// scaling of "dest" exactly once, short number lists; and the state pictures
// and colours a control falls back to.
#include "ui/core/image_descriptor.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/scoped_dpi_scale.h"
#include "ui/core/state_image.h"

namespace {

using ui::ImageDescriptor;

::testing::AssertionResult RectIs(const RECT& rect, long l, long t, long r, long b) {
  if (rect.left == l && rect.top == t && rect.right == r && rect.bottom == b)
    return ::testing::AssertionSuccess();
  // Returning an AssertionResult instead of a bool makes a failed EXPECT_TRUE print the actual
  // edges rather than just "false".
  return ::testing::AssertionFailure()
         << "(" << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom << ")";
}

// Reset runs first because Parse changes only the keys its text names. What a test sees is
// therefore the reset values overlaid with the keys that were read.
ImageDescriptor Parsed(const std::wstring& text) {
  ImageDescriptor descriptor;
  descriptor.Reset();
  descriptor.Parse(text);
  return descriptor;
}

TEST(ImageDescriptorTest, FourIntegersStopAtTheEndAndMissingOnesAreZero) {
  // The rows fit a reader that takes a number (0 if there is none), steps over exactly one
  // character whatever it is, and repeats up to four times. In "1, 2 ,3,4" the blank after 2 is
  // the character stepped over, so the third number starts at the comma and reads 0, and 3 lands
  // in the bottom edge. In "a,2,3,4" the "a" reads as 0 and is stepped over, then the comma reads
  // as 0, which leaves 2 and 3 for the last two edges.
  struct Case {
    const wchar_t* text;
    RECT expected;
  } const cases[] = {
      {L"1,2,3,4", {1, 2, 3, 4}},   {L"1, 2, 3,  4", {1, 2, 3, 4}},
      {L"1, 2 ,3,4", {1, 2, 0, 3}}, {L"-5,6,-7,8", {-5, 6, -7, 8}},
      {L"1,2", {1, 2, 0, 0}},       {L"7", {7, 0, 0, 0}},
      {L"", {0, 0, 0, 0}},          {L"1,,3,4", {1, 0, 3, 4}},
      {L"a,2,3,4", {0, 0, 2, 3}},   {L"1;2;3;4;5", {1, 2, 3, 4}},
      {L"1,2,", {1, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const RECT rect = ui::ParseFourInts(c.text);
    EXPECT_TRUE(RectIs(rect, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom));
  }
}

TEST(ImageDescriptorTest, ResetGivesTheUnsetValues) {
  ImageDescriptor d = Parsed(L"");
  EXPECT_EQ(L"", d.file);
  // An unset dest or source is -1 on each edge, which tells it apart from a parsed "0,0,0,0". An
  // unset corner is plain zeros, so there the two look the same.
  EXPECT_TRUE(RectIs(d.dest, -1, -1, -1, -1));
  EXPECT_TRUE(RectIs(d.source, -1, -1, -1, -1));
  EXPECT_TRUE(RectIs(d.corner, 0, 0, 0, 0));
  EXPECT_EQ(255, d.fade);
  EXPECT_FALSE(d.xtiled);
  EXPECT_FALSE(d.ytiled);
  EXPECT_EQ(-1, d.play_count);
}

TEST(ImageDescriptorTest, KeysApplyInOrderAndAMalformedTailIsIgnored) {
  ImageDescriptor all = Parsed(
      L"file='bk.png' source='1,2,3,4' corner='5,6,7,8' fade='128' xtiled='true' "
      L"ytiled='false' playcount='3' dest='0,0,10,10'");
  EXPECT_EQ(L"bk.png", all.file);
  EXPECT_TRUE(RectIs(all.source, 1, 2, 3, 4));
  EXPECT_TRUE(RectIs(all.corner, 5, 6, 7, 8));
  EXPECT_EQ(128, all.fade);
  EXPECT_TRUE(all.xtiled);
  EXPECT_FALSE(all.ytiled);
  EXPECT_EQ(3, all.play_count);
  // No DPI scope is set in this test, so these numbers stay as written only while the process runs
  // at the 96 DPI baseline.
  EXPECT_TRUE(RectIs(all.dest, 0, 0, 10, 10));

  // The two fields show how far parsing got: fade still at 255 beside a filled file means the text
  // was given up after the first value, and what was read before that point is kept. For "300" the
  // stored fade is 300 - 256 = 44.
  struct Case {
    const wchar_t* text;
    const wchar_t* file;
    int fade;
  } const cases[] = {
      {L"file='a.png'  fade='128'", L"a.png", 128},  // a second blank is skipped
      {L"file='a.png',fade='128'", L"a.png", 255},   // no blank after the value: stop
      {L"file='a.png'\tfade='128'", L"a.png", 255},
      {L"fade='300'", L"", 44},  // low 8 bits
      {L"fade='-1'", L"", 255},
      {L"res='r.png' file='f.png'", L"f.png", 255},  // the later one wins
      {L"file = 'a.png' fade= '9'", L"a.png", 9},    // blanks around "="
      {L"file=\"a.png\" fade='9'", L"", 255},        // double quotes open no value
      {L"file='a.png", L"", 255},                    // unclosed
      {L"file", L"", 255},
      {L"file='' fade='7'", L"", 7},       // an empty value changes nothing
      {L"File='a.png' fade='7'", L"", 7},  // keys are case-sensitive
      {L"unknown='x' fade='7'", L"", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ImageDescriptor d = Parsed(c.text);
    EXPECT_EQ(c.file, d.file);
    EXPECT_EQ(c.fade, d.fade);
  }
}

TEST(ImageDescriptorTest, DestIsScaledOnceUnlessAnEarlierDestscaleSaysFalse) {
  test::ScopedDpiScale at150(144);
  // 144 DPI over the baseline of 96 is a factor of 1.5, so 10 becomes 15.
  EXPECT_TRUE(RectIs(Parsed(L"file='a.png' dest='0,0,10,10'").dest, 0, 0, 15, 15));
  EXPECT_TRUE(RectIs(Parsed(L"destscale='false' dest='0,0,10,10'").dest, 0, 0, 10, 10));
  // The flag counts at the moment dest is read. Here it comes after the numbers were already
  // scaled, so they stay at 15.
  EXPECT_TRUE(RectIs(Parsed(L"dest='0,0,10,10' destscale='false'").dest, 0, 0, 15, 15));
  EXPECT_TRUE(RectIs(Parsed(L"destscale='true' dest='2,2,4,4'").dest, 3, 3, 6, 6));
  // A short list is safe and scaled like any other.
  EXPECT_TRUE(RectIs(Parsed(L"dest='10,20,30'").dest, 15, 30, 45, 0));
  // Source and corners are never scaled.
  ImageDescriptor d = Parsed(L"source='0,0,10,10' corner='4,4,4,4'");
  EXPECT_TRUE(RectIs(d.source, 0, 0, 10, 10));
  EXPECT_TRUE(RectIs(d.corner, 4, 4, 4, 4));
  // Parsing again scales the new numbers once, not the stored ones again.
  d.Parse(L"dest='0,0,10,10'");
  // This call names no dest, so the stored rectangle must come through untouched. If Parse scaled
  // the field at its end, the 15 would grow by half again, to about 22.
  d.Parse(L"fade='1'");
  EXPECT_TRUE(RectIs(d.dest, 0, 0, 15, 15));
}

TEST(StateImageTest, SetImageTakesAKeylessDescriptorAsAFileAndEstimatesFromTheFirstFile) {
  ui::StateImageMap map;
  EXPECT_EQ(nullptr, map.GetEstimateImage(ui::kStateImageBackground));
  // Only the hot state gets a picture, so the estimate below has to look past the empty normal
  // state.
  map.SetImage(ui::kStateImageBackground, ui::kControlStateHot, L"a.png");
  ui::Image* estimate = map.GetEstimateImage(ui::kStateImageBackground);
  ASSERT_NE(nullptr, estimate);
  EXPECT_EQ(L"a.png", estimate->descriptor.file);
  map.SetImage(ui::kStateImageBackground, ui::kControlStateNormal, L"file='n.png' fade='9'");
  // The normal picture wins although it was set after the hot one: the estimate goes by the order
  // of the states, not by the order of the SetImage calls.
  EXPECT_EQ(L"n.png", map.GetEstimateImage(ui::kStateImageBackground)->descriptor.file);
  EXPECT_EQ(9, map.GetEstimateImage(ui::kStateImageBackground)->descriptor.fade);
  // Setting again starts from the reset values.
  map.SetImage(ui::kStateImageBackground, ui::kControlStateNormal, L"file='m.png'");
  // The 9 from the previous descriptor would still show here if SetImage parsed over the old
  // values.
  EXPECT_EQ(255, map.GetEstimateImage(ui::kStateImageBackground)->descriptor.fade);
  EXPECT_EQ(nullptr, map.GetEstimateImage(ui::kStateImageForeground));
}

TEST(StateImageTest, TheControlsSetsDrawThroughItWithItsHotFade) {
  // Stands in for a control and records each draw it is asked for. It is declared before the map,
  // so it outlives the sets that keep a pointer to it.
  class Owner : public ui::StateImageOwner {
   public:
    bool DrawStateImage(ui::IRenderContext*,
                        ui::Image& image,
                        const std::wstring& modifier,
                        int fade) override {
      // File and modifier are joined so that one string comparison checks both. The render context
      // goes unused, which is why the test can pass null for it.
      drawn.push_back(image.descriptor.file + modifier);
      fades.push_back(fade);
      return true;
    }
    ui::HotFade GetStateImageFade() const override { return fade; }
    std::vector<std::wstring> drawn;
    std::vector<int> fades;
    ui::HotFade fade;
  } owner;
  const ui::StateImageType types[] = {ui::kStateImageBackground, ui::kStateImageForeground,
                                      ui::kStateImageSelectedBackground,
                                      ui::kStateImageSelectedForeground};
  ui::StateImageMap map;
  for (ui::StateImageType type : types)
    EXPECT_EQ(nullptr, map.Get(type)) << "no sets before SetControl";
  // One call makes the sets of all four types and gives them the same owner. Other tests here get
  // a set from SetImage alone, but that set has no owner.
  map.SetControl(&owner);
  for (ui::StateImageType type : types) {
    ASSERT_NE(nullptr, map.Get(type));
    EXPECT_EQ(&owner, map.Get(type)->GetOwner());
  }
  map.SetImage(ui::kStateImageBackground, ui::kControlStateNormal, L"file='b.png' fade='100'");
  map.SetImage(ui::kStateImageBackground, ui::kControlStateHot, L"file='h.png'");
  ui::StateImage* set = map.Get(ui::kStateImageBackground);
  // This overload takes neither a fade nor a draw callback; both come from the owner. The owner's
  // fade is still the default, which is inactive, so only the normal picture is drawn.
  EXPECT_TRUE(set->PaintStatusImage(nullptr, ui::kControlStateNormal, L"@m"));
  ASSERT_EQ(1u, owner.drawn.size());
  EXPECT_EQ(L"b.png@m", owner.drawn[0]);
  EXPECT_EQ(100, owner.fades[0]);

  // The owner's hot fade is the one the plan follows.
  owner.drawn.clear();
  owner.fades.clear();
  // With different files for the two states, the plan should hold b.png at its own 100 and h.png
  // at 255 * 51 / 255 = 51.
  owner.fade = ui::HotFade{true, 51};
  const std::vector<ui::StatusImageDraw> plan =
      set->PlanStatusImage(ui::kControlStateHot, owner.fade);
  set->PaintStatusImage(nullptr, ui::kControlStateHot, L"");
  // The sizes must match before the loop, which indexes both vectors with the same counter.
  ASSERT_EQ(plan.size(), owner.fades.size());
  for (size_t i = 0; i < plan.size(); ++i)
    EXPECT_EQ(plan[i].fade, owner.fades[i]) << i;

  // A set no control owns draws nothing.
  ui::StateImage loose;
  // The set is given a picture so that the false result comes from the missing owner and not from
  // having nothing to draw.
  loose[ui::kControlStateNormal].SetDescriptor(L"x.png");
  EXPECT_FALSE(loose.PaintStatusImage(nullptr, ui::kControlStateNormal, L""));
}

// The states drawn for each requested state with some pictures missing.
TEST(StateImageTest, MissingStatesFallBackAndPushedShowsHotAtFullOpacity) {
  // Pushed falls back to hot and then to normal, while disabled goes straight to normal even when
  // a hot picture is present. Each picture has a fade of 50, so the single 255 shows that hot
  // standing in for pushed ignores its own fade.
  struct Case {
    const char* name;
    std::vector<ui::ControlState> present;
    ui::ControlState asked;
    ui::ControlState drawn;
    int fade;
  } const cases[] = {
      {"pushed present",
       {ui::kControlStateNormal, ui::kControlStateHot, ui::kControlStatePushed},
       ui::kControlStatePushed,
       ui::kControlStatePushed,
       50},
      {"pushed missing",
       {ui::kControlStateNormal, ui::kControlStateHot},
       ui::kControlStatePushed,
       ui::kControlStateHot,
       255},
      {"pushed and hot missing",
       {ui::kControlStateNormal},
       ui::kControlStatePushed,
       ui::kControlStateNormal,
       50},
      {"hot missing", {ui::kControlStateNormal}, ui::kControlStateHot, ui::kControlStateNormal, 50},
      {"disabled missing",
       {ui::kControlStateNormal, ui::kControlStateHot},
       ui::kControlStateDisabled,
       ui::kControlStateNormal,
       50},
      {"disabled present",
       {ui::kControlStateNormal, ui::kControlStateDisabled},
       ui::kControlStateDisabled,
       ui::kControlStateDisabled,
       50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::StateImageMap map;
    for (ui::ControlState state : c.present) {
      // The state's number becomes part of the file name, so the recorded name tells which state
      // was picked.
      map.SetImage(ui::kStateImageBackground, state,
                   L"file='s" + std::to_wstring(state) + L".png' fade='50'");
    }
    ui::StateImage* set = map.Get(ui::kStateImageBackground);
    std::vector<std::wstring> drawn;
    std::vector<int> fades;
    // Here the fade and the draw callback are passed in, so the set needs no owner. The inactive
    // fade keeps the plan to one picture.
    const bool result = set->PaintStatusImage(c.asked, L"", ui::HotFade(),
                                              [&](ui::Image& image, const std::wstring&, int fade) {
                                                drawn.push_back(image.descriptor.file);
                                                fades.push_back(fade);
                                                return true;
                                              });
    EXPECT_TRUE(result);
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ(L"s" + std::to_wstring(c.drawn) + L".png", drawn[0]);
    EXPECT_EQ(c.fade, fades[0]);
  }
}

TEST(StateImageTest, HotFadeBlendsOneSharedPictureOrDrawsBoth) {
  ui::StateImageMap map;
  map.SetImage(ui::kStateImageBackground, ui::kControlStateNormal, L"file='b.png' fade='100'");
  map.SetImage(ui::kStateImageBackground, ui::kControlStateHot, L"file='b.png' fade='200'");
  ui::StateImage* set = map.Get(ui::kStateImageBackground);
  ui::HotFade hot{true, 51};  // a fifth of the way to hot
  // Both states name the same file, so one draw with a mixed fade replaces two layers. The entry
  // is reported as hot although normal was asked for.
  auto plan = set->PlanStatusImage(ui::kControlStateNormal, hot);
  ASSERT_EQ(1u, plan.size());
  EXPECT_EQ(ui::kControlStateHot, plan[0].state);
  EXPECT_EQ(120, plan[0].fade);  // 0.8 * 100 + 0.2 * 200

  map.SetImage(ui::kStateImageBackground, ui::kControlStateHot, L"file='h.png' fade='200'");
  // The set pointer was fetched before the hot picture was replaced and must stay valid across
  // SetImage. The files now differ, so normal is laid down first at its full 100 and hot goes over
  // it at 200 * 51 / 255 = 40.
  plan = set->PlanStatusImage(ui::kControlStateHot, hot);
  ASSERT_EQ(2u, plan.size());
  EXPECT_EQ(ui::kControlStateNormal, plan[0].state);
  EXPECT_EQ(100, plan[0].fade);
  EXPECT_EQ(ui::kControlStateHot, plan[1].state);
  EXPECT_EQ(40, plan[1].fade);
  // Pushed is not faded.
  EXPECT_EQ(1u, set->PlanStatusImage(ui::kControlStatePushed, hot).size());
}

TEST(StateColorTest, MissingColoursFallBackAndHotFadeFillsTwice) {
  ui::StateColorMap colors;
  colors[ui::kControlStateNormal] = L"n";
  // EXPECT is used because the lambda returns a value, and a failing ASSERT returns without one,
  // which would not compile here.
  auto only = [&](ui::ControlState state) {
    auto plan = colors.PlanStatusColor(state, ui::HotFade());
    EXPECT_EQ(1u, plan.size());
    EXPECT_EQ(255, plan[0].alpha);
    return plan[0].color;
  };
  EXPECT_EQ(L"n", only(ui::kControlStatePushed));
  EXPECT_EQ(L"n", only(ui::kControlStateHot));
  EXPECT_EQ(L"n", only(ui::kControlStateDisabled));
  colors[ui::kControlStateHot] = L"h";
  // Pushed has no colour of its own yet, so it follows hot as soon as hot has one, just as the
  // pictures do.
  EXPECT_EQ(L"h", only(ui::kControlStatePushed));
  colors[ui::kControlStatePushed] = L"p";
  EXPECT_EQ(L"p", only(ui::kControlStatePushed));

  // The normal colour fills at full opacity and the hot one goes over it, with the fade's 90 used
  // directly as its alpha.
  auto faded = colors.PlanStatusColor(ui::kControlStateNormal, ui::HotFade{true, 90});
  ASSERT_EQ(2u, faded.size());
  EXPECT_EQ(L"n", faded[0].color);
  EXPECT_EQ(255, faded[0].alpha);
  EXPECT_EQ(L"h", faded[1].color);
  EXPECT_EQ(90, faded[1].alpha);
  // The fade is active but its hot alpha is 0, so a second fill would add nothing visible and the
  // plan has just one.
  EXPECT_EQ(1u, colors.PlanStatusColor(ui::kControlStateHot, ui::HotFade{true, 0}).size());
}

}  // namespace
