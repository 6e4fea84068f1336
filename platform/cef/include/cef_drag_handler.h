// Drag and drop into a page, and the page's draggable regions. Called on the
// runtime's UI thread; the launcher keeps the defaults.
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_string.h"
#include "include/cef_types.h"

class CefDragData : public virtual CefBaseRefCounted {
 public:
  virtual bool IsLink() = 0;
  virtual bool IsFragment() = 0;
  virtual bool IsFile() = 0;
  virtual CefString GetLinkURL() = 0;
  virtual CefString GetFragmentText() = 0;
};

class CefDragHandler : public virtual CefBaseRefCounted {
 public:
  using DragOperationsMask = cef_drag_operations_mask_t;

  // True cancels the drag.
  virtual bool OnDragEnter(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefDragData> drag_data,
                           DragOperationsMask mask) {
    return false;
  }
  virtual void OnDraggableRegionsChanged(CefRefPtr<CefBrowser> browser,
                                         const std::vector<CefDraggableRegion>& regions) {}
};
