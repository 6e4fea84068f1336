// The modal runner and the folder dialog on it, with the system's folder
// browser replaced by stand-ins that block their thread until the test lets
// them go (a real browser would block the test for ever): thread 0 keeps
// running its tasks while a dialog is open, each run gives exactly one result
// on thread 0, a result for an opener that has gone is dropped, every runner
// is removed once its dialog closed, and the exit neither hangs on an open
// dialog nor on one that ignores every request to close.
#include "browser/async_modal_runner_manager.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "base/thread_registry.h"
#include "forms/dialogs/folder_dialog.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"

namespace {

using pux_comp::AsyncModalRunnerManager;
using test::WaitUntil;

// A dialog that shows nothing: it notes its thread and runs a message loop
// until WM_QUIT or, when `obey_quit` is false, blocks on `release` ignoring
// every message.
class StandInDialog : public ModalWndBase {
 public:
  StandInDialog(bool obey_quit, HANDLE release, std::atomic<int>* shown, std::atomic<int>* deleted)
      : obey_quit_(obey_quit), release_(release), shown_(shown), deleted_(deleted) {}
  ~StandInDialog() override { ++*deleted_; }

  void SyncShowModal() override {
    ++*shown_;
    if (!obey_quit_) {
      ::WaitForSingleObject(release_, INFINITE);
      return;
    }
    MSG msg;
    while (true) {
      const DWORD woke = ::MsgWaitForMultipleObjects(1, &release_, FALSE, INFINITE, QS_ALLINPUT);
      if (woke == WAIT_OBJECT_0)
        return;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
          return;
        ::DispatchMessageW(&msg);
      }
    }
  }
  void RequestCloseFromOtherThread(DWORD) override {}

 private:
  bool obey_quit_;
  HANDLE release_;
  std::atomic<int>* shown_;
  std::atomic<int>* deleted_;
};

// A dialog with a real window whose loop ignores WM_QUIT, as some system
// dialogs do: only the close request sent to its window ends it.
class WindowedDialog : public ModalWndBase {
 public:
  WindowedDialog(std::atomic<int>* shown, std::atomic<int>* deleted)
      : shown_(shown), deleted_(deleted) {}
  ~WindowedDialog() override { ++*deleted_; }

  void SyncShowModal() override {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"dialog", WS_POPUP, 0, 0, 10, 10, nullptr,
                                    nullptr, nullptr, nullptr);
    ++*shown_;
    MSG msg;
    while (::IsWindow(window)) {
      if (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    }
  }

 private:
  std::atomic<int>* shown_;
  std::atomic<int>* deleted_;
};

// A dialog owned by a window of thread 0 that, like the system's folder
// browser, disables its owner while it shows and, closing, re-enables it
// with a message sent to thread 0. It ends on WM_QUIT.
class OwnedDialog : public ModalWndBase {
 public:
  OwnedDialog(HWND owner, std::atomic<int>* shown, std::atomic<int>* deleted)
      : owner_(owner), shown_(shown), deleted_(deleted) {}
  ~OwnedDialog() override { ++*deleted_; }

  void SyncShowModal() override {
    ::SendMessageW(owner_, WM_ENABLE, FALSE, 0);
    ++*shown_;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
      ::DispatchMessageW(&msg);
    ::SendMessageW(owner_, WM_ENABLE, TRUE, 0);
  }
  void RequestCloseFromOtherThread(DWORD) override {}

 private:
  HWND owner_;
  std::atomic<int>* shown_;
  std::atomic<int>* deleted_;
};

class ModalRunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    threads_ = std::make_unique<test::StoreThreads>(&store_, test::StoreThreads::MainWindow::kNone);
    ASSERT_TRUE(
        threads_->RunOn(0, [this] { manager_ = std::make_unique<AsyncModalRunnerManager>(); }));
  }
  void TearDown() override {
    FolderDialog::SetBrowseForTesting(nullptr);
    release_.Signal();
    threads_->RunOn(0, [this] { manager_.reset(); });
    threads_.reset();
  }

  size_t RunnerCount() {
    size_t count = 0;
    threads_->RunOn(0, [&] { count = manager_->runner_count(); });
    return count;
  }

  // Opens a folder dialog from thread 0 with `callback`.
  bool Open(FolderDialog::ResultCallback callback) {
    bool started = false;
    threads_->RunOn(0, [&] {
      auto dialog = std::make_unique<FolderDialog>();
      dialog->SetTitle(L"Select Directory");
      dialog->SetFlags(FolderDialog::kInstallFolderFlags);
      dialog->SetResultCallback(std::move(callback));
      started = manager_->RunModal(std::move(dialog));
    });
    return started;
  }

  LauncherStore store_;
  std::unique_ptr<test::StoreThreads> threads_;
  std::unique_ptr<AsyncModalRunnerManager> manager_;
  pbase::test::Event release_;
};

// The browser stand-in: waits until released, then answers `folder` (empty:
// cancelled) and remembers what it was shown with and where.
struct BrowseProbe {
  pbase::test::Event entered;
  std::atomic<DWORD> thread{0};
  std::wstring title;
  UINT flags = 0;
};

FolderDialog::BrowseFunction Browse(BrowseProbe* probe, HANDLE release, std::wstring folder) {
  return [probe, release, folder](BROWSEINFOW* info, std::wstring* chosen) {
    probe->thread = ::GetCurrentThreadId();
    probe->title = info->lpszTitle ? info->lpszTitle : L"";
    probe->flags = info->ulFlags;
    probe->entered.Signal();
    ::WaitForSingleObject(release, INFINITE);
    *chosen = folder;
    return !folder.empty();
  };
}

struct Result {
  int result;
  std::wstring folder;
  bool on_ui_thread;
};

TEST_F(ModalRunnerTest, NoWindowStartsNoThread) {
  bool started = true;
  ASSERT_TRUE(threads_->RunOn(0, [&] { started = manager_->RunModal(nullptr); }));
  EXPECT_FALSE(started);
  EXPECT_EQ(0u, RunnerCount());
}

struct ResultCase {
  const char* name;
  const wchar_t* browsed;
  int result;
  const wchar_t* folder;
};

class FolderDialogResults : public ModalRunnerTest,
                            public testing::WithParamInterface<ResultCase> {};

TEST_P(FolderDialogResults, ArriveOnceOnThreadZeroWhileItKeepsRunning) {
  const ResultCase& c = GetParam();
  BrowseProbe probe;
  FolderDialog::SetBrowseForTesting(Browse(&probe, release_.handle(), c.browsed));
  pbase::CriticalSection lock;
  std::vector<Result> results;
  const DWORD ui_thread = threads_->ui_thread_id();
  ASSERT_TRUE(Open([&](int result, const std::wstring& folder) {
    pbase::AutoLock hold(lock);
    results.push_back({result, folder, ::GetCurrentThreadId() == ui_thread});
  }));
  ASSERT_TRUE(probe.entered.Wait());
  EXPECT_NE(ui_thread, probe.thread.load());
  EXPECT_EQ(L"Select Directory", probe.title);
  EXPECT_EQ(0x43u, probe.flags);
  // The dialog is open and thread 0 still runs its tasks.
  EXPECT_TRUE(threads_->Drain(0));
  EXPECT_EQ(1u, RunnerCount());

  release_.Signal();
  ASSERT_TRUE(WaitUntil([&] { return RunnerCount() == 0; }));
  threads_->Drain(0);
  pbase::AutoLock hold(lock);
  ASSERT_EQ(1u, results.size());
  EXPECT_EQ(c.result, results[0].result);
  EXPECT_EQ(c.folder, results[0].folder);
  EXPECT_TRUE(results[0].on_ui_thread);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    FolderDialogResults,
    testing::Values(ResultCase{"Cancelled", L"", 0, L""},
                    // The shell keeps a drive root's separator; so does the result.
                    ResultCase{"DriveRoot", L"D:\\", 1, L"D:\\"},
                    ResultCase{"Folder", L"D:\\Games", 1, L"D:\\Games"}),
    [](const testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

TEST_F(ModalRunnerTest, ResultForAnOpenerThatHasGoneIsDropped) {
  BrowseProbe probe;
  FolderDialog::SetBrowseForTesting(Browse(&probe, release_.handle(), L"D:\\Games"));
  auto opener = std::make_unique<pbase::WeakCallbackFlag>();
  std::atomic<int> calls{0};
  ASSERT_TRUE(Open(opener->ToWeakCallback([&calls](int, const std::wstring&) { ++calls; })));
  ASSERT_TRUE(probe.entered.Wait());
  threads_->RunOn(0, [&] { opener.reset(); });
  release_.Signal();
  ASSERT_TRUE(WaitUntil([&] { return RunnerCount() == 0; }));
  threads_->Drain(0);
  EXPECT_EQ(0, calls.load());
}

TEST_F(ModalRunnerTest, TwoDialogsRunOnTwoThreadsAndEachIsRemovedWhenClosed) {
  std::atomic<int> shown{0};
  std::atomic<int> deleted{0};
  pbase::test::Event second_release;
  ASSERT_TRUE(threads_->RunOn(0, [&] {
    EXPECT_TRUE(manager_->RunModal(
        std::make_unique<StandInDialog>(true, release_.handle(), &shown, &deleted)));
    EXPECT_TRUE(manager_->RunModal(
        std::make_unique<StandInDialog>(true, second_release.handle(), &shown, &deleted)));
  }));
  ASSERT_TRUE(WaitUntil([&] { return shown == 2; }));
  EXPECT_EQ(2u, RunnerCount());
  second_release.Signal();
  ASSERT_TRUE(WaitUntil([&] { return RunnerCount() == 1; }));
  EXPECT_EQ(1, deleted.load());
  release_.Signal();
  ASSERT_TRUE(WaitUntil([&] { return RunnerCount() == 0; }));
  EXPECT_EQ(2, deleted.load());
}

TEST_F(ModalRunnerTest, ExitEndsAnOpenDialogAndDeletesIt) {
  std::atomic<int> shown{0};
  std::atomic<int> deleted{0};
  ASSERT_TRUE(threads_->RunOn(0, [&] {
    // One ends on WM_QUIT, the other only on the close request to its window.
    manager_->RunModal(std::make_unique<StandInDialog>(true, release_.handle(), &shown, &deleted));
    manager_->RunModal(std::make_unique<WindowedDialog>(&shown, &deleted));
  }));
  ASSERT_TRUE(WaitUntil([&] { return shown == 2; }));
  size_t abandoned = 99;
  ASSERT_TRUE(threads_->RunOn(0, [&] { abandoned = manager_->CloseAll(); }));
  EXPECT_EQ(0u, abandoned);
  EXPECT_EQ(0u, RunnerCount());
  EXPECT_EQ(2, deleted.load());
}

// The exit's wait on thread 0 answers what a closing dialog sends to its
// owner there; a plain wait would hold both threads until the bound and
// abandon a dialog that was ending.
TEST_F(ModalRunnerTest, ExitEndsADialogThatTellsItsOwnerOnThreadZero) {
  std::atomic<int> shown{0};
  std::atomic<int> deleted{0};
  HWND owner = nullptr;
  ASSERT_TRUE(threads_->RunOn(0, [&] {
    owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
    manager_->RunModal(std::make_unique<OwnedDialog>(owner, &shown, &deleted));
  }));
  ASSERT_NE(nullptr, owner);
  ASSERT_TRUE(WaitUntil([&] { return shown == 1; }));
  size_t abandoned = 99;
  ASSERT_TRUE(threads_->RunOn(0, [&] {
    abandoned = manager_->CloseAll();
    ::DestroyWindow(owner);
  }));
  EXPECT_EQ(0u, abandoned);
  EXPECT_EQ(1, deleted.load());
}

TEST_F(ModalRunnerTest, ExitDoesNotWaitForEverOnADialogThatIgnoresIt) {
  std::atomic<int> shown{0};
  std::atomic<int> deleted{0};
  ASSERT_TRUE(threads_->RunOn(0, [&] {
    manager_->RunModal(std::make_unique<StandInDialog>(false, release_.handle(), &shown, &deleted));
  }));
  ASSERT_TRUE(WaitUntil([&] { return shown == 1; }));
  size_t abandoned = 0;
  // The hang guard of RunOn is far above the bounded join.
  ASSERT_TRUE(threads_->RunOn(0, [&] { abandoned = manager_->CloseAll(); }));
  EXPECT_EQ(1u, abandoned);
  // The abandoned dialog is left alone, never deleted under its thread.
  EXPECT_EQ(0, deleted.load());
}

}  // namespace
