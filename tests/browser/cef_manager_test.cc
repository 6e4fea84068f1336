// The browser manager's set-up and shut-down against the test runtime: the
// settings it starts the runtime with, a sub-process start, the hidden window
// handed to the runtime's UI thread, and the quit after the last browser,
// which waits while browsers are open but not for ever.
#include "browser/cef_manager.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/thread_registry.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "test_runtime/test_runtime.h"
#include "tests/base/thread_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using pbase::test::Event;
using pbase::test::RunOnThread;
using pbase::test::TestThread;
using pux_comp::CefManager;

// The text of a settings record's string field.
std::wstring FieldText(const cef_string_t& field) {
  return std::wstring(field.str ? field.str : L"", field.length);
}

// The top-level "Static" windows of a thread: the manager's hidden window.
std::vector<HWND> StaticPopups(DWORD thread_id) {
  std::vector<HWND> found;
  ::EnumThreadWindows(
      thread_id,
      [](HWND window, LPARAM found_param) -> BOOL {
        wchar_t name[16] = {};
        ::GetClassNameW(window, name, 16);
        if (lstrcmpiW(name, L"Static") == 0 && (::GetWindowLongW(window, GWL_STYLE) & WS_POPUP))
          reinterpret_cast<std::vector<HWND>*>(found_param)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Thread 0 with a UI loop, as the launcher runs it; `ended` is signalled when
// its loop has ended (a quit message reached it).
class UiThreadZero {
 public:
  UiThreadZero()
      : thread_(
            "thread 0",
            [] { pbase::ThreadRegistry::RegisterThread(0); },
            [this] {
              pbase::ThreadRegistry::UnregisterThread();
              ended_.Signal();
            }) {}

  bool Start() { return thread_.StartWithLoop(pbase::MessageLoop::kUILoop); }
  bool Run(std::function<void()> task, DWORD guard_ms = pbase::test::kHangGuardMs) {
    return RunOnThread(0, std::move(task), guard_ms);
  }
  bool WaitForEnd() { return ended_.Wait(); }
  bool Ended() { return ended_.IsSignaled(); }
  DWORD thread_id() const { return thread_.thread_id(); }

 private:
  Event ended_;
  TestThread thread_;
};

class CefManagerSetUp : public testing::Test {
 protected:
  void TearDown() override { CefManager::GetInstance()->set_initialized(false); }

  std::wstring AppData() const { return dir_.path() + L"\\cef_temp\\"; }

  test::TempDir dir_;
  cef_test::TestRuntime runtime_;
};

TEST_F(CefManagerSetUp, StartsTheRuntimeWithTheLaunchersSettings) {
  CefManager* manager = CefManager::GetInstance();
  CefSettings settings;
  settings.size = sizeof(settings);
  settings.remote_debugging_port = 0;
  ASSERT_TRUE(manager->Initialize(AppData(), &settings));
  EXPECT_TRUE(manager->IsInitialized());
  EXPECT_TRUE(manager->IsOffscreenRendering());
  EXPECT_TRUE(runtime_.high_dpi_support_enabled());
  EXPECT_TRUE(dir_.IsDirectory(L"cef_temp"));

  // The caller's record and the one the runtime got carry the same fields.
  for (const CefSettings& given : {settings, runtime_.settings()}) {
    EXPECT_EQ(sizeof(CefSettings), given.size);
    EXPECT_EQ(1, given.no_sandbox);
    EXPECT_EQ(AppData() + L"CefLocalStorage", FieldText(given.cache_path));
    EXPECT_EQ(AppData() + L"cef.log", FieldText(given.log_file));
    EXPECT_EQ(0, given.single_process);
    EXPECT_EQ(1, given.multi_threaded_message_loop);
    EXPECT_EQ(1, given.windowless_rendering_enabled);
    EXPECT_EQ(L".\\cef\\cef_helper.exe", FieldText(given.browser_subprocess_path));
    // Everything else keeps the caller's zeros.
    EXPECT_EQ(LOGSEVERITY_DEFAULT, given.log_severity);
    EXPECT_EQ(0u, given.user_agent.length);
    EXPECT_EQ(0u, given.locale.length);
    EXPECT_EQ(0u, given.resources_dir_path.length);
    EXPECT_EQ(0u, given.locales_dir_path.length);
    EXPECT_EQ(0u, given.accept_language_list.length);
    EXPECT_EQ(0, given.remote_debugging_port);
    EXPECT_EQ(0, given.command_line_args_disabled);
    EXPECT_EQ(0, given.persist_session_cookies);
  }

  // The application object is the launcher's: its switches and cookie schemes.
  ASSERT_TRUE(runtime_.Flush());
  EXPECT_EQ(
      (std::vector<std::string>{"--ppapi-flash-version=20.0.0.228",
                                "--ppapi-flash-path=PepperFlash\\pepflashplayer.dll",
                                "--process-per-site", "--disable-gpu", "--disable-gpu-compositing",
                                "--disable-surfaces", "--enable-begin-frame-scheduling"}),
      runtime_.browser_process_switches());
  EXPECT_EQ((std::vector<std::string>{"http", "https"}), runtime_.cookie_schemes());
}

TEST_F(CefManagerSetUp, ASubProcessStartSkipsInitialisation) {
  runtime_.set_execute_process_result(0);
  CefSettings settings;
  settings.size = sizeof(settings);
  EXPECT_FALSE(CefManager::GetInstance()->Initialize(AppData(), &settings));
  EXPECT_EQ(1, runtime_.execute_process_calls());
  EXPECT_EQ(0, runtime_.initialize_calls());
  EXPECT_FALSE(CefManager::GetInstance()->IsInitialized());
  EXPECT_FALSE(dir_.Exists(L"cef_temp"));
  EXPECT_EQ(0u, settings.cache_path.length);
}

TEST_F(CefManagerSetUp, ARefusedStartLeavesTheManagerUninitialised) {
  runtime_.set_initialize_result(false);
  CefSettings settings;
  settings.size = sizeof(settings);
  EXPECT_FALSE(CefManager::GetInstance()->Initialize(AppData(), &settings));
  EXPECT_EQ(1, runtime_.initialize_calls());
  EXPECT_FALSE(CefManager::GetInstance()->IsInitialized());
  // Shutting down an uninitialised runtime does not call into it.
  CefManager::GetInstance()->ShutdownRuntime();
  EXPECT_EQ(0, runtime_.shutdown_calls());
}

TEST_F(CefManagerSetUp, ShutsTheRuntimeDownOnce) {
  CefSettings settings;
  settings.size = sizeof(settings);
  ASSERT_TRUE(CefManager::GetInstance()->Initialize(AppData(), &settings));
  CefManager::GetInstance()->ShutdownRuntime();
  CefManager::GetInstance()->ShutdownRuntime();
  EXPECT_EQ(1, runtime_.shutdown_calls());
  EXPECT_FALSE(CefManager::GetInstance()->IsInitialized());
  EXPECT_FALSE(runtime_.initialized());
}

// Initialise on thread 0 as the entry does: the hidden window is made there,
// the runtime's UI thread gives it a child and closes it, and thread 0's loop
// destroys it.
TEST(CefManagerHiddenWindow, IsClosedThroughTheRuntimesUiThread) {
  test::TempDir dir;
  UiThreadZero thread0;
  ASSERT_TRUE(thread0.Start());
  cef_test::TestRuntime runtime;
  std::vector<HWND> hidden;
  ASSERT_TRUE(thread0.Run([&] {
    CefSettings settings;
    settings.size = sizeof(settings);
    CefManager::GetInstance()->Initialize(dir.path() + L"\\cef_temp\\", &settings);
    hidden = StaticPopups(::GetCurrentThreadId());
  }));
  ASSERT_EQ(1u, hidden.size());
  ASSERT_TRUE(runtime.FlushUi());
  // Thread 0 handles the close; look until it has (the hang guard bounds it).
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    ASSERT_TRUE(thread0.Run([] {}));
    gone = !::IsWindow(hidden[0]);
    if (!gone)
      ::Sleep(10);
  }
  EXPECT_TRUE(gone);
  CefManager::GetInstance()->ShutdownRuntime();
}

TEST(CefManagerHiddenWindow, IsNotLeftBehindWithoutARuntime) {
  test::TempDir dir;
  UiThreadZero thread0;
  ASSERT_TRUE(thread0.Start());
  std::vector<HWND> hidden{nullptr};
  ASSERT_TRUE(thread0.Run([&] {
    CefSettings settings;
    settings.size = sizeof(settings);
    EXPECT_FALSE(CefManager::GetInstance()->Initialize(dir.path() + L"\\cef_temp\\", &settings));
    hidden = StaticPopups(::GetCurrentThreadId());
  }));
  EXPECT_TRUE(hidden.empty());
}

class CefManagerQuit : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(thread0_.Start()); }
  void TearDown() override {
    while (CefManager::GetInstance()->browser_count() > 0)
      CefManager::GetInstance()->DecreaseBrowserCount();
  }

  UiThreadZero thread0_;
};

TEST_F(CefManagerQuit, QuitsAtOnceWithNoBrowserOpen) {
  ASSERT_TRUE(thread0_.Run([] { CefManager::GetInstance()->PostQuitWhenBrowsersClosed(0); }));
  EXPECT_TRUE(thread0_.WaitForEnd());
}

TEST_F(CefManagerQuit, WaitsWhileBrowsersAreOpenAndQuitsOnceTheLastHasClosed) {
  CefManager* manager = CefManager::GetInstance();
  ASSERT_TRUE(thread0_.Run([manager] {
    manager->IncreaseBrowserCount();
    manager->IncreaseBrowserCount();
    manager->PostQuitWhenBrowsersClosed(0);
  }));
  // Had the quit been posted, the loop would have ended before this task.
  ASSERT_TRUE(thread0_.Run([] {}, 5000));
  EXPECT_FALSE(thread0_.Ended());
  ASSERT_TRUE(thread0_.Run([manager] { manager->DecreaseBrowserCount(); }));
  ASSERT_TRUE(thread0_.Run([] {}, 5000));
  EXPECT_FALSE(thread0_.Ended());
  ASSERT_TRUE(thread0_.Run([manager] { manager->DecreaseBrowserCount(); }));
  EXPECT_TRUE(thread0_.WaitForEnd());
  EXPECT_EQ(0, manager->browser_count());
}

TEST_F(CefManagerQuit, StopsWaitingForABrowserThatNeverCloses) {
  CefManager* manager = CefManager::GetInstance();
  ASSERT_TRUE(thread0_.Run([manager] {
    manager->IncreaseBrowserCount();
    manager->PostQuitWhenBrowsersClosed(0, 2);
  }));
  EXPECT_TRUE(thread0_.WaitForEnd());
  EXPECT_EQ(1, manager->browser_count());
}

TEST(CefManagerCount, NeverGoesBelowZero) {
  CefManager* manager = CefManager::GetInstance();
  ASSERT_EQ(0, manager->browser_count());
  manager->DecreaseBrowserCount();
  manager->IncreaseBrowserCount();
  EXPECT_EQ(1, manager->browser_count());
  manager->DecreaseBrowserCount();
  EXPECT_EQ(0, manager->browser_count());
}

}  // namespace
