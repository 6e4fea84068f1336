// How a box places its children inside its content rectangle and how much
// room they need:
//   Layout   every visible child placed on its own against the whole
//            rectangle by its margin and alignments ("Box" and friends);
//   VLayout  visible non-floating children stacked top to bottom, stretch
//            children sharing what the fixed ones leave ("VBox");
//   HLayout  the same left to right ("HBox").
// Floating children are placed like Layout's in every layout.
//
// Skin attributes: "padding" (four numbers, DPI-scaled), "childmargin"
// (DPI-scaled, may be negative: neighbours overlap).
//
// A layout belongs to one box, which owns and deletes it; it keeps nothing
// between passes but its padding and child margin. The box hands it a copy
// of its child list, which handlers cannot change under the pass. Thread 0
// only.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "ui/render/geometry.h"

namespace ui {

class Box;
class Control;
struct ScaleChange;

// Whether `child` left `owner` (a layout without an owner: never) since the
// pass began: a position-event handler may remove a sibling, which the pass
// then skips.
bool HasLeftOwner(const Control* child, const Box* owner);
// `width` within the child's min width and (when 0 or more) max width.
int32_t ClampChildWidth(const Control* child, int32_t width);
// `height` within the child's min and max height.
int32_t ClampChildHeight(const Control* child, int32_t height);

class Layout {
 public:
  Layout() = default;
  virtual ~Layout() = default;
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // True when `name` is one of the layout's attributes.
  virtual bool SetAttribute(const std::wstring& name, const std::wstring& value);
  // Positions `children` inside `rect`; the room they take.
  virtual Size ArrangeChildren(const std::vector<Control*>& children, Rect rect);
  // The room the owner needs for `children`, padding included.
  virtual Size MeasureChildren(const std::vector<Control*>& children, Size available);
  virtual Rect GetPadding() const { return padding_; }
  virtual void SetPadding(Rect padding, bool scale_dpi = true);
  virtual int32_t GetChildMargin() const { return child_margin_; }
  virtual void SetChildMargin(int32_t margin);
  // Padding and child margin follow a change of the process's scale.
  virtual void FollowScaleChange(const ScaleChange& change);

  // Places one child against `rect` by its margin and alignments.
  static Size PlaceFloatingChild(Control* child, Rect rect);

  void SetOwner(Box* owner) { owner_ = owner; }
  Box* GetOwner() const { return owner_; }

 protected:
  Rect padding_;
  int32_t child_margin_ = 0;
  Box* owner_ = nullptr;
};

class VLayout : public Layout {
 public:
  Size ArrangeChildren(const std::vector<Control*>& children, Rect rect) override;
  Size MeasureChildren(const std::vector<Control*>& children, Size available) override;
};

class HLayout : public Layout {
 public:
  Size ArrangeChildren(const std::vector<Control*>& children, Rect rect) override;
  Size MeasureChildren(const std::vector<Control*>& children, Size available) override;
};

}  // namespace ui
