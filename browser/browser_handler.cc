// The handler's client side: construction, the control-facing operations,
// process messages from the render side, and the two ways to reach the
// delegate.
#include "browser/browser_handler.h"

#include <utility>

#include "base/thread_registry.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"

namespace pux_comp {

namespace {

constexpr int kUiThread = 0;

}  // namespace

BrowserHandler::BrowserHandler() : frames_(std::make_shared<Frames>()) {}

BrowserHandler::~BrowserHandler() = default;

CefRefPtr<CefBrowser> BrowserHandler::GetBrowser() const {
  std::lock_guard<std::mutex> lock(active_lock_);
  return active_browser_;
}

void BrowserHandler::SetActiveBrowser(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefBrowser> previous;
  {
    std::lock_guard<std::mutex> lock(active_lock_);
    previous = std::move(active_browser_);
    active_browser_ = std::move(browser);
  }
  // `previous` lets go outside the lock: a last release may call into the
  // runtime.
}

void BrowserHandler::PostToDelegate(std::function<void(HandlerDelegate*)> call) {
  // A runtime callback must not let anything escape: a failed allocation
  // drops the notification.
  try {
    DelegateSlot<HandlerDelegate>::Snapshot target = delegate_.Get();
    if (!target)
      return;
    HandlerDelegate* delegate = target.delegate;
    pbase::ThreadRegistry::PostTask(
        kUiThread, pbase::WeakCallback<std::function<void()>>(
                       target.flag, [delegate, call = std::move(call)] { call(delegate); }));
  } catch (...) {
  }
}

bool BrowserHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                              CefProcessId /*source_process*/,
                                              CefRefPtr<CefProcessMessage> message) {
  if (!message)
    return false;
  const std::string name = message->GetName().ToString();
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  // A render process is not trusted: every argument is checked for its type
  // before it is read.
  auto is = [&args](size_t index, CefValueType type) {
    return args && args->GetType(index) == type;
  };
  if (name == "FocusedNodeChanged") {
    if (is(0, VTYPE_BOOL))
      focused_node_editable_.store(args->GetBool(0));
    return true;
  }
  if (name == "CallCppFunction") {
    if (args && args->GetSize() == 3 && is(0, VTYPE_STRING) && is(1, VTYPE_STRING) &&
        is(2, VTYPE_INT)) {
      const CefString function_name = args->GetString(0);
      const CefString params = args->GetString(1);
      const int js_callback_id = args->GetInt(2);
      AskDelegate(false, [&](HandlerDelegate* delegate) {
        return delegate->OnCallCppFunction(function_name, params, js_callback_id, browser);
      });
    } else if (args && is(2, VTYPE_INT)) {
      // Malformed, but the page can still be told: a call of a function that
      // does not exist (no program function has an empty name).
      const int js_callback_id = args->GetInt(2);
      AskDelegate(false, [&](HandlerDelegate* delegate) {
        return delegate->OnCallCppFunction(CefString(), CefString(), js_callback_id, browser);
      });
    }
    return true;
  }
  if (name == "ExecuteCppCallback") {
    if (args && args->GetSize() == 2 && is(0, VTYPE_STRING) && is(1, VTYPE_INT)) {
      const CefString json_result = args->GetString(0);
      const int cpp_callback_id = args->GetInt(1);
      AskDelegate(false, [&](HandlerDelegate* delegate) {
        return delegate->OnExecuteCppCallback(cpp_callback_id, json_result);
      });
    }
    return false;
  }
  return false;
}

}  // namespace pux_comp
