// The offscreen browser control: the browser is windowless, the runtime
// renders the page into pixel buffers, the handler hands them to thread 0,
// and the control keeps the last frame of the page view and of the page's
// popup (an open drop-down list, say) in two memory bitmaps that it copies
// into the window's render in Paint.
//
// Window input reaches the browser through the control's message filter on
// its framework window (cef_control_input.cc): the control registers itself
// when it is initialised or moved into another window and removes itself when
// destroyed.
//
// Owns the two bitmaps; everything else is the base's. Thread 0 only (the
// paint and popup notifications are posted there by the handler).
//
// No skin attribute of its own; "transparent" is set by the window that makes
// the control. It raises no framework event.
#pragma once

#include <windows.h>

#include "browser/bitmap_dc.h"
#include "browser/cef_control_base.h"
#include "include/cef_types.h"
#include "ui/core/window.h"

namespace pux_comp {

class CefControl : public CefControlBase, public ui::IUIMessageFilter {
 public:
  CefControl();
  ~CefControl() override;

  // Ui::Control
  void SetWindowAndParent(ui::Window* window, ui::Box* parent, bool init) override;
  void Init() override;
  void SetPos(ui::Rect rect) override;
  void SetVisibleAnimated(bool visible) override;
  void SetInheritedVisible(bool visible) override;
  void Paint(ui::IRenderContext* context, const ui::Rect& rect) override;
  void HandleEvent(ui::EventArgs* args) override;

  // CefControlBase
  // Shows this browser's tools rendered into `view`, another offscreen
  // control; waits for the view's browser when needed. Always true.
  bool ShowDevTools(ui::Control* view) override;
  void CreateBrowserInstance() override;

  // BrowserHandlerDelegate
  void OnPaint(CefRefPtr<CefBrowser> browser,
               CefRenderHandler::PaintElementType type,
               const CefRenderHandler::RectList& dirty_rects,
               const void* buffer,
               int width,
               int height) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;

  // Ui::IUIMessageFilter (cef_control_input.cc)
  LRESULT MessageHandler(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;

  // The runtime's event flags for a mouse message's wParam and for a key
  // message; they read the keyboard state of the calling thread.
  static uint32_t MouseEventFlags(WPARAM wparam);
  static uint32_t KeyEventFlags(WPARAM wparam, LPARAM lparam);

  void SetTransparent(bool transparent) { transparent_ = transparent; }
  bool IsTransparent() const { return transparent_; }
  const CefRect& popup_rect() const { return popup_rect_; }
  const BitmapDC& view_bitmap() const { return view_bitmap_; }

 private:
  // Copies one frame into `bitmap`, remaking it when the size differs.
  void StoreFrame(BitmapDC* bitmap, const void* buffer, int width, int height);
  void ForwardWheel(WPARAM wparam, LPARAM lparam, bool& handled);

  BitmapDC view_bitmap_;
  BitmapDC popup_bitmap_;
  CefRect popup_rect_;
  bool transparent_ = false;
};

// Where the popup bitmap goes inside a control at (left, top): destination
// and source origin. A popup reaching past the view's left or top edge starts
// at the control's edge and is drawn from its column (row) -x (-y); the size
// is kept.
struct PopupBlit {
  int dest_x = 0;
  int dest_y = 0;
  int width = 0;
  int height = 0;
  int src_x = 0;
  int src_y = 0;
};
PopupBlit PlacePopup(int control_left, int control_top, const CefRect& popup);

}  // namespace pux_comp
