#include "update/download/resume_flusher.h"

#include <windows.h>

#include <iterator>

#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "base/scoped_win_handle.h"
#include "base/srw_hold.h"
#include "update/download/local_file.h"
#include "update/download/resume_file.h"

namespace {

// The record written in place, without waiting for the disk: the manager
// reads a resume file only after its jobs are done, and a record lost or cut
// short by a crash is refused by the reader like any damaged one.
bool WriteUnflushed(const std::string& path, const std::string& text) {
  pbase::ScopedWinHandle file(
      FileUtil::OpenFileA(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  if (!file.IsValid())
    return false;
  DWORD done = 0;
  return ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
         done == text.size();
}

}  // namespace

bool WriteResumeFileOf(const std::string& local_file,
                       const std::string& md5,
                       const std::vector<DownloadSegment>& segments,
                       bool durable) {
  const std::string path = local_file + ".cfg";
  const std::string text = BuildResumeText(md5, segments);
  auto write = [&] {
    return durable ? FileUtil::WriteTextFileA(path, text) : WriteUnflushed(path, text);
  };
  // The folder is looked for only when the write fails, not before every
  // record of thousands of files.
  if (write())
    return true;
  std::string folder;
  std::string name;
  return LauncherPath::SplitPathA(path, &folder, &name) && !FileUtil::IsDirectoryA(folder) &&
         FileUtil::CreateDirectoriesA(folder) && write();
}

ResumeFlusher::~ResumeFlusher() {
  StopThread();
}

using pbase::SrwHold;

template <typename Done>
void ResumeFlusher::WaitUntil(Done done) {
  while (!done())
    ::SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
}

void ResumeFlusher::StopThread() {
  {
    SrwHold hold(&lock_);
    if (!thread_.joinable())
      return;
    stopping_ = true;
  }
  ::WakeAllConditionVariable(&queuedJobs_);
  thread_.join();
  SrwHold hold(&lock_);
  stopping_ = false;
}

bool ResumeFlusher::Busy(const std::string& local_file) const {
  return queued_.count(local_file) != 0 || running_.count(local_file) != 0;
}

void ResumeFlusher::StartThread() {
  if (thread_.joinable())
    return;
  try {
    thread_ = std::thread(&ResumeFlusher::Run, this);
  } catch (...) {
    // No thread: the caller carries the jobs out itself (see Run's loop).
  }
}

bool ResumeFlusher::Submit(const std::string& local_file,
                           const std::string& md5,
                           const std::vector<DownloadSegment>& segments,
                           bool claims_bytes) {
  {
    SrwHold hold(&lock_);
    if (Busy(local_file))
      return false;
    StartThread();
    if (!thread_.joinable())
      return false;  // the manager writes the record itself
    Job job;
    job.localFile = local_file;
    job.md5 = md5;
    job.segments = segments;
    job.claimsBytes = claims_bytes;
    jobs_.push_back(std::move(job));
    queued_[local_file] = std::prev(jobs_.end());
  }
  ::WakeConditionVariable(&queuedJobs_);
  return true;
}

bool ResumeFlusher::Prepare(const std::string& local_file,
                            const std::string& md5,
                            const std::vector<DownloadSegment>& segments,
                            int32_t size) {
  {
    SrwHold hold(&lock_);
    if (Busy(local_file))
      return false;
    StartThread();
    if (!thread_.joinable())
      return false;
    Job job;
    job.localFile = local_file;
    job.md5 = md5;
    job.segments = segments;
    job.claimsBytes = false;
    job.makeSize = size;
    jobs_.push_back(std::move(job));
    queued_[local_file] = std::prev(jobs_.end());
  }
  ::WakeConditionVariable(&queuedJobs_);
  return true;
}

std::shared_ptr<void> ResumeFlusher::TakeMade(const std::string& local_file) {
  SrwHold hold(&lock_);
  auto made = made_.find(local_file);
  if (made == made_.end())
    return nullptr;
  std::shared_ptr<void> handle = std::move(made->second);
  made_.erase(made);
  return handle;
}

void ResumeFlusher::CloseMade() {
  std::unordered_map<std::string, std::shared_ptr<void>> made;
  {
    SrwHold hold(&lock_);
    made.swap(made_);
  }
}

void ResumeFlusher::Remove(const std::string& local_file, bool with_leftover) {
  {
    SrwHold hold(&lock_);
    auto queued = queued_.find(local_file);
    if (queued != queued_.end()) {
      // The waiting record would only be deleted again.
      Job& job = *queued->second;
      job.makeSize = -1;
      job.remove = true;
      job.withLeftover = job.withLeftover || with_leftover;
      job.segments.clear();
      return;
    }
    StartThread();
    if (thread_.joinable()) {
      Job job;
      job.localFile = local_file;
      job.remove = true;
      job.withLeftover = with_leftover;
      jobs_.push_back(std::move(job));
      queued_[local_file] = std::prev(jobs_.end());
    } else {
      // No thread: deleted here, after a job under way for the file.
      WaitUntil([&] { return running_.count(local_file) == 0; });
      Job job;
      job.localFile = local_file;
      job.remove = true;
      job.withLeftover = with_leftover;
      Carry(job);
      return;
    }
  }
  ::WakeConditionVariable(&queuedJobs_);
}

void ResumeFlusher::Drain(const std::string& local_file) {
  SrwHold hold(&lock_);
  WaitUntil([&] { return !Busy(local_file); });
}

void ResumeFlusher::Cancel(const std::string& local_file) {
  std::shared_ptr<void> made;
  SrwHold hold(&lock_);
  auto queued = queued_.find(local_file);
  if (queued != queued_.end()) {
    jobs_.erase(queued->second);
    queued_.erase(queued);
  }
  WaitUntil([&] { return running_.count(local_file) == 0; });
  auto found = made_.find(local_file);
  if (found != made_.end()) {
    made = std::move(found->second);
    made_.erase(found);
  }
  // `made` closes after the lock is let go (declared before the hold).
}

void ResumeFlusher::DrainAll() {
  SrwHold hold(&lock_);
  WaitUntil([&] { return jobs_.empty() && running_.empty(); });
}

// static
std::shared_ptr<void> ResumeFlusher::Carry(const Job& job) {
  if (job.remove) {
    FileUtil::RemoveFileA(job.localFile + ".cfg");
    if (job.withLeftover)
      FileUtil::RemoveFileA(job.localFile + ".cfg.tvl-tmp");
  } else if (!job.claimsBytes) {
    // No file is made without its record: whoever finds one without a
    // record takes it for complete.
    if (WriteResumeFileOf(job.localFile, job.md5, job.segments, false) && job.makeSize >= 0) {
      LocalFile file;
      DWORD error = 0;
      if (file.Open(job.localFile, &error) && file.SetSize(job.makeSize, &error))
        return file.Share();
    }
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
  return nullptr;
}

void ResumeFlusher::Run() {
  SrwHold hold(&lock_);
  for (;;) {
    while (jobs_.empty() && !stopping_)
      ::SleepConditionVariableSRW(&queuedJobs_, &lock_, INFINITE, 0);
    if (jobs_.empty())
      return;  // stopping, nothing left
    // Every job waiting now, in order; each file is in it at most once.
    std::list<Job> batch;
    batch.swap(jobs_);
    queued_.clear();
    for (const Job& job : batch)
      running_.insert(job.localFile);
    while (!batch.empty()) {
      Job job = std::move(batch.front());
      batch.pop_front();
      ::ReleaseSRWLockExclusive(&lock_);
      std::shared_ptr<void> made = Carry(job);
      ::AcquireSRWLockExclusive(&lock_);
      if (made)
        made_[job.localFile] = std::move(made);
      running_.erase(job.localFile);
      // Whoever waits for this file goes on now, not after the batch.
      ::WakeAllConditionVariable(&changed_);
    }
  }
}
