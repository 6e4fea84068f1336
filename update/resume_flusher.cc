#include "update/resume_flusher.h"

#include <windows.h>

#include <iterator>

#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "update/resume_file.h"

namespace {

// The record written in place, without waiting for the disk: the manager
// reads a resume file only after its jobs are done, and a record lost or cut
// short by a crash is refused by the reader like any damaged one.
void WriteUnflushed(const std::string& path, const std::string& text) {
  HANDLE file = FileUtil::OpenFileA(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE)
    return;
  DWORD done = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  ::CloseHandle(file);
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

bool ResumeFlusher::Submit(const std::string& local_file,
                           const std::string& md5,
                           const std::vector<DownloadSegment>& segments,
                           bool claims_bytes) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!busy_.insert(local_file).second)
      return false;
    jobs_.push_back({local_file, md5, segments, claims_bytes});
    queued_[local_file] = std::prev(jobs_.end());
    if (!thread_.joinable())
      thread_ = std::thread(&ResumeFlusher::Run, this);
  }
  changed_.notify_all();
  return true;
}

void ResumeFlusher::Drain(const std::string& local_file) {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [&] { return busy_.count(local_file) == 0; });
}

void ResumeFlusher::Cancel(const std::string& local_file) {
  std::unique_lock<std::mutex> hold(mutex_);
  auto queued = queued_.find(local_file);
  if (queued != queued_.end()) {
    jobs_.erase(queued->second);
    queued_.erase(queued);
    busy_.erase(local_file);
    changed_.notify_all();
    return;
  }
  changed_.wait(hold, [&] { return busy_.count(local_file) == 0; });
}

void ResumeFlusher::DrainAll() {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [&] { return busy_.empty(); });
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
    hold.unlock();
    if (!job.claimsBytes) {
      WriteResumeFileOf(job.localFile, job.md5, job.segments, false);
      hold.lock();
      busy_.erase(job.localFile);
      changed_.notify_all();
      continue;
    }
    // Any handle of the file flushes all of its written data.
    HANDLE file = FileUtil::OpenFileA(job.localFile, GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (file != INVALID_HANDLE_VALUE) {
      bool flushed = ::FlushFileBuffers(file) != FALSE;
      ::CloseHandle(file);
      if (flushed)
        WriteResumeFileOf(job.localFile, job.md5, job.segments);
    }
    hold.lock();
    busy_.erase(job.localFile);
    changed_.notify_all();
  }
}
