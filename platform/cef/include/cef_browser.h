// A browser (one page view with its frames) and its host (the browser
// process's side of it: window, focus, input, sizing, developer tools, close).
//
// CefBrowserHost::CreateBrowser asks the runtime for a new browser; creation
// is asynchronous: the client's life-span handler hears OnAfterCreated on the
// runtime's UI thread. The browser's host is only valid in the browser
// process. Reference counted; the methods may be called on any thread of the
// browser process (the runtime queues the work on its UI thread).
#pragma once

#include <cstdint>
#include <vector>

#include "include/cef_base.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_settings.h"
#include "include/cef_string.h"
#include "include/cef_types.h"
#include "include/cef_window_info.h"

class CefBrowserHost;
class CefClient;
class CefRequestContext;

class CefBrowser : public virtual CefBaseRefCounted {
 public:
  // Browser process only; null in a render process.
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  virtual bool CanGoBack() = 0;
  virtual void GoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoForward() = 0;
  virtual bool IsLoading() = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  virtual void StopLoad() = 0;
  // Unique among the process's browsers; the same browser has the same id in
  // the browser and the render process.
  virtual int GetIdentifier() = 0;
  // True for two references to one browser (also across the two processes' objects).
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool IsPopup() = 0;
  virtual bool HasDocument() = 0;
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFocusedFrame() = 0;
  // Null when no frame has that identifier.
  virtual CefRefPtr<CefFrame> GetFrame(int64_t identifier) = 0;
  virtual CefRefPtr<CefFrame> GetFrame(const CefString& name) = 0;
  virtual size_t GetFrameCount() = 0;
  virtual void GetFrameIdentifiers(std::vector<int64_t>& identifiers) = 0;
  virtual void GetFrameNames(std::vector<CefString>& names) = 0;
  // To the render process of this browser (PID_RENDERER) from the browser
  // process, or to the browser process (PID_BROWSER) from a render process.
  // The receiver gets a copy; false when the target is not reachable.
  virtual bool SendProcessMessage(CefProcessId target_process,
                                  CefRefPtr<CefProcessMessage> message) = 0;
};

class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  using PaintElementType = cef_paint_element_type_t;
  using MouseButtonType = cef_mouse_button_type_t;

  // Asks for a new browser served by `client`; answers whether the request was
  // accepted. The browser arrives later through OnAfterCreated.
  static bool CreateBrowser(const CefWindowInfo& window_info,
                            CefRefPtr<CefClient> client,
                            const CefString& url,
                            const CefBrowserSettings& settings,
                            CefRefPtr<CefRequestContext> request_context);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Asks the browser to close; with `force_close` without asking the page.
  // The client's life-span handler hears OnBeforeClose when it has.
  virtual void CloseBrowser(bool force_close) = 0;
  virtual void SetFocus(bool focus) = 0;
  virtual void SetWindowVisibility(bool visible) = 0;
  // The browser's window; null for a windowless browser.
  virtual CefWindowHandle GetWindowHandle() = 0;
  virtual CefWindowHandle GetOpenerWindowHandle() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;
  virtual double GetZoomLevel() = 0;
  virtual void SetZoomLevel(double zoom_level) = 0;
  virtual void StartDownload(const CefString& url) = 0;
  virtual void Print() = 0;
  virtual void ShowDevTools(const CefWindowInfo& window_info,
                            CefRefPtr<CefClient> client,
                            const CefBrowserSettings& settings,
                            const CefPoint& inspect_element_at) = 0;
  virtual void CloseDevTools() = 0;
  virtual void SetMouseCursorChangeDisabled(bool disabled) = 0;
  virtual bool IsMouseCursorChangeDisabled() = 0;
  virtual bool IsWindowRenderingDisabled() = 0;

  // Windowless browsers: the view's size changed (the runtime asks the render
  // handler's GetViewRect again), it was hidden or shown, or an area of it
  // must be painted again.
  virtual void WasResized() = 0;
  virtual void WasHidden(bool hidden) = 0;
  virtual void NotifyScreenInfoChanged() = 0;
  virtual void Invalidate(PaintElementType type) = 0;

  // Windowless browsers: input forwarded by the program.
  virtual void SendKeyEvent(const CefKeyEvent& event) = 0;
  virtual void SendMouseClickEvent(const CefMouseEvent& event,
                                   MouseButtonType type,
                                   bool mouse_up,
                                   int click_count) = 0;
  virtual void SendMouseMoveEvent(const CefMouseEvent& event, bool mouse_leave) = 0;
  virtual void SendMouseWheelEvent(const CefMouseEvent& event, int delta_x, int delta_y) = 0;
  virtual void SendFocusEvent(bool set_focus) = 0;
  virtual void SendCaptureLostEvent() = 0;
  virtual void NotifyMoveOrResizeStarted() = 0;
  virtual int GetWindowlessFrameRate() = 0;
  virtual void SetWindowlessFrameRate(int frame_rate) = 0;
};
