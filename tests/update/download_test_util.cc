/*
 * Gives the download tests their common ground: a fixture with a temporary directory, a
 * development server and a manager, and recorders for what the manager reports. Notifications go
 * to RecordingEvents, which keeps them under a mutex, while the callbacks append to lists shared
 * by the whole process. A test fills the content directory, starts the server and the manager,
 * then calls PumpUntil, whose polling moves the transfers on, and reads the lists.
 */
#include "tests/update/download_test_util.h"

#include <stdio.h>

#include <fstream>
#include <random>
#include <sstream>

#include "app/util/file_util.h"
#include "app/util/md5.h"
#include "app/util/utf8_path.h"

namespace test {

void RecordingEvents::NotifyMainWindow(int message, WPARAM wparam, LPARAM lparam) {
  std::lock_guard<std::mutex> hold(mutex_);
  messages_.push_back({message, wparam, lparam});
}

// Returns a copy made under the lock, so a test can go through it while further messages arrive.
std::vector<WindowMessage> RecordingEvents::AllMessages() {
  std::lock_guard<std::mutex> hold(mutex_);
  return messages_;
}

// Keeps the action type alone. The prefix tells the three kinds of report apart, as they share one
// list in the order of the calls.
void RecordingEvents::ReportLauncherEvent(const std::string&,
                                          const std::string&,
                                          const std::string&,
                                          const std::string& action_type,
                                          const std::string&,
                                          bool) {
  std::lock_guard<std::mutex> hold(mutex_);
  reports_.push_back("event:" + action_type);
}

void RecordingEvents::ReportLauncherDetail(const std::string& action_id,
                                           const std::string&,
                                           const std::string&,
                                           const std::string&) {
  std::lock_guard<std::mutex> hold(mutex_);
  reports_.push_back("detail:" + action_id);
}

void RecordingEvents::ReportAttribution(const std::string& event_name,
                                        const std::string&,
                                        const std::string&,
                                        const std::string&) {
  std::lock_guard<std::mutex> hold(mutex_);
  reports_.push_back("attribution:" + event_name);
}

SpeedLimitSettings RecordingEvents::GetSpeedLimits() {
  std::lock_guard<std::mutex> hold(mutex_);
  return limits_;
}

DownloadServiceOverrides RecordingEvents::GetServiceOverrides() {
  return overrides_;
}

void RecordingEvents::SetSpeedLimits(const SpeedLimitSettings& limits) {
  std::lock_guard<std::mutex> hold(mutex_);
  limits_ = limits;
}

std::vector<WindowMessage> RecordingEvents::Messages(int message) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<WindowMessage> found;
  for (const WindowMessage& m : messages_) {
    if (m.message == message)
      found.push_back(m);
  }
  return found;
}

std::vector<std::string> RecordingEvents::Reports() {
  std::lock_guard<std::mutex> hold(mutex_);
  return reports_;
}

// This list and the two below live until the process ends, so results would leak from test to test
// without ClearResults. No lock guards them: callbacks must run on the thread that reads them.
std::vector<FileResult>& FileResults() {
  static std::vector<FileResult> results;
  return results;
}
std::vector<RequestResult>& RequestResults() {
  static std::vector<RequestResult> results;
  return results;
}
std::vector<ProbeResult>& ProbeResults() {
  static std::vector<ProbeResult> results;
  return results;
}

void ClearResults() {
  FileResults().clear();
  RequestResults().clear();
  ProbeResults().clear();
}

void RecordFileDone(int32_t user_data, int32_t code, std::string path, std::string message) {
  FileResults().push_back({user_data, code, path, message});
}

void RecordRequestDone(int32_t user_data,
                       int32_t code,
                       std::string url,
                       const char* data,
                       int32_t size,
                       std::string message) {
  // Copies by size, so zero bytes inside the reply survive; null data becomes an empty string.
  RequestResults().push_back(
      {user_data, code, url, data ? std::string(data, size) : std::string(), message});
}

void RecordProbeDone(int32_t user_data,
                     int32_t code,
                     std::string url,
                     bool exists,
                     std::string message) {
  ProbeResults().push_back({user_data, code, url, exists, message});
}

// The standard fixes the output of mt19937, so a seed and a size give the same bytes on every run.
std::string RandomBytes(uint32_t seed, size_t size) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    uint32_t word = random();
    memcpy(&bytes[i], &word, 4);
  }
  // The last one to three bytes take a draw each. For size 10, two words fill bytes 0 to 7, then
  // bytes 8 and 9 use two more draws.
  for (; i < size; ++i)
    bytes[i] = static_cast<char>(random());
  return bytes;
}

std::string Md5Of(const std::string& bytes) {
  MD5 digest;
  digest.Update(bytes.data(), bytes.size());
  return digest.HexDigest();
}

std::string Narrow(const std::wstring& text) {
  if (text.empty())
    return std::string();
  // A length of -1 makes the count include the terminator: L"ab" gives 3, and the resize below
  // cuts it back to 2.
  int length = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], length, nullptr, nullptr);
  out.resize(static_cast<size_t>(length) - 1);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  std::wstring wide;
  FileUtil::Utf8ToWidePath(utf8, &wide);
  return wide;
}

// Turns the record's time into milliseconds since 1970, or 0 if it does not parse. Anything after
// the seconds, such as a zone, is ignored.
int64_t LogTimeMs(const Json::Value& record) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
  if (sscanf(record["time"].asString().c_str(), "%d-%d-%dT%d:%d:%lf", &year, &month, &day, &hour,
             &minute, &second) != 6)
    return 0;
  // Days from the civil date (proleptic Gregorian).
  int y = year - (month <= 2);
  // Years are counted from March, which puts the leap day last. For 1970-01-01, y is 1969, era 4,
  // yoe 369, doy 306 and doe 135080, so days is 584388 + 135080 - 719468 = 0.
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  // The added half rounds to the nearest millisecond, as a fraction held in a double may lie just
  // below its value.
  return ((days * 24 + hour) * 60 + minute) * 60000 + static_cast<int64_t>(second * 1000.0 + 0.5);
}

// Runs one test of this same program in a new process. The caller owns the returned handle and
// must close it; null means the start failed.
HANDLE StartChildTest(const std::wstring& test) {
  wchar_t exe[MAX_PATH];
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring command = std::wstring(L"\"") + exe + L"\" --gtest_filter=" + test;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child = {};
  // CreateProcessW may write to the command line, so it gets the string's own buffer and not a
  // constant.
  if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child)) {
    return nullptr;
  }
  ::CloseHandle(child.hThread);
  return child.hProcess;
}

DownloadTuning FastTuning() {
  DownloadTuning tuning;
  tuning.fileConnectTimeout = 5;
  // A busy machine holds a transfer up for a second now and then (a late
  // first answer, a starved thread); ended as too slow, it would be fetched
  // again and add a request the tests count.
  tuning.lowSpeedLimit = 1000;
  tuning.lowSpeedTime = 10;
  tuning.requestConnectTimeout = 5;
  tuning.requestTimeout = 10;
  tuning.urlConnectTimeout = 5;
  tuning.urlTimeout = 8;
  tuning.postConnectTimeout = 5;
  tuning.postTimeout = 5;
  return tuning;
}

DownloadTest::DownloadTest() {
  ClearResults();
  content_ = dir_.Join(L"content");
  ::CreateDirectoryW(content_.c_str(), nullptr);
}

// The manager goes first, while the server and events_, which it points to, still exist. Clearing
// comes last to catch results recorded during the teardown.
DownloadTest::~DownloadTest() {
  manager_.reset();
  server_.reset();
  ClearResults();
}

void DownloadTest::StartServer(const std::string& description, const std::string& extra_arguments) {
  server_ = std::make_unique<DevServer>(content_, dir_.path(), description, extra_arguments);
  ASSERT_TRUE(server_->started()) << "the development server did not start";
}

// Events, tuning and log path are set before Init so that they hold from the start. A second call
// replaces the manager.
void DownloadTest::InitManager(const DownloadTuning& tuning) {
  manager_ = std::make_unique<DownloadManager>();
  manager_->SetEventsForTesting(&events_);
  manager_->SetTuningForTesting(tuning);
  manager_->SetTraceLogPathForTesting(Local("dltrace.log"));
  manager_->Init();
}

void DownloadTest::AddContent(const std::string& name, const std::string& bytes) {
  std::wstring relative = Wide(name);
  for (wchar_t& c : relative) {
    if (c == L'/')
      c = L'\\';
  }
  const size_t cut = relative.rfind(L'\\');
  // For a/b.bin the cut is at 1, so content\a is created before the file is written.
  if (cut != std::wstring::npos)
    FileUtil::CreateDirectories(dir_.Join(L"content\\" + relative.substr(0, cut)));
  dir_.WriteFile(L"content\\" + relative, bytes);
}

std::string DownloadTest::Local(const std::string& relative) const {
  return Narrow(dir_.path()) + "\\" + relative;
}

// A missing file reads as an empty string, just like an empty one; LocalExists tells them apart.
std::string DownloadTest::ReadLocal(const std::string& path) const {
  std::ifstream in(Wide(path).c_str(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool DownloadTest::LocalExists(const std::string& path) const {
  return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Checks the condition before the clock, so a result from the last Poll still counts even if the
// time is up.
bool DownloadTest::PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  DWORD start = ::GetTickCount();
  while (!done()) {
    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (::GetTickCount() - start > timeout_ms)
      return false;
    manager_->Poll();
    ::Sleep(2);
  }
  return true;
}

// The count is the total since the last ClearResults, not the number of new results.
bool DownloadTest::PumpUntilFileResults(size_t count, DWORD timeout_ms) {
  return PumpUntil([count] { return FileResults().size() >= count; }, timeout_ms);
}

std::vector<Json::Value> DownloadTest::ContentLog(int64_t since) {
  std::vector<Json::Value> content;
  for (const Json::Value& record : server_->Log(since)) {
    if (record["endpoint"].asString() == "content")
      content.push_back(record);
  }
  return content;
}

}  // namespace test
