// The tree view and its nodes: a node is hidden while any ancestor node is
// collapsed (and shown again when it expands), the expand handler, the
// closed container operations (a skin's nodes leave the view empty, and the
// controls it refused are owned and freed with it), and an empty view.
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/box/tree_view.h"
#include "ui/core/event_args.h"
#include "ui/markup/markup_builder.h"

namespace {

using ui::Rect;

class TreeViewTest : public test::UiTest {};

// A control that counts its own destruction.
class CountedControl : public ui::Control {
 public:
  explicit CountedControl(int* deaths) : deaths_(deaths) {}
  ~CountedControl() override { ++*deaths_; }

 private:
  int* deaths_;
};

TEST_F(TreeViewTest, ANodeUnderACollapsedAncestorIsHidden) {
  ui::TreeView view;
  ui::TreeNode top, middle, leaf;
  top.AddChildNode(&middle);
  middle.AddChildNode(&leaf);
  for (ui::TreeNode* node : {&top, &middle, &leaf})
    node->SetTreeView(&view);
  EXPECT_TRUE(leaf.IsVisible());
  EXPECT_EQ(&middle, leaf.GetParentNode());

  top.SetExpanded(false);
  EXPECT_TRUE(top.IsVisible()) << "a collapsed node itself stays visible";
  EXPECT_FALSE(middle.IsVisible());
  EXPECT_FALSE(leaf.IsVisible()) << "two levels below the collapsed one";

  // The handler flips the sender.
  ui::EventArgs args;
  args.sender = &top;
  EXPECT_TRUE(top.OnExpandToggle(&args));
  EXPECT_TRUE(top.IsExpanded());
  EXPECT_TRUE(leaf.IsVisible());
  args.sender = nullptr;
  EXPECT_TRUE(top.OnExpandToggle(&args)) << "no sender: nothing to flip";

  middle.SetVisible(false);
  EXPECT_FALSE(leaf.IsVisible()) << "a hidden parent node hides its children";
  // The node's own box children follow its own flags only.
  auto* child = new ui::Control();
  ASSERT_TRUE(leaf.Add(child));
  leaf.SetInheritedVisible(true);
  EXPECT_TRUE(child->IsVisible());
  leaf.SetVisible(false);
  leaf.SetInheritedVisible(true);
  EXPECT_FALSE(child->IsVisible());
}

TEST_F(TreeViewTest, ClosedOperationsSucceedAndTheViewFreesWhatItRefused) {
  int deaths = 0;
  {
    auto view = std::make_unique<ui::TreeView>();
    auto* first = new CountedControl(&deaths);
    auto* second = new CountedControl(&deaths);
    EXPECT_TRUE(view->Add(first));
    EXPECT_TRUE(view->AddAt(second, 0));
    EXPECT_TRUE(view->Add(first)) << "the same control twice is kept once";
    EXPECT_TRUE(view->Add(nullptr));
    EXPECT_EQ(0, view->GetCount());
    EXPECT_EQ(2u, view->GetRefusedCount());
    EXPECT_TRUE(view->Remove(first));
    EXPECT_TRUE(view->RemoveAt(0));
    view->RemoveAll();
    EXPECT_EQ(0, deaths);

    // A control that belongs to another box stays that box's.
    ui::Box other;
    auto* owned = new CountedControl(&deaths);
    ASSERT_TRUE(other.Add(owned));
    EXPECT_TRUE(view->Add(owned));
    EXPECT_EQ(2u, view->GetRefusedCount());
    view.reset();
    EXPECT_EQ(2, deaths);
  }
  EXPECT_EQ(3, deaths) << "the other box deleted its own";
}

TEST_F(TreeViewTest, SkinNodesLeaveTheViewEmptyInAWindow) {
  test::CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(Rect(0, 0, 200, 200)));
  ui::MarkupBuilder builder;
  ui::Control* built = builder.Create(
      L"<Window><VBox><TreeView name=\"tree\" indent=\"12\" vscrollbar=\"true\">"
      L"<TreeNode name=\"a\"><TreeNode name=\"a1\"/></TreeNode><TreeNode name=\"b\"/>"
      L"</TreeView><TreeView name=\"empty\"/></VBox></Window>",
      nullptr, &window);
  auto* root = dynamic_cast<ui::Box*>(built);
  ASSERT_TRUE(root);
  window.AttachRoot(root);
  root->SetPos(Rect(0, 0, 200, 200));
  auto* tree = dynamic_cast<ui::TreeView*>(window.FindControlByName(L"tree"));
  ASSERT_TRUE(tree);
  EXPECT_EQ(0, tree->GetCount());
  EXPECT_EQ(12, tree->GetIndent());
  EXPECT_EQ(2u, tree->GetRefusedCount()) << "the two top-level nodes";
  ASSERT_TRUE(tree->GetRootNode());
  EXPECT_EQ(tree, tree->GetRootNode()->GetTreeView());
  EXPECT_EQ(&window, tree->GetRootNode()->GetWindow());
  auto* empty = dynamic_cast<ui::TreeView*>(window.FindControlByName(L"empty"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(0u, empty->GetRefusedCount());
  // The window deletes the tree with its root node and refused nodes.
}

}  // namespace
