// The child box on real files in a throwaway resource folder: a file that
// cannot be built leaves it empty, several child boxes of one file parse it
// once and get their own controls, the built controls join the window's
// name map, files that load themselves, each other or a long chain of
// others stay bounded, and every load into one window spends that window's
// one element budget.
#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/child_box.h"
#include "ui/markup/layout_cache.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/skin_limits.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window_impl_base.h"

namespace {

using namespace std::string_literals;

class ChildBoxTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::UiGlobals::SetErrorReporter(
        [this](const std::wstring&, const std::wstring& text) { errors_.push_back(text); });
    ui::UiGlobals::SetResourcePath(dir_.path() + L"\\");
  }
  // Builds `xml` (layout text) with no window, then makes it the root of a
  // window, which binds and initialises the tree (a child box loads its file
  // then); the window owns the result.
  ui::Control* Build(const std::wstring& xml) {
    if (window_.GetHWND() == nullptr)
      EXPECT_NE(nullptr, window_.CreateAndBind(ui::Rect(0, 0, 200, 100)));
    ui::MarkupBuilder builder;
    ui::Control* root = builder.Create(xml, nullptr, nullptr);
    if (root != nullptr)
      window_.AttachRoot(root);
    return root;
  }
  // The first child box of `root`'s subtree, in list order.
  static ui::ChildBox* FirstChildBox(ui::Control* root) {
    return dynamic_cast<ui::ChildBox*>(root->FindControl(
        [](ui::Control* control, void*) -> ui::Control* {
          return dynamic_cast<ui::ChildBox*>(control) ? control : nullptr;
        },
        nullptr, 0));
  }
  // How many child boxes of `root`'s subtree hold something.
  static int FilledChildBoxes(ui::Control* root) {
    int filled = 0;
    root->FindControl(
        [&filled](ui::Control* control, void*) -> ui::Control* {
          if (auto* child = dynamic_cast<ui::ChildBox*>(control))
            filled += child->GetCount() > 0 ? 1 : 0;
          return nullptr;
        },
        nullptr, 0);
    return filled;
  }

  test::TempDir dir_;
  std::vector<std::wstring> errors_;
  test::CountingWindow window_;
};

TEST_F(ChildBoxTest, AFileThatCannotBeBuiltLeavesItEmpty) {
  struct Case {
    const char* name;
    const wchar_t* attribute;  // the child box's "xmlfile", or none
    bool write;                // whether the file exists
    std::string content;
  } const cases[] = {
      {"no xmlfile", nullptr, false, ""},
      {"missing file", L"missing.xml", false, ""},
      {"empty file", L"empty.xml", true, ""},
      {"cut short", L"short.xml", true, "<Window><VBox><Control name=\"x\"/>"},
      {"not a box at the top", L"control.xml", true, "<Window><Control name=\"x\"/></Window>"},
      {"binary", L"binary.xml", true, "\xff\xfe\x00<\x01\x02<Window"s},
      {"no control", L"none.xml", true, "<Window></Window>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring element = L"<ChildBox name=\"child\"";
    if (c.attribute) {
      element += std::wstring(L" xmlfile=\"") + c.attribute + L"\"";
      if (c.write)
        dir_.WriteFile(c.attribute, c.content);
    }
    element += L"/>";
    ui::Control* root = Build(L"<Window><VBox>" + element + L"</VBox></Window>");
    ASSERT_NE(nullptr, root);
    ui::ChildBox* child = FirstChildBox(root);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(0, child->GetCount());
  }
}

TEST_F(ChildBoxTest, OneFileIsParsedOnceForSeveralBoxes) {
  dir_.WriteFile(L"piece.xml",
                 "<Window><VBox name=\"piece\"><Control name=\"leaf\"/></VBox></Window>");
  const size_t cached_before = ui::UiGlobals::LayoutCacheSize();
  ui::Control* root =
      Build(L"<Window><VBox><ChildBox xmlfile=\"piece.xml\"/><ChildBox xmlfile=\"piece.xml\"/>"
            L"</VBox></Window>");
  ASSERT_NE(nullptr, root);
  auto* column = dynamic_cast<ui::Box*>(root);
  ASSERT_NE(nullptr, column);
  std::vector<ui::Box*> pieces;
  for (int i = 0; i < 2; ++i) {
    auto* child = dynamic_cast<ui::ChildBox*>(column->GetItemAt(static_cast<size_t>(i)));
    ASSERT_NE(nullptr, child);
    ASSERT_EQ(1, child->GetCount());
    auto* piece = dynamic_cast<ui::Box*>(child->GetItemAt(0));
    ASSERT_NE(nullptr, piece);
    EXPECT_EQ(L"piece", piece->GetName());
    ASSERT_EQ(1, piece->GetCount());
    EXPECT_EQ(L"leaf", piece->GetItemAt(0)->GetName());
    pieces.push_back(piece);
  }
  EXPECT_NE(pieces[0], pieces[1]) << "each child box has its own controls";
  EXPECT_EQ(cached_before + 1, ui::UiGlobals::LayoutCacheSize());

  // A later child box of the same file is built from the parsed layout, not
  // from the file as it is now.
  dir_.WriteFile(L"piece.xml", "<Window><HBox name=\"changed\"/></Window>");
  ui::Control* again = Build(L"<Window><VBox><ChildBox xmlfile=\"piece.xml\"/></VBox></Window>");
  ui::ChildBox* child = FirstChildBox(again);
  ASSERT_NE(nullptr, child);
  ASSERT_EQ(1, child->GetCount());
  EXPECT_EQ(L"piece", child->GetItemAt(0)->GetName());
}

// A layout of `size` bytes whose box holds one control.
std::string LayoutOfSize(size_t size) {
  const std::string head = "<Window><VBox><Control/></VBox>";
  const std::string tail = "</Window>";
  return head + std::string(size - head.size() - tail.size(), ' ') + tail;
}

// The parsed layouts are kept once per file, however its path is spelt, and
// within their bytes together; the child boxes of one window spend the
// window's bytes each time they build a file, cached or not.
TEST_F(ChildBoxTest, LayoutsAreKeptOncePerFileAndEveryLoadSpendsTheWindowsBytes) {
  ui::ClearLayoutCache();
  const std::string piece = "<Window><VBox name=\"piece\"><Control/></VBox></Window>";
  dir_.WriteFile(L"sub\\piece.xml", piece);
  std::wstring spellings;
  for (int i = 0; i < 100; ++i) {
    std::wstring path = i % 2 ? L"sub/" : L"sub\\";
    for (int dots = 0; dots < i % 7; ++dots)
      path += L"./";
    if (i % 5 == 0)
      path += L"other/../";
    path += i % 3 == 0 ? L"PIECE.xml" : L"piece.xml";
    spellings += L"<ChildBox xmlfile=\"" + path + L"\"/>";
  }
  ui::Control* root = Build(L"<Window><VBox>" + spellings + L"</VBox></Window>");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(100, FilledChildBoxes(root));
  EXPECT_EQ(1u, ui::UiGlobals::LayoutCacheSize());
  EXPECT_EQ(piece.size(), ui::LayoutCacheBytes());
  EXPECT_TRUE(errors_.empty());

  // A hundred child boxes of one 4 MiB layout in one window: the bytes the
  // window may build from hold a few of them, and the failure is said once.
  const size_t big = ui::kMaxMarkupFileSize;
  dir_.WriteFile(L"big.xml", LayoutOfSize(big));
  std::wstring boxes;
  for (int i = 0; i < 100; ++i)
    boxes += L"<ChildBox xmlfile=\"big.xml\"/>";
  test::CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 200, 100)));
  ui::MarkupBuilder builder;
  ui::Control* many = builder.Create(L"<Window><VBox>" + boxes + L"</VBox></Window>", nullptr,
                                     nullptr);
  ASSERT_NE(nullptr, many);
  window.AttachRoot(many);
  EXPECT_GE(FilledChildBoxes(many), 1);
  EXPECT_LE(FilledChildBoxes(many), static_cast<int>(ui::kMaxMarkupBytesPerBuild / big));
  EXPECT_EQ(1u, errors_.size());

  // Distinct large layouts: the cache keeps what its bytes hold, and a
  // layout it cannot keep is still built.
  for (int i = 0; i < 12; ++i) {
    const std::wstring name = L"big" + std::to_wstring(i) + L".xml";
    dir_.WriteFile(name, LayoutOfSize(big));
    std::unique_ptr<ui::Box> box(ui::UiGlobals::CreateBoxWithCache(name, nullptr));
    EXPECT_NE(nullptr, box);
    EXPECT_LE(ui::LayoutCacheBytes(), ui::kMaxLayoutCacheBytes);
  }
}

TEST_F(ChildBoxTest, InAWindowTheContentIsBuiltOnceAndItsNamesAreFound) {
  dir_.WriteFile(L"named.xml",
                 "<Window><VBox name=\"piece\"><Control name=\"leaf\"/></VBox></Window>");
  test::CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 200, 100)));
  ui::MarkupBuilder builder;
  ui::Control* root = builder.Create(
      L"<Window><VBox><ChildBox name=\"child\" xmlfile=\"named.xml\"/></VBox></Window>", nullptr,
      &window);
  ASSERT_NE(nullptr, root);
  // Attaching binds the whole tree again, with init.
  window.AttachRoot(root);
  auto* child = dynamic_cast<ui::ChildBox*>(window.FindControlByName(L"child"));
  ASSERT_NE(nullptr, child);
  EXPECT_EQ(1, child->GetCount()) << "one copy of the file's controls";
  ui::Control* leaf = window.FindControlByName(L"leaf");
  ASSERT_NE(nullptr, leaf);
  EXPECT_EQ(&window, leaf->GetWindow());
}

TEST_F(ChildBoxTest, FilesThatLoadThemselvesStayBounded) {
  dir_.WriteFile(L"self.xml", "<Window><VBox><ChildBox xmlfile=\"self.xml\"/></VBox></Window>");
  dir_.WriteFile(L"a.xml", "<Window><VBox><ChildBox xmlfile=\"b.xml\"/></VBox></Window>");
  dir_.WriteFile(L"b.xml", "<Window><VBox><ChildBox xmlfile=\"A.XML\"/></VBox></Window>");
  // A chain of distinct files, each loading the next.
  const int kChain = ui::kMaxChildBoxDepth + 8;
  for (int i = 0; i < kChain; ++i) {
    const std::string next = "chain" + std::to_string(i + 1) + ".xml";
    dir_.WriteFile(L"chain" + std::to_wstring(i) + L".xml",
                   "<Window><VBox><ChildBox xmlfile=\"" + next + "\"/></VBox></Window>");
  }
  struct Case {
    const wchar_t* file;
    int filled;
  } const cases[] = {
      {L"self.xml", 1},
      {L"a.xml", 2},
      {L"chain0.xml", ui::kMaxChildBoxDepth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
    test::CountingWindow window;
    ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 200, 100)));
    ui::MarkupBuilder builder;
    ui::Control* root = builder.Create(
        std::wstring(L"<Window><VBox><ChildBox xmlfile=\"") + c.file + L"\"/></VBox></Window>",
        nullptr, &window);
    ASSERT_NE(nullptr, root);
    window.AttachRoot(root);
    EXPECT_EQ(c.filled, FilledChildBoxes(root));
  }
}

// A window built from "window.xml" below the resource root; it deletes
// itself after its final message.
class SkinWindow : public ui::WindowImplBase {
 public:
  std::wstring GetWindowClassName() const override { return L"TvlChildBoxSkinWindow"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return L"window.xml"; }
};

int CountControls(ui::Control* root) {
  int count = 0;
  root->FindControl(
      [](ui::Control*, void* data) -> ui::Control* {
        ++*static_cast<int*>(data);
        return nullptr;
      },
      &count, 0);
  return count;
}

// Child boxes whose files hold child boxes, and one file of more controls
// than a window may hold, met the two ways a window meets them: a tree
// built alone and then attached (every load after the build, each a build
// of its own before) and the window's own skin (loads inside its build).
// Either way the window holds at most one budget of controls, the failure is
// reported once, and the window keeps what its layout declares beside the
// child boxes; a child box after the failed load gets nothing.
TEST_F(ChildBoxTest, LoadsIntoOneWindowSpendItsOneBudget) {
  std::string leaf = "<Window><VBox>";
  for (int i = 0; i < 20; ++i)
    leaf += "<Control/>";
  dir_.WriteFile(L"leaf.xml", leaf + "</VBox></Window>");
  std::string middle = "<Window><VBox>";
  for (int i = 0; i < 300; ++i)
    middle += "<ChildBox xmlfile=\"leaf.xml\"/>";
  dir_.WriteFile(L"middle.xml", middle + "</VBox></Window>");
  std::string big = "<Window><VBox>";
  for (int i = 0; i < 2 * ui::kMaxControlsPerBuild; ++i)
    big += "<Control/>";
  dir_.WriteFile(L"big.xml", big + "</VBox></Window>");
  std::wstring fan;
  for (int i = 0; i < 40; ++i)
    fan += L"<ChildBox xmlfile=\"middle.xml\"/>";

  struct Case {
    const char* name;
    std::wstring body;
    bool window_skin;
  } const cases[] = {
      {"child boxes of child boxes, loaded after the build", fan, false},
      {"one file past the budget, loaded after the build", L"<ChildBox xmlfile=\"big.xml\"/>",
       false},
      {"child boxes of child boxes in the window's skin", fan, true},
      {"one file past the budget in the window's skin", L"<ChildBox xmlfile=\"big.xml\"/>",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors_.clear();
    const std::wstring layout = L"<Window size=\"200,100\" shadowattached=\"false\">"
                                L"<VBox name=\"top\">" + c.body +
                                L"<Control name=\"after\"/>"
                                L"<ChildBox name=\"late\" xmlfile=\"leaf.xml\"/></VBox></Window>";
    std::unique_ptr<test::CountingWindow> plain;
    ui::Window* window = nullptr;
    if (c.window_skin) {
      dir_.WriteFile(L"window.xml", std::string(layout.begin(), layout.end()));
      auto* form = new SkinWindow();
      ASSERT_NE(nullptr, form->Create(nullptr, L"Test", WS_POPUP, 0, true, ui::Rect(0, 0, 200, 100)))
          << "no window, reports: " << errors_.size() << " "
          << (errors_.empty() ? std::string() : std::string(errors_.back().begin(), errors_.back().end()));
      window = form;
    } else {
      plain = std::make_unique<test::CountingWindow>();
      ASSERT_NE(nullptr, plain->CreateAndBind(ui::Rect(0, 0, 200, 100)));
      ui::MarkupBuilder builder;
      ui::Control* root = builder.Create(layout, nullptr, nullptr);
      ASSERT_NE(nullptr, root);
      plain->AttachRoot(root);
      window = plain.get();
    }
    ASSERT_NE(nullptr, window->GetRoot());
    // The layout's own few controls come on top when it was built alone.
    EXPECT_LE(CountControls(window->GetRoot()), ui::kMaxControlsPerBuild + 64);
    ASSERT_EQ(1u, errors_.size());
    EXPECT_EQ(0u, errors_[0].rfind(L"Failed to load xml file ", 0));
    EXPECT_NE(nullptr, window->FindControlByName(L"after"));
    auto* late = dynamic_cast<ui::ChildBox*>(window->FindControlByName(L"late"));
    ASSERT_NE(nullptr, late);
    EXPECT_EQ(0, late->GetCount());
    if (c.window_skin)
      ::DestroyWindow(window->GetHWND());
  }
}

}  // namespace
