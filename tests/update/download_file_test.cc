// File downloads through the development server: segment ranges, MD5 checks,
// resume files, stale bytes, base-URL lists and batches.
#include <string.h>

#include <map>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "app/util/file_util.h"
#include "tests/update/download_test_util.h"
#include "update/download/resume_file.h"

namespace test {
namespace {

using DownloadFileTest = DownloadTest;

std::multiset<std::string> Ranges(const std::vector<Json::Value>& records) {
  std::multiset<std::string> ranges;
  for (const Json::Value& record : records)
    ranges.insert(record["range"].asString());
  return ranges;
}

TEST_F(DownloadFileTest, FileOneByteOverASegmentIsFetchedAsTwoRanges) {
  const int32_t size = 33554433;
  std::string bytes = RandomBytes(1, size);
  AddContent("big.bin", bytes);
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  std::string local = Local("game\\data\\big.bin");

  manager_->DownloadFile("big.bin", local, Md5Of(bytes), size, &RecordFileDone, 7);
  ASSERT_TRUE(PumpUntilFileResults(1));

  ASSERT_EQ(1u, FileResults().size());
  EXPECT_EQ(7, FileResults()[0].userData);
  EXPECT_EQ(0, FileResults()[0].code);
  EXPECT_EQ("big.bin", FileResults()[0].path);
  EXPECT_EQ("", FileResults()[0].message);
  EXPECT_TRUE(ReadLocal(local) == bytes);
  EXPECT_FALSE(LocalExists(local + ".cfg"));
  EXPECT_EQ((std::multiset<std::string>{"bytes=0-33554431", "bytes=33554432-33554432"}),
            Ranges(ContentLog()));
  EXPECT_EQ(size, manager_->doneBytes());
}

TEST_F(DownloadFileTest, FilesNeedingNoTransferAnswerAtOnce) {
  std::string bytes = RandomBytes(2, 5000);
  StartServer();
  InitManager();
  std::string present = Local("present.bin");
  dir_.WriteFile(L"present.bin", bytes);
  std::string empty = Local("sub\\empty.bin");

  manager_->SetActiveUrls({});
  manager_->DownloadFile("a.bin", Local("a.bin"), Md5Of(bytes), 5000, &RecordFileDone, 1);
  manager_->SetActiveUrls({Url("/cdn/")});
  manager_->DownloadFile("empty.bin", empty, "", 0, &RecordFileDone, 2);
  manager_->DownloadFile("present.bin", present, Md5Of(bytes), 5000, &RecordFileDone, 3);

  ASSERT_EQ(3u, FileResults().size());
  EXPECT_EQ(-1, FileResults()[0].code);
  EXPECT_EQ("DownloadFile URL is empty", FileResults()[0].message);
  EXPECT_EQ(0, FileResults()[1].code);
  EXPECT_TRUE(LocalExists(empty));
  EXPECT_EQ("", ReadLocal(empty));
  EXPECT_EQ(0, FileResults()[2].code);
  EXPECT_EQ(5000, manager_->doneBytes());
  EXPECT_TRUE(manager_->idle());
  EXPECT_TRUE(ContentLog().empty());
}

// A fresh download owns the whole file: bytes of an older, longer file
// beyond the new length must not survive, with or without an MD5.
TEST_F(DownloadFileTest, FreshDownloadDropsStaleTrailingBytes) {
  std::string bytes = RandomBytes(3, 70000);
  AddContent("f.bin", bytes);
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  std::string with_md5 = Local("with.bin");
  std::string without_md5 = Local("without.bin");
  dir_.WriteFile(L"with.bin", std::string(150000, 'x'));
  dir_.WriteFile(L"without.bin", std::string(150000, 'x'));

  manager_->DownloadFile("f.bin", with_md5, Md5Of(bytes), 70000, &RecordFileDone, 1);
  manager_->DownloadFile("f.bin", without_md5, "", 70000, &RecordFileDone, 2);
  ASSERT_TRUE(PumpUntilFileResults(2));

  for (const FileResult& result : FileResults())
    EXPECT_EQ(0, result.code) << result.message;
  EXPECT_TRUE(ReadLocal(with_md5) == bytes);
  EXPECT_TRUE(ReadLocal(without_md5) == bytes);
  EXPECT_FALSE(LocalExists(without_md5 + ".cfg"));
}

// A queued file keeps the servers it was queued with.
TEST_F(DownloadFileTest, QueuedFileKeepsItsBaseUrls) {
  std::string bytes = RandomBytes(4, 40000);
  AddContent("f.bin", bytes);
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  manager_->DownloadFile("f.bin", Local("f.bin"), Md5Of(bytes), 40000, &RecordFileDone, 1);
  manager_->SetActiveUrls({Url("/gate/")});
  ASSERT_TRUE(PumpUntilFileResults(1));

  EXPECT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  std::vector<Json::Value> log = server_->Log();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ("/cdn/f.bin", log[0]["path"].asString());
}

// A segment is written only once the reply's status and range are right;
// failing attempts move through the base URLs three at a time. Each case runs
// with a healthy second URL and with both URLs faulty.
struct FaultCase {
  const char* name;
  const char* rule;  // fault keys of one rule, applied to the faulty URLs
  bool resumed;      // the transfer resumes inside the segment (range not at 0)
  // Outcome when both URLs are faulty: the code and a pattern of the message.
  int32_t code;
  const char* message;
  // Requests the first URL sees when the second one is healthy; 0: any
  // number of at least one, and the second URL is never asked.
  int first_url_requests;
};

const FaultCase kFaultCases[] = {
    {"NotFound", R"("status": 404)", false, -3, "0,404", 3},
    {"ServerError", R"("status": 500)", false, -3, "0,500", 3},
    // libcurl reports a reset after the headers as a partial file or a
    // receive error, depending on when it notices.
    {"ResetBeforeBody", R"("reset_after": 0)", false, -3, "(18|56),206,.*", 3},
    {"ShortBody", R"("short_body": 0)", false, -3, "18,206,.*", 3},
    {"WrongBytes", R"("wrong_bytes": 16)", false, -4, "check md5 error", 3},
    {"IgnoredRange", R"("ignore_range": true)", true, -3, "23,200,.*", 3},
    // Each attempt gets further: progress is not counted against retries.
    {"ResetMidSegment", R"("reset_after": 30000)", false, 0, "", 0},
    {"SlowServer", R"("rate": 200000)", false, 0, "", 0},
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
  *out << fault.name;
}

class DownloadFaultTest : public DownloadTest,
                          public ::testing::WithParamInterface<std::tuple<FaultCase, bool>> {};

TEST_P(DownloadFaultTest, RetriesThenEndsCorrectOrFailsCleanly) {
  const FaultCase& fault = std::get<0>(GetParam());
  const bool second_healthy = std::get<1>(GetParam());
  const int32_t size = 100000;
  const int32_t resume_at = 50000;
  std::string bytes = RandomBytes(5, size);
  AddContent("f.bin", bytes);
  StartServer();
  std::string faulty = second_healthy ? "/cdn/*" : "/cdn*/*";
  ASSERT_TRUE(server_->SetFaults("[{\"path\": \"" + faulty + "\", " + fault.rule + "}]"));
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/"), Url("/cdn2/")});
  std::string local = Local("f.bin");
  std::string before(size, '\0');
  if (fault.resumed) {
    before.replace(0, resume_at, bytes.substr(0, resume_at));
    dir_.WriteFile(L"f.bin", before);
    DownloadSegment rest;
    rest.begin = resume_at;
    rest.end = size - 1;
    dir_.WriteFile(L"f.bin.cfg", BuildResumeText(Md5Of(bytes), {rest}));
  }

  manager_->DownloadFile("f.bin", local, Md5Of(bytes), size, &RecordFileDone, 9);
  ASSERT_TRUE(PumpUntilFileResults(1));

  ASSERT_EQ(1u, FileResults().size());
  const FileResult& result = FileResults()[0];
  int first = 0;
  int second = 0;
  for (const Json::Value& record : ContentLog()) {
    std::string path = record["path"].asString();
    (path.rfind("/cdn/", 0) == 0 ? first : second)++;
    if (fault.resumed && path.rfind("/cdn/", 0) == 0) {
      EXPECT_EQ("bytes=50000-99999", record["range"].asString());
    }
  }
  std::string file = ReadLocal(local);
  EXPECT_EQ(std::string::npos, file.find("injected fault"));
  if (second_healthy || fault.code == 0) {
    EXPECT_EQ(0, result.code) << result.message;
    EXPECT_TRUE(file == bytes);
    EXPECT_FALSE(LocalExists(local + ".cfg"));
    if (fault.first_url_requests) {
      EXPECT_EQ(fault.first_url_requests, first);
      EXPECT_GE(second, 1);
    } else {
      EXPECT_GE(first, 1);
      EXPECT_EQ(0, second);
    }
  } else {
    EXPECT_EQ(fault.code, result.code);
    EXPECT_TRUE(std::regex_match(result.message, std::regex(fault.message))) << result.message;
    EXPECT_EQ(3, first);
    EXPECT_EQ(3, second);
    if (fault.resumed) {
      EXPECT_TRUE(file == before) << "a refused reply reached the file";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults,
                         DownloadFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kFaultCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<FaultCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_SecondHealthy" : "_BothFaulty");
                         });

TEST_F(DownloadFileTest, TraceLogStartsEmptyAndRecordsTheFinalFailure) {
  dir_.WriteFile(L"dltrace.log", "left from the last start\n");
  StartServer();
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "status": 404}])"));
  InitManager();
  EXPECT_EQ("", ReadLocal(Local("dltrace.log")));
  manager_->SetActiveUrls({Url("/cdn/")});
  manager_->DownloadFile("f.bin", Local("f.bin"), std::string(32, 'a'), 10, &RecordFileDone, 1);
  ASSERT_TRUE(PumpUntilFileResults(1));
  EXPECT_EQ(-3, FileResults()[0].code);
  EXPECT_EQ("f.bin:0,404\n", ReadLocal(Local("dltrace.log")));
}

// Whether the file named here could be opened with no sharing at all when
// its failure was reported.
std::string g_failed_file;
bool g_failed_file_was_free = false;

void CheckFileFreeOnFailure(int32_t user_data,
                            int32_t code,
                            std::string path,
                            std::string message) {
  HANDLE file = ::CreateFileA(g_failed_file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  g_failed_file_was_free = file != INVALID_HANDLE_VALUE;
  if (g_failed_file_was_free)
    ::CloseHandle(file);
  RecordFileDone(user_data, code, path, message);
}

// A file that fails for good after part of it arrived holds nothing open:
// whoever handles the failure may delete or replace the partial file at
// once (its hashing along the way had it open for reading until the next
// cancel).
TEST_F(DownloadFileTest, FileThatFailsForGoodLeavesItsPartialFileFree) {
  const int32_t size = 3000000;
  std::string bytes = RandomBytes(21, size);
  AddContent("f.bin", bytes);
  StartServer();
  // The first reply ends after a part; every later one is refused.
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "reset_after": 1000000, "times": 1},
                                     {"path": "/cdn/*", "status": 500}])"));
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  g_failed_file = Local("f.bin");
  g_failed_file_was_free = false;
  manager_->DownloadFile("f.bin", g_failed_file, Md5Of(bytes), size, &CheckFileFreeOnFailure, 1);
  ASSERT_TRUE(PumpUntilFileResults(1));
  EXPECT_EQ(-3, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_TRUE(g_failed_file_was_free);
  EXPECT_GE(ContentLog().size(), 2u);
}

// A server that stops sending is given up by the low-speed limit (there is
// no total time-out), and the segment is tried again.
TEST_F(DownloadFileTest, StalledTransferIsEndedAndTriedAgain) {
  std::string bytes = RandomBytes(6, 30000);
  AddContent("f.bin", bytes);
  StartServer();
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "delay_ms": 4000, "times": 1}])"));
  DownloadTuning tuning = FastTuning();
  tuning.lowSpeedTime = 1;  // the answer held back for four seconds is a stall
  InitManager(tuning);
  manager_->SetActiveUrls({Url("/cdn/")});
  manager_->DownloadFile("f.bin", Local("f.bin"), Md5Of(bytes), 30000, &RecordFileDone, 1);
  ASSERT_TRUE(PumpUntilFileResults(1));
  EXPECT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_EQ(2, server_->Stats()["requests"]["content"].asInt());
}

// A block that cannot be written ends the transfer: nothing taken after it
// reaches the file, and the retry asks for the range from where the file
// really stands.
TEST_F(DownloadFileTest, FailedWriteEndsTheTransferAndTheRetryStartsWhereTheFileStands) {
  const int32_t size = 3000000;
  const int32_t fail_at = 1600000;
  std::string bytes = RandomBytes(7, size);
  AddContent("f.bin", bytes);
  StartServer();
  DownloadTuning tuning = FastTuning();
  tuning.failWriteAt = fail_at;
  InitManager(tuning);
  manager_->SetActiveUrls({Url("/cdn/")});
  std::string local = Local("f.bin");

  manager_->DownloadFile("f.bin", local, Md5Of(bytes), size, &RecordFileDone, 1);
  ASSERT_TRUE(PumpUntilFileResults(1));

  EXPECT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_TRUE(ReadLocal(local) == bytes);
  EXPECT_FALSE(LocalExists(local + ".cfg"));
  std::vector<Json::Value> log = ContentLog();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("bytes=0-2999999", log[0]["range"].asString());
  std::smatch range;
  std::string second = log[1]["range"].asString();
  ASSERT_TRUE(std::regex_match(second, range, std::regex("bytes=([0-9]+)-2999999"))) << second;
  int32_t resumed_at = std::stoi(range[1]);
  EXPECT_GT(resumed_at, 0);
  EXPECT_LE(resumed_at, fail_at);
  std::string trace = ReadLocal(Local("dltrace.log"));
  EXPECT_NE(std::string::npos, trace.find("recv write failed:f.bin:")) << trace;
  EXPECT_NE(std::string::npos, trace.find(":begin:" + std::to_string(resumed_at) + ":")) << trace;
}

// Transfers run in batches of at most five: the sixth and seventh files are
// asked for only after all of the first five have ended.
TEST_F(DownloadFileTest, TransfersRunInBatchesOfFive) {
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  std::vector<std::string> contents;
  for (int i = 0; i < 7; ++i) {
    contents.push_back(RandomBytes(10 + i, 200000));
    AddContent("f" + std::to_string(i) + ".bin", contents.back());
  }
  // The first file is answered late, so the batch ends well after the others.
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/f0.bin", "delay_ms": 600}])"));
  for (int i = 0; i < 7; ++i) {
    std::string name = "f" + std::to_string(i) + ".bin";
    manager_->DownloadFile(name, Local(name), Md5Of(contents[i]), 200000, &RecordFileDone, i);
  }
  ASSERT_TRUE(PumpUntilFileResults(7));
  for (const FileResult& result : FileResults())
    EXPECT_EQ(0, result.code) << result.path << ": " << result.message;

  std::vector<Json::Value> log = ContentLog();
  ASSERT_EQ(7u, log.size()) << ReadLocal(Local("dltrace.log"));
  EXPECT_LE(server_->Stats()["max_in_flight"]["content"].asInt(), 5);
  int64_t first_batch_end = 0;
  for (size_t i = 0; i < 5; ++i) {
    first_batch_end = std::max<int64_t>(
        first_batch_end,
        LogTimeMs(log[i]) + static_cast<int64_t>(log[i]["duration_ms"].asDouble()));
  }
  for (size_t i = 5; i < 7; ++i) {
    EXPECT_GE(LogTimeMs(log[i]) + 1, first_batch_end) << log[i]["path"].asString();
    EXPECT_NE("/cdn/f0.bin", log[i]["path"].asString());
  }
}

// What each file held on disk when it was reported done, by user data.
std::map<int32_t, std::string> g_done_contents;
std::vector<std::string> g_done_locals;

void RecordFileDoneWithContent(int32_t user_data,
                               int32_t code,
                               std::string path,
                               std::string message) {
  std::string bytes;
  FileUtil::ReadTextFileA(g_done_locals[user_data], &bytes);
  g_done_contents[user_data] = bytes;
  RecordFileDone(user_data, code, path, message);
}

// The check of a batch's files overlaps the next batch's transfers, yet no
// file is reported before its digest is complete and matches: over three
// batches, each file is whole when reported; a file served corrupt once is
// fetched again, and one served corrupt every time fails its check.
TEST_F(DownloadFileTest, EveryFileIsCheckedBeforeItIsReportedDone) {
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  constexpr int kFiles = 12;
  std::vector<std::string> contents;
  for (int i = 0; i < kFiles; ++i) {
    contents.push_back(RandomBytes(40 + i, 300000));
    AddContent("f" + std::to_string(i) + ".bin", contents.back());
  }
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/f3.bin", "wrong_bytes": 16, "times": 1},
                                     {"path": "/cdn/f8.bin", "wrong_bytes": 16}])"));
  g_done_contents.clear();
  g_done_locals.clear();
  for (int i = 0; i < kFiles; ++i)
    g_done_locals.push_back(Local("f" + std::to_string(i) + ".bin"));
  for (int i = 0; i < kFiles; ++i) {
    manager_->DownloadFile("f" + std::to_string(i) + ".bin", g_done_locals[i], Md5Of(contents[i]),
                           300000, &RecordFileDoneWithContent, i);
  }
  ASSERT_TRUE(PumpUntilFileResults(kFiles));
  ASSERT_EQ(static_cast<size_t>(kFiles), FileResults().size());
  for (const FileResult& result : FileResults()) {
    const int i = result.userData;
    if (i == 8) {
      EXPECT_EQ(-4, result.code);
      EXPECT_EQ("check md5 error", result.message);
      continue;
    }
    EXPECT_EQ(0, result.code) << result.path << ": " << result.message;
    EXPECT_TRUE(g_done_contents[i] == contents[i]) << result.path;
    EXPECT_FALSE(LocalExists(g_done_locals[i] + ".cfg")) << result.path;
  }
  int f3_requests = 0;
  for (const Json::Value& record : ContentLog())
    f3_requests += record["path"].asString() == "/cdn/f3.bin";
  EXPECT_EQ(2, f3_requests);
  EXPECT_TRUE(manager_->idle());
}

// What an existing resume file does to a new download of the same file. Each
// case also finds the temporary file of a resume write that a kill
// interrupted; it must be gone with the resume file.
struct ResumeCase {
  const char* name;
  const char* text;   // "%MD5%" stands for the file's MD5
  bool kept_partial;  // the partial bytes were used: only the recorded rest is asked for
};

const ResumeCase kResumeCases[] = {
    {"Usable", R"({"md5":"%MD5%","infoList":[{"index":0,"begin":60000,"end":99999}]})", true},
    {"OtherMd5",
     R"({"md5":"0123456789abcdef0123456789abcdef","infoList":[{"index":0,"begin":60000,"end":99999}]})",
     false},
    {"AllComplete", R"({"md5":"%MD5%","infoList":[{"index":0,"begin":100000,"end":99999}]})",
     false},
    {"EndOutsideFile", R"({"md5":"%MD5%","infoList":[{"index":0,"begin":60000,"end":2000000}]})",
     false},
    {"BeginBeforeSegment", R"({"md5":"%MD5%","infoList":[{"index":0,"begin":-5,"end":99999}]})",
     false},
    {"IndexOutsideFile", R"({"md5":"%MD5%","infoList":[{"index":3,"begin":60000,"end":99999}]})",
     false},
    {"NumberAsText", R"({"md5":"%MD5%","infoList":[{"index":0,"begin":"60000","end":99999}]})",
     false},
    {"HugeNumber", R"({"md5":"%MD5%","infoList":[{"index":0,"begin":60000,"end":99999999999999}]})",
     false},
    {"ListNotArray", R"({"md5":"%MD5%","infoList":{"index":0}})", false},
    {"ElementNotObject", R"({"md5":"%MD5%","infoList":[7]})", false},
    {"NotJson", "{\"md5\": \"%MD5%\", \"infoList\": [", false},
};

void PrintTo(const ResumeCase& c, std::ostream* out) {
  *out << c.name;
}

class DownloadResumeTest : public DownloadTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(DownloadResumeTest, DownloadUsesOrReplacesTheResumeFile) {
  const ResumeCase& c = GetParam();
  const int32_t size = 100000;
  std::string bytes = RandomBytes(20, size);
  std::string md5 = Md5Of(bytes);
  AddContent("f.bin", bytes);
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  std::string local = Local("f.bin");
  // The partial file holds the right first 60000 bytes and junk after them.
  dir_.WriteFile(L"f.bin", bytes.substr(0, 60000) + std::string(40000, 'j'));
  std::string text = c.text;
  size_t at = text.find("%MD5%");
  if (at != std::string::npos)
    text.replace(at, 5, md5);
  dir_.WriteFile(L"f.bin.cfg", text);
  dir_.WriteFile(L"f.bin.cfg.tvl-tmp", "{\"infoList\":[{\"index\":0,\"beg");

  manager_->DownloadFile("f.bin", local, md5, size, &RecordFileDone, 1);
  manager_->WaitForResumeFiles();
  std::vector<DownloadSegment> queued;
  ASSERT_EQ(ResumeParse::kUsable, ParseResumeText(ReadLocal(local + ".cfg"), md5, size, &queued));
  EXPECT_EQ(c.kept_partial ? 60000 : 0, queued[0].begin);
  EXPECT_EQ(c.kept_partial ? 60000 : 0, manager_->doneBytes());
  ASSERT_TRUE(PumpUntilFileResults(1));

  EXPECT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_TRUE(ReadLocal(local) == bytes);
  EXPECT_FALSE(LocalExists(local + ".cfg"));
  EXPECT_FALSE(LocalExists(local + ".cfg.tvl-tmp"));
  std::vector<Json::Value> log = ContentLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(c.kept_partial ? "bytes=60000-99999" : "bytes=0-99999", log[0]["range"].asString());
}

INSTANTIATE_TEST_SUITE_P(ResumeFiles,
                         DownloadResumeTest,
                         ::testing::ValuesIn(kResumeCases),
                         [](const ::testing::TestParamInfo<ResumeCase>& info) {
                           return std::string(info.param.name);
                         });

// A resume file with nothing left to fetch, beside the whole file: the file's
// last bytes arrived before the launcher ended, ahead of its check. The
// digest settles it at once, with nothing asked of the server: it is done,
// its bytes count as done, and the record goes. (With other bytes in the
// file, both go and the file is fetched whole: the "AllComplete" case above.)
struct ArrivedCase {
  const char* name;
  const char* list;  // "infoList" of the record
};

const ArrivedCase kArrivedCases[] = {
    {"EverySegmentComplete",
     R"([{"index":0,"begin":33554432,"end":33554431},{"index":1,"begin":33554532,"end":33554531}])"},
    {"LastSegmentOnly", R"([{"index":1,"begin":33554532,"end":33554531}])"},
    {"NoneListed", "[]"},
};

void PrintTo(const ArrivedCase& c, std::ostream* out) {
  *out << c.name;
}

class ArrivedFileTest : public DownloadTest, public ::testing::WithParamInterface<ArrivedCase> {};

TEST_P(ArrivedFileTest, RecordWithNothingLeftIsSettledByTheDigest) {
  const int32_t size = kSegmentBytes + 100;
  std::string bytes = RandomBytes(24, size);
  std::string md5 = Md5Of(bytes);
  AddContent("whole.bin", bytes);
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  std::string local = Local("whole.bin");
  dir_.WriteFile(L"whole.bin", bytes);
  dir_.WriteFile(L"whole.bin.cfg",
                 std::string(R"({"md5":")") + md5 + R"(","infoList":)" + GetParam().list + "}");

  manager_->DownloadFile("whole.bin", local, md5, size, &RecordFileDone, 7);
  ASSERT_EQ(1u, FileResults().size());
  EXPECT_EQ(7, FileResults()[0].userData);
  EXPECT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_EQ(size, manager_->doneBytes());
  EXPECT_TRUE(manager_->idle());
  manager_->WaitForResumeFiles();
  EXPECT_FALSE(LocalExists(local + ".cfg"));
  EXPECT_TRUE(ReadLocal(local) == bytes);
  EXPECT_TRUE(ContentLog().empty());
}

INSTANTIATE_TEST_SUITE_P(ResumeFiles,
                         ArrivedFileTest,
                         ::testing::ValuesIn(kArrivedCases),
                         [](const ::testing::TestParamInfo<ArrivedCase>& info) {
                           return std::string(info.param.name);
                         });

// Records of complete segments that do not hold for the file asked for, beside
// a file that is not the one asked for: another size, a segment twice, an
// index past the end, damaged lines, numbers out of range, and records far
// larger than any record. Each is ignored, or thrown away with the file, as
// its kind is; the file is then fetched as far as the digest shows it must be,
// and is never reported done before its bytes match. Nothing but the file
// and its own record is written beside it, and the record goes with the
// download.
//
// The file has two segments: 0 is bytes 0-33554431, 1 is 33554432-33555431.
struct HostileRecordCase {
  const char* name;
  // The record's text; "%MD5%" stands for the file's MD5, "%N*x%" for x
  // repeated N times.
  const char* text;
  // The first segment on disk is the served one (the second is not), or the
  // other way round.
  bool first_segment_right;
  // The record file is made this long past its text (with zero bytes).
  int64_t length;
  // What the record is trusted for when the file is queued, and the ranges
  // then asked for, in any order.
  int64_t done_at_queue;
  std::multiset<std::string> ranges;
};

const char kWhole0[] = "bytes=0-33554431";
const char kWhole1[] = "bytes=33554432-33555431";

const HostileRecordCase kHostileRecordCases[] = {
    // The digest decides a record with nothing left; the bytes do not match.
    {"EveryCompleteOverOtherBytes",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":33554432,"end":33554431},
        {"index":1,"begin":33555432,"end":33555431}]})",
     false, 0, 0, {kWhole0, kWhole1}},
    // Trusted for the segment it claims, which is wrong: the digest after the
    // rest finds it, and the whole file is fetched again.
    {"CompleteClaimOverOtherBytes",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":33554432,"end":33554431},
        {"index":1,"begin":33554432,"end":33555431}]})",
     false, 0, 33554432, {kWhole1, kWhole0, kWhole1}},
    // A record of a file one segment long fits the first segment here.
    {"CompleteForAShorterFile",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":33554432,"end":33554431}]})", true, 0, 0,
     {kWhole0, kWhole1}},
    {"CompleteForALongerFile",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":33554432,"end":33554431},
        {"index":1,"begin":33556432,"end":33556431}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    {"CompleteForASmallFile", R"({"md5":"%MD5%","infoList":[{"index":0,"begin":5000,"end":4999}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    {"CompleteSegmentTwice",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":33554432,"end":33554431},
        {"index":0,"begin":33554432,"end":33554431},{"index":1,"begin":33555432,"end":33555431}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    {"SegmentCompleteAndOpen",
     R"({"md5":"%MD5%","infoList":[{"index":1,"begin":33555432,"end":33555431},
        {"index":0,"begin":33554432,"end":33554431},{"index":1,"begin":33554432,"end":33555431}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    {"IndexPastTheEnd",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":33554432,"end":33554431},
        {"index":1,"begin":33555432,"end":33555431},{"index":2,"begin":67108864,"end":67108863}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    {"NegativeIndex",
     R"({"md5":"%MD5%","infoList":[{"index":-1,"begin":0,"end":-1},
        {"index":0,"begin":33554432,"end":33554431},{"index":1,"begin":33555432,"end":33555431}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    {"BeginPastTheSegment",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":33554433,"end":33554431},
        {"index":1,"begin":33555432,"end":33555431}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    // Absent members read as 0.
    {"MembersMissing", R"({"md5":"%MD5%","infoList":[{"end":33554431},{"index":1}]})", true, 0, 0,
     {kWhole0, kWhole1}},
    {"Int32Extremes",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":-2147483648,"end":2147483647},
        {"index":2147483647,"begin":2147483647,"end":2147483646}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    {"PastInt32",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":4328521728,"end":33554431},
        {"index":1,"begin":33555432,"end":33555431}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    {"HugeNumbers",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":99999999999999999999999999,"end":1e400},
        {"index":1,"begin":33555432,"end":33555431}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    {"Fraction",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":33554431.5,"end":33554431},
        {"index":1,"begin":33555432,"end":33555431}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    {"CutShort",
     "{\n\t\"infoList\" : \n\t[\n\t\t{\n\t\t\t\"begin\" : 33554432,\n\t\t\t\"end\" : 33554431,"
     "\n\t\t\t\"index\" : 0\n\t\t},\n\t\t{\n\t\t\t\"begin\" : 3355",
     true, 0, 0, {kWhole0, kWhole1}},
    {"GarbageLine",
     "{\n\t\"infoList\" : \n\t[\n\t\t{\n\t\t\t\"begin\" : 33554432,\n\t\t\t\"end\" : 33554431,"
     "\n\t\t\t\"index\" : 0\n\t\t},\n\t\t{\n\t\t\t\"be\x01\xfe#: 33555432 :: ,\n\t\t\t\"end\" : "
     "33555431,\n\t\t\t\"index\" : 1\n\t\t}\n\t],\n\t\"md5\" : \"%MD5%\"\n}",
     true, 0, 0, {kWhole0, kWhole1}},
    {"NestedPastTheReader",
     R"({"md5":"%MD5%","infoList":[%20000*[%%20000*]%]})", true, 0, 0, {kWhole0, kWhole1}},
    // Bounded in work: thousands of entries, the second already refused.
    {"ThousandsOfEntries",
     R"({"md5":"%MD5%","infoList":[%1000*{"index":0,"begin":33554432,"end":33554431},%{}]})",
     true, 0, 0, {kWhole0, kWhole1}},
    // Larger than any record, though it reads as one: not taken.
    {"PaddedRecord",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":33554432,"end":33554431},
        {"index":1,"begin":33554432,"end":33555431}]}%100000* %)",
     true, 0, 0, {kWhole0, kWhole1}},
    {"GigabyteRecord",
     R"({"md5":"%MD5%","infoList":[{"index":0,"begin":33554432,"end":33554431},
        {"index":1,"begin":33554432,"end":33555431}]})",
     true, int64_t{1} << 30, 0, {kWhole0, kWhole1}},
};

void PrintTo(const HostileRecordCase& c, std::ostream* out) {
  *out << c.name;
}

// The case's text with its placeholders filled in.
std::string HostileRecordText(const char* pattern, const std::string& md5) {
  std::string text;
  for (const char* at = pattern; *at;) {
    if (*at != '%') {
      text += *at++;
      continue;
    }
    const char* close = strchr(at + 1, '%');
    std::string field(at + 1, close);
    at = close + 1;
    if (field == "MD5") {
      text += md5;
      continue;
    }
    const size_t star = field.find('*');
    const int count = std::stoi(field.substr(0, star));
    for (int i = 0; i < count; ++i)
      text += field.substr(star + 1);
  }
  return text;
}

// Every file below `folder`, by full path.
std::set<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> listing;
  FileUtil::ListFilesA(folder, &listing, {});
  return std::set<std::string>(listing.begin(), listing.end());
}

class HostileRecordTest : public DownloadTest,
                          public ::testing::WithParamInterface<HostileRecordCase> {};

TEST_P(HostileRecordTest, RecordIsIgnoredOrDroppedAndTheFileNeverTakenForDone) {
  const HostileRecordCase& c = GetParam();
  const int32_t size = kSegmentBytes + 1000;
  const std::string bytes = RandomBytes(25, size);
  const std::string md5 = Md5Of(bytes);
  AddContent("f.bin", bytes);
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  const std::string local = Local("game\\f.bin");
  std::string other = RandomBytes(26, size);
  if (c.first_segment_right)
    other.replace(0, kSegmentBytes, bytes, 0, kSegmentBytes);
  else
    other.replace(kSegmentBytes, 1000, bytes, kSegmentBytes, 1000);
  dir_.WriteFile(L"game\\f.bin", other);
  const std::string text = HostileRecordText(c.text, md5);
  dir_.WriteFile(L"game\\f.bin.cfg", text);
  if (c.length > 0) {
    HANDLE record = ::CreateFileW(dir_.Join(L"game\\f.bin.cfg").c_str(), GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, record);
    LARGE_INTEGER length;
    length.QuadPart = c.length;
    const bool long_enough =
        ::SetFilePointerEx(record, length, nullptr, FILE_BEGIN) && ::SetEndOfFile(record);
    ::CloseHandle(record);
    ASSERT_TRUE(long_enough);
  }
  const std::set<std::string> before = FilesBelow(Narrow(dir_.path()));

  manager_->DownloadFile("f.bin", local, md5, size, &RecordFileDone, 3);
  EXPECT_TRUE(FileResults().empty()) << "taken for done at once";
  EXPECT_EQ(c.done_at_queue, manager_->doneBytes());
  ASSERT_TRUE(PumpUntilFileResults(1));

  EXPECT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_TRUE(ReadLocal(local) == bytes);
  EXPECT_EQ(c.ranges, Ranges(ContentLog()));
  manager_->WaitForResumeFiles();
  std::set<std::string> after = before;
  after.erase(local + ".cfg");
  EXPECT_EQ(after, FilesBelow(Narrow(dir_.path())));
}

INSTANTIATE_TEST_SUITE_P(ResumeFiles,
                         HostileRecordTest,
                         ::testing::ValuesIn(kHostileRecordCases),
                         [](const ::testing::TestParamInfo<HostileRecordCase>& info) {
                           return std::string(info.param.name);
                         });

// A complete segment listed in the resume file is not fetched again; its
// bytes count as done.
TEST_F(DownloadFileTest, ResumeSkipsCompleteSegments) {
  const int32_t size = 33554433;
  std::string bytes = RandomBytes(21, size);
  std::string md5 = Md5Of(bytes);
  AddContent("big.bin", bytes);
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  std::string local = Local("big.bin");
  dir_.WriteFile(L"big.bin", bytes.substr(0, kSegmentBytes) + "?");
  DownloadSegment done;
  done.index = 0;
  done.begin = kSegmentBytes;
  done.end = kSegmentBytes - 1;
  DownloadSegment rest;
  rest.index = 1;
  rest.begin = kSegmentBytes;
  rest.end = kSegmentBytes;
  dir_.WriteFile(L"big.bin.cfg", BuildResumeText(md5, {done, rest}));
  EXPECT_TRUE(manager_->HasResumeFile(local, md5));
  EXPECT_FALSE(manager_->HasResumeFile(local, "0123456789abcdef0123456789abcdef"));
  EXPECT_TRUE(LocalExists(local + ".cfg"));

  manager_->DownloadFile("big.bin", local, md5, size, &RecordFileDone, 1);
  EXPECT_EQ(kSegmentBytes, manager_->doneBytes());
  ASSERT_TRUE(PumpUntilFileResults(1));
  EXPECT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_TRUE(ReadLocal(local) == bytes);
  std::vector<Json::Value> log = ContentLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ("bytes=33554432-33554432", log[0]["range"].asString());
}

// The resume file on disk while a download runs: the layout that a later
// start of the launcher reads.
TEST_F(DownloadFileTest, ResumeFileRecordsProgressWhileDownloading) {
  const int32_t size = 3000000;
  std::string bytes = RandomBytes(22, size);
  std::string md5 = Md5Of(bytes);
  AddContent("f.bin", bytes);
  StartServer();
  // About five seconds in all: several of the once-a-second rewrites.
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "rate": 600000}])"));
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  std::string local = Local("f.bin");
  manager_->DownloadFile("f.bin", local, md5, size, &RecordFileDone, 1);
  manager_->WaitForResumeFiles();
  EXPECT_EQ(
      "{\n\t\"infoList\" : \n\t[\n\t\t{\n\t\t\t\"begin\" : 0,\n\t\t\t\"end\" : 2999999,"
      "\n\t\t\t\"index\" : 0\n\t\t}\n\t],\n\t\"md5\" : \"" +
          md5 + "\"\n}",
      ReadLocal(local + ".cfg"));
  std::vector<DownloadSegment> recorded;
  bool progress_recorded = false;
  ASSERT_TRUE(PumpUntil([&] {
    progress_recorded =
        ParseResumeText(ReadLocal(local + ".cfg"), md5, size, &recorded) == ResumeParse::kUsable &&
        recorded[0].begin > 0;
    // A finished download removes the file: no point waiting any longer.
    return progress_recorded || !FileResults().empty();
  }));
  ASSERT_TRUE(progress_recorded) << "the download ended before its progress was recorded";
  // Whatever the file claims is on disk.
  EXPECT_TRUE(ReadLocal(local).substr(0, recorded[0].begin) == bytes.substr(0, recorded[0].begin));
  ASSERT_TRUE(PumpUntilFileResults(1));
  EXPECT_EQ(0, FileResults()[0].code);
  EXPECT_FALSE(LocalExists(local + ".cfg"));
}

std::string ChildVariable(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? Narrow(std::wstring(value, length)) : std::string();
}

// Runs only as the child of KilledDownloadResumesFromRecordedOffsets: a
// launcher process downloading until it is killed.
TEST_F(DownloadFileTest, ChildDownloadUntilKilled) {
  const std::string url = ChildVariable(L"TVL_DL_CHILD_URL");
  const std::string name = ChildVariable(L"TVL_DL_CHILD_NAME");
  const std::string local = ChildVariable(L"TVL_DL_CHILD_LOCAL");
  const std::string md5 = ChildVariable(L"TVL_DL_CHILD_MD5");
  const std::string size = ChildVariable(L"TVL_DL_CHILD_SIZE");
  if (url.empty() || name.empty() || local.empty() || md5.empty() || size.empty())
    GTEST_SKIP() << "runs only as a child process";
  InitManager();
  manager_->SetActiveUrls({url});
  manager_->DownloadFile(name, local, md5, atoi(size.c_str()), &RecordFileDone, 1);
  PumpUntilFileResults(1, 120000);
}

struct KilledCase {
  const char* name;
  // The file's key (UTF-8) and where it is stored, below the test folder.
  const char* remote;
  const char* local;
  // The path the server sees.
  const char* requested;
};

class KilledDownload : public DownloadFileTest, public testing::WithParamInterface<KilledCase> {};

TEST_P(KilledDownload, KilledDownloadResumesFromRecordedOffsets) {
  const int32_t size = kSegmentBytes + 6000000;
  std::string bytes = RandomBytes(23, size);
  std::string md5 = Md5Of(bytes);
  AddContent(GetParam().remote, bytes);
  StartServer();
  // The first segment crawls; the second finishes at once.
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "range": "^bytes=0-", "rate": 3000000}])"));
  std::string local = Local(GetParam().local);

  const std::pair<const wchar_t*, std::string> variables[] = {
      {L"TVL_DL_CHILD_URL", Url("/cdn/")},
      {L"TVL_DL_CHILD_NAME", GetParam().remote},
      {L"TVL_DL_CHILD_LOCAL", local},
      {L"TVL_DL_CHILD_MD5", md5},
      {L"TVL_DL_CHILD_SIZE", std::to_string(size)},
  };
  for (const auto& variable : variables)
    ::SetEnvironmentVariableW(variable.first, Wide(variable.second).c_str());
  HANDLE child = StartChildTest(L"DownloadFileTest.ChildDownloadUntilKilled");
  ::SetEnvironmentVariableW(L"TVL_DL_CHILD_URL", nullptr);
  ASSERT_NE(nullptr, child);

  // Wait until the resume file shows the second segment done and the first
  // one under way, then kill the downloading process.
  std::vector<DownloadSegment> recorded;
  bool ready = false;
  for (int i = 0; i < 600 && !ready; ++i) {
    ::Sleep(50);
    if (ParseResumeText(ReadLocal(local + ".cfg"), md5, size, &recorded) != ResumeParse::kUsable)
      continue;
    ready = recorded.size() == 1 && recorded[0].index == 0 && recorded[0].begin > 0;
  }
  ::TerminateProcess(child, 9);
  // What the record says and what the server has been asked are read once
  // nothing of the killed process runs any more.
  const DWORD child_wait = ::WaitForSingleObject(child, 10000);
  ::CloseHandle(child);
  ASSERT_EQ(WAIT_OBJECT_0, child_wait) << "the killed download process did not end";
  ASSERT_TRUE(ready) << ReadLocal(local + ".cfg");
  ASSERT_EQ(ResumeParse::kUsable, ParseResumeText(ReadLocal(local + ".cfg"), md5, size, &recorded));
  ASSERT_EQ(1u, recorded.size());
  // Only requests after the killed process's count. Its transfer need not
  // end at the server: Wine's server can keep a killed process's socket open
  // with no handle left to it, and the server then waits on a client that
  // neither reads nor goes away. So the mark is the latest request to
  // arrive, which the killed process's requests were.
  const Json::Value stats = server_->Stats();
  ASSERT_TRUE(stats["last_seq"].isIntegral()) << stats.toStyledString();
  int64_t since = stats["last_seq"].asInt64();
  ASSERT_TRUE(server_->SetFaults("[]"));

  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  manager_->DownloadFile(GetParam().remote, local, md5, size, &RecordFileDone, 1);
  ASSERT_TRUE(PumpUntilFileResults(1));
  EXPECT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_TRUE(ReadLocal(local) == bytes);
  EXPECT_FALSE(LocalExists(local + ".cfg"));
  std::vector<Json::Value> log = ContentLog(since);
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ("bytes=" + std::to_string(recorded[0].begin) + "-33554431", log[0]["range"].asString());
  EXPECT_EQ(GetParam().requested, log[0]["path"].asString());
}

const KilledCase kKilledCases[] = {
    {"Plain", "big.bin", "big.bin", "/cdn/big.bin"},
    // A name with blanks and letters of three scripts, stored in a folder
    // named in two more: the resume record is found again under that name.
    {"UnicodeNames", "Audio/ключ/ドラゴン 657.bin", "Zürich данные 游戏\\ملف #7+%.bin",
     "/cdn/Audio/%D0%BA%D0%BB%D1%8E%D1%87/%E3%83%89%E3%83%A9%E3%82%B4%E3%83%B3%20657.bin"},
};

INSTANTIATE_TEST_SUITE_P(DownloadFileTest,
                         KilledDownload,
                         testing::ValuesIn(kKilledCases),
                         [](const testing::TestParamInfo<KilledCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace test
