// Seeded mutations of a layout of sliders, circular progresses, tile boxes,
// a tile list, a virtual list and tree views: hostile "step", "thumbsize",
// "progressbarpadding", "circlewidth", "indicator", colour, "columns",
// "itemsize", "indent" and range values, built into a real window, laid out
// at two sizes, driven by wheel and press events, scrolled and painted, then
// destroyed. Whatever the text: no crash, no hang, and every control of the
// tree is gone with its window.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/markup_mutator.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/scrollable_box.h"
#include "ui/box/virtual_list_box.h"
#include "ui/control/slider.h"
#include "ui/core/event_args.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/ui_globals.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace {

// Even rounds mutate the markup itself, odd rounds replace attribute values, so each kind gets 750
// layouts.
constexpr int kLayouts = 1500;

// Every round starts from this text. It already holds awkward cases before any mutation: a slider
// with min equal to max, a circular progress with min 5 above max 1, image files that are missing,
// and a plain Control among the tree's nodes.
const char kLayout[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Window size=\"320,240\">\n"
    "  <VBox name=\"root\">\n"
    "    <Slider step=\"5\" thumbsize=\"10,10\" progressbarpadding=\"0,4,0,4\" value=\"30\" "
    "progresscolor=\"red\" thumbnormalimage=\"file='missing.png'\"/>\n"
    "    <Slider hor=\"false\" min=\"9\" max=\"9\" height=\"60\"/>\n"
    "    <HBox height=\"80\">\n"
    "      <CircleProgress circlewidth=\"6\" bgcolor=\"red\" fgcolor=\"red\" "
    "gradientcolor=\"red\" value=\"40\" indicator=\"missing.png\"/>\n"
    "      <CircleProgress clockwise=\"false\" circular=\"true\" min=\"5\" max=\"1\"/>\n"
    "      <TileBox columns=\"3\" itemsize=\"20,20\" childmargin=\"4\" height=\"auto\">"
    "<Control height=\"10\"/><Control/><Control height=\"12\"/><Control/></TileBox>\n"
    "    </HBox>\n"
    "    <TileListBox columns=\"2\" vscrollbar=\"true\" height=\"40\">"
    "<ListContainerElement height=\"20\"/><ListContainerElement/></TileListBox>\n"
    "    <VirtualListBox vscrollbar=\"true\" height=\"40\"><ListContainerElement/>"
    "</VirtualListBox>\n"
    "    <TreeView indent=\"8\" vscrollbar=\"true\"><TreeNode><TreeNode/></TreeNode>"
    "<Control/></TreeView>\n"
    "  </VBox>\n"
    "</Window>\n";

// Pieces for MutateMarkup. Many stop right after an opening quote and the tags come without their
// partners, so a piece can upset quoting or nesting as well as values.
const std::vector<const char*> kTokens = {
    "<Slider value=\"",
    "<CircleProgress circlewidth=\"",
    "<TileBox columns=\"",
    "</TileBox>",
    "<TileListBox itemsize=\"",
    "</TileListBox>",
    "<VirtualListBox>",
    "</VirtualListBox>",
    "<TreeView>",
    "</TreeView>",
    "<TreeNode>",
    "</TreeNode>",
    " thumbsize=\"",
    " itemsize=\"",
    "2147483647",
    "-2147483648",
    "1e308",
    "nan",
    "-1",
};

// Includes the int32 limits, 4294967296 (one more than a uint32 holds), a double far beyond any
// integer type, bytes that are not valid UTF-8, and lists of two and four numbers for attributes
// that take sizes or paddings.
const std::vector<const char*> kHostileValues = {
    "",
    "-1",
    "0",
    "1",
    "-2147483648",
    "2147483647",
    "4294967296",
    "1e308",
    "nan",
    "true",
    "false",
    "red",
    " \t",
    "\xff\xfe",
    "1,0",
    "0,1",
    "-5,-5",
    "2147483647,2147483647",
    "-2147483648,-2147483648,-2147483648,-2147483648",
    "missing.png",
    "..\\..\\x.png",
};
// Each entry runs from the space before the name to the opening quote, so it marks where a value
// begins and cannot match the tail of a longer attribute name.
const std::vector<const char*> kValueAttributes = {
    " step=\"",    " thumbsize=\"",     " progressbarpadding=\"", " value=\"",
    " min=\"",     " max=\"",           " circlewidth=\"",        " bgcolor=\"",
    " fgcolor=\"", " gradientcolor=\"", " indicator=\"",          " clockwise=\"",
    " columns=\"", " itemsize=\"",      " childmargin=\"",        " indent=\"",
    " hor=\"",     " height=\"",        " thumbnormalimage=\"",
};

// The callback returns null for each control, meaning "not found", so the search keeps going and
// the list collects what it visits. The pointers own nothing and are valid only while the tree
// lives.
std::vector<ui::Control*> Collect(ui::Control* root) {
  std::vector<ui::Control*> all;
  root->FindControl(
      [&all](ui::Control* control, void*) -> ui::Control* {
        all.push_back(control);
        return nullptr;
      },
      nullptr, 0);
  return all;
}

// Wheel notches, presses and releases at random points, and scrolls.
void Drive(const std::vector<ui::Control*>& controls, std::mt19937& random) {
  for (ui::Control* control : controls) {
    if (auto* slider = dynamic_cast<ui::Slider*>(control)) {
      // In this order the events form a wheel turn and then a press, a drag and a release.
      const ui::EventType types[] = {ui::kEvScrollWheel, ui::kEvButtonDown, ui::kEvMouseMove,
                                     ui::kEvButtonUp};
      for (ui::EventType type : types) {
        ui::EventArgs args;
        args.type = type;
        args.sender = slider;
        // Gives -1, 0 or 1. The cast to a signed type comes before the subtraction; done in the
        // generator's unsigned type, 0 - 1 would wrap to a large positive number.
        args.wparam = static_cast<WPARAM>(static_cast<intptr_t>(random() % 3) - 1);
        // x runs from -40 to 359 and y from -30 to 269, so points also fall outside the 320 x 240
        // layout on every side. Braces evaluate left to right, which keeps the order of the random
        // draws fixed.
        args.mouse_point = ui::Point{static_cast<int32_t>(random() % 400) - 40,
                                     static_cast<int32_t>(random() % 300) - 30};
        slider->HandleEvent(&args);
      }
    } else if (auto* box = dynamic_cast<ui::ScrollableBox*>(control)) {
      box->SetScrollPosY(static_cast<int32_t>(random() % 200));
    }
  }
}

class RangeListMutationTest : public test::UiTest {
 protected:
  void SetUp() override {
    test::UiTest::SetUp();
    // Broken markup is expected here, so reported errors are dropped rather than counted as
    // failures.
    ui::UiGlobals::SetErrorReporter([](const std::wstring&, const std::wstring&) {});
    ui::UiGlobals::AddTextColor(L"red", 0xFFFF0000);
  }
};

TEST_F(RangeListMutationTest, MutatedLayoutsNeverCrashHangOrOutliveTheirWindow) {
  // A fixed seed makes every run produce the same layouts. The generator is shared by all rounds,
  // so reaching round n again means running the ones before it too.
  std::mt19937 random(20261213);
  auto context = ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
  ASSERT_TRUE(context);
  context->Resize(320, 240);
  int built = 0;
  for (int n = 0; n < kLayouts; ++n) {
    SCOPED_TRACE(n);
    std::string bytes = kLayout;
    if (n % 2 == 1)
      bytes = test::WithHostileValues(bytes, kValueAttributes, kHostileValues, random);
    else
      test::MutateMarkup(random, &bytes, kTokens);
    const std::wstring text = test::Utf8ToWideLenient(bytes);
    // Declared outside the inner block so that it outlives the window, whose destruction it is
    // used to check.
    std::vector<std::weak_ptr<pbase::WeakFlag>> flags;
    {
      test::CountingWindow window;
      ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 320, 240)));
      ui::MarkupBuilder builder;
      ui::Control* root = builder.Create(text, nullptr, &window);
      // A layout the builder rejects is a valid outcome. Leaving the block still destroys the
      // window, and the round does not count as built.
      if (root == nullptr)
        continue;
      ++built;
      window.AttachRoot(root);
      root->SetPos(ui::Rect(0, 0, 320, 240));
      // Collected once and used until the block ends, which relies on no control being destroyed
      // by the events, the second layout or the paint.
      const std::vector<ui::Control*> controls = Collect(root);
      Drive(controls, random);
      // The smaller size comes after the scrolling, so the paint meets scroll positions and slider
      // states set under the larger layout.
      root->SetPos(ui::Rect(0, 0, 150, 90));
      context->Clear();
      root->PaintBlended(context.get(), ui::Rect(0, 0, 320, 240));
      for (ui::Control* control : controls)
        flags.push_back(control->GetWeakFlag());
    }
    // By now the window is gone. A flag that has not expired means something still holds it, so
    // the control outlived its window; the mutated text is printed to reproduce the case.
    for (const auto& flag : flags)
      ASSERT_TRUE(flag.expired()) << bytes;
  }
  // Without this the test could pass by having nearly every layout rejected; more than 750 of the
  // 1500 must build.
  EXPECT_GT(built, kLayouts / 2) << "the mutations must leave layouts that build";
}

}  // namespace
