// Shared pieces of the download manager's tests: a DownloadEvents that
// records what the manager reports, capture of the plain-function result
// callbacks, test data, and a fixture with a temporary folder, a content
// folder served by the development server and a manager of its own.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"
#include "update/download/download_manager.h"

namespace test {

struct WindowMessage {
  int message;
  WPARAM wparam;
  LPARAM lparam;
};

class RecordingEvents : public DownloadEvents {
 public:
  void NotifyMainWindow(int message, WPARAM wparam, LPARAM lparam) override;
  void ReportLauncherEvent(const std::string& print_info,
                           const std::string& speed,
                           const std::string& size,
                           const std::string& action_type,
                           const std::string& step,
                           bool send_now) override;
  void ReportLauncherDetail(const std::string& action_id,
                            const std::string& speed,
                            const std::string& size,
                            const std::string& download_time) override;
  void ReportAttribution(const std::string& event_name,
                         const std::string& value1,
                         const std::string& value2,
                         const std::string& value3) override;
  SpeedLimitSettings GetSpeedLimits() override;
  DownloadServiceOverrides GetServiceOverrides() override;

  void SetSpeedLimits(const SpeedLimitSettings& limits);
  void SetServiceOverrides(const DownloadServiceOverrides& overrides) { overrides_ = overrides; }
  std::vector<WindowMessage> Messages(int message);
  // Every message, in the order sent.
  std::vector<WindowMessage> AllMessages();
  // "event:<action_type>", "detail:<id>", "attribution:<name>", in order.
  std::vector<std::string> Reports();

 private:
  std::mutex mutex_;
  std::vector<WindowMessage> messages_;
  std::vector<std::string> reports_;
  SpeedLimitSettings limits_;
  DownloadServiceOverrides overrides_;
};

struct FileResult {
  int32_t userData;
  int32_t code;
  std::string path;
  std::string message;
};
struct RequestResult {
  int32_t userData;
  int32_t code;
  std::string url;
  std::string data;
  std::string message;
};
struct ProbeResult {
  int32_t userData;
  int32_t code;
  std::string url;
  bool exists;
  std::string message;
};

// The callbacks the tests hand to the manager, and what they received.
void RecordFileDone(int32_t user_data, int32_t code, std::string path, std::string message);
void RecordRequestDone(int32_t user_data,
                       int32_t code,
                       std::string url,
                       const char* data,
                       int32_t size,
                       std::string message);
void RecordProbeDone(int32_t user_data,
                     int32_t code,
                     std::string url,
                     bool exists,
                     std::string message);
std::vector<FileResult>& FileResults();
std::vector<RequestResult>& RequestResults();
std::vector<ProbeResult>& ProbeResults();
void ClearResults();

// Deterministic pseudo-random bytes.
std::string RandomBytes(uint32_t seed, size_t size);
std::string Md5Of(const std::string& bytes);
// The launcher's narrow path form (UTF-8) of a wide path, and back.
std::string Narrow(const std::wstring& text);
std::wstring Wide(const std::string& utf8);
// Milliseconds since 1970 of a log record's "time" (ISO 8601, UTC).
int64_t LogTimeMs(const Json::Value& record);

// Starts this test program again to run only `test` ("Suite.Name"): the
// child process a test kills. Its process handle, or null when it did not
// start.
HANDLE StartChildTest(const std::wstring& test);

// Time-outs short enough for tests; the throttles of the server stay far
// above the low-speed limit.
DownloadTuning FastTuning();

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest();
  ~DownloadTest() override;

  // Starts the server on the content folder (`description`: optional JSON).
  void StartServer(const std::string& description = std::string(),
                   const std::string& extra_arguments = std::string());
  void InitManager(const DownloadTuning& tuning = FastTuning());
  // Writes a content file served under every "/cdn*/" prefix.
  void AddContent(const std::string& name, const std::string& bytes);
  // A narrow path inside the temporary folder.
  std::string Local(const std::string& relative) const;
  std::string ReadLocal(const std::string& path) const;
  bool LocalExists(const std::string& path) const;
  std::string Url(const std::string& prefix) const { return server_->base() + prefix; }
  // Runs the pump like the worker's tick until `done` or the time-out.
  bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 60000);
  bool PumpUntilFileResults(size_t count, DWORD timeout_ms = 60000);
  // Log records of file transfers (endpoint "content").
  std::vector<Json::Value> ContentLog(int64_t since = 0);

  TempDir dir_;
  std::wstring content_;
  std::unique_ptr<DevServer> server_;
  RecordingEvents events_;
  std::unique_ptr<DownloadManager> manager_;
};

}  // namespace test
