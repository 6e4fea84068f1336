// Makes a download's written bytes durable and then records them in its
// resume file, on a thread of its own, so that transfers never wait for the
// disk. Since the record is taken before the flush, a resume file never
// claims bytes that are not on disk. It also deletes the resume files of
// finished downloads, which under Wine costs milliseconds per file that the
// receiving thread would otherwise spend.
//
// Owned by the download manager; its thread starts with the first job and is
// joined by the destructor. At most one record job per file runs or waits at
// a time; a deletion may wait behind a running one. The manager drains a
// file's jobs before it reads, deletes or rewrites that file's resume file
// itself.
#pragma once

#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "update/download/download_segment.h"

class ResumeFlusher {
 public:
  ResumeFlusher() = default;
  ~ResumeFlusher();
  ResumeFlusher(const ResumeFlusher&) = delete;
  ResumeFlusher& operator=(const ResumeFlusher&) = delete;

  // Queues "flush `local_file`, then write its resume file with `segments`".
  // False, with nothing queued, while an earlier job for the file is not done.
  // A record that claims no byte of this run (`claims_bytes` false: the first
  // one of a fresh download) needs neither flush: it is written without
  // waiting for the disk, since losing it costs nothing but the record.
  bool Submit(const std::string& local_file,
              const std::string& md5,
              const std::vector<DownloadSegment>& segments,
              bool claims_bytes = true);
  // Queues the deletion of the resume file of a finished download (and of an
  // unfinished rewrite's leftover with `with_leftover`); it replaces a record
  // still waiting and follows one under way, so it is always accepted.
  void Remove(const std::string& local_file, bool with_leftover);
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
    bool claimsBytes = true;
    bool remove = false;  // delete the resume file instead
    bool withLeftover = false;
  };
  void Run();
  // Whether a job for the file waits or runs (under mutex_).
  bool Busy(const std::string& local_file) const;

  std::mutex mutex_;
  std::condition_variable changed_;
  // Jobs in order, and the queued (not yet running) ones by file, so that
  // queuing, draining and dropping cost the same with thousands of files.
  std::list<Job> jobs_;
  std::unordered_map<std::string, std::list<Job>::iterator> queued_;
  std::string running_;  // the file whose job runs, or empty
  bool stopping_ = false;
  std::thread thread_;
};

// Writes the resume file of `local_file` ("<file>.cfg"), creating its folder;
// a failure only costs the ability to resume. `durable`: the record is on
// disk before this returns.
void WriteResumeFileOf(const std::string& local_file,
                       const std::string& md5,
                       const std::vector<DownloadSegment>& segments,
                       bool durable = true);
