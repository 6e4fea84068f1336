// The launcher's one HTTP and HTTPS client, on libcurl: segmented, resumable
// file downloads verified by MD5 (driven by Poll on the worker thread),
// blocking requests for small documents, the analytics transport, and the
// download statistics, speed limits and pause state.
//
// One instance for the process (GetInstance); tests may build their own. It
// owns its multi handle, the pooled and in-flight easy handles and every
// queued task. Everything runs on the worker thread except BeginShutdown,
// ApplySpeedLimit and the flag readers, which the UI thread may call. What it
// needs from the launcher store goes through DownloadEvents.
#pragma once

#include <curl/curl.h>
#include <stdint.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/critical_section.h"
#include "update/download/curl_handles.h"
#include "update/download/download_callbacks.h"
#include "update/download/download_events.h"
#include "update/download/download_rate.h"
#include "update/download/download_segment.h"
#include "update/download/file_records.h"
#include "update/download/file_writer.h"
#include "update/download/folder_listing.h"
#include "update/download/join_url.h"
#include "update/download/prefix_hasher.h"
#include "update/download/reply_buffer.h"
#include "update/download/resume_file.h"
#include "update/download/resume_flusher.h"

struct DownloadTask;

// Time-outs and the trust anchor of every transfer. Tests shorten the
// time-outs and give a CA file (Schannel under Wine checks certificates only
// against one); the launcher keeps the defaults.
struct DownloadTuning {
  long fileConnectTimeout = 10;  // seconds
  // A file transfer slower than this many bytes per second for this many
  // seconds is ended and tried again; there is no limit on its total time.
  long lowSpeedLimit = 1024;
  long lowSpeedTime = 60;
  long requestConnectTimeout = 10;
  long requestTimeout = 60;
  long urlConnectTimeout = 5;
  long urlTimeout = 8;
  long postConnectTimeout = 6;
  long postTimeout = 6;
  std::string caFile;  // empty: the system's trust store
  // Socket receive buffer of file transfers in bytes; 0 leaves it to the
  // system, whose automatic sizing makes a throttled rate hard to measure.
  int receiveBuffer = 0;
  // Tests only: the first block written over this file offset fails, as on
  // a full disk (-1: none).
  int64_t failWriteAt = -1;
};

class DownloadManager {
 public:
  static constexpr int kMaxRunningTasks = 5;
  // Milliseconds between two computations of the speed shown.
  static constexpr uint32_t kSpeedStepMs = 1000;
  // Milliseconds after which arriving bytes send a byte report of their own
  // when no speed report took one along.
  static constexpr uint32_t kProgressFallbackMs = 2000;

  static DownloadManager& GetInstance();

  DownloadManager();
  ~DownloadManager();
  DownloadManager(const DownloadManager&) = delete;
  DownloadManager& operator=(const DownloadManager&) = delete;

  // Set-up on the worker thread: endpoints, multi handle, handle pool, an
  // empty trace log. The manager works from then on.
  void Init();
  // First step of the stop, on the UI thread: transfers abort at their next
  // byte, no callback is made and no attempt starts any more.
  void BeginShutdown();
  // Second step, on the worker thread: cancels every task, drops queued
  // analytics and releases every easy handle.
  void Shutdown();

  // Base URLs. A CDN list is replaced by the settings' "DlcURLs" override
  // when there is one.
  void SetCdnUrls(const std::vector<std::string>& urls);
  std::vector<std::string> CdnUrlsFor(const std::vector<std::string>& urls);
  void UseGateUrls() { activeUrls_ = gateUrls_; }
  void UseCdnUrls() { activeUrls_ = cdnUrls_; }
  void SetActiveUrls(const std::vector<std::string>& urls) { activeUrls_ = urls; }
  const std::vector<std::string>& gateUrls() const { return gateUrls_; }
  const std::vector<std::string>& cdnUrls() const { return cdnUrls_; }
  const std::vector<std::string>& activeUrls() const { return activeUrls_; }
  std::string trackingUrl() const { return trackingUrl_; }
  std::string attributionUrl() const { return attributionUrl_; }

  // File downloads (results through `on_done`: 0 done, -1 no URL or
  // incomplete, -2 could not start, -3 transfer failed, -4 MD5 mismatch).
  void DownloadFile(const std::string& path,
                    const std::string& local_file,
                    const std::string& md5,
                    int32_t size,
                    FileDoneCallback on_done,
                    int32_t user_data,
                    int32_t attempt = 0,
                    int32_t url_index = 0);
  // One pump step; the worker's tick calls it.
  void Poll();
  // Drops every task without a callback, keeps resume files, resets the
  // job's counters and selects the limit pair for what follows.
  void CancelAll(int32_t limit_mode);
  bool HasResumeFile(const std::string& local_file, const std::string& md5);
  // Someone else put `local_file` in place (the pre-download hands its files
  // over while downloads are queued): queuing it later finds it there.
  void NoteFileMovedIn(const std::string& local_file) { listing_.NoteAdded(local_file); }
  // Hands the first record of every queued file whose record waits for its
  // batch to the background, then waits until every record and deletion
  // handed there is done: every file queued or under way has its resume file
  // on disk then.
  void WaitForResumeFiles();

  // Blocking requests on the calling (worker) thread.
  bool RequestData(const std::string& path,
                   const std::string& body,
                   RequestDoneCallback callback,
                   int32_t user_data);
  bool ProbeFile(const std::string& path,
                 const std::string& body,
                 ProbeDoneCallback callback,
                 int32_t user_data);
  bool RequestUrl(const std::string& url,
                  const std::string& body,
                  RequestDoneCallback callback,
                  int32_t user_data);

  // Analytics transport.
  void ReportEvent(const std::string& body, const std::string& url, bool send_now);
  void SendQueuedEvent();
  void PostJson(const std::string& body, const std::string& url);

  // Statistics, limits, pause.
  void ResetStats();
  void ReportStepStats(const std::string& step);
  void ReportDownloadStats(const std::string& action_id,
                           const std::string& event_name,
                           bool only_when_measured);
  // UI thread: the player changed the limit pair of `mode`; the running
  // transfers take it at the next pump step.
  void ApplySpeedLimit(int32_t mode);
  void Pause();
  void Resume();

  // The job's size and start, set by the states after queuing: the speed
  // counts the bytes received from here on.
  void set_total_bytes(int64_t bytes) { totalBytes_ = bytes; }
  void StartStatsClock();

  bool running() const { return running_.load(); }
  // True once the stop began more than a short grace ago: analytics posts
  // end then, whatever their server does.
  bool StopGraceOver() const;
  bool paused() const { return paused_.load(); }
  int64_t totalBytes() const { return totalBytes_; }
  int64_t doneBytes() const { return doneBytes_; }
  int64_t avgSpeed() const { return avgSpeed_; }
  int64_t minSpeed() const { return minSpeed_; }
  int64_t maxSpeed() const { return maxSpeed_; }
  const std::string& lowestSpeedLocation() const { return lowestSpeedLocation_; }
  int32_t limitMode() const { return limitMode_; }
  size_t pendingTaskCount() const { return pendingTasks_.size(); }
  size_t runningTaskCount();
  bool idle();
  // Whether the next pump or the idle state's next tick has something to do:
  // a queued or running file, or a queued analytics event.
  bool HasWork();
  // With no file queued or running: gives back what only transfers use (the
  // pooled transfer handles with their receive buffers, the connections
  // kept open, the helper threads with their stacks and buffers, the
  // transfers' buffers kept for reuse). The next transfer makes them again.
  // For the worker going to rest.
  void ReleaseIdleResources();
  const std::string& traceLogPath() const { return traceLogPath_; }

  // Test seams.
  void SetTuningForTesting(const DownloadTuning& tuning) { tuning_ = tuning; }
  void SetEventsForTesting(DownloadEvents* events) { events_ = events; }
  void SetAttributionUrlForTesting(const std::string& url) { attributionUrl_ = url; }
  // The attribution endpoint every later Init takes instead of the service's
  // own: the tests' build of the launcher points it at the development
  // server. Set on the first thread before the others start.
  static void StandInAttributionUrl(const std::string& url);
  void SetTraceLogPathForTesting(const std::string& path) { traceLogPath_ = path; }

 private:
  friend struct DownloadManagerCallbacks;

  DownloadEvents& events() { return events_ ? *events_ : GetDownloadEvents(); }
  uint32_t Tick() const;

  // Files (download_manager_files.cc).
  void QueueFile(const std::string& path,
                 const std::string& local_file,
                 const std::string& md5,
                 int32_t size,
                 FileDoneCallback on_done,
                 int32_t user_data,
                 const std::vector<std::string>& urls,
                 int32_t attempt,
                 int32_t url_index);
  std::unique_ptr<DownloadTask> NewTask(const std::string& path,
                                        const std::string& local_file,
                                        const std::string& md5,
                                        int32_t size,
                                        FileDoneCallback on_done,
                                        int32_t user_data,
                                        const std::vector<std::string>& urls,
                                        int32_t attempt,
                                        int32_t url_index,
                                        const DownloadSegment& segment);
  bool StartTask(DownloadTask* task, std::string* failure);
  // Hands the files of the batch about to start and of the one after it that
  // are still to be made to the flusher, which writes their first records
  // and makes them while the batch before receives.
  void PrepareAhead();
  void PrepareUnmade(const std::string& local_file);
  void CloseTransfer(DownloadTask* task);
  void FinishTask(std::unique_ptr<DownloadTask> task,
                  int32_t code,
                  const std::string& message,
                  bool notify);
  // A transfer libcurl reports as ended: taken off the running list with
  // its bytes in the file and its handle back in the pool, to be settled.
  struct EndedTransfer {
    std::unique_ptr<DownloadTask> task;
    CURLcode result = CURLE_OK;
    long status = 0;
  };
  bool DetachTransfer(CURL* easy, CURLcode result, EndedTransfer* ended);
  // Verifies, finishes, retries or restarts the ended transfer's segment.
  void SettleTransfer(EndedTransfer ended);
  // -1 incomplete, 0 other segments due, 1 verified, -2 digest mismatch,
  // 2 complete but its digest is still being computed.
  int CheckSegmentDone(DownloadTask* task);
  // The whole file is on disk: 1 when its MD5 matches, else -2.
  int VerifyFile(DownloadTask* task);
  // Finishes or restarts the files whose digests became ready.
  void SettleVerifiedFiles();
  // Once nothing is queued, running or being verified, waits until the
  // resume files of the finished files are deleted.
  void DrainWhenDone();
  void RestartFile(std::unique_ptr<DownloadTask> task);
  // Counts a failed attempt unless it made progress or was paused; moves to
  // the next base URL after attemptsPerUrl_. True while a URL remains.
  bool CountFailedAttempt(DownloadTask* task, bool forgivable);
  bool IsRunning(const DownloadTask* task);
  // The running tasks as they are now. Only this thread adds or removes
  // them, so it may walk the copy without lock_, which the UI thread takes
  // too: a write or a wait under it would hold up the window.
  std::vector<DownloadTask*> RunningTaskList();
  // Takes the transfers that ended off the running list.
  std::vector<EndedTransfer> TakeEndedTransfers();
  // Starts queued tasks up to the limit of running ones; true when any
  // started.
  bool StartQueuedTasks();
  void FillHandlePool();
  void ApplyPendingLimit();
  // At each speed step while not paused: the speed and time left from the
  // bytes counted as done, sent to the window with the byte report.
  void UpdateSpeed();
  // Whether the pacing lets `task` take more bytes now.
  bool PaceAllows(const DownloadTask& task) const;
  void ReleaseThrottledTasks();
  int64_t ConnectionLimit(int32_t mode);
  void SendProgress();
  void PrepareFreshFile(const std::string& local_file, int32_t size);
  size_t OnFileData(DownloadTask* task, const char* bytes, size_t count);
  // Takes `count` bytes at the task's end into its write buffer, handing it
  // to the file writer whenever it fills. False when a write failed: the
  // transfer must end.
  bool StoreFileData(DownloadTask* task, const char* bytes, size_t count);
  // Hands the task's gathered bytes to the file writer, once its earlier
  // block is written.
  bool StartWrite(DownloadTask* task);
  // Waits for the task's block under way, if any, and records its bytes.
  bool TakeWrite(DownloadTask* task);
  // Everything the task has taken goes to the file before this returns.
  bool FlushWriteBuffer(DownloadTask* task);
  void FlushWriteBuffers();
  // Takes the written last blocks of the segments whose bytes have all
  // arrived, so that their files count as arrived while their transfers
  // wait for the batch.
  void TakeLastWrites();
  // Writes `count` bytes at the task's `next` and records the progress.
  bool WriteFileData(DownloadTask* task, const char* bytes, size_t count);
  void OnWriteFailed(DownloadTask* task, size_t count, DWORD error);
  // `count` bytes from the task's `next` on are in the file: moves `next`
  // and records the progress.
  void RecordWritten(DownloadTask* task, size_t count);

  // Resume data (download_manager_resume.cc).
  // kUsable: `segments` holds what is left to fetch. kUnusable: the record
  // and the file it speaks for are deleted. kComplete and kNotJson: nothing
  // is deleted.
  ResumeParse ReadResumeFile(const std::string& local_file,
                             const std::string& md5,
                             int32_t size,
                             std::vector<DownloadSegment>* segments);
  void WriteResumeFile(const std::string& local_file,
                       const std::string& md5,
                       const std::vector<DownloadSegment>& segments);
  void AddResumeSegment(const DownloadTask& task);
  int RemoveResumeSegment(const DownloadTask& task);
  // Records the task's progress in its file's entry; returns the entry, or
  // null when the file has none.
  std::vector<DownloadSegment>* RecordProgress(const DownloadTask& task);
  // Brings the resume files of the files marked arrived up to date once
  // they have waited kArrivedRecordMs; with `now`, at once.
  void RecordArrivedFiles(bool now);

  // Requests (download_manager_requests.cc).
  class RequestScope;
  CURL* NewRequestHandle();
  void ReleaseRequestHandle(CURL* easy);

  void AppendTrace(const std::string& line);
  void NewMultiHandle();

  DownloadTuning tuning_;
  DownloadEvents* events_ = nullptr;
  // Writes the tasks' blocks; it outlives every task, whose buffers wait for
  // their writes.
  FileWriter writer_;

  ScopedCurlMulti multi_;
  std::atomic<bool> running_{false};
  std::atomic<DWORD> stopTick_{0};  // when BeginShutdown ran
  std::atomic<bool> paused_{false};
  int32_t attemptsPerUrl_ = 3;
  std::atomic<int32_t> limitMode_{0};
  std::vector<std::string> gateUrls_;
  std::vector<std::string> cdnUrls_;
  std::vector<std::string> activeUrls_;
  std::deque<std::unique_ptr<DownloadTask>> pendingTasks_;
  std::vector<std::unique_ptr<DownloadTask>> runningTasks_;  // under lock_
  // Files whose bytes are all on disk, waiting for the hashing thread to
  // finish their digests; the pump goes on receiving meanwhile.
  std::vector<std::unique_ptr<DownloadTask>> verifyingTasks_;
  std::vector<CURL*> requestHandles_;
  std::vector<CURL*> handlePool_;
  // Guards runningTasks_ and changedLimit_; held only to change or read them,
  // never across a write, a wait or a libcurl call (RunningTaskList).
  pbase::CriticalSection lock_;
  // The folders files are queued into, listed once per burst of queuing.
  FolderListing listing_;
  // Digests of files with an expected MD5, computed while they download on
  // the one hashing thread.
  HashWorker hashWorker_;
  // Per-file bookkeeping: segments still to fetch, flush clock, arrived
  // bytes awaiting a record, a missing file's first record, its hashing
  // (after the hashing thread: its hashers go first).
  FileRecords files_;
  ResumeFlusher flusher_;

  int64_t totalBytes_ = 0;
  // What the progress text counts: bytes received, found on disk when a
  // file is queued, less a restarted file's.
  int64_t doneBytes_ = 0;
  // What the speed counts: the bytes that arrived from the network and went
  // to their files. It only grows; bytes found on disk and a restarted
  // file's bytes never reach it.
  int64_t receivedBytes_ = 0;
  int64_t avgSpeed_ = 0;
  int64_t minSpeed_ = 100000000000LL;
  int64_t maxSpeed_ = 0;
  int64_t doneSnapshot_ = 0;
  std::string lowestSpeedLocation_;
  std::string currentLocation_;
  uint32_t lastProgressTick_ = 0;
  DownloadRate rate_;
  uint32_t lastSpeedTick_ = 0;
  uint32_t tick_ = 0;
  uint32_t statsStart_ = 0;

  // A limit chosen on the UI thread, waiting for the worker (under lock_).
  std::atomic<bool> limitChanged_{false};
  int64_t changedLimit_ = 0;

  std::string traceLogPath_;
  std::string trackingUrl_;
  std::string attributionUrl_;
  ReplyBuffer postResponse_;
  std::map<std::string, std::deque<std::string>> eventQueue_;
};
