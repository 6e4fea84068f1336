// The process-wide manager of the embedded browser runtime: it puts the
// runtime's folder "cef" on the search path, initialises the runtime with the
// launcher's fixed settings and the client application, tells the rest of the
// launcher whether the runtime is usable and in which rendering mode, counts
// the open browsers and lets thread 0's loop end once they have closed (or a
// bounded wait has run out), and shuts the runtime down.
//
// A singleton built on first use and destroyed at process exit (which only
// releases its weak flag and dispatcher; it does not touch the runtime).
// Set-up and shut-down run on the process's first thread, which later runs
// the UI loop as thread 0; the count and the flags are used on thread 0.
#pragma once

#include <string>

#include "base/weak_callback.h"
#include "browser/cef_message_loop_dispatcher.h"
#include "include/cef_settings.h"

namespace pux_comp {

class CefManager : public pbase::SupportWeakCallback {
 public:
  // How often PostQuitWhenBrowsersClosed looks again while browsers are open,
  // and how many looks it takes at most before it quits anyway (10 s): a
  // browser the runtime never closes must not keep the launcher running.
  static constexpr int kQuitCheckIntervalMs = 500;
  static constexpr int kMaxQuitChecks = 20;

  static CefManager* GetInstance();

  CefManager(const CefManager&) = delete;
  CefManager& operator=(const CefManager&) = delete;

  // When the folder "cef" beside the executable is a directory: puts it first
  // on "path" and points "ComSpec" at its "dummy_cmd.exe", so that the runtime
  // and its helper processes load from there. Returns whether the folder
  // exists; without it the environment is left alone.
  bool PrependCefDirToPath();

  // The same for the folder "cef" inside `module_directory` (which ends with a
  // separator). The previous "path" is kept whole, however long it is.
  static bool PrependCefDirToPathIn(const std::wstring& module_directory);

  // Initialises the runtime with `app_data_directory` (ending with a
  // separator) for its cache and log and `settings`, a record the caller
  // zero-filled and whose size it set. False, with the runtime untouched,
  // when this process was started as one of the runtime's sub-processes; else
  // the runtime's answer, also kept as the initialised flag.
  bool Initialize(const std::wstring& app_data_directory, CefSettings* settings);

  // Fills the fields of `settings` the launcher sets (creating the folder
  // first); the rest keeps the caller's zeros.
  void FillCefSettings(const std::wstring& app_data_directory, CefSettings* settings);

  // Ends thread 0's loop with `exit_code` once no browser is open: looks every
  // kQuitCheckIntervalMs on thread 0 and quits at once when none is, or after
  // `max_checks` looks in any case. Nothing happens when thread 0 has no loop.
  void PostQuitWhenBrowsersClosed(int exit_code, int max_checks = kMaxQuitChecks);

  // Shuts the runtime down when it was initialised; clears the flag in any case.
  void ShutdownRuntime();

  bool IsInitialized() const { return initialized_; }
  bool IsOffscreenRendering() const { return offscreen_rendering_; }
  bool initialized() const { return initialized_; }
  void set_initialized(bool initialized) { initialized_ = initialized; }
  bool offscreen_rendering() const { return offscreen_rendering_; }
  // Windowed browsers (off) are what a runtime without offscreen rendering
  // makes; Initialize turns it on again.
  void set_offscreen_rendering(bool on) { offscreen_rendering_ = on; }

  // Browsers created and not yet closed, over every browser control. The
  // browser handlers count them from tasks on thread 0. The count never goes
  // below 0: a close the manager did not see open is not held against the next.
  void IncreaseBrowserCount() { ++browser_count_; }
  void DecreaseBrowserCount() {
    if (browser_count_ > 0)
      --browser_count_;
  }
  int browser_count() const { return browser_count_; }

 private:
  CefManager() = default;
  ~CefManager() override = default;

  // Run on the runtime's UI thread after initialisation: gives the hidden
  // window of thread 0 a child window there, then closes it.
  class CloseWindowTask;

  void CheckBrowsersAndQuit(int exit_code, int checks_left);

  CefMessageLoopDispatcher dispatcher_;
  int browser_count_ = 0;
  bool offscreen_rendering_ = true;
  bool initialized_ = false;
};

}  // namespace pux_comp
