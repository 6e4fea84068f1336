// Seeded mutations of a layout of list boxes (nested lists, disabled and
// hidden elements, plain controls among the elements, hostile attribute
// values), built into a real window, laid out and then worked by a random
// run of keys, wheel notches, clicks, selections in and out of range,
// inserts, removals, moves and hidden elements. After every step the list
// keeps its promises: the selection is -1 or an element that looks
// selected, and every element the list holds knows its place. Whatever the
// text: no crash, no hang, and every control is gone with its window.
#include <windows.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/markup_mutator.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/list_box.h"
#include "ui/box/list_container_element.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace {

constexpr int kLayouts = 1000;
constexpr int kSteps = 24;

const char kLayout[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Window size=\"240,160\">\n"
    "  <VListBox name=\"list\" vscrollbar=\"true\" scrollselect=\"true\" padding=\"0,4,0,4\">\n"
    "    <ListContainerElement height=\"30\" text=\"a\"/>\n"
    "    <ListContainerElement height=\"30\" enabled=\"false\"/>\n"
    "    <Control height=\"20\"/>\n"
    "    <ListContainerElement height=\"30\" visible=\"false\"/>\n"
    "    <ListContainerElement height=\"60\" selected=\"true\" group=\"g\">\n"
    "      <VListBox><ListContainerElement height=\"20\"/><ListContainerElement "
    "height=\"20\"/></VListBox>\n"
    "    </ListContainerElement>\n"
    "    <ListContainerElement height=\"30\" group=\"g\" mouse=\"false\"/>\n"
    "    <ListContainerElement height=\"30\" keyboard=\"false\"/>\n"
    "  </VListBox>\n"
    "</Window>\n";

// Fragments that steer the build into the lists' branches.
const std::vector<const char*> kTokens = {
    "<ListBox>",
    "</ListBox>",
    "<HListBox hscrollbar=\"true\">",
    "</HListBox>",
    "<ListContainerElement height=\"30\"/>",
    "<ListContainerElement>",
    "</ListContainerElement>",
    " scrollselect=\"true\"",
    " enabled=\"false\"",
    " visible=\"false\"",
    " height=\"",
    "-1",
    "2147483647",
};

// Values the lists' and elements' attributes must take without harm.
const std::vector<const char*> kHostileValues = {
    "",      "-1",       "0",    "1",         "-2147483648", "2147483647", "4294967296",
    "1e308", "nan",      "true", "false",     "auto",        "stretch",    "g",
    " \t",   "\xff\xfe", "1,2",  "0,-5,0,-5", "99999,99999",
};
const std::vector<const char*> kValueAttributes = {
    " height=\"", " scrollselect=\"", " padding=\"",    " enabled=\"", " visible=\"",
    " group=\"",  " selected=\"",     " vscrollbar=\"", " mouse=\"",   " keyboard=\"",
};

// The lists of the subtree, outermost first.
std::vector<ui::ListBox*> FindLists(ui::Control* root) {
  std::vector<ui::ListBox*> lists;
  root->FindControl(
      [&lists](ui::Control* control, void*) -> ui::Control* {
        if (auto* list = dynamic_cast<ui::ListBox*>(control))
          lists.push_back(list);
        return nullptr;
      },
      nullptr, 0);
  return lists;
}

// Weak flags of every control of `root`'s subtree.
std::vector<std::weak_ptr<pbase::WeakFlag>> Follow(ui::Control* root) {
  std::vector<std::weak_ptr<pbase::WeakFlag>> flags;
  root->FindControl(
      [&flags](ui::Control* control, void*) -> ui::Control* {
        flags.push_back(control->GetWeakFlag());
        return nullptr;
      },
      nullptr, 0);
  return flags;
}

// The list's promises; a message naming the first one broken, or empty.
std::string BrokenPromise(ui::ListBox* list) {
  const int32_t selection = list->GetCurSel();
  if (selection < -1 || selection >= list->GetCount())
    return "selection " + std::to_string(selection) + " out of range";
  if (selection >= 0) {
    auto* element =
        dynamic_cast<ui::ListContainerElement*>(list->GetItemAt(static_cast<size_t>(selection)));
    if (element == nullptr || !element->IsSelected())
      return "selection " + std::to_string(selection) + " is no selected element";
  }
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    auto* element =
        dynamic_cast<ui::ListContainerElement*>(list->GetItemAt(static_cast<size_t>(i)));
    if (element != nullptr && element->GetOwner() == list && element->GetIndex() != i)
      return "element at " + std::to_string(i) + " says " + std::to_string(element->GetIndex());
  }
  return std::string();
}

// One random step on `list` of `window`.
void Step(test::CountingWindow& window, ui::ListBox* list, std::mt19937& random) {
  const HWND hwnd = window.GetHWND();
  const int count = list->GetCount();
  const int index = static_cast<int>(random() % static_cast<unsigned>(count + 3)) - 1;
  const LPARAM point =
      test::MakePoint(static_cast<int>(random() % 240), static_cast<int>(random() % 160));
  static const WPARAM kKeys[] = {VK_UP, VK_DOWN, VK_HOME, VK_END, VK_NEXT, VK_RETURN, VK_SPACE};
  switch (random() % 10) {
    case 0:
      ::SendMessageW(hwnd, WM_KEYDOWN, kKeys[random() % (sizeof(kKeys) / sizeof(kKeys[0]))], 0);
      break;
    case 1:
      ::SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, random() % 2 ? 120 : 0xFF88), point);
      break;
    case 2:
      ::SendMessageW(hwnd, WM_LBUTTONDOWN, 0, point);
      ::SendMessageW(hwnd, WM_LBUTTONUP, 0, point);
      break;
    case 3:
      list->SelectItem(index, random() % 2 == 0, random() % 2 == 0);
      break;
    case 4: {
      auto* element = new ui::ListContainerElement();
      element->SetFixedHeight(25, false);
      if (!list->InsertElementAt(element, static_cast<size_t>(index < 0 ? count + 5 : index)))
        delete element;
      break;
    }
    case 5:
      list->RemoveElementAt(static_cast<size_t>(index < 0 ? 0 : index));
      break;
    case 6:
      if (ui::Control* child = list->GetItemAt(static_cast<size_t>(index < 0 ? 0 : index)))
        list->SetItemIndex(child, random() % static_cast<unsigned>(count + 1));
      break;
    case 7:
      if (auto* element = dynamic_cast<ui::ListContainerElement*>(
              list->GetItemAt(static_cast<size_t>(index < 0 ? 0 : index)))) {
        element->SetVisibleAnimated(random() % 2 == 0);
      }
      break;
    case 8:
      list->SetSelectNextWhenActiveRemoved(random() % 2 == 0);
      list->SetPos(ui::Rect(0, 0, 240, 100 + static_cast<int>(random() % 60)));
      break;
    default:
      if (random() % 8 == 0)
        list->RemoveAll();
      else
        ::SendMessageW(hwnd, ui::kMsgDeleteQueuedControls, 0, 0);
      break;
  }
}

class ListMutationTest : public test::UiTest {
 protected:
  void SetUp() override {
    test::UiTest::SetUp();
    ui::UiGlobals::SetErrorReporter([](const std::wstring&, const std::wstring&) {});
  }
};

TEST_F(ListMutationTest, MutatedListsKeepTheirSelectionAndNeverOutliveTheirWindow) {
  std::mt19937 random(20261213);
  auto context = ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
  ASSERT_TRUE(context);
  context->Resize(240, 160);
  int built = 0;
  for (int n = 0; n < kLayouts; ++n) {
    SCOPED_TRACE(n);
    // Three runs in four keep the structure and take hostile values (a
    // structure the parser refuses builds no list to work); the fourth edits
    // the text itself.
    std::string bytes = kLayout;
    if (n % 4 != 0)
      bytes = test::WithHostileValues(bytes, kValueAttributes, kHostileValues, random);
    else if (n > 0)
      test::MutateMarkup(random, &bytes, kTokens);
    const std::wstring text = test::Utf8ToWideLenient(bytes);
    std::vector<std::weak_ptr<pbase::WeakFlag>> flags;
    {
      test::CountingWindow window;
      ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 240, 160)));
      ui::MarkupBuilder builder;
      ui::Control* root = builder.Create(text, nullptr, &window);
      if (root == nullptr)
        continue;
      window.AttachRoot(root);
      root->SetPos(ui::Rect(0, 0, 240, 160));
      std::vector<ui::ListBox*> lists = FindLists(root);
      if (lists.empty())
        continue;
      ++built;
      for (int s = 0; s < kSteps; ++s) {
        // Steps may remove inner lists: find them again each time.
        lists = FindLists(root);
        ui::ListBox* list = lists[random() % lists.size()];
        Step(window, list, random);
        for (ui::ListBox* each : FindLists(root))
          ASSERT_EQ("", BrokenPromise(each)) << "step " << s << "\n" << bytes;
      }
      context->Clear();
      root->PaintBlended(context.get(), ui::Rect(0, 0, 240, 160));
      flags = Follow(root);
    }
    for (const auto& flag : flags)
      ASSERT_TRUE(flag.expired()) << bytes;
  }
  EXPECT_GT(built, kLayouts / 2) << "the mutations must leave layouts that build lists";
}

}  // namespace
