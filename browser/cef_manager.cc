#include "browser/cef_manager.h"

#include <windows.h>

#include "base/module_path.h"
#include "base/thread_registry.h"
#include "base/time_delta.h"
#include "browser/client_app.h"
#include "include/cef_app.h"
#include "include/cef_task.h"

namespace pux_comp {
namespace {

// Thread 0's registered id.
constexpr int kUiThreadId = 0;

// The whole value of an environment variable; empty when it is not set.
std::wstring GetEnvironment(const wchar_t* name) {
  std::wstring value;
  DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  // The value may change between the two calls; ask again with the new size.
  while (size > 0) {
    value.resize(size);
    DWORD length = ::GetEnvironmentVariableW(name, &value[0], size);
    if (length < size) {
      value.resize(length);
      return value;
    }
    size = length;
  }
  return std::wstring();
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

class CefManager::CloseWindowTask : public CefTask {
 public:
  explicit CloseWindowTask(HWND hidden_window) : hidden_window_(hidden_window) {}

  void Execute() override {
    // The child belongs to the runtime's UI thread; closing the parent on
    // thread 0 takes the child with it.
    ::CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 0, 0, hidden_window_, nullptr,
                      ::GetModuleHandleW(nullptr), nullptr);
    ::PostMessageW(hidden_window_, WM_CLOSE, 0, 0);
  }

 private:
  const HWND hidden_window_;
  IMPLEMENT_REFCOUNTING(CloseWindowTask);
};

// static
CefManager* CefManager::GetInstance() {
  static CefManager manager;
  return &manager;
}

bool CefManager::PrependCefDirToPath() {
  return PrependCefDirToPathIn(pbase::GetCurrentModuleDirectory());
}

// static
bool CefManager::PrependCefDirToPathIn(const std::wstring& module_directory) {
  // Read first, as the entry has always done; then change nothing unless the
  // runtime's folder is really there.
  const std::wstring previous_path = GetEnvironment(L"path");
  const std::wstring cef_directory = module_directory + L"cef";
  if (!IsDirectory(cef_directory))
    return false;
  const std::wstring path = cef_directory + L";" + previous_path;
  ::SetEnvironmentVariableW(L"path", path.c_str());
  const std::wstring com_spec = cef_directory + L"\\dummy_cmd.exe";
  ::SetEnvironmentVariableW(L"ComSpec", com_spec.c_str());
  return true;
}

bool CefManager::Initialize(const std::wstring& app_data_directory, CefSettings* settings) {
  CefEnableHighDpiSupport();
  offscreen_rendering_ = true;
  const CefMainArgs main_args(::GetModuleHandleW(nullptr));
  CefRefPtr<ClientApp> app = new ClientApp();

  // A process the runtime started as one of its helpers does that work and
  // must not initialise the runtime again.
  if (CefExecuteProcess(main_args, app.get(), nullptr) >= 0)
    return false;

  CefSettings local_settings;
  if (!settings) {
    local_settings.size = sizeof(CefSettings);
    settings = &local_settings;
  }
  FillCefSettings(app_data_directory, settings);
  const bool initialized = CefInitialize(main_args, *settings, app.get(), nullptr);

  if (offscreen_rendering_) {
    HWND hidden_window = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                           nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // Without a runtime to run the task the window would only linger until
    // the process ends; close it here instead.
    if (hidden_window && !CefPostTask(TID_UI, new CloseWindowTask(hidden_window)))
      ::DestroyWindow(hidden_window);
  }

  initialized_ = initialized;
  return initialized_;
}

void CefManager::FillCefSettings(const std::wstring& app_data_directory, CefSettings* settings) {
  // The runtime is started with these paths even when the folder cannot be made.
  if (!IsDirectory(app_data_directory))
    pbase::CreateDirectoryTree(app_data_directory.c_str());
  settings->no_sandbox = 1;
  CefString(&settings->cache_path) = app_data_directory + L"CefLocalStorage";
  CefString(&settings->log_file) = app_data_directory + L"cef.log";
  settings->single_process = 0;
  settings->multi_threaded_message_loop = 1;
  settings->windowless_rendering_enabled = offscreen_rendering_ ? 1 : 0;
  CefString(&settings->browser_subprocess_path) = std::wstring(L".\\cef") + L"\\cef_helper.exe";
}

void CefManager::PostQuitWhenBrowsersClosed(int exit_code, int max_checks) {
  CheckBrowsersAndQuit(exit_code, max_checks < 0 ? 0 : max_checks);
}

void CefManager::CheckBrowsersAndQuit(int exit_code, int checks_left) {
  if (browser_count_ != 0 && checks_left > 0) {
    pbase::ThreadRegistry::PostDelayedTask(
        kUiThreadId, ToWeakCallback([this, exit_code, checks_left] {
          CheckBrowsersAndQuit(exit_code, checks_left - 1);
        }),
        pbase::TimeDelta::FromMilliseconds(kQuitCheckIntervalMs));
    return;
  }
  pbase::ThreadRegistry::PostTask(kUiThreadId, [exit_code] { ::PostQuitMessage(exit_code); });
}

void CefManager::ShutdownRuntime() {
  if (initialized_)
    CefShutdown();
  initialized_ = false;
}

}  // namespace pux_comp
