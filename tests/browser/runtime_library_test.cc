// The launcher's binding to the runtime library "pux_libcef.dll" (here the
// test runtime built as that library): nothing is loaded without the "cef"
// folder; with it, the library is loaded from that folder on the first call,
// its runtime answers through the layer with the helper executable as its
// render process, and its shutdown leaves nothing of it running.
#include "backend/runtime_library.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "browser/cef_manager.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"

namespace {

// Where the build put the library: the "cef" folder of the build tree.
std::wstring BuiltLibrary() {
  return std::wstring(TVL_PUX_LIBCEF_PATH);
}

// Looks until `condition` holds, at most 30 s.
template <typename Condition>
bool WaitUntil(Condition condition) {
  const ULONGLONG deadline = ::GetTickCount64() + 30000;
  while (!condition()) {
    if (::GetTickCount64() >= deadline)
      return false;
    ::Sleep(20);
  }
  return true;
}

// The helper executable the build put beside the library.
std::wstring BuiltHelper() {
  const std::wstring library = BuiltLibrary();
  return library.substr(0, library.find_last_of(L"\\/") + 1) + L"cef_helper.exe";
}

// The pid of the helper the runtime's log says is ready; false before.
bool HelperPid(const std::string& log, DWORD* pid) {
  const std::string key = "sub-process ready: pid ";
  const size_t at = log.find(key);
  if (at == std::string::npos)
    return false;
  *pid = static_cast<DWORD>(std::strtoul(log.c_str() + at + key.size(), nullptr, 10));
  return *pid != 0;
}

// The file name of a process's image.
std::wstring ImageName(HANDLE process) {
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  if (!::QueryFullProcessImageNameW(process, 0, path, &size))
    return std::wstring();
  const std::wstring full(path, size);
  return full.substr(full.find_last_of(L"\\/") + 1);
}

// The working directory for a scope, as the launcher's entry sets its own.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::wstring& path) {
    wchar_t previous[MAX_PATH] = {};
    previous_.assign(previous, ::GetCurrentDirectoryW(MAX_PATH, previous));
    ::SetCurrentDirectoryW(path.c_str());
  }
  ~WorkingDirectory() { ::SetCurrentDirectoryW(previous_.c_str()); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::wstring previous_;
};

// A client that leaves every question to the runtime, and an application
// that adds nothing to it.
class PlainClient : public CefClient {
  IMPLEMENT_REFCOUNTING(PlainClient);
};
class PlainApp : public CefApp {
  IMPLEMENT_REFCOUNTING(PlainApp);
};

std::wstring LoadedFrom(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
  return std::wstring(path, length);
}

TEST(RuntimeLibrary, WithoutTheCefFolderNothingIsLoaded) {
  test::TempDir dir;
  EXPECT_FALSE(pux_comp::CefManager::PrependCefDirToPathIn(dir.path() + L"\\"));
  EXPECT_EQ(cef_backend::RuntimeBinding::kNotLoaded, cef_backend::BindRuntimeLibrary());
  EXPECT_EQ(nullptr, ::GetModuleHandleW(cef_backend::kRuntimeLibraryName));
  EXPECT_FALSE(CefPostTask(TID_UI, base::BindOnce([] {})));
}

// The "cef" folder is written by plain copies that a kill can cut short, and
// anything may have been copied there under the library's name. Each broken
// library is loaded with the system's error boxes off (a damaged image would
// otherwise stop start-up with a box until answered) and leaves the
// no-runtime backend; the thread's error mode is as it was afterwards. One
// whose export never ran is given back; one that refused after its code ran
// stays loaded, and the thread it started runs on (unloaded, its thread
// would run into unmapped code and end the process). The refusing case
// leaves its library loaded in this process, so it comes last.
struct BrokenLibrary {
  const char* name;
  // Writes the library as the "cef" folder's library of `dir`.
  bool (*make)(const test::TempDir& dir);
  cef_backend::RuntimeBinding binding;
};

constexpr wchar_t kLibraryInDir[] = L"cef\\pux_libcef.dll";

bool TruncatedCopy(const test::TempDir& dir) {
  std::string image = test::ReadFileContent(BuiltLibrary());
  if (image.size() < 8192)
    return false;
  // The headers whole, the sections cut off where a killed copy stops.
  image.resize(image.size() / 3);
  dir.WriteFile(kLibraryInDir, image);
  return dir.ReadFile(kLibraryInDir).size() == image.size();
}

bool WithoutTheExport(const test::TempDir& dir) {
  return ::CopyFileW(TVL_LIBCEF_WITHOUT_EXPORT_PATH, dir.Join(kLibraryInDir).c_str(), FALSE) !=
         FALSE;
}

bool Refusing(const test::TempDir& dir) {
  return ::CopyFileW(TVL_LIBCEF_REFUSING_PATH, dir.Join(kLibraryInDir).c_str(), FALSE) != FALSE;
}

class RuntimeLibraryBroken : public testing::TestWithParam<BrokenLibrary> {};

TEST_P(RuntimeLibraryBroken, LeavesTheNoRuntimeBackendAndNothingLoaded) {
  test::TempDir dir;
  ASSERT_TRUE(::CreateDirectoryW(dir.Join(L"cef").c_str(), nullptr));
  ASSERT_TRUE(GetParam().make(dir));
  ASSERT_EQ(nullptr, ::GetModuleHandleW(cef_backend::kRuntimeLibraryName));
  ASSERT_TRUE(pux_comp::CefManager::PrependCefDirToPathIn(dir.path() + L"\\"));
  ::SetEnvironmentVariableW(L"TVL_TEST_LOAD_ERROR_MODE", nullptr);
  const DWORD mode_before = ::GetThreadErrorMode();

  EXPECT_EQ(GetParam().binding, cef_backend::BindRuntimeLibrary());
  EXPECT_EQ(mode_before, ::GetThreadErrorMode());
  const bool refused = GetParam().binding == cef_backend::RuntimeBinding::kRefused;
  EXPECT_EQ(refused, ::GetModuleHandleW(cef_backend::kRuntimeLibraryName) != nullptr);
  EXPECT_FALSE(CefPostTask(TID_UI, base::BindOnce([] {})));
  CefSettings settings;
  settings.size = sizeof(settings);
  EXPECT_FALSE(CefInitialize(CefMainArgs(), settings, nullptr, nullptr));

  // The refusing library's thread goes on counting its rounds.
  if (refused) {
    auto rounds = [] {
      wchar_t text[16] = {};
      ::GetEnvironmentVariableW(L"TVL_TEST_REFUSING_THREAD_ROUNDS", text, 16);
      return std::wcstoul(text, nullptr, 10);
    };
    const unsigned long seen = rounds();
    EXPECT_TRUE(WaitUntil([&] { return rounds() >= seen + 3; })) << seen;
  }

  // The refusing library saw the error boxes off while it was loaded and
  // while its export ran.
  if (refused) {
    wchar_t modes[40] = {};
    ASSERT_NE(0u, ::GetEnvironmentVariableW(L"TVL_TEST_LOAD_ERROR_MODE", modes, 40));
    const std::wstring seen(modes);
    const size_t comma = seen.find(L',');
    ASSERT_NE(std::wstring::npos, comma) << seen;
    const DWORD quiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    EXPECT_EQ(quiet, std::wcstoul(seen.substr(0, comma).c_str(), nullptr, 16) & quiet) << seen;
    EXPECT_EQ(quiet, std::wcstoul(seen.substr(comma + 1).c_str(), nullptr, 16) & quiet) << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries,
    RuntimeLibraryBroken,
    testing::Values(
        BrokenLibrary{"Truncated", TruncatedCopy, cef_backend::RuntimeBinding::kNotLoaded},
        BrokenLibrary{"WithoutTheExport", WithoutTheExport, cef_backend::RuntimeBinding::kNoExport},
        BrokenLibrary{"RefusingTheInterface", Refusing, cef_backend::RuntimeBinding::kRefused}),
    [](const testing::TestParamInfo<BrokenLibrary>& info) { return info.param.name; });

// The library's runtime from a "cef" folder as the launcher sets it up: it
// answers on its own threads, starts the helper executable the settings
// name as its render process once a browser needs one, and when CefShutdown
// returns its threads and that helper have ended (nothing of the runtime is
// left to run into the program's exit). The library's runtime is made once a
// process, so this is one case.
TEST(RuntimeLibrary, FromTheCefFolderItRunsWithItsHelperUntilItsShutdown) {
  test::TempDir dir;
  ASSERT_TRUE(::CreateDirectoryW(dir.Join(L"cef").c_str(), nullptr));
  const std::wstring copy = dir.Join(L"cef\\pux_libcef.dll");
  ASSERT_TRUE(::CopyFileW(BuiltLibrary().c_str(), copy.c_str(), FALSE)) << ::GetLastError();
  ASSERT_TRUE(::CopyFileW(BuiltHelper().c_str(), dir.Join(L"cef\\cef_helper.exe").c_str(), FALSE))
      << ::GetLastError();
  ASSERT_EQ(nullptr, ::GetModuleHandleW(cef_backend::kRuntimeLibraryName));

  ASSERT_TRUE(pux_comp::CefManager::PrependCefDirToPathIn(dir.path() + L"\\"));
  ASSERT_EQ(cef_backend::RuntimeBinding::kBound, cef_backend::BindRuntimeLibrary());
  HMODULE loaded = ::GetModuleHandleW(cef_backend::kRuntimeLibraryName);
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(0, _wcsicmp(copy.c_str(), LoadedFrom(loaded).c_str())) << LoadedFrom(loaded);

  // The settings the launcher gives, the helper path relative to the
  // working directory as the launcher's is.
  CefSettings settings;
  settings.size = sizeof(settings);
  CefString(&settings.browser_subprocess_path) = L".\\cef\\cef_helper.exe";
  CefString(&settings.log_file) = dir.Join(L"cef.log");
  WorkingDirectory in_dir(dir.path());
  CefRefPtr<CefApp> app = new PlainApp();
  ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, app, nullptr));

  // Each runtime thread runs a task there and hands over a handle of itself.
  std::vector<HANDLE> threads;
  for (CefThreadId id : {TID_UI, TID_IO, TID_RENDERER}) {
    HANDLE thread = nullptr;
    HANDLE ran = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(CefPostTask(id, base::BindOnce(
                                    [](CefThreadId on, HANDLE* out, HANDLE event) {
                                      if (CefCurrentlyOn(on))
                                        *out = ::OpenThread(SYNCHRONIZE, FALSE,
                                                            ::GetCurrentThreadId());
                                      ::SetEvent(event);
                                    },
                                    id, &thread, ran)));
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ran, 30000));
    ::CloseHandle(ran);
    ASSERT_NE(nullptr, thread) << "thread " << id;
    threads.push_back(thread);
  }

  // A browser needs the render process: the helper comes up.
  CefWindowInfo info;
  info.SetAsWindowless(nullptr, false);
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, new PlainClient(), CefString(),
                                            CefBrowserSettings(), nullptr));
  DWORD helper_pid = 0;
  ASSERT_TRUE(WaitUntil([&] { return HelperPid(dir.ReadFile(L"cef.log"), &helper_pid); }))
      << dir.ReadFile(L"cef.log");
  EXPECT_NE(std::string::npos,
            dir.ReadFile(L"cef.log").find("\".\\cef\\cef_helper.exe\" --type=renderer"))
      << dir.ReadFile(L"cef.log");
  HANDLE helper = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, helper_pid);
  ASSERT_NE(nullptr, helper);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), ::WaitForSingleObject(helper, 0));
  EXPECT_EQ(L"cef_helper.exe", ImageName(helper));

  CefShutdown();
  EXPECT_EQ(WAIT_OBJECT_0,
            ::WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 0))
      << "a runtime thread still runs after CefShutdown";
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(helper, 0)) << "the helper still runs";
  DWORD helper_exit = 99;
  EXPECT_TRUE(::GetExitCodeProcess(helper, &helper_exit));
  EXPECT_EQ(0u, helper_exit);
  EXPECT_NE(std::string::npos,
            dir.ReadFile(L"cef.log")
                .find("sub-process ended: pid " + std::to_string(helper_pid) + ", exit code 0"))
      << dir.ReadFile(L"cef.log");
  EXPECT_FALSE(CefPostTask(TID_UI, base::BindOnce([] {})));
  for (HANDLE thread : threads)
    ::CloseHandle(thread);
  ::CloseHandle(helper);
}

}  // namespace
