// Queuing many files: files queued as missing are made, after their first
// records, only one batch ahead of their transfers, a file put in place
// during a burst of queuing is found, and a launcher killed in the middle of
// a batch leaves no file that passes for complete without being so.
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/util/file_util.h"
#include "tests/update/download_test_util.h"
#include "update/download/resume_file.h"

namespace test {
namespace {

using DownloadQueueTest = DownloadTest;

struct Served {
  std::string name;
  std::string bytes;
};

std::vector<Served> MakeFiles(int count, size_t size, uint32_t seed) {
  std::vector<Served> files;
  for (int i = 0; i < count; ++i)
    files.push_back({"f" + std::to_string(i) + ".bin", RandomBytes(seed + i, size)});
  return files;
}

std::string RangeOf(const std::vector<Json::Value>& log, const std::string& path) {
  std::string range;
  for (const Json::Value& record : log) {
    if (record["path"].asString() == path)
      range = record["range"].asString();
  }
  return range;
}

// Seven new files, more than a batch: right after queuing each has its
// record and none is on disk yet; each is made by its transfer and ends
// complete without a record.
TEST_F(DownloadQueueTest, FilesQueuedAsMissingAreMadeByTheirTransfers) {
  const std::vector<Served> files = MakeFiles(7, 150000, 40);
  for (const Served& file : files)
    AddContent(file.name, file.bytes);
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  for (size_t i = 0; i < files.size(); ++i) {
    manager_->DownloadFile(files[i].name, Local("new\\" + files[i].name), Md5Of(files[i].bytes),
                           150000, &RecordFileDone, static_cast<int32_t>(i));
  }
  manager_->WaitForResumeFiles();
  for (const Served& file : files) {
    const std::string local = Local("new\\" + file.name);
    EXPECT_FALSE(LocalExists(local)) << file.name;
    std::vector<DownloadSegment> recorded;
    EXPECT_EQ(ResumeParse::kUsable,
              ParseResumeText(ReadLocal(local + ".cfg"), Md5Of(file.bytes), 150000, &recorded))
        << file.name;
  }

  ASSERT_TRUE(PumpUntilFileResults(files.size()));
  for (const FileResult& result : FileResults())
    EXPECT_EQ(0, result.code) << result.path << ": " << result.message;
  for (const Served& file : files) {
    const std::string local = Local("new\\" + file.name);
    EXPECT_TRUE(ReadLocal(local) == file.bytes) << file.name;
    EXPECT_FALSE(LocalExists(local + ".cfg")) << file.name;
  }
}

// Twelve new files, throttled: while the first batch receives, the files of
// the next batch are on disk with their records, open for their transfers,
// and the files after them have neither. A cancel then lets go of the files
// made ahead (nothing keeps them open), and queuing everything again
// finishes every file.
TEST_F(DownloadQueueTest, FilesAreMadeWithTheirRecordsOneBatchAhead) {
  const size_t size = 400000;
  const std::vector<Served> files = MakeFiles(12, size, 70);
  for (const Served& file : files)
    AddContent(file.name, file.bytes);
  StartServer();
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "rate": 200000}])"));
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  auto local = [&](size_t i) { return Local("ahead\\" + files[i].name); };
  auto queue_all = [&] {
    for (size_t i = 0; i < files.size(); ++i) {
      manager_->DownloadFile(files[i].name, local(i), Md5Of(files[i].bytes),
                             static_cast<int32_t>(size), &RecordFileDone, static_cast<int32_t>(i));
    }
  };
  queue_all();
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_FALSE(LocalExists(local(i))) << i;
    EXPECT_FALSE(LocalExists(local(i) + ".cfg")) << i;
  }
  // The first batch runs; the second is made meanwhile.
  ASSERT_TRUE(PumpUntil([&] { return LocalExists(local(9)); }, 30000));
  ASSERT_TRUE(FileResults().empty());
  for (size_t i = 0; i < 10; ++i) {
    ASSERT_TRUE(LocalExists(local(i))) << i;
    std::vector<DownloadSegment> recorded;
    EXPECT_EQ(ResumeParse::kUsable,
              ParseResumeText(ReadLocal(local(i) + ".cfg"), Md5Of(files[i].bytes),
                              static_cast<int32_t>(size), &recorded))
        << i;
  }
  for (size_t i = 10; i < files.size(); ++i) {
    EXPECT_FALSE(LocalExists(local(i))) << i;
    EXPECT_FALSE(LocalExists(local(i) + ".cfg")) << i;
  }

  manager_->CancelAll(0);
  for (size_t i = 5; i < 10; ++i) {
    HANDLE only = ::CreateFileW(Wide(local(i)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, only) << i << " is still open: " << ::GetLastError();
    if (only != INVALID_HANDLE_VALUE)
      ::CloseHandle(only);
  }
  ASSERT_TRUE(server_->SetFaults("[]"));
  queue_all();
  ASSERT_TRUE(PumpUntilFileResults(files.size()));
  for (const FileResult& result : FileResults())
    EXPECT_EQ(0, result.code) << result.path << ": " << result.message;
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_TRUE(ReadLocal(local(i)) == files[i].bytes) << i;
    EXPECT_FALSE(LocalExists(local(i) + ".cfg")) << i;
  }
}

// The pre-download hands a partial file and its record over while the
// update queues its files: once told, the queue resumes it where its record
// says. A file someone puts in place untold is fetched whole over what it
// holds. Either way every file ends right.
TEST_F(DownloadQueueTest, FileMovedInDuringABurstIsFound) {
  const std::vector<Served> files = MakeFiles(3, 100000, 50);
  for (const Served& file : files)
    AddContent(file.name, file.bytes);
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  // The first file lists the folder.
  manager_->DownloadFile(files[0].name, Local(files[0].name), Md5Of(files[0].bytes), 100000,
                         &RecordFileDone, 0);
  // The second arrives with the right first 60000 bytes and its record.
  dir_.WriteFile(L"f1.bin", files[1].bytes.substr(0, 60000) + std::string(40000, 'j'));
  DownloadSegment rest;
  rest.begin = 60000;
  rest.end = 99999;
  dir_.WriteFile(L"f1.bin.cfg", BuildResumeText(Md5Of(files[1].bytes), {rest}));
  manager_->NoteFileMovedIn(Local(files[1].name));
  // The third arrives as junk of the full length, without a word.
  dir_.WriteFile(L"f2.bin", std::string(100000, 'j'));
  for (size_t i = 1; i < files.size(); ++i) {
    manager_->DownloadFile(files[i].name, Local(files[i].name), Md5Of(files[i].bytes), 100000,
                           &RecordFileDone, static_cast<int32_t>(i));
  }
  EXPECT_EQ(60000, manager_->doneBytes());

  ASSERT_TRUE(PumpUntilFileResults(files.size()));
  for (const FileResult& result : FileResults())
    EXPECT_EQ(0, result.code) << result.path << ": " << result.message;
  for (const Served& file : files) {
    EXPECT_TRUE(ReadLocal(Local(file.name)) == file.bytes) << file.name;
    EXPECT_FALSE(LocalExists(Local(file.name) + ".cfg")) << file.name;
  }
  const std::vector<Json::Value> log = ContentLog();
  EXPECT_EQ("bytes=60000-99999", RangeOf(log, "/cdn/f1.bin"));
  EXPECT_EQ("bytes=0-99999", RangeOf(log, "/cdn/f2.bin"));
}

// Runs only as the child of KilledInTheMiddleOfABatch: downloads the files
// of a manifest ("name size md5" per line) until it is killed.
TEST_F(DownloadQueueTest, ChildDownloadManyUntilKilled) {
  wchar_t value[1024];
  const DWORD length = ::GetEnvironmentVariableW(L"TVL_DL_CHILD_MANIFEST", value, 1024);
  if (length == 0 || length >= 1024)
    GTEST_SKIP() << "runs only as a child process";
  std::string text;
  FileUtil::ReadTextFileA(Narrow(std::wstring(value, length)), &text);
  std::istringstream manifest(text);
  std::string url;
  std::string folder;
  manifest >> url >> folder;
  InitManager();
  manager_->SetActiveUrls({url});
  std::string name;
  int32_t size = 0;
  std::string md5;
  size_t count = 0;
  while (manifest >> name >> size >> md5) {
    manager_->DownloadFile(name, folder + "\\" + name, md5, size, &RecordFileDone, 0);
    ++count;
  }
  PumpUntilFileResults(count, 120000);
}

// A launcher killed while a batch runs, with a batch behind it done and
// files queued after it: no file is on disk without its record unless it is
// complete, and the next start finishes every file, resuming the partial
// ones.
TEST_F(DownloadQueueTest, KilledInTheMiddleOfABatch) {
  const size_t size = 1500000;
  const std::vector<Served> files = MakeFiles(12, size, 60);
  for (const Served& file : files)
    AddContent(file.name, file.bytes);
  StartServer();
  // Each transfer takes a few seconds: the first batch ends, the second is
  // caught in the middle.
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "rate": 500000}])"));
  std::string folder;
  auto local = [&](const Served& file) { return folder + "\\" + file.name; };
  // The files whose record the next start can use and which hold progress.
  auto with_progress = [&] {
    std::vector<std::string> found;
    for (const Served& file : files) {
      std::vector<DownloadSegment> recorded;
      if (LocalExists(local(file) + ".cfg") &&
          ParseResumeText(ReadLocal(local(file) + ".cfg"), Md5Of(file.bytes),
                          static_cast<int32_t>(size), &recorded) == ResumeParse::kUsable &&
          !recorded.empty() && recorded[0].begin > 0)
        found.push_back("/cdn/" + file.name);
    }
    return found;
  };
  // A kill lands at any moment: one that cuts short the only record with
  // progress (its rewrite is not atomic, and a cut record is refused) leaves
  // nothing to resume, and the child is run again into a new folder.
  std::vector<std::string> resumable;
  for (int attempt = 0; attempt < 3 && resumable.empty(); ++attempt) {
    folder = Local("queue" + std::to_string(attempt));
    std::ostringstream text;
    text << Url("/cdn/") << "\n" << folder << "\n";
    for (const Served& file : files)
      text << file.name << " " << size << " " << Md5Of(file.bytes) << "\n";
    dir_.WriteFile(L"manifest.txt", text.str());

    ::SetEnvironmentVariableW(L"TVL_DL_CHILD_MANIFEST", Wide(Local("manifest.txt")).c_str());
    HANDLE child = StartChildTest(L"DownloadQueueTest.ChildDownloadManyUntilKilled");
    ::SetEnvironmentVariableW(L"TVL_DL_CHILD_MANIFEST", nullptr);
    ASSERT_NE(nullptr, child);

    // Killed once a file is complete and a later one has recorded progress.
    bool ready = false;
    for (int i = 0; i < 1200 && !ready; ++i) {
      ::Sleep(50);
      bool complete = false;
      for (const Served& file : files)
        complete = complete || (!LocalExists(local(file) + ".cfg") && LocalExists(local(file)));
      ready = complete && !with_progress().empty();
    }
    ::TerminateProcess(child, 9);
    const DWORD child_wait = ::WaitForSingleObject(child, 10000);
    ::CloseHandle(child);
    ASSERT_EQ(WAIT_OBJECT_0, child_wait) << "the killed download process did not end";
    ASSERT_TRUE(ready);
    resumable = with_progress();
  }
  ASSERT_FALSE(resumable.empty()) << "three kills left no record with progress";

  // What the kill left: a file without its record is whole.
  for (const Served& file : files) {
    if (LocalExists(local(file)) && !LocalExists(local(file) + ".cfg")) {
      EXPECT_TRUE(ReadLocal(local(file)) == file.bytes) << file.name;
    }
  }
  // Only requests after the killed processes' count. Their transfers need
  // not end at the server (Wine's server can keep a killed process's socket
  // open with no handle left to it), so the mark is the latest request to
  // arrive.
  const Json::Value stats = server_->Stats();
  ASSERT_TRUE(stats["last_seq"].isIntegral()) << stats.toStyledString();
  const int64_t since = stats["last_seq"].asInt64();
  ASSERT_TRUE(server_->SetFaults("[]"));

  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  for (size_t i = 0; i < files.size(); ++i) {
    manager_->DownloadFile(files[i].name, local(files[i]), Md5Of(files[i].bytes),
                           static_cast<int32_t>(size), &RecordFileDone, static_cast<int32_t>(i));
  }
  ASSERT_TRUE(PumpUntilFileResults(files.size()));
  for (const FileResult& result : FileResults())
    EXPECT_EQ(0, result.code) << result.path << ": " << result.message;
  for (const Served& file : files) {
    EXPECT_TRUE(ReadLocal(local(file)) == file.bytes) << file.name;
    EXPECT_FALSE(LocalExists(local(file) + ".cfg")) << file.name;
  }
  // Every partial file with recorded progress is resumed, not fetched
  // whole.
  const std::vector<Json::Value> log = ContentLog(since);
  for (const std::string& path : resumable) {
    for (const Json::Value& record : log) {
      if (record["path"].asString() == path) {
        EXPECT_NE(0u, record["range"].asString().rfind("bytes=0-", 0))
            << path << " fetched from its start: " << record["range"].asString();
      }
    }
  }
}

}  // namespace
}  // namespace test
