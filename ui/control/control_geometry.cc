// Measuring, positioning and finding: how big a control wants to be, where
// it is, and which control of a subtree matches a test.
#include <windows.h>

#include <algorithm>

#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/image_info.h"
#include "ui/core/window.h"

namespace ui {

// A background file, when one is named, decides the size alone; the state images are asked only
// without one.
Image* Control::GetMeasureImage() {
  if (!background_image_.descriptor.file.empty())
    return &background_image_;
  return state_images_.GetEstimateImage(kStateImageBackground);
}

Size Control::MeasureSize(Size available) {
  Size size{fixed_width_, fixed_height_};
  if (size.width != kSizeAuto && size.height != kSizeAuto)
    return size;
  // The cached size is returned whatever `available` is now, so a new limit has no effect until
  // needs_measure_ is set again.
  if (!needs_measure_)
    return measured_size_;

  Size image_size;
  if (Image* image = GetMeasureImage()) {
    const RECT& dest = image->descriptor.dest;
    if (dest.left != -1 && dest.top != -1 && dest.right != -1 && dest.bottom != -1) {
      // A complete dest fixes the control's size for good. The descriptor
      // holds it in pixels already (scaled when it was parsed, unless the
      // skin said "destscale='false'"), so the control measures what is
      // drawn.
      for (int side = 0; side < 2; ++side) {
        int32_t value = side == 0 ? dest.right - dest.left : dest.bottom - dest.top;
        // A negative extent is ignored unless it is one of the two size markers, which pass
        // through as sizes.
        if (value < 0 && value != kSizeStretch && value != kSizeAuto)
          continue;
        int32_t& fixed = side == 0 ? fixed_width_ : fixed_height_;
        // With left 10 and right 50 the fixed width becomes 40. Layout is requested only on a
        // change, so measuring again with the same dest doesn't ask for another.
        if (fixed != value) {
          fixed = value;
          RelayoutAncestor();
        }
      }
      return Size{fixed_width_, fixed_height_};
    }
    ResolveImagePath(*image);
    if (image->image) {
      const DpiManager* dpi = DpiManager::GetInstance();
      image_size.width = dpi->ScaleInt(image->image->width());
      image_size.height = dpi->ScaleInt(image->image->height());
    }
  }

  needs_measure_ = false;
  const Size text = MeasureText(available, needs_measure_);
  // Only automatic axes are filled, each by the larger content: a 24x24 image and 60x16 text give
  // 60x24.
  if (size.width == kSizeAuto)
    size.width = std::max(image_size.width, text.width);
  if (size.height == kSizeAuto)
    size.height = std::max(image_size.height, text.height);
  measured_size_ = size;
  return size;
}

Size Control::MeasureText(Size, bool) {
  return Size();
}

Rect Control::GetPos(bool include_shadow) const {
  Rect pos = pos_;
  if (!include_shadow && window_ != nullptr) {
    const Rect shadow = window_->GetShadowCorner();
    pos.Offset(-shadow.left, -shadow.top);
  }
  return pos;
}

void Control::SetPos(Rect rect) {
  // An inverted rectangle collapses to zero extent at its left or top edge.
  if (rect.right < rect.left)
    rect.right = rect.left;
  if (rect.bottom < rect.top)
    rect.bottom = rect.top;
  if (rect == pos_) {
    needs_arrange_ = false;
    return;
  }
  // An empty old position is replaced by the new one, so the repaint union below doesn't stretch
  // to a place where nothing was shown.
  Rect old = pos_.IsEmpty() ? rect : pos_;
  pos_ = rect;
  if (window_ == nullptr)
    return;

  // A handler that calls SetPos again still moves and repaints the control, but the guard stops a
  // nested kEvPosChanged and with it endless recursion.
  if (!pos_event_guard_) {
    std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
    pos_event_guard_ = true;
    EventArgs args;
    args.type = kEvPosChanged;
    args.sender = this;
    args.mouse_point = window_->GetLastMousePos();
    args.timestamp = ::GetTickCount();
    DispatchEvent(&args);
    // The handler may have destroyed the control, so no member, not even the guard, may be touched
    // before this test.
    if (alive.expired())
      return;
    pos_event_guard_ = false;
  }
  needs_arrange_ = false;

  // One rectangle covers both places: moving from (0,0,10,10) to (20,0,30,10) repaints
  // (0,0,30,10).
  Rect dirty(std::min(old.left, pos_.left), std::min(old.top, pos_.top),
             std::max(old.right, pos_.right), std::max(old.bottom, pos_.bottom));
  const Point offset = GetScrollOffset();
  dirty.Offset(-offset.x, -offset.y);
  for (const Box* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->GetParent()) {
    dirty = dirty.Intersect(ancestor->GetPos(true));
    if (dirty.IsEmpty())
      return;
  }
  InvalidateWindowRect(dirty);
}

void Control::SetMargin(Rect margin, bool scale_dpi) {
  if (scale_dpi) {
    RECT scaled = margin.ToRECT();
    DpiManager::GetInstance()->ScaleRect(&scaled);
    margin = Rect(scaled);
  }
  // Compared after scaling, since margin_ holds the scaled value.
  if (margin == margin_)
    return;
  margin_ = margin;
  RelayoutAncestor();
}

bool Control::ContainsPoint(Point point) const {
  // The scroll offset is added to bring the point into the space of pos_, the reverse of the
  // subtraction in SetPos.
  const Point offset = GetScrollOffset();
  point.x += offset.x;
  point.y += offset.y;
  return GetPos(true).Contains(point);
}

Control* Control::FindControl(const FindControlCallback& match, void* data, uint32_t flags, Point) {
  if ((flags & kFindVisible) != 0 && !IsVisible())
    return nullptr;
  if ((flags & kFindEnabled) != 0 && !IsEnabled())
    return nullptr;
  // With kFindHitTest, `data` must point to a Point; it is tested against pos_ without any scroll
  // offset.
  if ((flags & kFindHitTest) != 0 &&
      (!mouse_enabled_ || !pos_.Contains(*static_cast<const Point*>(data)))) {
    return nullptr;
  }
  return match(this, data);
}

}  // namespace ui
