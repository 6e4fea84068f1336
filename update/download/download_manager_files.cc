// Segmented file downloads and the pump of the download manager.
#include <stdio.h>

#include <algorithm>
#include <exception>

#include "app/util/file_md5.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "update/download/curl_lookup.h"
#include "update/download/download_manager.h"
#include "update/download/download_task.h"

namespace {

// An error reply's body is read and dropped so that its status reaches the
// retry logic; past this size the transfer is ended instead.
constexpr int64_t kMaxDroppedErrorBody = 1024 * 1024;
// libcurl's receive buffer per transfer. libcurl allocates it when a
// transfer starts and frees it when the transfer ends: a much larger buffer
// costs its size in memory for every transfer and, measured under Wine,
// tens of milliseconds at every start (ten megabytes made the transfers of
// many small files half as fast).
constexpr long kFileBufferSize = 500000;
// How long taken bytes may wait in a transfer's write buffer.
constexpr uint32_t kMaxBufferHoldMs = 100;
// Under a speed limit the receive buffer holds about an eighth of a second,
// so that one delivery cannot run far past the limit.
constexpr long kMinLimitedBufferSize = 16384;
constexpr int kMaxIdleWaits = 5;
constexpr long kIdleWaitMicroseconds = 500;

bool IsExistingFile(const std::string& path) {
  DWORD attributes = FileUtil::GetAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Dec(int64_t value) {
  return std::to_string(value);
}

}  // namespace

// libcurl's callbacks; their user data is the task.
struct DownloadManagerCallbacks {
  static size_t OnFileData(char* bytes, size_t size, size_t count, void* data) {
    auto* task = static_cast<DownloadTask*>(data);
    if (!task)
      return 0;
    return task->owner->OnFileData(task, bytes, size * count);
  }
  static size_t OnHeader(char* bytes, size_t size, size_t count, void* data) {
    auto* task = static_cast<DownloadTask*>(data);
    if (task)
      task->reply.OnHeaderLine(bytes, size * count);
    return size * count;
  }
  static int OnSocketOpened(void* data, curl_socket_t socket, curlsocktype purpose) {
    int size = *static_cast<int*>(data);
    if (purpose == CURLSOCKTYPE_IPCXN && size > 0)
      ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size),
                   sizeof(size));
    return CURL_SOCKOPT_OK;
  }
  // Also called about once a second while a server sends nothing: once the
  // stop began, non-zero ends the transfer there.
  static int OnTransferInfo(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* task = static_cast<DownloadTask*>(data);
    if (!task)
      return 0;
    if (!task->owner->running())
      return 1;
    return 0;
  }
};

void DownloadManager::DownloadFile(const std::string& path,
                                   const std::string& local_file,
                                   const std::string& md5,
                                   int32_t size,
                                   FileDoneCallback on_done,
                                   int32_t user_data,
                                   int32_t attempt,
                                   int32_t url_index) {
  QueueFile(path, local_file, md5, size, on_done, user_data, activeUrls_, attempt, url_index);
}

void DownloadManager::QueueFile(const std::string& path,
                                const std::string& local_file,
                                const std::string& md5,
                                int32_t size,
                                FileDoneCallback on_done,
                                int32_t user_data,
                                const std::vector<std::string>& urls,
                                int32_t attempt,
                                int32_t url_index) {
  if (urls.empty()) {
    if (on_done)
      on_done(user_data, -1, path, "DownloadFile URL is empty");
    return;
  }
  if (size <= 0) {
    if (!IsExistingFile(local_file)) {
      LocalFile empty;
      DWORD error = 0;
      empty.Open(local_file, &error);
    }
    if (on_done)
      on_done(user_data, 0, path, "");
    return;
  }
  // What was kept for an earlier request of the file goes, and what the
  // flusher made for it too.
  if (FileRecord* earlier = files_.Find(local_file)) {
    if (earlier->unmade && earlier->unmade->handed)
      flusher_.Cancel(local_file);
    files_.Forget(local_file);
  }
  auto queue = [&](const DownloadSegment& segment) {
    std::unique_ptr<DownloadTask> task =
        NewTask(path, local_file, md5, size, on_done, user_data, urls, attempt, url_index, segment);
    AddResumeSegment(*task);
    pendingTasks_.push_back(std::move(task));
  };
  if (md5.empty()) {
    PrepareFreshFile(local_file, size);
    DownloadSegment whole;
    whole.end = size - 1;
    queue(whole);
    return;
  }
  // A file its folder's listing does not hold has neither a usable resume
  // file nor a digest to check. Its first record is written and the file
  // made only shortly before its first segment starts, one batch ahead, by
  // the flusher (PrepareAhead): queuing a thousand files then asks the
  // system nothing per file, the folder holds the records of the files under
  // way only (each lookup of a missing name costs a read of the whole folder
  // under Wine), and no file is on disk without its record.
  const bool missing = listing_.KnownMissing(local_file);
  bool created = false;
  if (!missing) {
    // Made at its full length in the same step that finds it missing.
    DWORD error = 0;
    created = LocalFile::CreateWithLength(local_file, size, &created, &error) && created;
  }
  if (missing || created) {
    for (const DownloadSegment& segment : SplitIntoSegments(size)) {
      queue(segment);
      pendingTasks_.back()->freshFile = true;
    }
    if (missing) {
      files_.Get(local_file, md5).unmade = FileRecord::Unmade{size, false};
      return;
    }
    // Written by the flusher, so queuing many files never waits for the
    // disk; it claims no byte yet, so it waits for no flush either.
    const std::vector<DownloadSegment>& segments = files_.Get(local_file, md5).segments;
    if (!flusher_.Submit(local_file, md5, segments, false))
      WriteResumeFile(local_file, md5, segments);
    return;
  }
  std::vector<DownloadSegment> segments;
  const ResumeParse recorded = ReadResumeFile(local_file, md5, size, &segments);
  if (recorded == ResumeParse::kUsable) {
    int64_t left = 0;
    for (const DownloadSegment& segment : segments) {
      left += static_cast<int64_t>(segment.end) - segment.begin + 1;
      queue(segment);
    }
    doneBytes_ += size - left;
    return;
  }
  // A record with nothing left to fetch belongs to a file whose last bytes
  // arrived before the launcher ended, ahead of its check: the digest
  // decides, as for a file found without a record.
  std::string actual;
  int32_t actual_size = 0;
  if (IsExistingFile(local_file) &&
      FileUtil::FileMd5Equals(local_file, md5, &actual, &actual_size)) {
    // Found on disk, not received: it moves the progress, not the speed.
    doneBytes_ += actual_size;
    if (recorded == ResumeParse::kComplete)
      flusher_.Remove(local_file, true);
    if (on_done)
      on_done(user_data, 0, path, "");
    return;
  }
  if (recorded == ResumeParse::kComplete) {
    FileUtil::RemoveFileA(local_file);
    FileUtil::RemoveFileA(local_file + ".cfg");
  }
  PrepareFreshFile(local_file, size);
  for (const DownloadSegment& segment : SplitIntoSegments(size))
    queue(segment);
  // As for a missing file: no byte of this run is claimed yet.
  const std::vector<DownloadSegment>& fresh = files_.Get(local_file, md5).segments;
  if (!flusher_.Submit(local_file, md5, fresh, false))
    WriteResumeFile(local_file, md5, fresh);
}

// A fresh download owns the whole file: bytes past its expected length,
// left by an earlier longer file, must not survive.
void DownloadManager::PrepareFreshFile(const std::string& local_file, int32_t size) {
  DWORD error = 0;
  if (!LocalFile::SetLength(local_file, size, &error))
    AppendTrace("set length failed:" + local_file + ":errno:" + Dec(error));
}

std::unique_ptr<DownloadTask> DownloadManager::NewTask(const std::string& path,
                                                       const std::string& local_file,
                                                       const std::string& md5,
                                                       int32_t size,
                                                       FileDoneCallback on_done,
                                                       int32_t user_data,
                                                       const std::vector<std::string>& urls,
                                                       int32_t attempt,
                                                       int32_t url_index,
                                                       const DownloadSegment& segment) {
  auto task = std::make_unique<DownloadTask>();
  task->owner = this;
  task->path = path;
  task->localFile = local_file;
  task->md5 = md5;
  task->urls = urls;
  task->attempt = attempt;
  task->urlIndex = url_index;
  task->userData = user_data;
  task->lastFlushTick = Tick();
  task->segmentIndex = segment.index;
  task->next = segment.begin;
  task->last = segment.end;
  task->fileSize = size;
  task->onDone = on_done;
  return task;
}

void DownloadManager::Poll() {
  // Files queued from here on see their folders as they are now.
  listing_.Clear();
  if (!running_ || idle())
    return;
  // A pump call ends when the transfers wait for the network, or after this
  // long, so that the worker's other duties and posted requests (a pause)
  // never wait long for a busy download.
  constexpr DWORD kMaxPumpMs = 100;
  const DWORD pump_start = ::GetTickCount();
  tick_ = Tick();
  ApplyPendingLimit();
  UpdateSpeed();
  ReleaseThrottledTasks();
  TakeLastWrites();
  RecordArrivedFiles(false);
  SettleVerifiedFiles();
  StartQueuedTasks();
  int still_running = 0;
  curl_multi_perform(multi_.get(), &still_running);
  int idle_waits = 0;
  while (running_) {
    if (still_running == 0) {
      // The batch has ended: the next one starts in this same call, so that
      // a queue of many small files does not lose a tick per batch, and its
      // requests go out before the ended transfers are verified, so that the
      // wait for their digests overlaps the next replies.
      std::vector<EndedTransfer> ended = TakeEndedTransfers();
      bool started = StartQueuedTasks();
      if (started)
        curl_multi_perform(multi_.get(), &still_running);
      for (EndedTransfer& transfer : ended)
        SettleTransfer(std::move(transfer));
      // The digests of the batch before had this batch's time to complete.
      SettleVerifiedFiles();
      // Retries and files queued by the callbacks join the batch while it
      // has room.
      if (StartQueuedTasks()) {
        started = true;
        curl_multi_perform(multi_.get(), &still_running);
      }
      if (!running_ || !started) {
        DrainWhenDone();
        return;
      }
    }
    if (::GetTickCount() - pump_start >= kMaxPumpMs)
      return;
    if (still_running == 0)
      continue;
    fd_set read_set;
    fd_set write_set;
    fd_set error_set;
    FD_ZERO(&read_set);
    FD_ZERO(&write_set);
    FD_ZERO(&error_set);
    int max_fd = -1;
    if (curl_multi_fdset(multi_.get(), &read_set, &write_set, &error_set, &max_fd) != CURLM_OK)
      return;
    bool woke = false;
    if (max_fd != -1) {
      timeval wait = {0, kIdleWaitMicroseconds};
      woke = ::select(max_fd + 1, &read_set, &write_set, &error_set, &wait) > 0;
    }
    if (!woke) {
      if (++idle_waits > kMaxIdleWaits) {
        // Nothing more for now: what was taken goes to the file before the
        // worker sleeps.
        FlushWriteBuffers();
        return;
      }
    } else {
      // The clock moves on while data keeps this call busy, so flushes,
      // resume rewrites and progress messages keep their pace.
      tick_ = Tick();
      ApplyPendingLimit();
      UpdateSpeed();
      ReleaseThrottledTasks();
      TakeLastWrites();
      RecordArrivedFiles(false);
      curl_multi_perform(multi_.get(), &still_running);
    }
  }
}

std::vector<DownloadManager::EndedTransfer> DownloadManager::TakeEndedTransfers() {
  std::vector<EndedTransfer> ended;
  int queued = 0;
  while (running_) {
    CURLMsg* message = curl_multi_info_read(multi_.get(), &queued);
    if (!message)
      break;
    EndedTransfer transfer;
    if (message->msg == CURLMSG_DONE &&
        DetachTransfer(message->easy_handle, message->data.result, &transfer))
      ended.push_back(std::move(transfer));
  }
  return ended;
}

void DownloadManager::PrepareAhead() {
  const size_t window = std::min<size_t>(pendingTasks_.size(), 2 * kMaxRunningTasks);
  for (size_t i = 0; i < window; ++i)
    PrepareUnmade(pendingTasks_[i]->localFile);
}

void DownloadManager::PrepareUnmade(const std::string& local_file) {
  FileRecord* record = files_.Find(local_file);
  if (!record || !record->unmade || record->unmade->handed)
    return;
  record->unmade->handed = true;
  // Without the flusher the record is written here; the transfer makes the
  // file.
  if (!flusher_.Prepare(local_file, record->md5, record->segments, record->unmade->size))
    WriteResumeFile(local_file, record->md5, record->segments);
}

bool DownloadManager::StartQueuedTasks() {
  bool started = false;
  if (running_ && !paused_ && !pendingTasks_.empty() &&
      runningTaskCount() < static_cast<size_t>(kMaxRunningTasks))
    PrepareAhead();
  while (running_ && !paused_ && !pendingTasks_.empty() &&
         runningTaskCount() < static_cast<size_t>(kMaxRunningTasks)) {
    std::unique_ptr<DownloadTask> task = std::move(pendingTasks_.front());
    pendingTasks_.pop_front();
    std::string failure;
    if (StartTask(task.get(), &failure)) {
      pbase::AutoLock hold(lock_);
      runningTasks_.push_back(std::move(task));
      started = true;
      continue;
    }
    if (CountFailedAttempt(task.get(), false))
      pendingTasks_.push_back(std::move(task));
    else
      FinishTask(std::move(task), -2, failure, running_);
  }
  return started;
}

bool DownloadManager::StartTask(DownloadTask* task, std::string* failure) {
  try {
    int64_t limit = ConnectionLimit(limitMode_);
    CloseTransfer(task);
    // A file queued as missing is made before its first segment starts,
    // after its record: whoever finds a file without one takes it for
    // complete. The flusher has mostly done both by now and hands the file
    // over open.
    FileRecord* record = files_.Find(task->localFile);
    const bool unmade = record && record->unmade.has_value();
    std::shared_ptr<void> made;
    if (unmade) {
      PrepareUnmade(task->localFile);
      flusher_.Drain(task->localFile);
      made = flusher_.TakeMade(task->localFile);
    }
    const bool adopted = made != nullptr;
    DWORD error = 0;
    if (adopted) {
      task->file.Adopt(std::move(made));
    } else if (!task->file.Open(task->localFile, &error)) {
      *failure = "open:(" + task->localFile + ") failed,errno:" + Dec(static_cast<int32_t>(error));
      return false;
    }
    if (unmade) {
      // Its expected length at once, unless the flusher gave it. A file put
      // there after its folder was listed gets it too: its record claims
      // every byte missing, so every byte is fetched over what it holds.
      if (!adopted && !task->file.SetSize(task->fileSize, &error)) {
        CloseTransfer(task);
        *failure = "size:(" + task->localFile + ") failed,errno:" + Dec(static_cast<int32_t>(error));
        return false;
      }
      record->unmade.reset();
      listing_.NoteAdded(task->localFile);
    }
    if (handlePool_.empty())
      FillHandlePool();
    if (handlePool_.empty()) {
      CloseTransfer(task);
      *failure = "no transfer handle";
      return false;
    }
    task->easy = handlePool_.front();
    handlePool_.erase(handlePool_.begin());
    std::string url = JoinFileUrl(task->urls[task->urlIndex], task->path);
    if (events().UseWebExtraParam()) {
      char query[32];
      snprintf(query, sizeof(query), "?t=%u", tick_);
      url += query;
    }
    char range[48];
    snprintf(range, sizeof(range), "%ld-%ld", static_cast<long>(task->next),
             static_cast<long>(task->last));
    CURL* easy = task->easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, task);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, task);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, task);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_RANGE, range);
    curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(limit));
    long buffer = kFileBufferSize;
    if (limit > 0)
      buffer = static_cast<long>(
          std::min<int64_t>(kFileBufferSize, std::max<int64_t>(kMinLimitedBufferSize, limit / 8)));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, buffer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, task->errorBuffer);
    task->errorBuffer[0] = '\0';
    task->reply.Reset();
    task->replyChecked = false;
    task->replyAccepted = false;
    task->discardedBytes = 0;
    task->writeFailed = false;
    task->attemptStart = task->next;
    task->pausedDuringAttempt = false;
    task->rateLimit = limit;
    task->paceStartTick = ::GetTickCount();
    task->paceStartNext = task->next;
    task->throttled = false;
    if (curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) {
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
      handlePool_.push_back(easy);
      task->easy = nullptr;
      task->file.Close();
      *failure = "start task failed";
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    CloseTransfer(task);
    *failure = e.what();
    AppendTrace("start task failed:" + task->path + ":" + *failure);
    return false;
  }
}

void DownloadManager::CloseTransfer(DownloadTask* task) {
  // A block still being written is waited for, so that the file closes
  // after it; neither it nor the bytes still in the buffer were claimed by
  // the resume file.
  task->buffer.Release();
  task->file.Close();
  if (task->easy) {
    curl_multi_remove_handle(multi_.get(), task->easy);
    // The pool reuses the handle without a reset: it must not keep pointers
    // into this task.
    curl_easy_setopt(task->easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(task->easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(task->easy, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(task->easy, CURLOPT_HEADERDATA, nullptr);
    handlePool_.push_back(task->easy);
    task->easy = nullptr;
  }
}

void DownloadManager::FinishTask(std::unique_ptr<DownloadTask> task,
                                 int32_t code,
                                 const std::string& message,
                                 bool notify) {
  CloseTransfer(task.get());
  if (code < 0) {
    // The file failed for good: its hashing along the way is of no use any
    // more, and neither its read handle nor a resume rewrite under way may
    // keep the partial file open for whoever deals with the failure.
    if (FileRecord* record = files_.Find(task->localFile))
      record->hasher.reset();
    files_.ClearArrived(task->localFile);
    flusher_.Drain(task->localFile);
  }
  if (notify && task->onDone)
    task->onDone(task->userData, code, task->path, message);
  if (code == 0 && message.empty()) {
    // The file is complete: its bookkeeping goes with it.
    files_.Forget(task->localFile);
    // The resume file goes on the flusher's thread: the deletion costs about
    // as much as receiving a small file under Wine. Nothing is lost when it
    // does not happen: the file's MD5 matches, and a record left behind only
    // makes a later download fetch again what it claims is missing. The
    // leftover of a resume write that a killed launcher left unfinished goes
    // too, since a resumed download that ends before its next write would
    // never take it over.
    flusher_.Remove(task->localFile, !task->freshFile);
  }
}

bool DownloadManager::CountFailedAttempt(DownloadTask* task, bool forgivable) {
  if (!forgivable && ++task->attempt >= attemptsPerUrl_) {
    task->attempt = 0;
    ++task->urlIndex;
  }
  return task->urlIndex >= 0 && task->urlIndex < static_cast<int32_t>(task->urls.size());
}

std::vector<DownloadTask*> DownloadManager::RunningTaskList() {
  pbase::AutoLock hold(lock_);
  std::vector<DownloadTask*> tasks;
  tasks.reserve(runningTasks_.size());
  for (const auto& task : runningTasks_)
    tasks.push_back(task.get());
  return tasks;
}

bool DownloadManager::IsRunning(const DownloadTask* task) {
  pbase::AutoLock hold(lock_);
  for (const auto& running : runningTasks_) {
    if (running.get() == task)
      return true;
  }
  return false;
}

bool DownloadManager::DetachTransfer(CURL* easy, CURLcode result, EndedTransfer* ended) {
  std::unique_ptr<DownloadTask> task;
  {
    pbase::AutoLock hold(lock_);
    for (auto it = runningTasks_.begin(); it != runningTasks_.end(); ++it) {
      if ((*it)->easy == easy) {
        task = std::move(*it);
        runningTasks_.erase(it);
        break;
      }
    }
  }
  if (!task) {
    AppendTrace("handle task but not found:" +
                Dec(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(easy))));
    return false;
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  // What the reply delivered counts even when it ended early; a failed write
  // leaves the segment incomplete, so it is tried again from `next`.
  FlushWriteBuffer(task.get());
  CloseTransfer(task.get());
  ended->task = std::move(task);
  ended->result = result;
  ended->status = status;
  return true;
}

void DownloadManager::SettleTransfer(EndedTransfer ended) {
  std::unique_ptr<DownloadTask> task = std::move(ended.task);
  const CURLcode result = ended.result;
  const long status = ended.status;
  if (!running_) {
    // The stop began meanwhile: dropped as a cancel drops it. Its segment
    // stays in its file's entry as it stands, for the record the cancel
    // writes.
    FinishTask(std::move(task), 0, "cancel", false);
    return;
  }
  // Progress and pauses are no fault of the server: such an attempt is not
  // counted against the retries.
  bool forgivable = task->next > task->attemptStart || task->pausedDuringAttempt;
  if ((result != CURLE_OK || (status != 200 && status != 206)) && task->next <= task->last) {
    if (CountFailedAttempt(task.get(), forgivable)) {
      pendingTasks_.push_back(std::move(task));
      return;
    }
    std::string message = Dec(static_cast<int>(result)) + "," + Dec(status);
    if (task->errorBuffer[0])
      message += std::string(",") + task->errorBuffer;
    AppendTrace(task->path + ":" + message);
    FinishTask(std::move(task), -3, message, running_);
    return;
  }
  int state;
  if (task->md5.empty()) {
    state = -1;
    if (task->next > task->last) {
      RemoveResumeSegment(*task);
      state = 1;
    } else {
      AppendTrace(task->path + ":" + Dec(task->next) + "<=" + Dec(task->last));
    }
  } else {
    state = CheckSegmentDone(task.get());
  }
  switch (state) {
    case -2:
      RestartFile(std::move(task));
      return;
    case 0:
      FinishTask(std::move(task), 0, "waiting", false);
      return;
    case 1:
      FinishTask(std::move(task), 0, "", running_);
      return;
    case 2:
      verifyingTasks_.push_back(std::move(task));
      return;
    default:
      if (CountFailedAttempt(task.get(), forgivable)) {
        pendingTasks_.push_back(std::move(task));
        return;
      }
      std::string message = "incomplete:" + Dec(task->next) + "-" + Dec(task->last);
      FinishTask(std::move(task), -1, message, running_);
      return;
  }
}

int DownloadManager::CheckSegmentDone(DownloadTask* task) {
  if (task->next <= task->last) {
    AppendTrace(task->path + ":" + Dec(task->next) + "<=" + Dec(task->last));
    return -1;
  }
  if (RemoveResumeSegment(*task) > 0)
    return 0;
  // Waiting here for the digest's last blocks would hold up the transfers
  // that run meanwhile: a later pump step settles the file.
  FileRecord* record = files_.Find(task->localFile);
  if (record && record->hasher && !record->hasher->Ready(task->fileSize))
    return 2;
  return VerifyFile(task);
}

int DownloadManager::VerifyFile(DownloadTask* task) {
  std::string actual;
  FileRecord* record = files_.Find(task->localFile);
  if (record && record->hasher) {
    actual = record->hasher->Finish(task->fileSize);
    record->hasher.reset();
  }
  if (actual.empty()) {
    // The hashing along the way could not read the file: hash it now.
    int32_t size = 0;
    FileUtil::FileMd5Equals(task->localFile, task->md5, &actual, &size);
  }
  if (actual == task->md5)
    return 1;
  AppendTrace(task->path + ":" + task->md5 + "!=" + actual);
  return -2;
}

void DownloadManager::SettleVerifiedFiles() {
  std::vector<std::unique_ptr<DownloadTask>> ready;
  for (auto it = verifyingTasks_.begin(); it != verifyingTasks_.end();) {
    FileRecord* record = files_.Find((*it)->localFile);
    if (!record || !record->hasher || record->hasher->Ready((*it)->fileSize)) {
      ready.push_back(std::move(*it));
      it = verifyingTasks_.erase(it);
    } else {
      ++it;
    }
  }
  // The callbacks may queue files, but none becomes a verified one here.
  for (std::unique_ptr<DownloadTask>& task : ready) {
    if (!running_)
      return;  // the rest is dropped as a cancel drops it
    if (VerifyFile(task.get()) == 1)
      FinishTask(std::move(task), 0, "", running_);
    else
      RestartFile(std::move(task));
  }
}

void DownloadManager::DrainWhenDone() {
  // Whoever looks at the folder once the last file is reported done finds
  // only the downloads.
  if (running_ && idle())
    flusher_.DrainAll();
}

void DownloadManager::RestartFile(std::unique_ptr<DownloadTask> task) {
  if (++task->attempt >= attemptsPerUrl_) {
    task->attempt = 0;
    ++task->urlIndex;
  }
  if (task->urlIndex >= static_cast<int32_t>(task->urls.size())) {
    FinishTask(std::move(task), -4, "check md5 error", running_);
    return;
  }
  if (FileRecord* record = files_.Find(task->localFile))
    record->hasher.reset();
  files_.ClearArrived(task->localFile);
  flusher_.Cancel(task->localFile);
  FileUtil::RemoveFileA(task->localFile);
  FileUtil::RemoveFileA(task->localFile + ".cfg");
  // The file is queued afresh, as a file that was missing.
  FileUtil::RemoveFileA(task->localFile + ".cfg.tvl-tmp");
  QueueFile(task->path, task->localFile, task->md5, task->fileSize, task->onDone, task->userData,
            task->urls, task->attempt, task->urlIndex);
  doneBytes_ = std::max<int64_t>(0, doneBytes_ - task->fileSize);
  if (!paused_ &&
      (static_cast<uint32_t>(tick_ - lastProgressTick_) >= 1000 || doneBytes_ >= totalBytes_)) {
    lastProgressTick_ = tick_;
    SendProgress();
  }
  FinishTask(std::move(task), 0, "replace", false);
}

void DownloadManager::SendProgress() {
  events().NotifyMainWindow(LauncherMessage::kDownloadProgress, static_cast<WPARAM>(totalBytes_),
                            static_cast<LPARAM>(doneBytes_));
}

size_t DownloadManager::OnFileData(DownloadTask* task, const char* bytes, size_t count) {
  if (!running_)
    return 0;
  if (!IsRunning(task)) {
    AppendTrace("non work task:" +
                Dec(static_cast<int32_t>(reinterpret_cast<intptr_t>(task->file.handle()))) +
                ":begin:" + Dec(task->next) + ":end:" + Dec(task->last));
    return 0;
  }
  // Nothing reaches the file before the status and range are known good.
  if (!task->replyChecked) {
    task->replyChecked = true;
    task->replyAccepted = FileReplyAcceptable(task->reply, task->attemptStart);
  }
  if (!task->replyAccepted) {
    if (task->reply.status >= 300 &&
        task->discardedBytes + static_cast<int64_t>(count) <= kMaxDroppedErrorBody) {
      task->discardedBytes += count;
      return count;
    }
    return 0;
  }
  // libcurl's own receive limit lets a transfer read everything the socket
  // holds before it waits, which on a fast link is far past the limit; the
  // pacing holds the transfer back once it is ahead, so the server sees the
  // limit too. The bytes stay with libcurl until the transfer is let go.
  if (task->writeFailed)
    return 0;
  if (task->rateLimit > 0 && !PaceAllows(*task)) {
    task->throttled = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  int64_t room = static_cast<int64_t>(task->last) - task->taken() + 1;
  size_t n = count;
  if (room <= 0)
    n = 0;
  else if (static_cast<int64_t>(n) > room)
    n = static_cast<size_t>(room);
  if (n == 0 || !StoreFileData(task, bytes, n))
    return 0;
  return n;
}

bool DownloadManager::StoreFileData(DownloadTask* task, const char* bytes, size_t count) {
  // A block written in the meantime counts from now on; a failed one ends
  // the transfer.
  if (task->buffer.write_done() && !TakeWrite(task))
    return false;
  while (count > 0) {
    if (task->buffer.empty())
      task->bufferTick = tick_;
    size_t took = task->buffer.Append(bytes, count);
    if (took == 0) {
      // No memory for the buffer: write directly, after what went before.
      return FlushWriteBuffer(task) && WriteFileData(task, bytes, count);
    }
    bytes += took;
    count -= took;
    if (task->buffer.full() && !StartWrite(task))
      return false;
  }
  // The segment's last bytes go out at once, so that its check follows; the
  // others at least every so often, so that the progress, the resume file
  // and the hashing keep up with a slow transfer.
  if (!task->buffer.empty() &&
      (task->taken() > task->last ||
       static_cast<uint32_t>(tick_ - task->bufferTick) >= kMaxBufferHoldMs))
    return StartWrite(task);
  return true;
}

bool DownloadManager::StartWrite(DownloadTask* task) {
  // One block at a time per transfer: the next starts where the last ended.
  if (!TakeWrite(task))
    return false;
  HANDLE file = task->file.handle();
  int64_t fault = tuning_.failWriteAt;
  if (fault >= task->next && fault < task->taken()) {
    tuning_.failWriteAt = -1;
    file = INVALID_HANDLE_VALUE;
  }
  if (task->buffer.StartWrite(&writer_, file, task->next))
    return true;
  return FlushWriteBuffer(task);  // no memory for a second block
}

bool DownloadManager::TakeWrite(DownloadTask* task) {
  if (!task->buffer.writing())
    return !task->writeFailed;
  bool ok = false;
  DWORD error = 0;
  size_t n = task->buffer.TakeWrite(&ok, &error);
  if (!ok) {
    OnWriteFailed(task, n, error);
    return false;
  }
  RecordWritten(task, n);
  return true;
}

bool DownloadManager::FlushWriteBuffer(DownloadTask* task) {
  if (!TakeWrite(task))
    return false;
  if (task->buffer.empty())
    return true;
  bool written = WriteFileData(task, task->buffer.data(), task->buffer.size());
  task->buffer.Clear();
  return written;
}

void DownloadManager::FlushWriteBuffers() {
  for (DownloadTask* task : RunningTaskList())
    FlushWriteBuffer(task);
}

void DownloadManager::TakeLastWrites() {
  for (DownloadTask* task : RunningTaskList()) {
    if (task->taken() > task->last && task->buffer.write_done())
      TakeWrite(task);
  }
}

bool DownloadManager::WriteFileData(DownloadTask* task, const char* bytes, size_t n) {
  if (task->writeFailed)
    return false;
  DWORD error = 0;
  if (!task->file.WriteAt(task->next, bytes, static_cast<DWORD>(n), &error)) {
    OnWriteFailed(task, n, error);
    return false;
  }
  RecordWritten(task, n);
  return true;
}

void DownloadManager::OnWriteFailed(DownloadTask* task, size_t n, DWORD error) {
  // Ending the transfer keeps `next` honest: the retry starts where the
  // file really stands, and nothing taken after the failed bytes is written.
  AppendTrace("recv write failed:" + task->path + ":" + Dec(n) + ":begin:" + Dec(task->next) +
              ":end:" + Dec(task->last) + ":errno:" + Dec(error));
  task->writeFailed = true;
  task->buffer.Clear();
}

void DownloadManager::RecordWritten(DownloadTask* task, size_t n) {
  task->next += static_cast<int32_t>(n);
  std::vector<DownloadSegment>* entry = RecordProgress(*task);
  if (entry) {
    // Everything before the first byte still missing is on disk for good.
    int64_t written = task->fileSize;
    bool others_due = false;
    for (const DownloadSegment& segment : *entry) {
      if (segment.begin <= segment.end) {
        written = std::min<int64_t>(written, segment.begin);
        others_due = true;
      }
    }
    if (!task->md5.empty()) {
      // Made on the first byte, so only files under way are hashed. It reads
      // through the handle this transfer writes with.
      std::unique_ptr<PrefixHasher>& hasher = files_.Get(task->localFile, task->md5).hasher;
      if (!hasher)
        hasher = std::make_unique<PrefixHasher>(&hashWorker_, task->localFile, task->file.Share());
      hasher->Advance(written);
    }
    // One flush per file and second covers all of its segments; the entry
    // then goes to the resume file. A file whose last bytes just arrived
    // needs neither: its check follows at once.
    bool full = task->next > task->last;
    FileRecord& record = files_.Get(task->localFile, task->md5);
    if (!record.flushTick)
      record.flushTick = tick_;
    uint32_t& flushed = *record.flushTick;
    bool recorded = false;
    if ((static_cast<uint32_t>(tick_ - flushed) > 999 || full) && (others_due || !full)) {
      pbase::AutoLock hold(task->taskLock);
      if (flusher_.Submit(task->localFile, task->md5, *entry)) {
        flushed = tick_;
        task->lastFlushTick = tick_;
        recorded = true;
      }
    }
    // A record submitted shows every segment complete so far. A file whose
    // last bytes just arrived gets one only when its check is kept waiting
    // (RecordArrivedFiles), and so does a segment whose record the flusher
    // could not take now.
    if (recorded)
      files_.ClearArrived(task->localFile);
    else if (full && !task->md5.empty())
      files_.MarkArrived(task->localFile, tick_);
  }
  doneBytes_ += static_cast<int64_t>(n);
  receivedBytes_ += static_cast<int64_t>(n);
  if (currentLocation_ != task->localFile)
    currentLocation_ = task->localFile;
  // The byte report normally goes out with each second's speed report
  // (UpdateSpeed), so the window repaints once for both; the bytes send
  // it themselves only when no speed report came for kProgressFallbackMs,
  // and at once when the last of them arrived.
  if (!paused_ && (static_cast<uint32_t>(tick_ - lastProgressTick_) >= kProgressFallbackMs ||
                   doneBytes_ >= totalBytes_)) {
    lastProgressTick_ = tick_;
    SendProgress();
  }
}

bool DownloadManager::PaceAllows(const DownloadTask& task) const {
  int64_t elapsed_ms = static_cast<DWORD>(::GetTickCount() - task.paceStartTick);
  int64_t taken = static_cast<int64_t>(task.taken()) - task.paceStartNext;
  // A quarter second of head start keeps the transfer from stalling on
  // every delivery.
  return taken < task.rateLimit * elapsed_ms / 1000 + task.rateLimit / 4;
}

void DownloadManager::ReleaseThrottledTasks() {
  if (paused_)
    return;
  // Let go, a transfer hands over what libcurl held back at once, which may
  // wait for its block under way.
  for (DownloadTask* task : RunningTaskList()) {
    if (task->throttled && task->easy && (task->rateLimit <= 0 || PaceAllows(*task))) {
      task->throttled = false;
      curl_easy_pause(task->easy, CURLPAUSE_CONT);
    }
  }
}

void DownloadManager::FillHandlePool() {
  for (int i = 0; i < kMaxRunningTasks; ++i) {
    CURL* easy = curl_easy_init();
    if (!easy)
      return;
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2_0));
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!tuning_.caFile.empty())
      curl_easy_setopt(easy, CURLOPT_CAINFO, tuning_.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DownloadManagerCallbacks::OnFileData);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &DownloadManagerCallbacks::OnHeader);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, tuning_.fileConnectTimeout);
    LetGoOfNameLookupAtTheEnd(easy);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, tuning_.lowSpeedLimit);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, tuning_.lowSpeedTime);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &DownloadManagerCallbacks::OnTransferInfo);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kFileBufferSize);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    if (tuning_.receiveBuffer > 0) {
      curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &DownloadManagerCallbacks::OnSocketOpened);
      curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &tuning_.receiveBuffer);
    }
    handlePool_.push_back(easy);
  }
}

void DownloadManager::CancelAll(int32_t limit_mode) {
  // Off the list first: waiting for their last blocks and closing their
  // files then holds up no other thread.
  std::vector<std::unique_ptr<DownloadTask>> running;
  {
    pbase::AutoLock hold(lock_);
    running.swap(runningTasks_);
  }
  // What arrived stays arrived: the record of every file under way is
  // brought up to date with what is in it, so that a later request for it
  // (after an exit, a pre-download run, a new update) fetches only the rest.
  for (auto& task : running) {
    TakeWrite(task.get());
    if (!task->md5.empty())
      files_.MarkArrived(task->localFile, tick_);
  }
  RecordArrivedFiles(true);
  for (auto& task : running)
    FinishTask(std::move(task), 0, "cancel", false);
  for (auto& task : pendingTasks_)
    FinishTask(std::move(task), 0, "cancel", false);
  pendingTasks_.clear();
  for (auto& task : verifyingTasks_)
    FinishTask(std::move(task), 0, "cancel", false);
  verifyingTasks_.clear();
  files_.Clear();
  listing_.Clear();
  flusher_.DrainAll();
  // The files made for dropped tasks stay with their records, so that a
  // later request resumes them; nothing may keep them open.
  flusher_.CloseMade();
  paused_ = false;
  totalBytes_ = 0;
  doneBytes_ = 0;
  lastProgressTick_ = 0;
  lastSpeedTick_ = Tick();
  rate_.Restart(lastSpeedTick_, receivedBytes_);
  ResetStats();
  limitMode_ = limit_mode;
}
