/*
 * Keeps a tree node's geometry and turns changes to it into pending layout and repaint requests. A
 * size change climbs from the node through auto-sized ancestors, marking each for measuring, up to
 * a box that is not auto-sized or to the root. That target flags itself for measure and arrange,
 * invalidates its rectangle and tells the window that a layout is due.
 */
#include "ui/control/place_holder.h"

#include "ui/box/box.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace ui {

PlaceHolder::PlaceHolder() = default;
PlaceHolder::~PlaceHolder() = default;

void PlaceHolder::SetWindowAndParent(Window* window, Box* parent, bool init) {
  window_ = window;
  parent_ = parent;
  // A node bound without a parent does not run Init here, even when init is true.
  if (init && parent_ != nullptr)
    Init();
}

void PlaceHolder::Init() {
  OnInit();
}

Size PlaceHolder::MeasureSize(Size) {
  // May hand back the negative kSizeStretch or kSizeAuto, so a caller must not take the result for
  // pixels unchecked.
  return Size{fixed_width_, fixed_height_};
}

Rect PlaceHolder::GetPos(bool) const {
  return pos_;
}

void PlaceHolder::SetPos(Rect rect) {
  pos_ = rect;
}

void PlaceHolder::Relayout() {
  if (fixed_width_ == kSizeAuto || fixed_height_ == kSizeAuto)
    RelayoutAncestor();
  else
    RelayoutSelf();
}

void PlaceHolder::RelayoutAncestor() {
  needs_measure_ = true;
  PlaceHolder* target = nullptr;
  Control* root = window_ != nullptr ? window_->GetRoot() : nullptr;
  if (root != nullptr) {
    if (parent_ == nullptr) {
      target = root;
    } else {
      PlaceHolder* ancestor = parent_;
      // Example: a node in an auto-height box inside a 300 x 200 box flags the auto box, and the
      // 300 x 200 box becomes the target. A stretched box ends the climb too.
      while (ancestor != nullptr &&
             (ancestor->fixed_width_ == kSizeAuto || ancestor->fixed_height_ == kSizeAuto)) {
        ancestor->needs_measure_ = true;
        ancestor = ancestor->parent_;
      }
      target = ancestor != nullptr ? ancestor : root;
    }
  } else {
    // With no root to fall back on, the request goes no further than the parent.
    target = parent_ != nullptr ? static_cast<PlaceHolder*>(parent_) : this;
  }
  target->RelayoutSelf();
}

void PlaceHolder::RelayoutSelf() {
  if (!IsVisible())
    return;
  needs_measure_ = true;
  needs_arrange_ = true;
  Invalidate();
  if (window_ != nullptr)
    window_->SetLayoutPending();
}

void PlaceHolder::Invalidate() {
  InvalidatePart(GetPos(true));
}

void PlaceHolder::InvalidatePart(const Rect& part) {
  if (!IsVisible())
    return;
  // Set before clipping, so the cache counts as dirty even when the part turns out empty.
  cache_dirty_ = true;
  Rect rect = GetPos(true).Intersect(part);
  const Point offset = GetScrollOffset();
  // Positions are in content coordinates: a top of 500 under a scroll offset of 120 lies at 380 in
  // the window.
  rect.Offset(-offset.x, -offset.y);
  InvalidateWindowRect(rect);
}

void PlaceHolder::InvalidateWindowRect(const Rect& rect) const {
  if (window_ != nullptr && !rect.IsEmpty())
    window_->Invalidate(rect);
}

void PlaceHolder::SetFixedWidth(int32_t width, bool arrange, bool scale_dpi) {
  if (width < kSizeAuto)
    return;
  if (width > 0 && scale_dpi)
    width = DpiManager::GetInstance()->ScaleInt(width);
  // Compared after scaling, because fixed_width_ holds scaled pixels.
  if (width == fixed_width_)
    return;
  fixed_width_ = width;
  if (arrange)
    RelayoutAncestor();
  else
    needs_measure_ = true;
}

void PlaceHolder::SetFixedHeight(int32_t height, bool scale_dpi) {
  if (height < kSizeAuto)
    return;
  if (height > 0 && scale_dpi)
    height = DpiManager::GetInstance()->ScaleInt(height);
  if (height == fixed_height_)
    return;
  fixed_height_ = height;
  RelayoutAncestor();
}

Point PlaceHolder::GetScrollOffset() const {
  Point offset;
  bool vertical_range = false;
  if (parent_ != nullptr && float_ && parent_->GetContentScroll(&offset, &vertical_range) &&
      vertical_range) {
    return Point();
  }
  // The first box that reports a scroll wins; offsets of nested scrolling boxes are not added up.
  for (const Box* box = parent_; box != nullptr; box = box->GetParent()) {
    if (box->GetContentScroll(&offset, &vertical_range))
      return offset;
  }
  return Point();
}

}  // namespace ui
