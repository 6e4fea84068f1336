// ui::Window::Paint: the deferred layout of the tree, then the dirty
// rectangle painted into the window's offscreen render context and presented
// (UpdateLayeredWindow with per-pixel alpha for a layered window, BitBlt
// otherwise). What the layout moves is painted in the same pass; a paint
// asked for only to lay the tree out presents nothing when nothing moved. A
// present the system refuses is not counted, and the next one hands over the
// whole window.
//
// A paint resamples skin images within its time (resized_pieces.h); what it
// left to the system's stretch is resampled by follow-up paints of that part
// only, so an idle window ends at rest with its smooth picture. The part is
// the window's own note, not an invalid region: the system would hand such a
// paint out ahead of the player's input (Wine does, for a layered window).
// A timer, whose message comes only when nothing else waits, paints it, and
// steps aside again while input waits; the chain ends after a bounded time
// of painting, should a skin keep pushing its own pieces out of the cache.
//
// Alpha of a layered window: the dirty rectangle's alpha is cleared before
// painting, then restored to opaque inside the root's content (the padding
// cross of the shadow box), so the shadow keeps the alpha its drawing made.

#include <algorithm>
#include <utility>

#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/core/window.h"
#include "ui/core/window_shadow_box.h"
#include "ui/render/auto_clip.h"
#include "ui/render/render_context.h"
#include "ui/render/resized_pieces.h"

namespace ui {

namespace {

// Fits a measured extent between the root's minimum and maximum (a negative
// maximum is no limit).
int32_t ClampExtent(int32_t measured, int32_t minimum, int32_t maximum) {
  int32_t value = std::max(measured, minimum);
  if (maximum >= 0)
    value = std::min(value, maximum);
  return value;
}

// How long the follow-up paints of one window may take in all, whole
// paints counted (drawing a crowded skin costs more than its resampling):
// far more than any skin's own pictures take, while a skin that keeps
// pushing its own pieces out of the cache still comes to rest.
constexpr int64_t kFollowUpPaintMicros = 8 * 1000 * 1000;

// How soon a follow-up paint comes after the paint before, and again after
// stepping aside for input.
constexpr UINT kFollowUpDelayMs = 10;

int64_t MicrosNow() {
  LARGE_INTEGER frequency = {};
  LARGE_INTEGER counter = {};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&counter);
  return counter.QuadPart * 1000000 / frequency.QuadPart;
}

LayeredPresentFunction& LayeredPresent() {
  static LayeredPresentFunction present;
  return present;
}

}  // namespace

void SetLayeredPresentForTesting(LayeredPresentFunction present) {
  LayeredPresent() = std::move(present);
}

Rect LayeredRestoreRect(const Rect& dirty,
                        const Rect& content,
                        const Rect& alpha_fix_corner,
                        bool shadow_attached,
                        const Size& previous_initial_size,
                        const Size& window_size,
                        const Rect& edging,
                        bool* restore) {
  *restore = true;
  if (shadow_attached)
    return dirty.Intersect(content);
  if (alpha_fix_corner.left > 0 || alpha_fix_corner.top > 0 || alpha_fix_corner.right > 0 ||
      alpha_fix_corner.bottom > 0) {
    Rect fixed(content.left + alpha_fix_corner.left, content.top + alpha_fix_corner.top,
               content.right - alpha_fix_corner.right, content.bottom - alpha_fix_corner.bottom);
    return dirty.Intersect(fixed);
  }
  if (previous_initial_size.width > 0 && previous_initial_size.height > 0) {
    const int32_t w = previous_initial_size.width;
    const int32_t h = previous_initial_size.height;
    const int32_t W = window_size.width;
    const int32_t H = window_size.height;
    return Rect(edging.left - w / 2 + W / 2, edging.top - h / 2 + H / 2,
                w / 2 - edging.right + W / 2, h / 2 - edging.bottom + H / 2);
  }
  *restore = false;
  return Rect();
}

Rect LayeredPresentRect(const Rect& dirty,
                        const Size& client,
                        bool presented_before,
                        const Size& last_client,
                        int32_t window_alpha,
                        int32_t last_window_alpha) {
  const Rect whole(0, 0, client.width, client.height);
  if (!presented_before || last_client.width != client.width ||
      last_client.height != client.height || window_alpha != last_window_alpha) {
    return whole;
  }
  return dirty.Intersect(whole);
}

void Window::Paint() {
  paint_posted_ = false;
  // Timed from the last paint that was not a follow-up.
  const bool follow_up = resample_follow_up_pending_;
  if (!follow_up)
    follow_up_paint_micros_ = 0;
  resample_follow_up_pending_ = false;
  const int64_t started = MicrosNow();
  PAINTSTRUCT ps = {};
  if (::IsIconic(hwnd_) || !root_) {
    ::BeginPaint(hwnd_, &ps);
    ::EndPaint(hwnd_, &ps);
    return;
  }

  if (layout_pending_ && root_->IsArranged() &&
      (root_->GetFixedWidth() == kSizeAuto || root_->GetFixedHeight() == kSizeAuto)) {
    const Size measured = root_->MeasureSize(Size{99999, 99999});
    const int32_t width = ClampExtent(measured.width, root_->GetMinWidth(), root_->GetMaxWidth());
    const int32_t height =
        ClampExtent(measured.height, root_->GetMinHeight(), root_->GetMaxHeight());
    RECT window_rect = {};
    ::GetWindowRect(hwnd_, &window_rect);
    ::MoveWindow(hwnd_, window_rect.left, window_rect.top, width, height, TRUE);
  }

  RECT update = {};
  ::GetUpdateRect(hwnd_, &update, FALSE);
  Rect dirty(update);
  const bool first_paint = first_paint_;
  // Shown again after its back buffer was given up: painted whole, though
  // the system keeps no invalid part of a window while it is hidden.
  const bool no_back_buffer = !render_context_->GetBits() && ::IsWindowVisible(hwnd_);
  if (dirty.IsEmpty() && !first_paint && !layout_pending_ && !no_back_buffer)
    return;

  RECT client_rect = {};
  ::GetClientRect(hwnd_, &client_rect);
  RECT window_rect = {};
  ::GetWindowRect(hwnd_, &window_rect);
  const Rect client(client_rect);

  if (layered_) {
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int w = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int h = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (window_rect.left < x && dirty.left + window_rect.left == x)
      dirty.left = client.left;
    if (window_rect.top < y && dirty.top + window_rect.top == y)
      dirty.top = client.top;
    if (window_rect.right > x + w && dirty.right + window_rect.left == x + w)
      dirty.right = client.right;
    if (window_rect.bottom > y + h && dirty.bottom + window_rect.top == y + h)
      dirty.bottom = client.bottom;
  }

  ::BeginPaint(hwnd_, &ps);

  if (layout_pending_) {
    layout_pending_ = false;
    if (!client.IsEmpty()) {
      if (root_->IsArranged()) {
        root_->SetPos(client);
      } else {
        while (Control* pending = root_->FindControl(&Window::NeedsLayoutCallback, nullptr,
                                                     kFindVisible | kFindMeFirst)) {
          pending->SetPos(pending->GetPos(true));
        }
      }
      if (first_paint_) {
        first_paint_ = false;
        FadeInRoot();
      }
    }
    // What the layout moved or resized has invalidated itself: painted now,
    // with the rest, rather than by a second paint of the same strip.
    RECT moved = {};
    if (::GetUpdateRect(hwnd_, &moved, FALSE)) {
      dirty = dirty.Span(Rect(moved));
      ::ValidateRect(hwnd_, &moved);
    }
  }

  if (render_context_->Resize(client.Width(), client.Height())) {
    render_context_->SetRenderTransparent(!shadow_.attached);
    dirty = Rect(0, 0, client.Width(), client.Height());
  }
  // A paint asked for only to lay the tree out, and the layout moved nothing.
  if (dirty.IsEmpty() && !first_paint) {
    ::EndPaint(hwnd_, &ps);
    return;
  }
  if (layered_)
    render_context_->ClearAlpha(dirty, 0);

  // The clip holds until the paint has ended.
  const AutoClip clip(render_context_.get(), dirty);
  const ResizedPieces::Pass resampling;
  root_->Paint(render_context_.get(), dirty);
  root_->PaintChildren(render_context_.get(), dirty);
  // What this paint drew smooth or left again is this paint's to say.
  if (resample_left_.Intersect(dirty) == resample_left_)
    resample_left_ = Rect();
  if (follow_up)
    follow_up_paint_micros_ += MicrosNow() - started;
  if (resampling.deferred() && follow_up_paint_micros_ < kFollowUpPaintMicros) {
    // Painted again once this paint has been presented and the player's
    // input has been answered.
    AskResampleFollowUp(resampling.deferred_area().Intersect(dirty));
  }

  if (layered_) {
    Rect content = root_->GetPos(true);
    Rect padding;
    if (Box* box = dynamic_cast<Box*>(root_)) {
      content = box->GetContentRect();
      if (box->GetLayout())
        padding = box->GetLayout()->GetPadding();
    }
    bool restore = false;
    Rect rect = LayeredRestoreRect(
        dirty, content, alpha_fix_corner_, shadow_.attached, previous_initial_size_,
        Size{window_rect.right - window_rect.left, window_rect.bottom - window_rect.top}, edging_,
        &restore);
    if (restore) {
      Rect cross = shadow_.attached ? Rect(padding.left + 1, padding.top + 1, padding.right + 1,
                                           padding.bottom + 1)
                                    : Rect();
      render_context_->RestoreAlpha(rect, cross, 0);
    }
    POINT destination{window_rect.left, window_rect.top};
    SIZE size{client.Width(), client.Height()};
    POINT source{0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(window_alpha_), AC_SRC_ALPHA};
    const Size client_size{client.Width(), client.Height()};
    RECT handed = LayeredPresentRect(dirty, client_size, surface_presented_, last_present_size_,
                                     window_alpha_, last_present_alpha_)
                      .ToRECT();
    UPDATELAYEREDWINDOWINFO info = {};
    info.cbSize = sizeof(info);
    info.pptDst = &destination;
    info.psize = &size;
    info.hdcSrc = render_context_->GetDC();
    info.pptSrc = &source;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = &handed;
    const BOOL presented = LayeredPresent() ? LayeredPresent()(hwnd_, &info)
                                            : ::UpdateLayeredWindowIndirect(hwnd_, &info);
    // A refused present leaves the system's surface as it was: only a whole
    // present can bring it up to date again.
    surface_presented_ = presented != FALSE;
    if (presented) {
      last_present_size_ = client_size;
      last_present_alpha_ = window_alpha_;
      ++present_count_;
    }
  } else {
    if (::BitBlt(ps.hdc, dirty.left, dirty.top, dirty.Width(), dirty.Height(),
                 render_context_->GetDC(), dirty.left, dirty.top, SRCCOPY)) {
      ++present_count_;
    }
  }
  ::EndPaint(hwnd_, &ps);
}

void Window::AskResampleFollowUp(const Rect& area) {
  if (area.IsEmpty())
    return;
  resample_left_ = resample_left_.Span(area);
  ::SetTimer(hwnd_, kResampleFollowUpTimer, kFollowUpDelayMs, nullptr);
}

void Window::OnResampleFollowUpTimer() {
  // The timer stays set while the player's input waits: that goes first,
  // and the follow-up comes at a later tick.
  if (HIWORD(::GetQueueStatus(QS_INPUT)) != 0)
    return;
  ::KillTimer(hwnd_, kResampleFollowUpTimer);
  if (resample_left_.IsEmpty() || !::IsWindowVisible(hwnd_))
    return;
  RECT rect = resample_left_.ToRECT();
  resample_left_ = Rect();
  ::InvalidateRect(hwnd_, &rect, FALSE);
  resample_follow_up_pending_ = true;
  Paint();
}

void Window::OnShowChanged(bool shown) {
  if (!render_context_)
    return;
  // Hidden (in the tray, say), the window keeps no back buffer: it is as
  // large as the window and nothing is drawn from it until the window is
  // shown again. Shown again, the window is painted whole into a new one at
  // once, as it was (the system asks an ordinary window for its paint).
  if (!shown)
    render_context_->Resize(0, 0);
  else if (!render_context_->GetBits() && layered_)
    PostPaint();
}

}  // namespace ui
