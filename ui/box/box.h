// The container of the control tree: a control that owns an ordered list of
// children and one layout that positions them. A window's root is a box;
// every other container derives from it. VBox and HBox are boxes built with
// a VLayout and an HLayout.
//
// It hands its window, visibility and enablement down to its children,
// measures itself from them when auto-sized, paints them in list order
// (later over earlier), finds the control under a point, and offers the
// events its children pass up to its bubbled-event handlers.
//
// Skin attributes: the layout's ("padding", "childmargin"), then
// "mousechild"; the rest as Control.
//
// Ownership: the box owns its layout, and its children while auto destroy
// is on. A removed child of a box with a window is detached and handed to
// the window's deletion queue (deleted when the window handles
// kMsgDeleteQueuedControls), so handlers still running for it finish
// safely; without a window it is deleted at once, or at the end of a
// layout pass that is running. Thread 0 only.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "ui/box/layout.h"
#include "ui/control/control.h"

namespace ui {

class Box : public Control {
 public:
  // Takes `layout` (a base Layout when null).
  explicit Box(Layout* layout = nullptr);
  ~Box() override;

  // Control overrides
  void SetWindowAndParent(Window* window, Box* parent, bool init) override;
  Size MeasureSize(Size available) override;
  void SetPos(Rect rect) override;
  void SetInheritedVisible(bool visible) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  bool CanTakeFocus() const override { return false; }
  Control* FindControl(const FindControlCallback& match,
                       void* data,
                       uint32_t flags,
                       Point offset = Point()) override;
  void DispatchEvent(EventArgs* args) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintChildren(IRenderContext* context, const Rect& rect) override;
  void LoadBackgroundImage() override;
  void ReleaseRenderCache() override;
  void ClearImageCache() override;
  void FollowScaleChange(const ScaleChange& change) override;

  // The box's own virtual operations, in their fixed order
  // The index of the next visible, enabled list element among the children
  // from `start` (clamped); a backward search that finds none searches
  // forward from 0. -1 when there is none.
  virtual int32_t FindSelectableIndex(int32_t start, bool forward) const;
  virtual Control* GetItemAt(size_t index) const;
  virtual int32_t GetItemIndex(Control* control) const;
  virtual bool SetItemIndex(Control* control, size_t index);
  virtual int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  // False for null, for a control that already has a parent box, and for a
  // control already in this list.
  virtual bool Add(Control* control);
  virtual bool AddAt(Control* control, size_t index);
  virtual bool Remove(Control* control);
  virtual bool RemoveAt(size_t index);
  virtual void RemoveAll();
  virtual bool IsAutoDestroy() const { return auto_destroy_; }
  virtual void SetAutoDestroy(bool value) { auto_destroy_ = value; }
  virtual bool IsDelayedDestroy() const { return delayed_destroy_; }
  virtual void SetDelayedDestroy(bool value) { delayed_destroy_ = value; }
  virtual bool IsMouseChildEnabled() const { return mouse_child_; }
  virtual void SetMouseChildEnabled(bool value) { mouse_child_ = value; }
  virtual Layout* GetLayout() const { return layout_.get(); }
  virtual void ReplaceLayout(Layout* layout);
  virtual Rect GetContentRect() const;
  // The scroll position this box applies to its content, when it scrolls
  // (scrollable boxes); `vertical_range` says whether the vertical bar has
  // a range. False for a plain box.
  virtual bool GetContentScroll(Point* offset, bool* vertical_range) const;

  void SwapItems(Control* first, Control* second);
  void AttachBubbledEvent(EventType type, EventCallback handler);
  void AttachXmlBubbledEvent(EventType type, EventCallback handler);
  const std::vector<Control*>& items() const { return items_; }

 protected:
  // Has the layout place the children inside `rect`; the room they take.
  // Safe against position-event handlers that add or remove children.
  Size ArrangeItems(Rect rect);

 private:
  // Deletes `control` now, at the end of the running layout pass, or hands
  // it to the window's queue.
  void DisposeChild(Control* control);

  EventMap xml_bubbled_events_;
  std::unique_ptr<Layout> layout_;
  bool auto_destroy_ = true;
  bool delayed_destroy_ = true;
  bool mouse_child_ = true;
  std::vector<Control*> items_;
  EventMap code_bubbled_events_;
  // Nesting depth of ArrangeItems, and the children removed meanwhile.
  int arranging_ = 0;
  std::vector<std::unique_ptr<Control>> removed_while_arranging_;
};

class VBox : public Box {
 public:
  VBox();
};

class HBox : public Box {
 public:
  HBox();
};

}  // namespace ui
