// The download manager at rest: what it tells the worker about pending work,
// and the release of what only transfers need (handles, buffers, helper
// threads), which the next transfer makes again.
#include <windows.h>

#include <tlhelp32.h>

#include <string>

#include "gtest/gtest.h"
#include "tests/update/download_test_util.h"
#include "update/download/download_manager.h"

namespace {

using test::FileResults;
using test::Md5Of;
using test::RandomBytes;
using test::RecordFileDone;

// Threads of this process right now.
int ThreadCount() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return -1;
  int count = 0;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Thread32First(snapshot, &entry); more;
       more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId())
      ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}

class DownloadIdle : public test::DownloadTest {
 protected:
  void SetUp() override {
    // Large enough for several written blocks, resume-file flushes and
    // hashing along the way.
    for (int i = 0; i < 3; ++i) {
      bytes_[i] = RandomBytes(40 + i, 6 * 1024 * 1024 + i);
      AddContent(Name(i), bytes_[i]);
    }
    StartServer();
    InitManager();
    manager_->SetActiveUrls({Url("/cdn/")});
  }

  static std::string Name(int i) { return "f" + std::to_string(i) + ".bin"; }
  void Queue(int i) {
    manager_->DownloadFile(Name(i), Local(Name(i)), Md5Of(bytes_[i]),
                           static_cast<int32_t>(bytes_[i].size()), &RecordFileDone, i);
  }

  std::string bytes_[3];
};

TEST_F(DownloadIdle, HasWorkWhileAFileOrAnEventWaits) {
  EXPECT_FALSE(manager_->HasWork());
  manager_->ReportEvent("{}", Url("/track/json_track"), false);
  EXPECT_TRUE(manager_->HasWork());
  manager_->SendQueuedEvent();
  EXPECT_FALSE(manager_->HasWork());

  Queue(0);
  EXPECT_TRUE(manager_->HasWork());
  ASSERT_TRUE(PumpUntilFileResults(1));
  EXPECT_FALSE(manager_->HasWork());
}

TEST_F(DownloadIdle, ReleaseAtRestEndsTheHelpersAndTheNextTransferStillWorks) {
  const int at_start = ThreadCount();
  Queue(0);
  // Asked while a file waits, the release leaves everything in place.
  manager_->ReleaseIdleResources();
  ASSERT_TRUE(PumpUntilFileResults(1));
  const int after_transfer = ThreadCount();
  EXPECT_LT(at_start, after_transfer) << "the writer, flusher and hasher threads";

  manager_->ReleaseIdleResources();
  EXPECT_GE(after_transfer - 3, ThreadCount());
  manager_->ReleaseIdleResources();  // twice is harmless

  // Everything comes back for the next transfers, two at a time.
  Queue(1);
  Queue(2);
  ASSERT_TRUE(PumpUntilFileResults(3));
  for (const test::FileResult& result : FileResults())
    EXPECT_EQ(0, result.code) << result.path << " " << result.message;
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(ReadLocal(Local(Name(i))) == bytes_[i]) << Name(i);
}

}  // namespace
