/*
 * Ties a node's visibility to its ancestors and passes window and parent down the tree. Child
 * nodes hang on child_nodes_, apart from the container's items, so each walk picks its list:
 * window and parent follow the nodes, inherited visibility the items. The view's container
 * operations leave its items alone and only put unowned controls aside.
 */
#include "ui/box/tree_view.h"

#include <cwchar>

#include "ui/box/layout.h"
#include "ui/control/scroll_bar.h"
#include "ui/core/window.h"

namespace ui {

TreeNode::TreeNode() = default;
TreeNode::~TreeNode() = default;

bool TreeNode::IsVisible() const {
  if (!ListContainerElement::IsVisible())
    return false;
  if (parent_node_ == nullptr)
    return true;
  // Climbs to the top: with A collapsed, its grandchild C is hidden because B between them reports
  // itself hidden.
  return parent_node_->IsExpanded() && parent_node_->IsVisible();
}

void TreeNode::SetInheritedVisible(bool visible) {
  Control::SetInheritedVisible(visible);
  // The node's own flags, without the ancestor test.
  const bool shown = visible_ && inherited_visible_;
  // Expansion is not passed down; IsVisible tests it on each call, so SetExpanded need only store
  // the flag.
  for (Control* child : items())
    child->SetInheritedVisible(shown);
}

void TreeNode::SetWindowAndParent(Window* window, Box* parent, bool init) {
  for (TreeNode* node : child_nodes_)
    node->SetWindowAndParent(window, this, init);
  Box::SetWindowAndParent(window, parent, init);
  if (init && !GetGroup().empty() && window_ != nullptr)
    window_->AddOptionGroup(GetGroup(), this);
}

bool TreeNode::OnExpandToggle(EventArgs* args) {
  auto* node = args != nullptr ? dynamic_cast<TreeNode*>(args->sender) : nullptr;
  if (node == nullptr)
    return true;
  node->SetExpanded(!node->IsExpanded());
  if (TreeView* view = node->GetTreeView())
    view->Relayout();
  return true;
}

// A node that was its own parent would make IsVisible recurse without end. The tree view pointer
// is not set here, and without it a toggle flips the flag but relays nothing out.
void TreeNode::AddChildNode(TreeNode* node) {
  if (node == nullptr || node == this)
    return;
  node->SetParentNode(this);
  child_nodes_.push_back(node);
}

TreeView::TreeView() : ListBox(new VLayout()), root_(new TreeNode()) {
  root_->SetTreeView(this);
  root_->SetVisible(false);
}

TreeView::~TreeView() {
  root_.reset();
  refused_.clear();
}

void TreeView::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"indent")
    indent_ = static_cast<int32_t>(std::wcstol(value.c_str(), nullptr, 10));
  else if (name == L"scrollselect")
    SetScrollSelect(value == L"true");
  else
    ScrollableBox::SetAttribute(name, value);
}

void TreeView::SetWindowAndParent(Window* window, Box* parent, bool init) {
  if (ScrollBar* bar = GetVerticalScrollBar())
    bar->SetWindowAndParent(window, this, init);
  if (ScrollBar* bar = GetHorizontalScrollBar())
    bar->SetWindowAndParent(window, this, init);
  Box::SetWindowAndParent(window, parent, init);
  // The root gets the view's parent, not the view.
  if (parent != nullptr)
    root_->SetWindowAndParent(window, parent, init);
}

void TreeView::KeepRefused(Control* control) {
  // A control with a parent belongs to that parent; one kept already stays
  // once; the root is the view's own.
  if (control == nullptr || control->GetParent() != nullptr || control == root_.get())
    return;
  // Two entries for one control would delete it twice.
  for (const std::unique_ptr<Control>& kept : refused_) {
    if (kept.get() == control)
      return;
  }
  refused_.emplace_back(control);
}

bool TreeView::Add(Control* control) {
  KeepRefused(control);
  return true;
}

bool TreeView::AddAt(Control* control, size_t index) {
  (void)index;
  KeepRefused(control);
  return true;
}

// A kept control stays owned by the view even after this reports success, so the caller must not
// delete it.
bool TreeView::Remove(Control* control) {
  (void)control;
  return true;
}

bool TreeView::RemoveAt(size_t index) {
  (void)index;
  return true;
}

void TreeView::RemoveAll() {}

}  // namespace ui
