// The test runtime's browser, host and frame objects. One TestBrowser per
// browser and side (browser process, render process); hosts and frames are
// made on each request and read the shared BrowserState, so any number of
// references stay valid after the browser has closed or the runtime has gone.
// Every host call and every frame load is recorded in the state's host_calls.
#pragma once

#include <memory>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "test_runtime/browser_state.h"

namespace cef_test {

// Keeps no page data of its own: answers come from the shared state, and the side picks which
// frame list is read, whether a host is available and which process messages may be sent to.
class TestBrowser : public CefBrowser {
 public:
  TestBrowser(std::shared_ptr<BrowserState> state, Side side) : state_(state), side_(side) {}

  // The reference is to this object's member, so copy the pointer to use the state after the
  // browser is released.
  const std::shared_ptr<BrowserState>& state() const { return state_; }
  Side side() const { return side_; }

  CefRefPtr<CefBrowserHost> GetHost() override;
  bool CanGoBack() override;
  void GoBack() override;
  bool CanGoForward() override;
  void GoForward() override;
  bool IsLoading() override;
  void Reload() override;
  void ReloadIgnoreCache() override;
  void StopLoad() override;
  // Read without the state's lock, as the popup flag is below, so both must be settled before the
  // browser is handed to other threads.
  int GetIdentifier() override { return state_->id; }
  // Compares ids and not objects: the browser-side and render-side objects of one browser are the
  // same by this test. Null gives false.
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that && that->GetIdentifier() == state_->id;
  }
  bool IsPopup() override { return state_->popup; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  // Focus is not tracked per frame; the main frame stands for the focused one, which agrees with
  // TestFrame::IsFocused. Null when the side has no frames.
  CefRefPtr<CefFrame> GetFocusedFrame() override { return GetMainFrame(); }
  CefRefPtr<CefFrame> GetFrame(int64_t identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override;
  void GetFrameIdentifiers(std::vector<int64_t>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

 private:
  std::shared_ptr<BrowserState> state_;
  const Side side_;
  // The object deletes itself when its last reference is released, so it must be made with new and
  // held in a CefRefPtr.
  IMPLEMENT_REFCOUNTING(TestBrowser);
};

// A light handle made of a state, a side and an id. Two lookups of one frame give two different
// objects, so compare identifiers and not pointers.
class TestFrame : public CefFrame {
 public:
  TestFrame(std::shared_ptr<BrowserState> state, Side side, int64_t id)
      : state_(state), side_(side), id_(id) {}

  bool IsValid() override;
  void LoadURL(const CefString& url) override;
  void LoadString(const CefString& string_val, const CefString& url) override;
  void ExecuteJavaScript(const CefString& code,
                         const CefString& script_url,
                         int start_line) override;
  bool IsMain() override;
  bool IsFocused() override { return IsMain(); }
  CefString GetName() override;
  // Still returns the id after the frame has gone, so a valid-looking id proves nothing; IsValid
  // does the lookup.
  int64_t GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override;

 private:
  // A copy of the frame's record; false when the frame is gone.
  bool Find(FrameState* out);

  std::shared_ptr<BrowserState> state_;
  const Side side_;
  // Looked up again in the side's list on each query, so the handle follows changes to the frame's
  // name or URL.
  const int64_t id_;
  IMPLEMENT_REFCOUNTING(TestFrame);
};

// Holds a reference to its browser, while the browser keeps none to its hosts, so the two form no
// cycle and both can be freed.
class TestBrowserHost : public CefBrowserHost {
 public:
  TestBrowserHost(std::shared_ptr<BrowserState> state, CefRefPtr<CefBrowser> browser)
      : state_(state), browser_(browser) {}

  // Returns the very object the host was made with, not a new browser for the same id.
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  void CloseBrowser(bool force_close) override;
  void SetFocus(bool focus) override;
  void SetWindowVisibility(bool visible) override;
  CefWindowHandle GetWindowHandle() override;
  // Null for popups too, so the opener can't be found through the host.
  CefWindowHandle GetOpenerWindowHandle() override { return nullptr; }
  CefRefPtr<CefClient> GetClient() override { return state_->GetClient(); }
  // Callers must cope with null here, as no request context is modelled.
  CefRefPtr<CefRequestContext> GetRequestContext() override { return nullptr; }
  double GetZoomLevel() override;
  void SetZoomLevel(double zoom_level) override;
  void StartDownload(const CefString& url) override;
  void Print() override;
  void ShowDevTools(const CefWindowInfo& window_info,
                    CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings,
                    const CefPoint& inspect_element_at) override;
  void CloseDevTools() override;
  void SetMouseCursorChangeDisabled(bool disabled) override;
  bool IsMouseCursorChangeDisabled() override;
  bool IsWindowRenderingDisabled() override {
    // Turns the integer flag the browser's window was described with into a bool; any non-zero
    // value means windowless.
    return state_->window_info.windowless_rendering_enabled != 0;
  }
  void WasResized() override;
  void WasHidden(bool hidden) override;
  void NotifyScreenInfoChanged() override;
  void Invalidate(PaintElementType type) override;
  void SendKeyEvent(const CefKeyEvent& event) override;
  void SendMouseClickEvent(const CefMouseEvent& event,
                           MouseButtonType type,
                           bool mouse_up,
                           int click_count) override;
  void SendMouseMoveEvent(const CefMouseEvent& event, bool mouse_leave) override;
  void SendMouseWheelEvent(const CefMouseEvent& event, int delta_x, int delta_y) override;
  void SendFocusEvent(bool set_focus) override;
  void SendCaptureLostEvent() override;
  void NotifyMoveOrResizeStarted() override;
  int GetWindowlessFrameRate() override;
  void SetWindowlessFrameRate(int frame_rate) override;

 private:
  std::shared_ptr<BrowserState> state_;
  CefRefPtr<CefBrowser> browser_;
  IMPLEMENT_REFCOUNTING(TestBrowserHost);
};

}  // namespace cef_test
