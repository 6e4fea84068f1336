// What a windowless browser asks of the program: its geometry on the screen,
// and where its painted frames and cursor go. Called on the runtime's UI
// thread. OnPaint's buffer holds width x height 32-bit pixels, rows top-down,
// and is valid only during the call.
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_drag_handler.h"
#include "include/cef_types.h"

class CefRenderHandler : public virtual CefBaseRefCounted {
 public:
  using DragOperation = cef_drag_operations_mask_t;
  using DragOperationsMask = cef_drag_operations_mask_t;
  using PaintElementType = cef_paint_element_type_t;
  using RectList = std::vector<CefRect>;
  using CursorType = cef_cursor_type_t;

  // The root window's rectangle in screen coordinates.
  virtual bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) { return false; }
  // The view's rectangle relative to the root window; its size is the size of
  // the frames painted.
  virtual bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
  virtual bool GetScreenPoint(CefRefPtr<CefBrowser> browser,
                              int view_x,
                              int view_y,
                              int& screen_x,
                              int& screen_y) {
    return false;
  }
  virtual bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) {
    return false;
  }
  // The page's own popup (an open drop-down list) is shown or hidden, and where.
  virtual void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {}
  virtual void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {}
  virtual void OnPaint(CefRefPtr<CefBrowser> browser,
                       PaintElementType type,
                       const RectList& dirty_rects,
                       const void* buffer,
                       int width,
                       int height) = 0;
  virtual void OnCursorChange(CefRefPtr<CefBrowser> browser,
                              CefCursorHandle cursor,
                              CursorType type,
                              const CefCursorInfo& custom_cursor_info) {}
  // True when the program runs the drag itself.
  virtual bool StartDragging(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefDragData> drag_data,
                             DragOperationsMask allowed_ops,
                             int x,
                             int y) {
    return false;
  }
  virtual void UpdateDragCursor(CefRefPtr<CefBrowser> browser, DragOperation operation) {}
  virtual void OnScrollOffsetChanged(CefRefPtr<CefBrowser> browser, double x, double y) {}
};
