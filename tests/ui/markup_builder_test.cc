// The markup builder on skin layouts in a throwaway resource folder: the
// global registries, window settings, bounded includes and builds, markup
// events, building into a given box, unknown tags, and top-level controls
// that have no parent to go to.
#include "ui/markup/markup_builder.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/window_fixture.h"
#include "tests/ui/zip_builder.h"
#include "ui/box/box.h"
#include "ui/control/check_box.h"
#include "ui/core/resource_path.h"
#include "ui/core/skin_limits.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/core/zip_archive.h"

namespace {

using test::CountingWindow;
using test::RecordingControl;

class MarkupBuilderTest : public test::UiTest {
 protected:
  void SetUp() override {
    test::UiTest::SetUp();
    ui::UiGlobals::SetResourcePath(dir_.path());
  }
  void Write(const std::wstring& name, const std::string& xml) { dir_.WriteFile(name, xml); }
  // Builds `xml` (text or a path) with no window into a fresh tree.
  std::unique_ptr<ui::Control> Build(const std::wstring& xml,
                                     ui::CreateControlCallback callback = nullptr) {
    ui::MarkupBuilder builder;
    return std::unique_ptr<ui::Control>(builder.Create(xml, std::move(callback), nullptr));
  }

  test::TempDir dir_;
};

TEST_F(MarkupBuilderTest, GlobalXmlFillsTheRegistriesAndYieldsNoControl) {
  Write(L"global.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<Global defaultfontcolor=\"ink\" disabledfontcolor=\"grey_ink\">\n"
        "  <Font id=\"title\" name=\"Tahoma\" size=\"16\" bold=\"true\"/>\n"
        "  <TextColor name=\"ink\" value=\"#FF102030\"/>\n"
        "  <Class name=\"caption\" _value=\"0\" height=\"3\"/>\n"
        "</Global>\n");
  ui::Window scratch;
  ui::MarkupBuilder builder;
  EXPECT_EQ(nullptr, builder.Create(L"global.xml", nullptr, &scratch));
  EXPECT_EQ(0xFF102030u, ui::UiGlobals::GetTextColor(L"ink"));
  std::wstring attributes;
  ASSERT_TRUE(ui::UiGlobals::GetClassAttributes(L"caption", &attributes));
  EXPECT_EQ(L"value=\"0\" height=\"3\"", attributes);
  EXPECT_NE(nullptr, ui::UiGlobals::GetFont(L"title"));
  EXPECT_EQ(L"ink", ui::UiGlobals::GetDefaultTextColor());
  EXPECT_EQ(L"grey_ink", ui::UiGlobals::GetDefaultDisabledTextColor());

  // Start-up and a reload build it through the installed loader.
  ui::UiGlobals::RemoveAllNamedResources();
  ui::UiGlobals::ReloadSkin(L"", nullptr);
  EXPECT_TRUE(ui::UiGlobals::GetClassAttributes(L"caption", &attributes));
}

// A named font's size is bounded: past it global.xml is malformed (a skin
// failure) and no font of that size is made, at either end.
TEST_F(MarkupBuilderTest, AFontSizePastTheBoundMakesGlobalXmlMalformed) {
  struct Case {
    const char* size;
    bool made;
  } const cases[] = {
      {"1", true}, {"200", true}, {"0", false}, {"-12", false}, {"201", false},
      {"20000", false}, {"40000", false}, {"99999999999999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ui::UiGlobals::RemoveAllNamedResources();
    skin_failures.clear();
    Write(L"global.xml", std::string("<Global><Font id=\"sized\" name=\"Tahoma\" size=\"") +
                             c.size + "\"/></Global>");
    ui::Window scratch;
    ui::MarkupBuilder builder;
    delete builder.Create(L"global.xml", nullptr, &scratch);
    EXPECT_EQ(c.made, ui::UiGlobals::GetFont(L"sized") != nullptr);
    EXPECT_EQ(c.made, skin_failures.empty());
    EXPECT_EQ(c.made, ui::UiGlobals::AddFont(L"direct", L"Tahoma",
                                             static_cast<int>(std::strtol(c.size, nullptr, 10)),
                                             false, false, false, false) != nullptr);
  }
}

// A text a layout gives a control is bounded as a language text is: 4,096
// UTF-8 bytes. A longer one, given directly, through a class or by an
// event's attribute list, makes the layout malformed.
TEST_F(MarkupBuilderTest, ALayoutTextPastTheLanguageBoundIsASkinFailure) {
  const std::string at_bound(ui::kMaxLanguageTextSize, 'x');
  const std::string past_bound(ui::kMaxLanguageTextSize + 1, 'x');
  std::string euros;  // three bytes a character: 4,098 bytes in 1,366 characters
  for (int i = 0; i < 1366; ++i)
    euros += "\xE2\x82\xAC";
  struct Case {
    const char* what;
    std::string element;
    bool built;
  } const cases[] = {
      {"text at the bound", "<VBox><Label text=\"" + at_bound + "\"/></VBox>", true},
      {"text a byte past", "<VBox><Label text=\"" + past_bound + "\"/></VBox>", false},
      {"text of 1 MiB", "<VBox><Label text=\"" + std::string(1 << 20, 'x') + "\"/></VBox>", false},
      {"1,366 euro signs", "<VBox><Label text=\"" + euros + "\"/></VBox>", false},
      {"a tooltip past", "<VBox><Control tooltiptext=\"" + past_bound + "\"/></VBox>", false},
      {"a class carrying it",
       "<Class name=\"long\" value=\"text=&quot;" + past_bound +
           "&quot;\"/><VBox><Label class=\"long\"/></VBox>",
       false},
      {"an event carrying it",
       "<VBox><Label name=\"l\"><Event type=\"click\" receiver=\"l\" applyattribute=\"text=&quot;" +
           past_bound + "&quot;\"/></Label></VBox>",
       false},
      {"another attribute as long", "<VBox><Control name=\"" + past_bound + "\"/></VBox>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    skin_failures.clear();
    Write(L"texts.xml", "<Window>" + c.element + "</Window>");
    CountingWindow window;
    ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 200, 100)));
    ui::MarkupBuilder builder;
    std::unique_ptr<ui::Control> built(builder.Create(L"texts.xml", nullptr, &window));
    EXPECT_EQ(c.built, built != nullptr);
    EXPECT_EQ(c.built, skin_failures.empty());
  }
}

// The bytes of markup a build is made from count every time a file is
// built: one file of a megabyte included more times than the budget holds is
// a skin failure, however few elements it has; a window's child boxes spend
// from the same bytes.
TEST_F(MarkupBuilderTest, TheBytesABuildIsMadeFromAreBounded) {
  const size_t megabyte = 1u << 20;
  const std::string head = "<Window><Label visible=\"false\" text=\"x\"/>";
  Write(L"big.xml", head + std::string(megabyte - head.size() - 9, ' ') + "</Window>");
  const int fits = static_cast<int>(ui::kMaxMarkupBytesPerBuild / megabyte) - 1;
  struct Case {
    const char* what;
    int count;
    bool built;
  } const cases[] = {
      {"within the bytes", fits, true},
      {"past the bytes", fits + 2, false},
      {"120 times", 120, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    skin_failures.clear();
    Write(L"fan.xml", "<Window><VBox><Include source=\"big.xml\" count=\"" +
                          std::to_string(c.count) + "\"/></VBox></Window>");
    std::unique_ptr<ui::Control> built = Build(L"fan.xml");
    EXPECT_EQ(c.built, built != nullptr);
    EXPECT_EQ(c.built, skin_failures.empty());
  }
}

TEST_F(MarkupBuilderTest, WindowSizeTakesTheShadowPaddingWhenAttached) {
  struct Case {
    const wchar_t* attributes;
    ui::Size expected;
  } cases[] = {
      {L"size=\"300,200\"", {328, 228}},
      {L"shadowattached=\"false\" size=\"300,200\"", {300, 200}},
      {L"shadowattached=\"True\" size=\"300,200\"", {300, 200}},  // only "true" is true
      {L"shadowcorner=\"5,6,7,8\" size=\"300,200\"", {312, 214}},
      {L"size=\"300\"", {328, 28}},                            // a missing number is 0
      {L"size=\"300,200\" heightpercent=\"nan\"", {328, 28}},  // no height from no number
  };
  for (const Case& c : cases) {
    CountingWindow window;
    ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 10, 10)));
    ui::MarkupBuilder builder;
    std::unique_ptr<ui::Control> root(builder.Create(
        std::wstring(L"<Window ") + c.attributes + L"><VBox/></Window>", nullptr, &window));
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(c.expected, window.GetInitialSize()) << c.attributes;
    RECT rect = {};
    ::GetWindowRect(window.GetHWND(), &rect);
    EXPECT_EQ(c.expected.width, rect.right - rect.left) << c.attributes;
  }
}

TEST_F(MarkupBuilderTest, IncludesRepeatAreClampedAndNeverRecurse) {
  Write(L"row.xml", "<Window><Control/></Window>");
  Write(L"self.xml", "<Window><VBox><Control/><Include source=\"self.xml\"/></VBox></Window>");
  Write(L"ping.xml", "<Window><Control/><Include source=\"pong.xml\"/></Window>");
  Write(L"pong.xml", "<Window><Control/><Include source=\"ping.xml\"/></Window>");
  struct Case {
    const wchar_t* layout;
    int children;
  } cases[] = {
      {L"<Window><VBox><Include source=\"row.xml\" count=\"3\"/></VBox></Window>", 3},
      {L"<Window><VBox><Include source=\"row.xml\"/></VBox></Window>", 1},
      {L"<Window><VBox><Include source=\"row.xml\" count=\"-4\"/></VBox></Window>", 0},
      {L"<Window><VBox><Include source=\"row.xml\" count=\"5000\"/></VBox></Window>", 1000},
      {L"<Window><VBox><Include count=\"3\"/></VBox></Window>", 0},
      {L"self.xml", 1},
      {L"<Window><VBox><Include source=\"ping.xml\"/></VBox></Window>", 2},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ui::Control> built = Build(c.layout);
    auto* box = dynamic_cast<ui::Box*>(built.get());
    ASSERT_NE(nullptr, box) << c.layout;
    EXPECT_EQ(c.children, box->GetCount()) << c.layout;
  }
}

// Includes across files: nested at most kMaxIncludeNesting deep, and a
// layout reached again under another spelling of its path is cut at once.
// Unbounded, the chain went as deep as its files and the alias recursed
// until the stack ran out.
TEST_F(MarkupBuilderTest, IncludesAcrossFilesAreBoundedInDepthAndFanOut) {
  for (int k = 0; k < 50; ++k) {
    Write(L"chain" + std::to_wstring(k) + L".xml",
          "<Window><Control/><Include source=\"chain" + std::to_string(k + 1) +
              ".xml\"/></Window>");
  }
  Write(L"alias.xml", "<Window><Control/><Include source=\"sub/../ALIAS.xml\"/></Window>");
  struct Case {
    const wchar_t* layout;
    int children;
  } cases[] = {
      {L"<Window><VBox><Include source=\"chain0.xml\"/></VBox></Window>", ui::kMaxIncludeNesting},
      {L"<Window><VBox><Include source=\"alias.xml\"/></VBox></Window>", 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ui::Control> built = Build(c.layout);
    auto* box = dynamic_cast<ui::Box*>(built.get());
    ASSERT_NE(nullptr, box) << c.layout;
    EXPECT_EQ(c.children, box->GetCount()) << c.layout;
  }
  EXPECT_TRUE(skin_failures.empty());
}

// One build makes at most kMaxControlsPerBuild controls, includes counted,
// and expands at most kMaxIncludesPerBuild includes: exactly that many build;
// one more, or fan-out asking for a billion builds with or without controls,
// is a skin failure, reported once, and the caller gets no control (what went
// into its own box stays its own). Unbounded, the fan-out never ended.
TEST_F(MarkupBuilderTest, AControlPastTheBuildsBudgetIsASkinFailure) {
  Write(L"row.xml", "<Window><Control/></Window>");
  std::string full = "<Window><VBox>";
  for (int i = 0; i < 99; ++i)
    full += "<Include source=\"row.xml\" count=\"1000\"/>";
  full += "<Include source=\"row.xml\" count=\"999\"/></VBox></Window>";
  Write(L"full.xml", full);
  Write(L"over.xml", full.substr(0, full.size() - 16) + "<Control/></VBox></Window>");
  Write(L"fan1.xml", "<Window><Include source=\"fan2.xml\" count=\"1000\"/></Window>");
  Write(L"fan2.xml", "<Window><Include source=\"fan3.xml\" count=\"1000\"/></Window>");
  Write(L"fan3.xml", "<Window><Include source=\"row.xml\" count=\"1000\"/></Window>");
  Write(L"empty_fan1.xml",
        "<Window><Include source=\"empty_fan2.xml\" count=\"1000\"/></Window>");
  Write(L"empty_fan2.xml",
        "<Window><Include source=\"empty_fan3.xml\" count=\"1000\"/></Window>");
  Write(L"empty_fan3.xml", "<Window><Include source=\"empty.xml\" count=\"1000\"/></Window>");
  Write(L"empty.xml", "<Window></Window>");

  std::unique_ptr<ui::Control> built = Build(L"full.xml");
  ASSERT_NE(nullptr, built);
  EXPECT_EQ(ui::kMaxControlsPerBuild - 1, static_cast<ui::Box*>(built.get())->GetCount());
  built.reset();
  EXPECT_TRUE(skin_failures.empty());

  for (const wchar_t* layout : {L"over.xml", L"fan1.xml", L"empty_fan1.xml"}) {
    SCOPED_TRACE(layout);
    skin_failures.clear();
    EXPECT_EQ(nullptr, Build(layout));
    ASSERT_EQ(1u, skin_failures.size());
    EXPECT_EQ(std::wstring(L"Tessel|Failed to load xml file ") + layout, skin_failures[0]);
  }

  // Into a parent: what the build added stays the parent's, the rest is
  // never made.
  skin_failures.clear();
  ui::VBox parent;
  ui::MarkupBuilder builder;
  builder.Create(L"fan1.xml", nullptr, nullptr, &parent);
  EXPECT_EQ(1u, skin_failures.size());
  EXPECT_TRUE(builder.failure_reported());
  EXPECT_GT(parent.GetCount(), 0);
  EXPECT_LE(parent.GetCount(), ui::kMaxControlsPerBuild);
}

// The file names of Include elements, opened or not: a layout outside the
// resource root is a sentinel that makes a control whenever it is read.
TEST_F(MarkupBuilderTest, IncludeSourcesOpenOnlyBelowTheResourceRoot) {
  const std::wstring root = dir_.Join(L"root");
  ui::UiGlobals::SetResourcePath(root);
  Write(L"root\\inside.xml", "<Window><Control name=\"inside\"/></Window>");
  Write(L"root\\sub\\nested.xml", "<Window><Control name=\"nested\"/></Window>");
  Write(L"outside.xml", "<Window><Control name=\"sentinel\"/></Window>");
  const std::wstring outside = dir_.Join(L"outside.xml");
  // "Z:\\tmp\\..." without its drive: the same file through other forms.
  const std::wstring drive_less = outside.substr(2);
  struct Case {
    std::wstring source;
    bool opened;
  } const cases[] = {
      {L"inside.xml", true},
      {L"sub/nested.xml", true},
      {L"sub\\..\\inside.xml", true},
      {L"..\\outside.xml", false},
      {L"sub/../../outside.xml", false},
      {L"./sub/..\\..\\outside.xml", false},
      {root + L"\\inside.xml", true},
      {outside, false},
      {root + L"\\..\\outside.xml", false},
      {L"\\\\?\\" + outside, false},
      {L"\\\\.\\" + outside, false},
      {L"\\\\?\\" + root + L"\\inside.xml", false},
      {L"\\\\localhost\\Z$" + drive_less, false},
      {L"//localhost/Z$" + drive_less, false},
      {drive_less, false},
      {outside.substr(0, 2) + L"outside.xml", false},
  };
  for (const Case& c : cases) {
    const std::wstring layout =
        L"<Window><VBox><Include source=\"" + c.source + L"\"/></VBox></Window>";
    std::unique_ptr<ui::Control> built = Build(layout);
    auto* box = dynamic_cast<ui::Box*>(built.get());
    ASSERT_NE(nullptr, box) << c.source;
    EXPECT_EQ(c.opened ? 1 : 0, box->GetCount()) << c.source;
  }
}

TEST_F(MarkupBuilderTest, EventsBindEveryTypeToEveryReceiver) {
  CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 100, 100)));
  ui::MarkupBuilder builder;
  ui::Control* root = builder.Create(
      L"<Window><VBox>"
      L"<Control name=\"x\"><Event type=\"buttondown mouseenter\" receiver=\"y z\" "
      L"applyattribute=\"visible=&quot;false&quot;\"/></Control>"
      L"<Control name=\"y\"/><Control name=\"z\"/>"
      L"<BubbledEvent type=\"buttondown\" receiver=\"y\" "
      L"applyattribute=\"enabled=&quot;false&quot;\"/>"
      L"</VBox></Window>",
      nullptr, &window);
  ASSERT_NE(nullptr, root);
  window.AttachRoot(root);
  ui::Control* x = window.FindControlByName(L"x");
  ASSERT_NE(nullptr, x);
  size_t handlers = 0;
  for (const auto& entry : x->xml_events())
    handlers += entry.second.size();
  EXPECT_EQ(4u, handlers);
  x->SendEvent(ui::kEvMouseEnter);
  EXPECT_FALSE(window.FindControlByName(L"y")->IsVisible());
  EXPECT_FALSE(window.FindControlByName(L"z")->IsVisible());
}

// A skin handler whose attribute list fires its own event again is not run
// inside itself, and skin handlers nest at most kMaxSkinEventNesting deep: a
// check box whose select unselects it (and whose unselect selects it) stops
// at once, and a chain of check boxes each selecting the next stops at the
// bound. Unguarded, the flip recursed until the stack ran out.
TEST_F(MarkupBuilderTest, SkinHandlersNeverRunInsideThemselvesNorNestPastTheBound) {
  CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 100, 100)));
  constexpr int kChain = 40;
  std::wstring layout =
      L"<Window><VBox>"
      L"<CheckBox name=\"flip\">"
      L"<Event type=\"select\" receiver=\"flip\" applyattribute=\"selected=&quot;false&quot;\"/>"
      L"<Event type=\"unselect\" receiver=\"flip\" applyattribute=\"selected=&quot;true&quot;\"/>"
      L"</CheckBox>";
  for (int k = 0; k < kChain; ++k) {
    layout += L"<CheckBox name=\"c" + std::to_wstring(k) + L"\"><Event type=\"select\" receiver=\"c" +
              std::to_wstring(k + 1) + L"\" applyattribute=\"selected=&quot;true&quot;\"/></CheckBox>";
  }
  layout += L"</VBox></Window>";
  ui::MarkupBuilder builder;
  ui::Control* root = builder.Create(layout, nullptr, &window);
  ASSERT_NE(nullptr, root);
  window.AttachRoot(root);

  ui::Control* flip = window.FindControlByName(L"flip");
  ASSERT_NE(nullptr, flip);
  flip->SetAttribute(L"selected", L"true");
  bool selected = false;
  ASSERT_TRUE(ui::IsCheckBoxSelected(flip, &selected));
  EXPECT_TRUE(selected) << "select, unselect, select again without its handler";

  window.FindControlByName(L"c0")->SetAttribute(L"selected", L"true");
  for (int k = 0; k < kChain; ++k) {
    ASSERT_TRUE(ui::IsCheckBoxSelected(window.FindControlByName(L"c" + std::to_wstring(k)), &selected));
    EXPECT_EQ(k <= ui::kMaxSkinEventNesting, selected) << k;
  }
}

// A build binds at most kMaxEventBindingsPerBuild skin handlers (one per
// type and receiver) and nests elements at most kMaxBuildNesting deep across
// its includes; one more of either is a skin failure. Unbounded, 80 KB of
// text bound 400 million handlers, and includes nested 8,000 boxes deep.
TEST_F(MarkupBuilderTest, BindingsAndNestingAcrossIncludesPastTheBuildsBudgetAreASkinFailure) {
  auto events = [](int receivers) {
    std::string text = "<Window><VBox><Control><Event type=\"buttondown\" receiver=\"";
    for (int k = 0; k < receivers; ++k)
      text += "r ";
    return text + "\" applyattribute=\"width=&quot;1&quot;\"/></Control></VBox></Window>";
  };
  // 128 boxes round an include of a file nesting `inner` boxes: 129 levels
  // down to the include, `inner` more below it.
  auto nested = [](int inner) {
    std::string text = "<Window>";
    for (int k = 0; k < inner; ++k)
      text += "<VBox>";
    for (int k = 0; k < inner; ++k)
      text += "</VBox>";
    return text + "</Window>";
  };
  std::string outer = "<Window>";
  for (int k = 0; k < 128; ++k)
    outer += "<VBox>";
  outer += "<Include source=\"inner.xml\"/>";
  for (int k = 0; k < 128; ++k)
    outer += "</VBox>";
  outer += "</Window>";
  Write(L"outer.xml", outer);
  struct Case {
    const char* what;
    std::wstring file;
    std::string inner;
    std::string text;
    bool fails;
  } const cases[] = {
      {"bindings at the bound", L"events.xml", "", events(ui::kMaxEventBindingsPerBuild), false},
      {"one binding more", L"events.xml", "", events(ui::kMaxEventBindingsPerBuild + 1), true},
      {"nesting at the bound", L"outer.xml", nested(ui::kMaxBuildNesting - 129), "", false},
      {"one level more", L"outer.xml", nested(ui::kMaxBuildNesting - 128), "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.text.empty())
      Write(c.file, c.text);
    if (!c.inner.empty())
      Write(L"inner.xml", c.inner);
    skin_failures.clear();
    std::unique_ptr<ui::Control> built = Build(c.file);
    EXPECT_EQ(c.fails, built == nullptr);
    EXPECT_EQ(c.fails ? 1u : 0u, skin_failures.size());
  }
}

TEST_F(MarkupBuilderTest, FillBoxLetsTheFirstElementDescribeTheBox) {
  Write(L"fill.xml",
        "<Window><Class name=\"ignored_here\" value=\"\"/>"
        "<VBox name=\"described\" width=\"77\"><Control/><Control/></VBox>"
        "<Control name=\"beside\"/></Window>");
  for (bool cached : {false, true}) {
    for (int round = 0; round < 2; ++round) {
      ui::VBox box;
      if (cached)
        ui::UiGlobals::FillBoxWithCache(&box, L"fill.xml", nullptr);
      else
        ui::UiGlobals::FillBox(&box, L"fill.xml", nullptr);
      EXPECT_EQ(L"described", box.GetName());
      EXPECT_EQ(77, box.GetFixedWidth());
      EXPECT_EQ(2, box.GetCount());
    }
  }
  EXPECT_EQ(1u, ui::UiGlobals::LayoutCacheSize());
}

// With the skin archive open a layout comes from it before the disk, and so
// do the layouts it includes; a member that is empty or not UTF-8 never
// falls back to the disk; a byte-order mark loads as on disk.
TEST_F(MarkupBuilderTest, LayoutsComeFromTheArchiveBeforeTheDisk) {
  auto member = [&](const wchar_t* name, const std::string& data) {
    test::ZipMember m;
    const std::wstring entry = ui::ResourcePath::ToZipEntryName(dir_.Join(name));
    m.name.assign(entry.begin(), entry.end());  // the temporary folder's path is ASCII
    m.data = data;
    return m;
  };
  const std::string archive = test::BuildZip({
      member(L"main.xml",
             "<Window><VBox name=\"zipped\"><Include source=\"row.xml\" count=\"2\"/>"
             "<Include source=\"disk_only.xml\"/></VBox></Window>"),
      member(L"row.xml", "<Window><Control name=\"zipped row\"/></Window>"),
      member(L"bom.xml", "\xEF\xBB\xBF<Window><VBox name=\"bom\"/></Window>"),
      member(L"not_utf8.xml", "<Window><VBox name=\"\xC3\x28\"/></Window>"),
      member(L"empty.xml", ""),
  });
  auto handle = ui::OpenZipArchive(archive.data(), static_cast<uint32_t>(archive.size()),
                                   ui::kZipSourceMemory, "");
  ASSERT_NE(nullptr, handle);
  ui::UiGlobals::SetResourceZip(std::move(handle));
  for (const wchar_t* name : {L"main.xml", L"row.xml", L"not_utf8.xml", L"empty.xml"})
    Write(name, "<Window><VBox name=\"disk\"/></Window>");
  Write(L"disk_only.xml", "<Window><Control name=\"disk row\"/></Window>");

  std::unique_ptr<ui::Control> built = Build(L"main.xml");
  auto* box = dynamic_cast<ui::Box*>(built.get());
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(L"zipped", box->GetName());
  ASSERT_EQ(3, box->GetCount());
  EXPECT_EQ(L"zipped row", box->GetItemAt(1)->GetName());
  EXPECT_EQ(L"disk row", box->GetItemAt(2)->GetName());
  built = Build(L"bom.xml");
  ASSERT_NE(nullptr, built);
  EXPECT_EQ(L"bom", built->GetName());
  // Bytes that are not UTF-8 make the archive's layout malformed; the disk's
  // file of the same name does not stand in for it.
  EXPECT_EQ(nullptr, Build(L"not_utf8.xml"));
  EXPECT_EQ(nullptr, Build(L"empty.xml"));
  ui::UiGlobals::CloseResourceZip();
}

// A layout of `size` bytes making one control named "big".
std::string LayoutOf(size_t size) {
  const std::string head = "<Window><Control name=\"big\"/>";
  const std::string tail = "</Window>";
  return head + std::string(size - head.size() - tail.size(), ' ') + tail;
}

// The markup bound holds for layouts from the archive as from the disk: one
// above it is neither unpacked nor parsed.
TEST_F(MarkupBuilderTest, LayoutsAboveTheMarkupBoundAreRefusedFromEitherSource) {
  struct Case {
    const char* what;
    bool archive;
    size_t size;
    bool built;
  } const cases[] = {
      {"archive, at the bound", true, ui::kMaxMarkupFileSize, true},
      {"archive, one byte above", true, ui::kMaxMarkupFileSize + 1, false},
      {"archive, 60 MiB", true, 60u << 20, false},
      {"disk, at the bound", false, ui::kMaxMarkupFileSize, true},
      {"disk, one byte above", false, ui::kMaxMarkupFileSize + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::DeleteFileW(dir_.Join(L"big.xml").c_str());
    ui::UiGlobals::CloseResourceZip();
    std::string archive;
    if (c.archive) {
      test::ZipMember member;
      const std::wstring entry = ui::ResourcePath::ToZipEntryName(dir_.Join(L"big.xml"));
      member.name.assign(entry.begin(), entry.end());  // the temporary folder's path is ASCII
      member.data = LayoutOf(c.size);
      archive = test::BuildZip({member});
      auto handle = ui::OpenZipArchive(archive.data(), static_cast<uint32_t>(archive.size()),
                                       ui::kZipSourceMemory, "");
      ASSERT_NE(nullptr, handle);
      ui::UiGlobals::SetResourceZip(std::move(handle));
    } else {
      Write(L"big.xml", LayoutOf(c.size));
    }
    std::unique_ptr<ui::Control> built = Build(L"big.xml");
    EXPECT_EQ(c.built, built != nullptr);
    ui::UiGlobals::CloseResourceZip();
  }
}

TEST_F(MarkupBuilderTest, UnknownTagsAndStrayTopLevelControlsLeaveNothingBehind) {
  std::unique_ptr<ui::Control> built = Build(
      L"<Window><VBox><Mystery><Control name=\"inner\"/></Mystery>"
      L"<Control name=\"after\"/></VBox></Window>");
  auto* box = dynamic_cast<ui::Box*>(built.get());
  ASSERT_NE(nullptr, box);
  ASSERT_EQ(1, box->GetCount());
  EXPECT_EQ(L"after", box->GetItemAt(0)->GetName());

  // Controls beside the first top-level one have no owner: they are
  // destroyed, not leaked.
  std::vector<std::weak_ptr<pbase::WeakFlag>> probes;
  auto make_probe = [&](const std::wstring& tag) -> ui::Control* {
    if (tag != L"Probe")
      return nullptr;
    auto* probe = new RecordingControl();
    probes.push_back(probe->GetWeakFlag());
    return probe;
  };
  built = Build(L"<Window><Probe/><Probe/><VBox/><Probe/></Window>", make_probe);
  ASSERT_EQ(3u, probes.size());
  EXPECT_FALSE(probes[0].expired());
  EXPECT_TRUE(probes[1].expired());
  EXPECT_TRUE(probes[2].expired());
}

}  // namespace
