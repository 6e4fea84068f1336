#include "update/download/resume_flusher.h"

#include <windows.h>

#include <iterator>

#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "base/scoped_win_handle.h"
#include "update/download/resume_file.h"

namespace {

// The record written in place, without waiting for the disk: the manager
// reads a resume file only after its jobs are done, and a record lost or cut
// short by a crash is refused by the reader like any damaged one.
void WriteUnflushed(const std::string& path, const std::string& text) {
  pbase::ScopedWinHandle file(
      FileUtil::OpenFileA(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  if (!file.IsValid())
    return;
  DWORD done = 0;
  ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
}

}  // namespace

void WriteResumeFileOf(const std::string& local_file,
                       const std::string& md5,
                       const std::vector<DownloadSegment>& segments,
                       bool durable) {
  std::string path = local_file + ".cfg";
  std::string folder;
  std::string name;
  if (LauncherPath::SplitPathA(path, &folder, &name) && !FileUtil::IsDirectoryA(folder))
    FileUtil::CreateDirectoriesA(folder);
  if (durable)
    FileUtil::WriteTextFileA(path, BuildResumeText(md5, segments));
  else
    WriteUnflushed(path, BuildResumeText(md5, segments));
}

ResumeFlusher::~ResumeFlusher() {
  StopThread();
}

void ResumeFlusher::StopThread() {
  if (!thread_.joinable())
    return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> hold(mutex_);
  stopping_ = false;
}

bool ResumeFlusher::Busy(const std::string& local_file) const {
  return queued_.count(local_file) != 0 || running_ == local_file;
}

bool ResumeFlusher::Submit(const std::string& local_file,
                           const std::string& md5,
                           const std::vector<DownloadSegment>& segments,
                           bool claims_bytes) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (Busy(local_file))
      return false;
    Job job;
    job.localFile = local_file;
    job.md5 = md5;
    job.segments = segments;
    job.claimsBytes = claims_bytes;
    jobs_.push_back(std::move(job));
    queued_[local_file] = std::prev(jobs_.end());
    if (!thread_.joinable())
      thread_ = std::thread(&ResumeFlusher::Run, this);
  }
  changed_.notify_all();
  return true;
}

void ResumeFlusher::Remove(const std::string& local_file, bool with_leftover) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto queued = queued_.find(local_file);
    if (queued != queued_.end()) {
      // The waiting record would only be deleted again.
      Job& job = *queued->second;
      job.remove = true;
      job.withLeftover = job.withLeftover || with_leftover;
      job.segments.clear();
    } else {
      Job job;
      job.localFile = local_file;
      job.remove = true;
      job.withLeftover = with_leftover;
      jobs_.push_back(std::move(job));
      queued_[local_file] = std::prev(jobs_.end());
    }
    if (!thread_.joinable())
      thread_ = std::thread(&ResumeFlusher::Run, this);
  }
  changed_.notify_all();
}

void ResumeFlusher::Drain(const std::string& local_file) {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [&] { return !Busy(local_file); });
}

void ResumeFlusher::Cancel(const std::string& local_file) {
  std::unique_lock<std::mutex> hold(mutex_);
  auto queued = queued_.find(local_file);
  if (queued != queued_.end()) {
    jobs_.erase(queued->second);
    queued_.erase(queued);
    changed_.notify_all();
  }
  changed_.wait(hold, [&] { return running_ != local_file; });
}

void ResumeFlusher::DrainAll() {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [&] { return jobs_.empty() && running_.empty(); });
}

void ResumeFlusher::Run() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    changed_.wait(hold, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty())
      return;  // stopping, nothing left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    queued_.erase(job.localFile);
    running_ = job.localFile;
    hold.unlock();
    if (job.remove) {
      FileUtil::RemoveFileA(job.localFile + ".cfg");
      if (job.withLeftover)
        FileUtil::RemoveFileA(job.localFile + ".cfg.tvl-tmp");
    } else if (!job.claimsBytes) {
      WriteResumeFileOf(job.localFile, job.md5, job.segments, false);
    } else {
      // Any handle of the file flushes all of its written data.
      bool flushed = false;
      {
        pbase::ScopedWinHandle file(FileUtil::OpenFileA(
            job.localFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
        flushed = file.IsValid() && ::FlushFileBuffers(file.Get()) != FALSE;
      }
      if (flushed)
        WriteResumeFileOf(job.localFile, job.md5, job.segments);
    }
    hold.lock();
    running_.clear();
    changed_.notify_all();
  }
}
