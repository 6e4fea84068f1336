// How a window follows a change of the process's display scale without
// being built again (a DPI change at run time).

#include <algorithm>

#include "ui/box/box.h"
#include "ui/box/layout.h"
#include "ui/control/control.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/window.h"
#include "ui/core/window_shadow_box.h"

namespace ui {

namespace {

// `size` holds the old shadow margins round a content size: the content
// follows the change and the new margins go round it. A zero stays zero
// ("not set").
int32_t OuterLength(const ScaleChange& change, int32_t size, int32_t old_pad, int32_t new_pad) {
  if (size <= 0)
    return size;
  return change.Length(size - old_pad) + new_pad;
}

Size OuterSize(const ScaleChange& change, Size size, const Rect& old_pad, const Rect& new_pad) {
  return Size{OuterLength(change, size.width, old_pad.left + old_pad.right,
                          new_pad.left + new_pad.right),
              OuterLength(change, size.height, old_pad.top + old_pad.bottom,
                          new_pad.top + new_pad.bottom)};
}

// `rect` of `size` round the centre of `rect`, moved inside `area` as far as
// it fits there (its top left corner stays inside when it does not).
RECT CentredInside(const RECT& rect, Size size, const RECT& area) {
  const int32_t centre_x = rect.left + (rect.right - rect.left) / 2;
  const int32_t centre_y = rect.top + (rect.bottom - rect.top) / 2;
  int32_t left = centre_x - size.width / 2;
  int32_t top = centre_y - size.height / 2;
  left = std::max<int32_t>(std::min<int32_t>(left, area.right - size.width), area.left);
  top = std::max<int32_t>(std::min<int32_t>(top, area.bottom - size.height), area.top);
  return RECT{left, top, left + size.width, top + size.height};
}

}  // namespace

void Window::FollowScaleChange(const ScaleChange& change) {
  if (change.IsNone())
    return;
  const Rect old_pad = shadow_.attached ? shadow_.padding : Rect();
  const bool maximized = hwnd_ && ::IsZoomed(hwnd_);
  RECT scaled_corner = shadow_.corner.ToRECT();
  DpiManager::GetInstance()->ScaleRect(&scaled_corner);
  shadow_.scaled_corner = Rect(scaled_corner);
  if (shadow_.attached)
    shadow_.padding = maximized ? Rect() : shadow_.scaled_corner;
  const Rect new_pad = shadow_.attached ? shadow_.padding : Rect();

  min_info_ = OuterSize(change, min_info_, old_pad, new_pad);
  max_info_ = OuterSize(change, max_info_, old_pad, new_pad);
  initial_size_ = OuterSize(change, initial_size_, old_pad, new_pad);
  previous_initial_size_ = OuterSize(change, previous_initial_size_, old_pad, new_pad);
  maximize_info_ = change.Edges(maximize_info_);
  edging_ = change.Edges(edging_);
  alpha_fix_corner_ = change.Edges(alpha_fix_corner_);
  caption_ = change.Edges(caption_);
  round_corner_ = change.Pair(round_corner_);

  if (root_)
    root_->FollowScaleChange(change);
  // The shadow box is exactly its skin's root and the new margins.
  if (shadow_.box) {
    shadow_.box->GetLayout()->SetPadding(shadow_.padding, false);
    if (shadow_.box->GetCount() > 0) {
      const Control* inner = shadow_.box->GetItemAt(0);
      if (inner->GetFixedWidth() > 0)
        shadow_.box->SetFixedWidth(inner->GetFixedWidth() + new_pad.left + new_pad.right, true,
                                   false);
      if (inner->GetFixedHeight() > 0)
        shadow_.box->SetFixedHeight(inner->GetFixedHeight() + new_pad.top + new_pad.bottom, false);
    }
  }

  PlaceAfterScaleChange(change, old_pad, new_pad);
  if (root_) {
    root_->Relayout();
    root_->Invalidate();
  }
}

void Window::PlaceAfterScaleChange(const ScaleChange& change,
                                   const Rect& old_pad,
                                   const Rect& new_pad) {
  if (hwnd_ && !::IsZoomed(hwnd_) && !::IsIconic(hwnd_)) {
    RECT rect = {};
    ::GetWindowRect(hwnd_, &rect);
    const Size now{rect.right - rect.left, rect.bottom - rect.top};
    const Size size = OuterSize(change, now, old_pad, new_pad);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    RECT target = rect;
    if (::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor))
      target = CentredInside(rect, size, monitor.rcWork);
    else
      target = RECT{rect.left, rect.top, rect.left + size.width, rect.top + size.height};
    ::SetWindowPos(hwnd_, nullptr, target.left, target.top, target.right - target.left,
                   target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace ui
