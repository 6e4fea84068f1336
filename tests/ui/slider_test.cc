// The slider: thumb, fill and value-from-point arithmetic as plain
// functions (both directions, the ends, an empty range), then a slider in a
// real window dragged with real mouse messages ("valuechange" only on the
// release, exact ends), the wheel through its handler (also when disabled),
// and the padding probed in an offscreen render.
#include <windows.h>

#include <stdint.h>

#include <cmath>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/argb_probe.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/control/slider.h"
#include "ui/core/event_args.h"
#include "ui/markup/markup_builder.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace {

using ui::Point;
using ui::Rect;
using ui::Size;

std::string Str(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

TEST(SliderMath, ThumbFollowsTheValue) {
  struct Case {
    const char* name;
    bool horizontal;
    int32_t min, max;
    double value;
    Rect thumb;
  } const cases[] = {
      // A 210 x 20 control at (10, 40): the thumb travels 200 pixels.
      {"at min", true, 0, 100, 0, {10, 45, 20, 55}},
      {"half", true, 0, 100, 50, {110, 45, 120, 55}},
      {"at max", true, 0, 100, 100, {210, 45, 220, 55}},
      {"past max is clamped", true, 0, 100, 500, {210, 45, 220, 55}},
      {"empty range paints at min", true, 5, 5, 5, {10, 45, 20, 55}},
      {"not a number sits at min", true, 0, 100, std::nan(""), {10, 45, 20, 55}},
      // Vertical: the top end is max.
      {"vertical at min", false, 0, 100, 0, {110, 50, 120, 60}},
      {"vertical at max", false, 0, 100, 100, {110, 40, 120, 50}},
  };
  for (const Case& c : cases) {
    const Rect pos = c.horizontal ? Rect(10, 40, 220, 60) : Rect(100, 40, 130, 60);
    const Rect thumb =
        ui::ComputeSliderThumbRect(pos, c.horizontal, Size{10, 10}, c.min, c.max, c.value);
    EXPECT_EQ(Str(c.thumb), Str(thumb)) << c.name;
  }
}

TEST(SliderMath, FillEndsAtTheThumbsCentre) {
  // 110 wide, thumb 10: 100 pixels of travel, plus half a thumb.
  EXPECT_EQ(Str(Rect(0, 0, 5, 12)),
            Str(ui::ComputeSliderFill(true, Size{10, 10}, 0, 100, 0, 110, 12)));
  EXPECT_EQ(Str(Rect(0, 0, 55, 12)),
            Str(ui::ComputeSliderFill(true, Size{10, 10}, 0, 100, 50, 110, 12)));
  EXPECT_EQ(Str(Rect(0, 0, 105, 12)),
            Str(ui::ComputeSliderFill(true, Size{10, 10}, 0, 100, 100, 110, 12)));
  // Vertical: 25 % of 100 pixels of travel from the bottom.
  EXPECT_EQ(Str(Rect(0, 80, 12, 110)),
            Str(ui::ComputeSliderFill(false, Size{10, 10}, 0, 100, 25, 12, 110)));
  // min = max: no division by zero, no NaN turned into an int.
  EXPECT_EQ(Str(Rect(0, 0, 5, 12)),
            Str(ui::ComputeSliderFill(true, Size{10, 10}, 7, 7, 7, 110, 12)));
}

TEST(SliderMath, ValueFromThePointEndsExactlyAtMinAndMax) {
  const Rect pos(10, 0, 220, 20);  // 200 pixels of travel for a 10-pixel thumb
  struct Case {
    int32_t x;
    double value;
  } const cases[] = {
      {-500, 0}, {15, 0}, {16, 0.5}, {115, 50}, {214, 99.5}, {215, 100}, {9000, 100},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.value,
                     ui::ComputeSliderValueAt(pos, true, Size{10, 10}, 0, 100, Point{c.x, 10}))
        << c.x;
  }
  // Vertical: the top end is max, the bottom min.
  const Rect column(0, 10, 20, 220);
  EXPECT_DOUBLE_EQ(100, ui::ComputeSliderValueAt(column, false, Size{10, 10}, 0, 100, {5, 0}));
  EXPECT_DOUBLE_EQ(0, ui::ComputeSliderValueAt(column, false, Size{10, 10}, 0, 100, {5, 400}));
  EXPECT_DOUBLE_EQ(50, ui::ComputeSliderValueAt(column, false, Size{10, 10}, 0, 100, {5, 115}));
  // A slider no longer than its thumb, and an empty range, stay finite.
  const double tiny =
      ui::ComputeSliderValueAt(Rect(0, 0, 10, 10), true, Size{10, 10}, 0, 100, {5, 5});
  EXPECT_FALSE(std::isnan(tiny));
  // min = max works on the mended range 3..4.
  EXPECT_DOUBLE_EQ(
      3.55, ui::ComputeSliderValueAt(Rect(0, 0, 110, 10), true, Size{10, 10}, 3, 3, {60, 5}));
}

class SliderTest : public test::UiTest {
 protected:
  static std::unique_ptr<ui::Slider> Build(const std::wstring& attributes) {
    ui::MarkupBuilder builder;
    std::unique_ptr<ui::Control> built(
        builder.Create(L"<Window><Slider " + attributes + L"/></Window>", nullptr, nullptr));
    std::unique_ptr<ui::Slider> slider(dynamic_cast<ui::Slider*>(built.get()));
    if (slider)
      built.release();
    return slider;
  }
};

TEST_F(SliderTest, DragMovesTheValueAndReportsOnlyOnRelease) {
  test::CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(Rect(0, 0, 220, 40)));
  auto* root = new ui::Box();
  window.AttachRoot(root);
  auto* slider = new ui::Slider();
  slider->SetFixedWidth(210, true, false);
  slider->SetFixedHeight(20, false);
  ASSERT_TRUE(root->Add(slider));
  root->SetPos(Rect(0, 0, 220, 40));
  slider->SetPos(Rect(10, 0, 220, 20));
  std::vector<double> reported;
  slider->AttachEvent(ui::kEvValueChange, [&](ui::EventArgs* args) {
    EXPECT_EQ(slider, args->sender);
    reported.push_back(slider->GetValue());
    return true;
  });
  const HWND hwnd = window.GetHWND();
  auto send = [hwnd](UINT message, int x) {
    ::SendMessageW(hwnd, message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, test::MakePoint(x, 10));
  };

  // The thumb sits at 10..20 for value 0.
  send(WM_MOUSEMOVE, 15);
  send(WM_LBUTTONDOWN, 15);
  EXPECT_TRUE(slider->IsPressed());
  send(WM_MOUSEMOVE, 115);
  EXPECT_DOUBLE_EQ(50, slider->GetValue());
  send(WM_MOUSEMOVE, 900);
  EXPECT_DOUBLE_EQ(100, slider->GetValue()) << "past the right end is exactly max";
  EXPECT_TRUE(reported.empty()) << "no valuechange while dragging";
  send(WM_LBUTTONUP, 900);
  EXPECT_FALSE(slider->IsPressed());
  ASSERT_EQ(1u, reported.size());
  EXPECT_DOUBLE_EQ(100, reported[0]);

  // Back from the thumb at the right end to past the left end.
  send(WM_MOUSEMOVE, 215);
  send(WM_LBUTTONDOWN, 215);
  send(WM_MOUSEMOVE, -300);
  EXPECT_DOUBLE_EQ(0, slider->GetValue()) << "past the left end is exactly min";
  send(WM_LBUTTONUP, -300);
  ASSERT_EQ(2u, reported.size());
  EXPECT_DOUBLE_EQ(0, reported[1]);

  // A press on the bar away from the thumb does not grab it, but the
  // release still moves the value there.
  send(WM_MOUSEMOVE, 115);
  send(WM_LBUTTONDOWN, 115);
  EXPECT_FALSE(slider->IsPressed());
  send(WM_LBUTTONUP, 115);
  ASSERT_EQ(3u, reported.size());
  EXPECT_DOUBLE_EQ(50, reported[2]);
}

TEST_F(SliderTest, WheelStepsEvenWhenDisabledAndPaintClamps) {
  std::unique_ptr<ui::Slider> slider = Build(L"step=\"5\"");
  ASSERT_TRUE(slider);
  slider->SetPos(Rect(0, 0, 110, 12));
  int changes = 0;
  slider->AttachEvent(ui::kEvValueChange, [&](ui::EventArgs*) {
    ++changes;
    return true;
  });
  auto wheel = [&](int delta) {
    ui::EventArgs args;
    args.type = ui::kEvScrollWheel;
    args.sender = slider.get();
    args.wparam = static_cast<WPARAM>(static_cast<intptr_t>(delta));
    slider->HandleEvent(&args);
  };
  wheel(120);
  EXPECT_DOUBLE_EQ(5, slider->GetValue());
  slider->SetEnabled(false);
  wheel(-120);
  wheel(-120);
  wheel(0);  // a zero delta counts as down
  EXPECT_DOUBLE_EQ(-10, slider->GetValue()) << "stored unclamped until painted";
  EXPECT_EQ(4, changes);

  std::unique_ptr<ui::IRenderContext> context =
      ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
  ASSERT_TRUE(context);
  context->Resize(120, 20);
  slider->PaintBlended(context.get(), Rect(0, 0, 120, 20));
  EXPECT_DOUBLE_EQ(0, slider->GetValue());

  // A disabled slider's release neither moves nor reports.
  ui::EventArgs up;
  up.type = ui::kEvButtonUp;
  up.sender = slider.get();
  up.mouse_point = Point{100, 6};
  slider->HandleEvent(&up);
  EXPECT_DOUBLE_EQ(0, slider->GetValue());
  EXPECT_EQ(4, changes);
}

TEST_F(SliderTest, AttributesAndAnEmptyRangePaintSafely) {
  std::unique_ptr<ui::Slider> slider =
      Build(L"thumbsize=\"14,8\" step=\"3\" progressbarpadding=\"1,2,3,4\" min=\"9\" max=\"9\"");
  ASSERT_TRUE(slider);
  EXPECT_EQ(14, slider->GetThumbSize().width);
  EXPECT_EQ(8, slider->GetThumbSize().height);
  EXPECT_EQ(3, slider->GetChangeStep());
  EXPECT_EQ(Str(Rect(1, 2, 3, 4)), Str(slider->GetProgressBarPadding()));
  EXPECT_EQ(12, slider->GetFixedHeight()) << "the progress bar's default height";
  slider->SetPos(Rect(0, 0, 100, 12));
  std::unique_ptr<ui::IRenderContext> context =
      ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
  ASSERT_TRUE(context);
  context->Resize(100, 12);
  slider->PaintBlended(context.get(), Rect(0, 0, 100, 12));
  EXPECT_EQ(10, slider->GetMaxValue());
  EXPECT_DOUBLE_EQ(9, slider->GetValue());
  EXPECT_EQ(Str(Rect(0, 2, 14, 10)), Str(slider->GetThumbRect()));
}

TEST_F(SliderTest, PaddingShortensTheFillButNotTheThumbsTravel) {
  ui::UiGlobals::AddTextColor(L"red", 0xFFFF0000);
  std::unique_ptr<ui::IRenderContext> context =
      ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
  ASSERT_TRUE(context);
  context->Resize(64, 64);
  auto pixel = [&](int x, int y) { return test::ArgbAt(context.get(), x, y); };
  // Vertical, 20 x 60, at max: the fill runs from the thumb's centre (half
  // a thumb, 5 rows, below the bar's top) to the bar's bottom, 55 rows; the
  // padding "0,4,0,4" takes 4 off each end, 47 rows.
  struct Case {
    const wchar_t* padding;
    int first_row, last_row;
  } const cases[] = {{L"0,0,0,0", 5, 59}, {L"0,4,0,4", 9, 55}};
  for (const Case& c : cases) {
    std::unique_ptr<ui::Slider> slider =
        Build(std::wstring(L"hor=\"false\" value=\"100\" progresscolor=\"red\" "
                           L"progressbarpadding=\"") +
              c.padding + L"\"");
    ASSERT_TRUE(slider);
    slider->SetPos(Rect(0, 0, 20, 60));
    context->Clear();
    slider->PaintBlended(context.get(), Rect(0, 0, 64, 64));
    EXPECT_EQ(0xFFFF0000u, pixel(10, c.first_row)) << std::hex << pixel(10, c.first_row);
    EXPECT_EQ(0xFFFF0000u, pixel(10, c.last_row)) << std::hex << pixel(10, c.last_row);
    EXPECT_EQ(0u, pixel(10, c.first_row - 1));
    EXPECT_EQ(0u, pixel(10, c.last_row + 1));
    // The thumb still spans the whole height: at max it is at the top.
    EXPECT_EQ(Str(Rect(5, 0, 15, 10)), Str(slider->GetThumbRect()));
  }
}

}  // namespace
