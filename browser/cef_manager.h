// The process-wide manager of the embedded browser runtime: it puts the
// runtime's folder "cef" on the search path, initialises the runtime and shuts
// it down for the entry function.
//
// This is the part the entry function needs. It links no runtime: Initialize
// always finds none, so the launcher runs without web panels until the
// browser subsystem adds the runtime behind the same calls. A singleton built
// on first use and destroyed at process exit; used on thread 0 only.
#pragma once

#include <string>

namespace pux_comp {

class CefManager {
 public:
  static CefManager* GetInstance();

  CefManager(const CefManager&) = delete;
  CefManager& operator=(const CefManager&) = delete;

  // When the folder "cef" beside the executable is a directory: puts it first
  // on PATH and points ComSpec at its "dummy_cmd.exe", so that the runtime and
  // its helper processes load from there. Returns whether the folder exists.
  bool PrependCefDirToPath();

  // The same for the folder "cef" inside `module_directory` (which ends with a
  // separator). The previous PATH is kept whole, however long it is.
  static bool PrependCefDirToPathIn(const std::wstring& module_directory);

  // Initialises the runtime with `app_data_directory` for its cache and log.
  // Records and returns whether it succeeded; without a runtime, false.
  bool Initialize(const std::wstring& app_data_directory);

  // Shuts the runtime down when it was initialised.
  void Shutdown();

  bool initialized() const { return initialized_; }
  void set_initialized(bool initialized) { initialized_ = initialized; }
  bool offscreen_rendering() const { return offscreen_rendering_; }
  bool IsOffscreenRendering() const { return offscreen_rendering_; }

  // Browsers created and not yet closed, over every browser control. The
  // browser handlers count them from tasks on thread 0.
  void IncreaseBrowserCount() { ++browser_count_; }
  void DecreaseBrowserCount() { --browser_count_; }
  int browser_count() const { return browser_count_; }

 private:
  CefManager() = default;
  ~CefManager() = default;

  bool offscreen_rendering_ = true;
  bool initialized_ = false;
  int browser_count_ = 0;
};

}  // namespace pux_comp
