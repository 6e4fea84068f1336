#include "app/launcher_entry.h"

#include <windows.h>

#include <ole2.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data/version_map_maker.h"
#include "app/launcher_store.h"
#include "app/main_thread.h"
#include "app/self_update/replace_handoff.h"
#include "app/self_update/replace_mode.h"
#include "app/self_update/self_update.h"
#include "app/single_instance.h"
#include "app/startup_trace.h"
#include "backend/runtime_library.h"
#include "base/module_path.h"
#include "browser/cef_manager.h"

int RunLauncher() {
  // Every relative path of the launcher starts at its own folder.
  const std::wstring module_directory = pbase::GetCurrentModuleDirectory();
  ::SetCurrentDirectoryW(module_directory.c_str());

  std::vector<std::wstring> argv;
  ParsedCommandLine command_line;
  if (SplitCommandLine(::GetCommandLineW(), &argv))
    command_line = ParseCommandLine(argv);

  switch (command_line.mode) {
    case LaunchMode::kReplace:
      RunReplaceMode(command_line.mode_arguments);
      SysUtil::SelfDelete();
      return 0;
    case LaunchMode::kMakeVersion:
      return VersionMapUtil::MakeLauncherVersionMap(command_line.mode_arguments[0]) ? 0 : 1;
    case LaunchMode::kMakeDependenceVersion:
      return VersionMapUtil::MakeDependenceVersionMap(command_line.mode_arguments[0]) ? 0 : 1;
    case LaunchMode::kNormalStart:
      break;
  }
  SetCommandLineOverrides(command_line.overrides);

  SingleInstanceGuard single_instance;
  if (!single_instance.Acquire()) {
    // A launcher that has not made its window yet is left alone. One that
    // has closed its window may be ending for its update: the replacement run
    // then brings the launcher back.
    StartupTrace::Record("wWinMain/another launcher runs");
    if (HWND running = FindRunningLauncherWindow())
      ActivateRunningLauncher(running);
    else
      HandStartToReplacementRun(module_directory);
    return 0;
  }
  // A replacement run still has to move the new executable over the one this
  // process runs from; it starts the launcher itself when it is done.
  if (HandStartToReplacementRun(module_directory)) {
    StartupTrace::Record("wWinMain/handed to the replacement run");
    return 0;
  }
  if (!ReplacementRunUnderWay(module_directory))
    SysUtil::RemoveSelfUpdateLeftovers();

  pux_comp::CefManager* browser_runtime = pux_comp::CefManager::GetInstance();
  const bool runtime_present = browser_runtime->PrependCefDirToPath();
  if (runtime_present) {
    StartupTrace::Record("wWinMain/prepare browser runtime");
    // The first call into the runtime library: it is loaded from the "cef"
    // folder now on the search path. A folder without a usable library
    // leaves the no-runtime backend, and the panels show their placeholder.
    const cef_backend::RuntimeBinding binding = cef_backend::BindRuntimeLibrary();
    if (binding != cef_backend::RuntimeBinding::kBound) {
      StartupTrace::Record(std::string("wWinMain/no browser runtime: ") +
                           cef_backend::RuntimeBindingText(binding));
    }
    ::OleInitialize(nullptr);
    // A zeroed record with its size set, as the runtime expects it.
    CefSettings settings;
    settings.size = sizeof(CefSettings);
    browser_runtime->Initialize(module_directory + L"cef_temp\\", &settings);
  }

  {
    MainThread main_thread(LauncherStore::GetInstance());
    main_thread.RunOnCurrentThread();
  }

  if (runtime_present) {
    StartupTrace::Record("wWinMain/shut down browser runtime");
    browser_runtime->ShutdownRuntime();
    browser_runtime->set_initialized(false);
    ::OleUninitialize();
  }
  return 0;
}
