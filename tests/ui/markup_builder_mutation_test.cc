// Seeded mutations of skin layouts through the markup builder, in each of the
// ways a layout is built: alone, for a window with a native handle (so the
// root's window settings reach a real window), into a given box (FillBox)
// and into a parent box. Whatever the text: no crash, no hang, and once the
// caller's tree is gone no control the builder made is still alive, so stray
// top-level controls, included copies and controls a parent refused were
// all destroyed rather than leaked.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/markup_mutator.h"
#include "tests/ui/probe_controls.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/ui_globals.h"

namespace {

constexpr int kLayouts = 20000;
// A fresh window after this many builds, so settings piled up by earlier
// layouts do not hide what a later one does to a new window.
constexpr int kBuildsPerWindow = 250;

// Controls are made mostly through the callback's tags ("Probe", "ProbeBox")
// so that every one of them can be followed to its end.
const char kWindowSkin[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Window size=\"480,320\" caption=\"0,0,0,36\" sizebox=\"4,4,4,4\" mininfo=\"320,200\" "
    "maxinfo=\"1600,1200\" shadowcorner=\"5,5,5,5\" roundcorner=\"4,4\" heightpercent=\"0.5\" "
    "edging=\"1,1,1,1\" expand=\"0,0\" textid=\"STRID_TITLE\" alphafixcorner=\"2,2,2,2\">\n"
    "  <Font id=\"f\" name=\"Tahoma\" size=\"12\"/>\n"
    "  <TextColor name=\"ink\" value=\"#FF000000\"/>\n"
    "  <Class name=\"row\" value=\"height=&quot;20&quot; bkcolor=&quot;ink&quot;\"/>\n"
    "  <ProbeBox name=\"root\" padding=\"2,2,2,2\" childmargin=\"3\">\n"
    "    <Probe name=\"a\" class=\"row\" width=\"40\">\n"
    "      <Event type=\"buttondown mouseenter\" receiver=\"b c\" "
    "applyattribute=\"visible=&quot;false&quot;\"/>\n"
    "    </Probe>\n"
    "    <ProbeBox name=\"b\"><Probe/><Unknown><Probe/></Unknown>"
    "<BubbledEvent type=\"all\" receiver=\"a\" applyattribute=\"width=&quot;3&quot;\"/>"
    "</ProbeBox>\n"
    "    <Include source=\"row.xml\" count=\"3\"/>\n"
    "    <Include source=\"nest.xml\" count=\"2\"/>\n"
    "    <Probe name=\"c\"><Probe name=\"under a plain control\"/></Probe>\n"
    "    <VBox><Probe/><HBox><Probe height=\"auto\"/></HBox></VBox>\n"
    "  </ProbeBox>\n"
    "  <Probe name=\"stray\"/>\n"
    "  <ProbeBox name=\"stray box\"><Probe/></ProbeBox>\n"
    "  <Include source=\"row.xml\"/>\n"
    "</Window>\n";

const char kGlobalSkin[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Global defaultfontcolor=\"ink\" disabledfontcolor=\"grey\" linkfontcolor=\"link\">\n"
    "  <Font id=\"title\" name=\"Tahoma\" size=\"16\" bold=\"true\" default=\"true\"/>\n"
    "  <TextColor name=\"ink\" value=\"#FF102030\"/>\n"
    "  <TextColor name=\"grey\" value=\"\"/>\n"
    "  <Class name=\"caption\" _value=\"0\" height=\"3\"/>\n"
    "  <Probe name=\"never a control under Global\"/>\n"
    "</Global>\n";

// Fragments that steer the builder into its branches.
const std::vector<const char*> kBuilderTokens = {
    "<Include source=\"row.xml\" count=\"",
    "<Include source=\"self.xml\"/>",
    "<Include source=\"nest.xml\" count=\"1000\"/>",
    "<Include source=\"missing.xml\"/>",
    " count=\"",
    "999",
    "-1",
    "<Probe/>",
    "<ProbeBox>",
    "</ProbeBox>",
    "<Event type=\"",
    "<BubbledEvent receiver=\"a\" type=\"all",
    "<Class name=\"row\" value=\"",
    "<Box/>",
    "<Control>",
    "4294967296",
    "1e308",
    "nan",
};

class MarkupBuilderMutationTest : public test::UiTest {
 protected:
  void SetUp() override {
    test::UiTest::SetUp();
    ui::UiGlobals::SetResourcePath(dir_.path());
    dir_.WriteFile(L"row.xml", "<Window><Probe class=\"row\"/><Probe/></Window>");
    dir_.WriteFile(L"self.xml", "<Window><Probe/><Include source=\"self.xml\"/></Window>");
    dir_.WriteFile(L"nest.xml",
                   "<Window><ProbeBox><Include source=\"row.xml\" count=\"2\"/>"
                   "<Include source=\"self.xml\"/></ProbeBox></Window>");
  }

  test::TempDir dir_;
  test::ProbeControls probes_;
};

TEST_F(MarkupBuilderMutationTest, MutatedLayoutsNeverCrashHangOrLeakControls) {
  std::mt19937 random(20261213);
  auto callback = [this](const std::wstring& tag) { return probes_.Make(tag); };
  std::unique_ptr<test::CountingWindow> window;
  int built = 0;
  int strays_destroyed = 0;
  for (int n = 0; n < kLayouts; ++n) {
    SCOPED_TRACE(n);
    if (n % kBuildsPerWindow == 0) {
      window = std::make_unique<test::CountingWindow>();
      ASSERT_NE(nullptr, window->CreateAndBind(ui::Rect(0, 0, 200, 200)));
      // Keep the registries from growing with every mutated name.
      ui::UiGlobals::RemoveAllNamedResources();
    }
    std::string bytes = n % 8 == 7 ? kGlobalSkin : kWindowSkin;
    test::MutateMarkup(random, &bytes, kBuilderTokens);
    const std::wstring text = test::Utf8ToWideLenient(bytes);
    probes_.Clear();

    ui::MarkupBuilder builder;
    switch (n % 4) {
      case 0: {  // alone: the caller owns what comes back
        std::unique_ptr<ui::Control> root(builder.Create(text, callback, nullptr));
        built += root ? 1 : 0;
        if (root)
          root->SetPos(ui::Rect(0, 0, 640, 480));
        strays_destroyed += probes_.Made() - probes_.Alive() > 0 ? 1 : 0;
        break;
      }
      case 1: {  // for a window: its settings reach the native window
        std::unique_ptr<ui::Control> root(builder.Create(text, callback, window.get()));
        built += root ? 1 : 0;
        if (root)
          root->SetPos(ui::Rect(0, 0, 640, 480));
        ASSERT_TRUE(::IsWindow(window->GetHWND()));
        break;
      }
      case 2: {  // into a given box, which the first element describes
        ui::VBox box;
        box.SetWindow(window.get());
        ui::Control* result = builder.Create(text, callback, window.get(), nullptr, &box);
        ASSERT_TRUE(result == nullptr || result == &box);
        built += result ? 1 : 0;
        box.SetPos(ui::Rect(0, 0, 640, 480));
        break;
      }
      default: {  // into a parent box, which owns every control added
        ui::HBox parent;
        ui::Control* first = builder.Create(text, callback, nullptr, &parent);
        if (first) {
          ++built;
          ASSERT_EQ(first, parent.GetItemAt(0));
        }
        parent.SetPos(ui::Rect(0, 0, 640, 480));
        break;
      }
    }
    // The caller's tree is gone: nothing the builder made may outlive it.
    ASSERT_EQ(0u, probes_.Alive()) << bytes;
  }
  // The mutations must leave layouts that build and strays to destroy, or
  // they test nothing.
  EXPECT_GT(built, kLayouts / 20);
  EXPECT_GT(strays_destroyed, kLayouts / 100);
}

}  // namespace
