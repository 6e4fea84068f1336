// Seeded mutations of a layout of tab boxes, child boxes and progress bars:
// hostile "selectedid", "fadeswitch", "xmlfile", "min", "max", "value" and
// image values, child boxes that load themselves or a garbled file, built
// into a real window, laid out, switched page by page, painted and
// destroyed. Whatever the text: no crash, no hang, and every control of the
// tree is gone with its window.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/markup_mutator.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/child_box.h"
#include "ui/box/tab_box.h"
#include "ui/control/progress.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/ui_globals.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace {

constexpr int kLayouts = 2000;

const char kLayout[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Window size=\"320,200\">\n"
    "  <VBox name=\"root\">\n"
    "    <TabBox name=\"tabs\" selectedid=\"1\" fadeswitch=\"true\">\n"
    "      <Box bkcolor=\"red\"/>\n"
    "      <ChildBox xmlfile=\"piece.xml\"/>\n"
    "      <VBox><Progress value=\"42\" progresscolor=\"red\"/></VBox>\n"
    "    </TabBox>\n"
    "    <HTabBox selectedid=\"-1\"><Control/><ChildBox xmlfile=\"self.xml\"/></HTabBox>\n"
    "    <VTabBox selectedid=\"7\"><Progress hor=\"false\" min=\"50\" max=\"50\"/></VTabBox>\n"
    "    <Progress min=\"10\" max=\"0\" value=\"150\" isstretchfore=\"false\" "
    "progressimage=\"file='missing.png' dest='0,0,9,9'\"/>\n"
    "    <ChildBox xmlfile=\"garbled.xml\"/>\n"
    "  </VBox>\n"
    "</Window>\n";

// Fragments that steer the build into the containers' branches.
const std::vector<const char*> kTokens = {
    "<TabBox fadeswitch=\"true\">",
    "</TabBox>",
    "<VTabBox>",
    "</VTabBox>",
    "<ChildBox xmlfile=\"piece.xml\"/>",
    "<ChildBox xmlfile=\"self.xml\"/>",
    "<ChildBox xmlfile=\"",
    "<Progress value=\"",
    " selectedid=\"",
    " min=\"",
    " max=\"",
    " value=\"",
    " hor=\"false\"",
    " progresscolor=\"",
    "2147483647",
    "-2147483648",
    "4294967296",
    "1e308",
    "nan",
    "-1",
};

// Values that the attributes of the containers must take without harm.
const std::vector<const char*> kHostileValues = {
    "",
    "-1",
    "0",
    "1",
    "2",
    "7",
    "-2147483648",
    "2147483647",
    "4294967296",
    "1e308",
    "nan",
    "true",
    "self.xml",
    "garbled.xml",
    "piece.xml",
    "missing.xml",
    "..\\..\\piece.xml",
    "red",
    " \t",
    "\xff\xfe",
};
const std::vector<const char*> kValueAttributes = {
    " selectedid=\"", " fadeswitch=\"", " xmlfile=\"",       " min=\"",           " max=\"",
    " value=\"",      " hor=\"",        " progresscolor=\"", " isstretchfore=\"",
};

class ContainerMutationTest : public test::UiTest {
 protected:
  void SetUp() override {
    test::UiTest::SetUp();
    ui::UiGlobals::SetErrorReporter([](const std::wstring&, const std::wstring&) {});
    ui::UiGlobals::SetResourcePath(dir_.path() + L"\\");
    ui::UiGlobals::AddTextColor(L"red", 0xFFFF0000);
    dir_.WriteFile(L"piece.xml",
                   "<Window><VBox><Progress value=\"3\"/><TabBox><Control/><Control/></TabBox>"
                   "</VBox></Window>");
    dir_.WriteFile(L"self.xml",
                   "<Window><HBox><ChildBox xmlfile=\"self.xml\"/><Control/></HBox></Window>");
    dir_.WriteFile(L"garbled.xml", "<Window><VBox><ChildBox xmlfile=\"garbled.xml\"><");
  }

  // Weak flags of every control of `root`'s subtree.
  static std::vector<std::weak_ptr<pbase::WeakFlag>> Follow(ui::Control* root) {
    std::vector<std::weak_ptr<pbase::WeakFlag>> flags;
    root->FindControl(
        [&flags](ui::Control* control, void*) -> ui::Control* {
          flags.push_back(control->GetWeakFlag());
          return nullptr;
        },
        nullptr, 0);
    return flags;
  }

  // Every tab box of the subtree, switched through indexes in and out of
  // range, with a page removed now and then.
  static void SwitchPages(ui::Control* root, std::mt19937& random) {
    std::vector<ui::TabBox*> tabs;
    root->FindControl(
        [&tabs](ui::Control* control, void*) -> ui::Control* {
          if (auto* tab = dynamic_cast<ui::TabBox*>(control))
            tabs.push_back(tab);
          return nullptr;
        },
        nullptr, 0);
    for (ui::TabBox* tab : tabs) {
      for (int i = 0; i < 4; ++i) {
        const int32_t index = static_cast<int32_t>(random() % 5) - 1;
        tab->SelectItem(index);
        if (random() % 4 == 0)
          tab->RemoveAt(static_cast<size_t>(random() % 4));
      }
    }
  }

  test::TempDir dir_;
};

TEST_F(ContainerMutationTest, MutatedContainersNeverCrashHangOrOutliveTheirWindow) {
  std::mt19937 random(20261212);
  auto context = ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
  ASSERT_TRUE(context);
  context->Resize(320, 200);
  int built = 0;
  for (int n = 0; n < kLayouts; ++n) {
    SCOPED_TRACE(n);
    // Odd runs keep the structure and take hostile values; even runs edit
    // the text itself.
    std::string bytes = kLayout;
    if (n % 2 == 1)
      bytes = test::WithHostileValues(bytes, kValueAttributes, kHostileValues, random);
    else
      test::MutateMarkup(random, &bytes, kTokens);
    const std::wstring text = test::Utf8ToWideLenient(bytes);
    std::vector<std::weak_ptr<pbase::WeakFlag>> flags;
    {
      test::CountingWindow window;
      ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 320, 200)));
      ui::MarkupBuilder builder;
      ui::Control* root = builder.Create(text, nullptr, &window);
      if (root == nullptr)
        continue;
      ++built;
      window.AttachRoot(root);
      root->SetPos(ui::Rect(0, 0, 320, 200));
      SwitchPages(root, random);
      root->SetPos(ui::Rect(0, 0, 300, 180));
      context->Clear();
      root->PaintBlended(context.get(), ui::Rect(0, 0, 320, 200));
      flags = Follow(root);
    }
    for (const auto& flag : flags)
      ASSERT_TRUE(flag.expired()) << bytes;
  }
  EXPECT_GT(built, kLayouts / 2) << "the mutations must leave layouts that build";
}

}  // namespace
