#include "browser/cef_manager.h"

#include <windows.h>

#include "base/module_path.h"

namespace pux_comp {
namespace {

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

}  // namespace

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
  const std::wstring cef_directory = module_directory + L"cef";
  DWORD attributes = ::GetFileAttributesW(cef_directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  const std::wstring path = cef_directory + L";" + GetEnvironment(L"PATH");
  ::SetEnvironmentVariableW(L"PATH", path.c_str());
  const std::wstring com_spec = cef_directory + L"\\dummy_cmd.exe";
  ::SetEnvironmentVariableW(L"ComSpec", com_spec.c_str());
  return true;
}

bool CefManager::Initialize(const std::wstring& /*app_data_directory*/) {
  // No runtime is linked into this build.
  initialized_ = false;
  return initialized_;
}

void CefManager::Shutdown() {
  initialized_ = false;
}

}  // namespace pux_comp
