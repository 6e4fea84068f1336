// What stands behind the runtime API of include/: the free functions and
// static factories there forward to the installed backend.
//
// The base class is the "no runtime" backend the launcher ships with: the
// runtime is absent, so CefInitialize fails, nothing can be posted to a
// runtime thread, no browser is created and no script value exists; callers
// take their no-runtime paths. A test runtime (test_runtime/) installs a
// backend of its own for its lifetime. The installed pointer is atomic; the
// backend itself must outlive every call that reached it.
#pragma once

#include <cstdint>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_cookie.h"
#include "include/cef_task.h"
#include "include/cef_v8.h"

namespace cef_backend {

class Backend {
 public:
  Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  virtual ~Backend() = default;

  // Process set-up.
  virtual int ExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application);
  virtual bool Initialize(const CefMainArgs& args,
                          const CefSettings& settings,
                          CefRefPtr<CefApp> application);
  virtual void Shutdown() {}
  virtual void EnableHighDpiSupport() {}

  // Runtime threads.
  virtual bool CurrentlyOn(CefThreadId thread_id);
  virtual bool PostTask(CefThreadId thread_id, CefRefPtr<CefTask> task, int64_t delay_ms);

  // Browsers and the browser process's services.
  virtual bool CreateBrowser(const CefWindowInfo& window_info,
                             CefRefPtr<CefClient> client,
                             const CefString& url,
                             const CefBrowserSettings& settings,
                             CefRefPtr<CefRequestContext> request_context);
  virtual CefRefPtr<CefCookieManager> GetGlobalCookieManager();

  // The render process's script engine.
  virtual bool RegisterExtension(const CefString& name,
                                 const CefString& code,
                                 CefRefPtr<CefV8Handler> handler);
  virtual CefRefPtr<CefV8Context> GetCurrentContext();
  virtual CefRefPtr<CefV8Context> GetEnteredContext();
  virtual CefRefPtr<CefV8Value> CreateUndefined();
  virtual CefRefPtr<CefV8Value> CreateNull();
  virtual CefRefPtr<CefV8Value> CreateBool(bool value);
  virtual CefRefPtr<CefV8Value> CreateInt(int32_t value);
  virtual CefRefPtr<CefV8Value> CreateUInt(uint32_t value);
  virtual CefRefPtr<CefV8Value> CreateDouble(double value);
  virtual CefRefPtr<CefV8Value> CreateString(const CefString& value);
  virtual CefRefPtr<CefV8Value> CreateObject(CefRefPtr<CefV8Accessor> accessor);
  virtual CefRefPtr<CefV8Value> CreateArray(int length);
  virtual CefRefPtr<CefV8Value> CreateFunction(const CefString& name,
                                               CefRefPtr<CefV8Handler> handler);
};

// The installed backend; the no-runtime one when none is installed.
Backend& GetBackend();
// Installs `backend` (null: back to no runtime) and returns the previous one
// (null when that was the no-runtime default).
Backend* SetBackend(Backend* backend);

}  // namespace cef_backend
