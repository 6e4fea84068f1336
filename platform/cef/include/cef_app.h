// The runtime's process entry points and the application object.
//
// A process that may be a runtime sub-process first calls CefExecuteProcess:
// it answers -1 in the browser process, and otherwise the sub-process's exit
// code once that process's work is done. The browser process then calls
// CefInitialize once and, at the end, CefShutdown, both on its first thread.
// The application object is handed to the runtime, which keeps it for the
// life of the process and asks it for its process handlers.
#pragma once

#include <windows.h>

#include "include/cef_base.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_command_line.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_resource_bundle_handler.h"
#include "include/cef_scheme.h"
#include "include/cef_settings.h"
#include "include/cef_string.h"
#include "include/cef_types.h"

class CefMainArgs {
 public:
  CefMainArgs() = default;
  explicit CefMainArgs(HINSTANCE instance) : instance(instance) {}
  HINSTANCE instance = nullptr;
};

class CefApp : public virtual CefBaseRefCounted {
 public:
  // The browser process's command line before the runtime reads it; an empty
  // `process_type` is the browser process.
  virtual void OnBeforeCommandLineProcessing(const CefString& process_type,
                                             CefRefPtr<CefCommandLine> command_line) {}
  virtual void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) {}
  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() { return nullptr; }
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// -1 in the browser process; a sub-process's exit code (0 or more) otherwise.
int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      CefSandboxInfo windows_sandbox_info);
// True when the runtime started. False when it is not present or refused.
bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   CefSandboxInfo windows_sandbox_info);
// Stops the runtime; every browser must have closed before.
void CefShutdown();
// Marks the process DPI-aware before any window of the runtime exists.
void CefEnableHighDpiSupport();
// For a single-threaded message loop only; the launcher runs the runtime with
// its own loop and never calls these.
void CefDoMessageLoopWork();
void CefRunMessageLoop();
void CefQuitMessageLoop();
