// The handler's client side: construction, the control-facing operations,
// process messages from the render side, and the two ways to reach the
// delegate.
#include "browser/browser_handler.h"

#include <utility>

#include "base/thread_registry.h"
#include "browser/js_bridge_messages.h"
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
    pbase::WeakCallback<std::function<void()>> task(
        target.flag, [delegate, call = std::move(call)] { call(delegate); });
    // Numbered with the frames, so that thread 0 sees both in the order raised.
    frames_->PostInOrder([&] { return pbase::ThreadRegistry::PostTask(kUiThread, std::move(task)); });
  } catch (...) {
  }
}

bool BrowserHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                              CefProcessId /*source_process*/,
                                              CefRefPtr<CefProcessMessage> message) {
  // Nothing may escape into the runtime: a message that cannot even be read
  // (out of memory) is not handled.
  try {
    return DispatchProcessMessage(browser, message);
  } catch (...) {
    return false;
  }
}

bool BrowserHandler::DispatchProcessMessage(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefProcessMessage> message) {
  if (!message)
    return false;
  // Names are matched exactly; a render process is not trusted, so every
  // argument list is checked (count, types, ids) before anything is read.
  const std::string name = message->GetName().ToString();
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  if (name == kFocusedNodeChangedMessage) {
    bool editable = false;
    if (ReadFocusedNodeChanged(args, &editable))
      focused_node_editable_.store(editable);
    return true;
  }
  if (name == kCallCppFunctionMessage) {
    CallCppFunctionArgs call;
    if (ReadCallCppFunction(args, &call)) {
      AskDelegate(false, [&](HandlerDelegate* delegate) {
        return delegate->OnCallCppFunction(call.function_name, call.params, call.js_callback_id,
                                           browser);
      });
    } else if (args && args->GetType(2) == VTYPE_INT && args->GetInt(2) >= 0) {
      // Broken, but its page callback can still be answered: the control's
      // bridge answers a call of a function that does not exist (no program
      // function has an empty name).
      const int js_callback_id = args->GetInt(2);
      AskDelegate(false, [&](HandlerDelegate* delegate) {
        return delegate->OnCallCppFunction(CefString(), CefString(), js_callback_id, browser);
      });
    }
    return true;
  }
  if (name == kExecuteCppCallbackMessage) {
    ExecuteCppCallbackArgs answer;
    if (ReadExecuteCppCallback(args, &answer)) {
      AskDelegate(false, [&](HandlerDelegate* delegate) {
        return delegate->OnExecuteCppCallback(answer.cpp_callback_id, answer.result);
      });
    }
    return false;
  }
  return false;
}

}  // namespace pux_comp
