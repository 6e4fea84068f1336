// The native side of the page object's two functions, `call` and `register`
// (page_object_script.h): checks what the page passed and hands the work to
// the render side of the JavaScript bridge. Failures come back to the page as
// script exceptions with fixed texts.
//
// One handler per render process, made by the client application when the
// script engine is ready and kept by the runtime with the extension; it shares
// the process's bridge. Runs on the render process's main thread only.
#pragma once

#include <memory>

#include "browser/cef_js_bridge.h"
#include "include/cef_v8.h"

namespace pux_comp {

class CefJSHandler : public CefV8Handler {
 public:
  CefJSHandler() = default;
  CefJSHandler(const CefJSHandler&) = delete;
  CefJSHandler& operator=(const CefJSHandler&) = delete;

  void AttachJSBridge(std::shared_ptr<CefJSBridge> bridge) { js_bridge_ = std::move(bridge); }

  // "call" (name, callback) or (name, JSON text, callback) and "register"
  // (name, function); other names are not handled (false, no exception).
  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

 private:
  bool ExecuteCall(const CefV8ValueList& arguments, CefString& exception);
  bool ExecuteRegister(const CefV8ValueList& arguments, CefString& exception);

  std::shared_ptr<CefJSBridge> js_bridge_;

  IMPLEMENT_REFCOUNTING(CefJSHandler);
};

}  // namespace pux_comp
