/*
 * Checks the pump behind an IO loop: it runs immediate and delayed tasks, and passes completed
 * overlapped reads to the handler named in their IOContext, on the loop's thread. The pipe tests
 * register the server end and start the first read in the thread's init callback, write through
 * the client end from the test thread, then wait for the reader's `done`. A handle is registered
 * before its first read, and context and buffer must stay valid until that read completes.
 */
#include "base/win_io_message_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/io_message_loop.h"
#include "base/message_loop_proxy.h"
#include "tests/base/thread_test_util.h"

namespace pbase {
namespace {

using test::Event;
using test::TestThread;

TEST(WinIOMessagePump, RunsImmediateAndDelayedTasks) {
  std::vector<std::string> log;
  Event done;
  TestThread thread("io");
  ASSERT_TRUE(thread.StartWithLoop(MessageLoop::kIOLoop));
  auto proxy = thread.message_loop_proxy();
  proxy->PostDelayedTask(
      [&]() {
        log.push_back("delayed");
        done.Signal();
      },
      TimeDelta::FromMilliseconds(20));
  for (const char* name : {"a", "b", "c"})
    proxy->PostTask([&log, name]() { log.push_back(name); });
  ASSERT_TRUE(done.Wait());
  // The tasks fill `log` on the io thread without a lock, so the thread is stopped before the log
  // is read.
  thread.Stop();
  // The immediate tasks run in posting order. Where the delayed one falls
  // among them depends on how long this thread took to post them (on a busy
  // machine longer than its 20 ms), so only its single run is checked.
  std::vector<std::string> immediate = log;
  immediate.erase(std::remove(immediate.begin(), immediate.end(), "delayed"), immediate.end());
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), immediate);
  EXPECT_EQ(1, std::count(log.begin(), log.end(), "delayed"));
}

// Reads from the server end of a pipe through the IO loop of its thread.
class PipeReader : public WinIOMessagePump::IOHandler {
 public:
  void OnIOCompleted(WinIOMessagePump::IOContext* context,
                     DWORD bytes_transferred,
                     DWORD error) override {
    completed_on = ::GetCurrentThreadId();
    same_context = context == &context_;
    bytes = bytes_transferred;
    // The parameter hides the member of the same name, hence the explicit this.
    this->error = error;
    text.assign(buffer_, bytes_transferred);
    // Signaled last, because the test thread reads the fields above as soon as its wait returns.
    done.Signal();
  }

  bool StartRead(HANDLE pipe) {
    // The completion finds its receiver through this field, so it is set before the read is
    // issued.
    context_.handler = this;
    BOOL ok = ::ReadFile(pipe, buffer_, sizeof(buffer_), nullptr, &context_.overlapped);
    // An immediate success and ERROR_IO_PENDING both count as started; in either case the result
    // is expected through OnIOCompleted.
    return ok || ::GetLastError() == ERROR_IO_PENDING;
  }

  DWORD completed_on = 0;
  bool same_context = false;
  DWORD bytes = 0;
  DWORD error = 0;
  std::string text;
  Event done;

 private:
  WinIOMessagePump::IOContext context_;
  char buffer_[64] = {};
};

TEST(WinIOMessagePump, CompletionReachesTheHandlerOnTheLoopThread) {
  // The process id keeps test processes running at the same time from meeting on one pipe name.
  std::wstring name = L"\\\\.\\pipe\\tvl_io_pump_test_" + std::to_wstring(::GetCurrentProcessId());
  // Opened as overlapped, so a read with no data yet returns as pending instead of blocking the
  // loop thread.
  ScopedWinHandle server(::CreateNamedPipeW(name.c_str(),
                                            PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                            PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0, nullptr));
  ASSERT_TRUE(server.IsValid());
  ScopedWinHandle client(
      ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(client.IsValid());

  // Declared before the thread, so the thread has stopped before the context and buffer used by
  // the read go away.
  PipeReader reader;
  bool started = false;
  TestThread thread("io", [&]() {
    started = IOMessageLoop::current() &&
              IOMessageLoop::current()->RegisterIOHandle(server.Get()) &&
              reader.StartRead(server.Get());
  });
  ASSERT_TRUE(thread.StartWithLoop(MessageLoop::kIOLoop));
  ASSERT_TRUE(started);

  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(client.Get(), "hello", 5, &written, nullptr));
  ASSERT_TRUE(reader.done.Wait());
  DWORD loop_thread = thread.thread_id();
  thread.Stop();

  EXPECT_EQ(loop_thread, reader.completed_on);
  EXPECT_TRUE(reader.same_context);
  EXPECT_EQ(0u, reader.error);
  EXPECT_EQ(5u, reader.bytes);
  EXPECT_EQ("hello", reader.text);
}

TEST(WinIOMessagePump, ContextWithoutHandlerIsDeletedOnCompletion) {
  std::wstring name =
      L"\\\\.\\pipe\\tvl_io_pump_orphan_" + std::to_wstring(::GetCurrentProcessId());
  ScopedWinHandle server(::CreateNamedPipeW(name.c_str(),
                                            PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                            PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0, nullptr));
  ASSERT_TRUE(server.IsValid());
  ScopedWinHandle client(
      ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(client.IsValid());

  // The handler is gone before the data arrives; then a second read with a
  // live handler must still complete normally.
  static char orphan_buffer[8];
  PipeReader reader;
  bool started = false;
  TestThread thread("io", [&]() {
    // No handler is set and the test never deletes this context; that is left to the pump when the
    // read completes.
    auto* orphan = new WinIOMessagePump::IOContext;
    started = IOMessageLoop::current()->RegisterIOHandle(server.Get());
    // Reads at most 3 bytes, the length of "abc", so the first write is used up here and "de" is
    // left for the second read.
    BOOL ok = ::ReadFile(server.Get(), orphan_buffer, 3, nullptr, &orphan->overlapped);
    started = started && (ok || ::GetLastError() == ERROR_IO_PENDING);
  });
  ASSERT_TRUE(thread.StartWithLoop(MessageLoop::kIOLoop));
  ASSERT_TRUE(started);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(client.Get(), "abc", 3, &written, nullptr));
  Event second_started;
  thread.message_loop_proxy()->PostTask([&]() {
    reader.StartRead(server.Get());
    second_started.Signal();
  });
  // The second write waits until the second read has been issued on the loop thread.
  ASSERT_TRUE(second_started.Wait());
  ASSERT_TRUE(::WriteFile(client.Get(), "de", 2, &written, nullptr));
  ASSERT_TRUE(reader.done.Wait());
  thread.Stop();
  EXPECT_EQ(std::string(orphan_buffer, 3), "abc");
  EXPECT_EQ("de", reader.text);
}

}  // namespace
}  // namespace pbase
