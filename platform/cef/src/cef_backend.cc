// The no-runtime backend and the forwarding of the runtime API's free
// functions and static factories to the installed backend.
#include "backend/cef_backend.h"

#include <atomic>

namespace cef_backend {
namespace {

// Gives the program one fixed set of runtime entry points and decides on each call which backend
// object answers it. One atomic pointer holds the installed backend; while it is null, calls land
// on a built-in object whose methods here answer false, null or -1. Callers therefore need no test
// for an absent runtime, but must handle those answers. Installing a backend changes only where
// later calls go; objects obtained earlier are not touched.
std::atomic<Backend*> g_installed{nullptr};

// A function-local static is built on first use, and thread-safely, so a call made during another
// file's static initialization already finds it.
Backend& NoRuntime() {
  static Backend no_runtime;
  return no_runtime;
}

}  // namespace

// Without a runtime the program is always the browser process.
int Backend::ExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp>) {
  // By the CEF convention -1 means carry on as the browser process; a value of 0 or more would be
  // taken as the exit code of a finished secondary process.
  return -1;
}
bool Backend::Initialize(const CefMainArgs&, const CefSettings&, CefRefPtr<CefApp>) {
  return false;
}
// False for each thread id, so a check that code runs on a given runtime thread fails without a
// runtime.
bool Backend::CurrentlyOn(CefThreadId) {
  return false;
}
// The task is not run; the reference passed in is simply dropped on return.
bool Backend::PostTask(CefThreadId, CefRefPtr<CefTask>, int64_t) {
  return false;
}
bool Backend::CreateBrowser(const CefWindowInfo&,
                            CefRefPtr<CefClient>,
                            const CefString&,
                            const CefBrowserSettings&,
                            CefRefPtr<CefRequestContext>) {
  return false;
}
CefRefPtr<CefCookieManager> Backend::GetGlobalCookieManager() {
  return nullptr;
}
bool Backend::RegisterExtension(const CefString&, const CefString&, CefRefPtr<CefV8Handler>) {
  return false;
}
CefRefPtr<CefV8Context> Backend::GetCurrentContext() {
  return nullptr;
}
CefRefPtr<CefV8Context> Backend::GetEnteredContext() {
  return nullptr;
}
// Even the script values undefined and null come back as null pointers here, so a caller must test
// the pointer before using a created value.
CefRefPtr<CefV8Value> Backend::CreateUndefined() {
  return nullptr;
}
CefRefPtr<CefV8Value> Backend::CreateNull() {
  return nullptr;
}
CefRefPtr<CefV8Value> Backend::CreateBool(bool) {
  return nullptr;
}
CefRefPtr<CefV8Value> Backend::CreateInt(int32_t) {
  return nullptr;
}
CefRefPtr<CefV8Value> Backend::CreateUInt(uint32_t) {
  return nullptr;
}
CefRefPtr<CefV8Value> Backend::CreateDouble(double) {
  return nullptr;
}
CefRefPtr<CefV8Value> Backend::CreateString(const CefString&) {
  return nullptr;
}
CefRefPtr<CefV8Value> Backend::CreateObject(CefRefPtr<CefV8Accessor>) {
  return nullptr;
}
CefRefPtr<CefV8Value> Backend::CreateArray(int) {
  return nullptr;
}
CefRefPtr<CefV8Value> Backend::CreateFunction(const CefString&, CefRefPtr<CefV8Handler>) {
  return nullptr;
}

Backend& GetBackend() {
  // The acquire load pairs with the exchange in SetBackend: a thread that sees the pointer also
  // sees the backend's earlier set-up. Reading it once keeps the test and the dereference on the
  // same object if another thread swaps it meanwhile.
  Backend* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : NoRuntime();
}

// Returns the backend installed before, or null; passing null goes back to the no-runtime one.
// Nothing is deleted here, and a call on another thread may still be using the old backend, so it
// must outlive such calls.
Backend* SetBackend(Backend* backend) {
  return g_installed.exchange(backend, std::memory_order_acq_rel);
}

}  // namespace cef_backend

using cef_backend::GetBackend;

int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, CefSandboxInfo) {
  return GetBackend().ExecuteProcess(args, application);
}
bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   CefSandboxInfo) {
  return GetBackend().Initialize(args, settings, application);
}
void CefShutdown() {
  GetBackend().Shutdown();
}
void CefEnableHighDpiSupport() {
  GetBackend().EnableHighDpiSupport();
}
// These three do nothing whichever backend is installed. CefRunMessageLoop returns at once, so the
// program has to pump its own messages.
void CefDoMessageLoopWork() {}
void CefRunMessageLoop() {}
void CefQuitMessageLoop() {}

bool CefCurrentlyOn(CefThreadId thread_id) {
  return GetBackend().CurrentlyOn(thread_id);
}
bool CefPostTask(CefThreadId thread_id, CefRefPtr<CefTask> task) {
  // A null task is refused before the backend is asked, so a backend's PostTask does not meet one
  // from here.
  return task && GetBackend().PostTask(thread_id, task, 0);
}
bool CefPostDelayedTask(CefThreadId thread_id, CefRefPtr<CefTask> task, int64_t delay_ms) {
  // A negative delay counts as none: -5 is posted as 0, while 250 passes unchanged.
  return task && GetBackend().PostTask(thread_id, task, delay_ms < 0 ? 0 : delay_ms);
}

// static
bool CefBrowserHost::CreateBrowser(const CefWindowInfo& window_info,
                                   CefRefPtr<CefClient> client,
                                   const CefString& url,
                                   const CefBrowserSettings& settings,
                                   CefRefPtr<CefRequestContext> request_context) {
  return client && GetBackend().CreateBrowser(window_info, client, url, settings, request_context);
}

// static
CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager(CefRefPtr<CefCompletionCallback>) {
  // The completion callback is dropped without being run, so a caller must not wait for it.
  return GetBackend().GetGlobalCookieManager();
}

bool CefRegisterExtension(const CefString& extension_name,
                          const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler) {
  return GetBackend().RegisterExtension(extension_name, javascript_code, handler);
}

// static
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  return GetBackend().GetCurrentContext();
}
// static
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  return GetBackend().GetEnteredContext();
}
// static
bool CefV8Context::InContext() {
  return GetBackend().GetCurrentContext() != nullptr;
}

// static
CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return GetBackend().CreateUndefined();
}
// static
CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  return GetBackend().CreateNull();
}
// static
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  return GetBackend().CreateBool(value);
}
// static
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value) {
  return GetBackend().CreateInt(value);
}
// static
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value) {
  return GetBackend().CreateUInt(value);
}
// static
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  return GetBackend().CreateDouble(value);
}
// static
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  return GetBackend().CreateString(value);
}
// static
CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor> accessor) {
  return GetBackend().CreateObject(accessor);
}
// static
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  return GetBackend().CreateArray(length);
}
// static
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name,
                                                 CefRefPtr<CefV8Handler> handler) {
  return GetBackend().CreateFunction(name, handler);
}
