// The application object handed to the browser runtime (by CefManager).
//
// In the browser process it adds the command-line switches before the
// runtime starts (client_app_switches.h), lists "http" and "https" as the
// schemes that keep cookies and gives them to the global cookie manager once
// the runtime's context exists. In a render process it installs the page
// object `PuxCefWebInstance` (the extension "v8/extern", served by a
// CefJSHandler), owns that process's side of the JavaScript bridge, reports
// when the focused node becomes editable or stops being so
// ("FocusedNodeChanged"), and hands the bridge messages from the browser
// process to the bridge after checking them.
//
// Reference counted; the runtime keeps it for the life of the process.
// Browser-process operations run on runtime threads (never thread 0), render
// operations on the render process's main thread; nothing is locked.
#pragma once

#include <memory>
#include <vector>

#include "browser/cef_js_bridge.h"
#include "include/cef_app.h"

namespace pux_comp {

class ClientApp : public CefApp, public CefBrowserProcessHandler, public CefRenderProcessHandler {
 public:
  ClientApp() = default;
  ClientApp(const ClientApp&) = delete;
  ClientApp& operator=(const ClientApp&) = delete;

  // CefApp.
  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> command_line) override;
  void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  // CefBrowserProcessHandler.
  void OnContextInitialized() override;

  // CefRenderProcessHandler.
  void OnWebKitInitialized() override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefDOMNode> node) override;
  // "ExecuteJsCallback" and "CallJsFunction" go to the bridge; the answer is
  // false whatever the message.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // The render side's bridge (null before the script engine or a browser
  // was ready) and the cookie schemes, for inspection.
  const std::shared_ptr<CefJSBridge>& render_js_bridge() const { return render_js_bridge_; }
  const std::vector<CefString>& cookieable_schemes() const { return cookieable_schemes_; }

 private:
  std::shared_ptr<CefJSBridge> render_js_bridge_;
  std::vector<CefString> cookieable_schemes_;
  bool last_node_is_editable_ = false;

  IMPLEMENT_REFCOUNTING(ClientApp);
};

}  // namespace pux_comp
