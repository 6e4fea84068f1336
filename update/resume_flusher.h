// Makes a download's written bytes durable and then records them in its
// resume file, on a thread of its own, so that transfers never wait for the
// disk. Since the record is taken before the flush, a resume file never
// claims bytes that are not on disk.
//
// Owned by the download manager; its thread starts with the first job and is
// joined by the destructor. At most one job per file runs or waits at a time.
// The manager drains a file's job before it deletes or rewrites that file's
// resume file itself.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "update/download_segment.h"

class ResumeFlusher {
 public:
  ResumeFlusher() = default;
  ~ResumeFlusher();
  ResumeFlusher(const ResumeFlusher&) = delete;
  ResumeFlusher& operator=(const ResumeFlusher&) = delete;

  // Queues "flush `local_file`, then write its resume file with `segments`".
  // False, with nothing queued, while an earlier job for the file is not done.
  bool Submit(const std::string& local_file,
              const std::string& md5,
              const std::vector<DownloadSegment>& segments);
  // Waits until no job for `local_file` is left.
  void Drain(const std::string& local_file);
  // Drops the file's job when it has not started yet, else waits for it:
  // for a file whose resume file is about to go.
  void Cancel(const std::string& local_file);
  void DrainAll();
  // Carries out what is queued, then ends the thread and gives back its
  // stack; the next Submit starts a new one.
  void StopThread();

 private:
  struct Job {
    std::string localFile;
    std::string md5;
    std::vector<DownloadSegment> segments;
  };
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::set<std::string> busy_;  // files with a job queued or running
  bool stopping_ = false;
  std::thread thread_;
};

// Writes the resume file of `local_file` ("<file>.cfg"), creating its folder;
// a failure only costs the ability to resume.
void WriteResumeFileOf(const std::string& local_file,
                       const std::string& md5,
                       const std::vector<DownloadSegment>& segments);
