#include "update/resume_flusher.h"

#include <windows.h>

#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "update/resume_file.h"

void WriteResumeFileOf(const std::string& local_file,
                       const std::string& md5,
                       const std::vector<DownloadSegment>& segments) {
  std::string path = local_file + ".cfg";
  std::string folder;
  std::string name;
  if (LauncherPath::SplitPathA(path, &folder, &name) && !FileUtil::IsDirectoryA(folder))
    FileUtil::CreateDirectoriesA(folder);
  FileUtil::WriteTextFileA(path, BuildResumeText(md5, segments));
}

ResumeFlusher::~ResumeFlusher() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

bool ResumeFlusher::Submit(const std::string& local_file,
                           const std::string& md5,
                           const std::vector<DownloadSegment>& segments) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (busy_.count(local_file))
      return false;
    busy_.insert(local_file);
    jobs_.push_back({local_file, md5, segments});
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
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
    if (it->localFile == local_file) {
      jobs_.erase(it);
      busy_.erase(local_file);
      changed_.notify_all();
      return;
    }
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
    hold.unlock();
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
