#include "update/download/download_manager.h"

#include <stdlib.h>

#include "app/util/file_util.h"
#include "update/download/download_task.h"
#include "update/download/transfer_memory.h"

namespace {

// libcurl's process-wide set-up, before anything can make a handle, with
// the allocator that gives a transfer's receive buffer back to the system
// when the transfer ends; the clean-up runs at exit after the manager is
// gone.
struct CurlGlobal {
  CurlGlobal() {
    if (!transfer_memory::InstallCurlAllocator())
      curl_global_init(CURL_GLOBAL_ALL);
    atexit([] { curl_global_cleanup(); });
  }
};
CurlGlobal g_curl_global;

const char* const kPrimaryGateUrl = "https://gate.tarnvale.example/";
const char* const kGlobalGateUrl = "https://gate-global.tarnvale.example/";
const char* const kTrackingUrl =
    "https://track.tarnvale.example/track/json_track?token=4f19a0c7d35e9153f0a9c41d";
const char* const kAttributionUrl = "https://attribution.tarnvale.example/v1/adjust";

}  // namespace

DownloadManager& DownloadManager::GetInstance() {
  static DownloadManager manager;
  return manager;
}

DownloadManager::DownloadManager() = default;

DownloadManager::~DownloadManager() {
  std::vector<std::unique_ptr<DownloadTask>> running;
  {
    pbase::AutoLock hold(lock_);
    running.swap(runningTasks_);
  }
  for (auto& task : running)
    CloseTransfer(task.get());
  running.clear();
  pendingTasks_.clear();
  for (CURL* easy : handlePool_)
    curl_easy_cleanup(easy);
  handlePool_.clear();
  for (CURL* easy : requestHandles_)
    curl_easy_cleanup(easy);
  requestHandles_.clear();
  multi_.reset();
}

namespace {

std::string& AttributionUrlStandIn() {
  static std::string url;
  return url;
}

}  // namespace

// static
void DownloadManager::StandInAttributionUrl(const std::string& url) {
  AttributionUrlStandIn() = url;
}

void DownloadManager::Init() {
  attributionUrl_ = AttributionUrlStandIn().empty() ? std::string(kAttributionUrl)
                                                    : AttributionUrlStandIn();
  DownloadServiceOverrides overrides = events().GetServiceOverrides();
  trackingUrl_ = kTrackingUrl;
  if (!overrides.gateUrls.empty())
    gateUrls_ = overrides.gateUrls;
  else
    gateUrls_ = {kPrimaryGateUrl, kPrimaryGateUrl, kGlobalGateUrl};
  NewMultiHandle();
  totalBytes_ = 0;
  doneBytes_ = 0;
  running_ = true;
  paused_ = false;
  attemptsPerUrl_ = 3;
  limitMode_ = 0;
  tick_ = 0;
  postResponse_.Clear();
  if (!overrides.trackUrl.empty())
    trackingUrl_ = overrides.trackUrl;
  FillHandlePool();
  if (traceLogPath_.empty())
    traceLogPath_ = events().TraceLogPath();
  // The trace log starts empty at every start.
  HANDLE log = FileUtil::OpenFileA(traceLogPath_, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL);
  if (log != INVALID_HANDLE_VALUE)
    ::CloseHandle(log);
}

void DownloadManager::BeginShutdown() {
  stopTick_ = ::GetTickCount();
  running_ = false;
}

bool DownloadManager::StopGraceOver() const {
  // Half of the two seconds an exit may take, whatever the servers do.
  constexpr DWORD kStopGraceMs = 1000;
  return !running_ && ::GetTickCount() - stopTick_.load() >= kStopGraceMs;
}

void DownloadManager::Shutdown() {
  if (running_)
    stopTick_ = ::GetTickCount();
  running_ = false;
  paused_ = true;
  CancelAll(0);
  eventQueue_.clear();
  std::vector<CURL*> requests;
  requests.swap(requestHandles_);
  for (CURL* easy : requests)
    curl_easy_cleanup(easy);
  for (CURL* easy : handlePool_)
    curl_easy_cleanup(easy);
  handlePool_.clear();
}

void DownloadManager::SetCdnUrls(const std::vector<std::string>& urls) {
  cdnUrls_ = CdnUrlsFor(urls);
}

std::vector<std::string> DownloadManager::CdnUrlsFor(const std::vector<std::string>& urls) {
  DownloadServiceOverrides overrides = events().GetServiceOverrides();
  return overrides.dlcUrls.empty() ? urls : overrides.dlcUrls;
}

uint32_t DownloadManager::Tick() const {
  return ::GetTickCount() % 0x7FFFFFFFu;
}

void DownloadManager::StartStatsClock() {
  statsStart_ = ::GetTickCount();
  lastSpeedTick_ = Tick();
  rate_.Restart(lastSpeedTick_, receivedBytes_);
}

size_t DownloadManager::runningTaskCount() {
  pbase::AutoLock hold(lock_);
  return runningTasks_.size();
}

bool DownloadManager::idle() {
  return pendingTasks_.empty() && verifyingTasks_.empty() && runningTaskCount() == 0;
}

bool DownloadManager::HasWork() {
  if (!idle())
    return true;
  for (const auto& entry : eventQueue_) {
    if (!entry.second.empty())
      return true;
  }
  return false;
}

void DownloadManager::ReleaseIdleResources() {
  if (!idle())
    return;
  // Every transfer takes its handle from the pool (refilled on demand), so
  // an empty pool means nothing was used since the last release.
  if (!handlePool_.empty()) {
    for (CURL* easy : handlePool_)
      curl_easy_cleanup(easy);
    handlePool_.clear();
    // Its connection cache keeps finished transfers' connections and their
    // buffers; no transfer is attached to it now.
    if (multi_)
      NewMultiHandle();
  }
  writer_.StopThread();
  flusher_.StopThread();
  if (!files_.AnyHasher())
    hashWorker_.StopIfUnused();
  // The buffers the transfers gave back were kept for the next transfer.
  transfer_memory::ReleaseKeptPages();
}

void DownloadManager::NewMultiHandle() {
  multi_.reset(curl_multi_init());
  curl_multi_setopt(multi_.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
}

void DownloadManager::AppendTrace(const std::string& line) {
  if (traceLogPath_.empty())
    return;
  HANDLE log =
      FileUtil::OpenFileA(traceLogPath_, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (log == INVALID_HANDLE_VALUE)
    return;
  std::string text = line + "\n";
  DWORD written = 0;
  ::WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(log);
}
