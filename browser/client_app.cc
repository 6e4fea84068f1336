/*
 * Holds the runtime's callbacks for both the browser process and the render processes in one
 * class. In the browser process, the scheme list filled during registration is read once the
 * context exists. In a render process, one bridge is shared by the page extension's handler, the
 * clean-up of released contexts and the incoming messages. The callback bodies run inside Guarded.
 */
#include "browser/client_app.h"

#include "browser/cef_manager.h"
#include "browser/client_app_switches.h"
#include "browser/js_bridge_messages.h"
#include "browser/js_handler.h"
#include "browser/page_object_script.h"
#include "include/cef_cookie.h"

namespace pux_comp {
namespace {

// The runtime calls the application from its own threads: nothing may escape
// into it, so work that fails (out of memory) is dropped.
template <typename Body>
void Guarded(Body&& body) noexcept {
  // An exception leaving a noexcept function would end the process; the catch-all abandons the
  // rest of the body instead. Whatever the body did before the throw stays done.
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

void ClientApp::OnBeforeCommandLineProcessing(const CefString& process_type,
                                              CefRefPtr<CefCommandLine> command_line) {
  Guarded([&] {
    if (!command_line)
      return;
    // Read while the command line is being built, so a later change of the mode does not alter
    // these switches.
    const bool offscreen = CefManager::GetInstance()->IsOffscreenRendering();
    // An empty process type yields five switches, or seven with offscreen rendering; a type such
    // as "renderer" yields none.
    for (const CommandLineSwitch& s : BrowserProcessSwitches(process_type.ToString(), offscreen)) {
      if (s.has_value)
        command_line->AppendSwitchWithValue(s.name, s.value);
      else
        command_line->AppendSwitch(s.name);
    }
  });
}

void ClientApp::OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> /*registrar*/) {
  Guarded([&] {
    // No scheme of our own; only the list of schemes that keep cookies.
    cookieable_schemes_.push_back("http");
    // Must be filled before OnContextInitialized, which hands over the list as it then stands.
    cookieable_schemes_.push_back("https");
  });
}

void ClientApp::OnContextInitialized() {
  Guarded([&] {
    CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(nullptr);
    if (manager)
      manager->SetSupportedSchemes(cookieable_schemes_, nullptr);
  });
}

void ClientApp::OnWebKitInitialized() {
  Guarded([&] {
    CefRefPtr<CefJSHandler> handler = new CefJSHandler();
    // Whichever of this callback and OnBrowserCreated comes first makes the bridge, and the other
    // keeps it. A second bridge would part the page's handler from the one that receives messages.
    if (!render_js_bridge_)
      render_js_bridge_ = std::make_shared<CefJSBridge>();
    // Attached before the extension is registered, so the handler already has its bridge when
    // scripts can reach it.
    handler->AttachJSBridge(render_js_bridge_);
    CefRegisterExtension(kPageObjectExtensionName, kPageObjectScript, handler);
  });
}

void ClientApp::OnBrowserCreated(CefRefPtr<CefBrowser> /*browser*/) {
  Guarded([&] {
    if (!render_js_bridge_)
      render_js_bridge_ = std::make_shared<CefJSBridge>();
  });
}

void ClientApp::OnContextReleased(CefRefPtr<CefBrowser> /*browser*/,
                                  CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefV8Context> context) {
  Guarded([&] {
    if (!render_js_bridge_ || !frame)
      return;
    CefRefPtr<CefV8Context> frame_context = frame->GetV8Context();
    // Uses the frame's own context when it has one, else the context passed in. Callbacks go by
    // context, registered functions by frame.
    render_js_bridge_->RemovePendingCallbacksOfContext(frame_context ? frame_context : context);
    render_js_bridge_->UnregisterJsFunctionsOfFrame(frame);
  });
}

void ClientApp::OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser,
                                     CefRefPtr<CefFrame> /*frame*/,
                                     CefRefPtr<CefDOMNode> node) {
  Guarded([&] {
    // No focused node counts as not editable. Moving from one text field to another sends nothing;
    // moving on to a link sends a single false.
    const bool editable = node && node->IsEditable();
    if (editable == last_node_is_editable_)
      return;
    last_node_is_editable_ = editable;
    if (browser)
      browser->SendProcessMessage(PID_BROWSER, MakeFocusedNodeChanged(editable));
  });
}

bool ClientApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                         CefProcessId /*source_process*/,
                                         CefRefPtr<CefProcessMessage> message) {
  Guarded([&] {
    // Messages that arrive before the bridge exists are dropped, as are those whose arguments fail
    // to read.
    if (!message || !render_js_bridge_)
      return;
    const std::string name = message->GetName().ToString();
    if (name == kExecuteJsCallbackMessage) {
      ExecuteJsCallbackArgs args;
      if (ReadExecuteJsCallback(message->GetArgumentList(), &args))
        render_js_bridge_->ExecuteJsCallback(args.js_callback_id, args.has_error, args.result);
    } else if (name == kCallJsFunctionMessage) {
      CallJsFunctionArgs args;
      if (browser && ReadCallJsFunction(message->GetArgumentList(), &args)) {
        // A negative id selects the main frame: -1 gives the main frame, 5 looks up frame 5.
        CefRefPtr<CefFrame> frame =
            args.frame_id < 0 ? browser->GetMainFrame() : browser->GetFrame(args.frame_id);
        render_js_bridge_->ExecuteJsFunction(args.function_name, args.params, frame,
                                             args.cpp_callback_id);
      }
    }
  });
  return false;
}

}  // namespace pux_comp
