// A tree view and its nodes. TreeView is a vertical list box meant to show
// a hierarchy of TreeNode elements; a node is hidden while any ancestor
// node is collapsed. The view is a markup-level class: the tags "TreeView"
// and "TreeNode" make the objects and the view makes its own invisible
// root node, but the container operations through which markup or code
// would put nodes into the view are closed: Add and AddAt report success
// and change nothing, Remove and RemoveAt report success, RemoveAll does
// nothing.
//
// Ownership: the view owns its root node, and every control handed to its
// closed Add or AddAt that had no parent (a builder that gets success lets
// go of it): they are kept aside, never shown, and deleted with the view.
// A node's tree view and parent node are plain pointers, as are its child
// nodes.
//
// Skin attributes: TreeView "indent" (pixels per level, not DPI-scaled) and
// "scrollselect", the rest as a scrollable box; TreeNode those of a list
// element. TreeNode::OnExpandToggle is a handler that flips a node's
// expanded flag and relays the view out. Thread 0 only.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/box/list_box.h"
#include "ui/box/list_container_element.h"

namespace ui {

class TreeView;

class TreeNode : public ListContainerElement {
 public:
  TreeNode();
  ~TreeNode() override;

  // Overrides of the list element
  // Its own flags, and every ancestor node expanded and visible.
  bool IsVisible() const override;
  void SetInheritedVisible(bool visible) override;
  void SetWindowAndParent(Window* window, Box* parent, bool init) override;

  // Flips the sender's expanded flag and relays its view out.
  virtual bool OnExpandToggle(EventArgs* args);

  int32_t GetDepth() const { return depth_; }
  void SetDepth(int32_t depth) { depth_ = depth; }
  bool IsExpanded() const { return expanded_; }
  void SetExpanded(bool expanded) { expanded_ = expanded; }
  TreeView* GetTreeView() const { return tree_view_; }
  void SetTreeView(TreeView* view) { tree_view_ = view; }
  TreeNode* GetParentNode() const { return parent_node_; }
  void SetParentNode(TreeNode* node) { parent_node_ = node; }
  // Child nodes are not owned.
  const std::vector<TreeNode*>& GetChildNodes() const { return child_nodes_; }
  void AddChildNode(TreeNode* node);

 private:
  int32_t depth_ = -1;
  bool expanded_ = true;
  TreeView* tree_view_ = nullptr;
  TreeNode* parent_node_ = nullptr;
  std::vector<TreeNode*> child_nodes_;
};

class TreeView : public ListBox {
 public:
  TreeView();
  ~TreeView() override;

  // Overrides of the list box
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetWindowAndParent(Window* window, Box* parent, bool init) override;
  bool Add(Control* control) override;
  bool AddAt(Control* control, size_t index) override;
  bool Remove(Control* control) override;
  bool RemoveAt(size_t index) override;
  void RemoveAll() override;

  int32_t GetIndent() const { return indent_; }
  TreeNode* GetRootNode() const { return root_.get(); }
  // Controls the closed Add and AddAt kept (tests look).
  size_t GetRefusedCount() const { return refused_.size(); }

 private:
  // Keeps a refused control that no one else owns.
  void KeepRefused(Control* control);

  int32_t indent_ = 0;
  std::unique_ptr<TreeNode> root_;
  std::vector<std::unique_ptr<Control>> refused_;
};

}  // namespace ui
