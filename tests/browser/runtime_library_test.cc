// The launcher's binding to the runtime library "pux_libcef.dll" (here the
// test runtime built as that library): nothing is loaded without the "cef"
// folder; with it, the library is loaded from that folder on the first call
// and its runtime answers through the layer.
#include "backend/runtime_library.h"

#include <windows.h>

#include <string>

#include "browser/cef_manager.h"
#include "gtest/gtest.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "tests/support/temp_dir.h"

namespace {

// Where the build put the library: the "cef" folder of the build tree.
std::wstring BuiltLibrary() {
  return std::wstring(TVL_PUX_LIBCEF_PATH);
}

std::wstring LoadedFrom(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
  return std::wstring(path, length);
}

TEST(RuntimeLibrary, WithoutTheCefFolderNothingIsLoaded) {
  test::TempDir dir;
  EXPECT_FALSE(pux_comp::CefManager::PrependCefDirToPathIn(dir.path() + L"\\"));
  EXPECT_FALSE(cef_backend::BindRuntimeLibrary());
  EXPECT_EQ(nullptr, ::GetModuleHandleA(cef_backend::kRuntimeLibraryName));
  EXPECT_FALSE(CefPostTask(TID_UI, base::BindOnce([] {})));
}

TEST(RuntimeLibrary, FromTheCefFolderTheLibrarysRuntimeAnswers) {
  test::TempDir dir;
  ASSERT_TRUE(::CreateDirectoryW(dir.Join(L"cef").c_str(), nullptr));
  const std::wstring copy = dir.Join(L"cef\\pux_libcef.dll");
  ASSERT_TRUE(::CopyFileW(BuiltLibrary().c_str(), copy.c_str(), FALSE)) << ::GetLastError();
  ASSERT_EQ(nullptr, ::GetModuleHandleA(cef_backend::kRuntimeLibraryName));

  ASSERT_TRUE(pux_comp::CefManager::PrependCefDirToPathIn(dir.path() + L"\\"));
  ASSERT_TRUE(cef_backend::BindRuntimeLibrary());
  HMODULE loaded = ::GetModuleHandleA(cef_backend::kRuntimeLibraryName);
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(0, _wcsicmp(copy.c_str(), LoadedFrom(loaded).c_str())) << LoadedFrom(loaded);

  // The library's runtime starts and runs a task on its UI thread.
  CefSettings settings;
  settings.size = sizeof(settings);
  ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, nullptr, nullptr));
  HANDLE ran = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CefPostTask(TID_UI, base::BindOnce(
                                      [](HANDLE event) {
                                        if (CefCurrentlyOn(TID_UI))
                                          ::SetEvent(event);
                                      },
                                      ran)));
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ran, 30000));
  ::CloseHandle(ran);
  CefShutdown();
}

}  // namespace
