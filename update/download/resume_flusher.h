// Makes a download's written bytes durable and then records them in its
// resume file, on a thread of its own, so that transfers never wait for the
// disk. Since the record is taken before the flush, a resume file never
// claims bytes that are not on disk. It also makes the files of fresh
// downloads shortly before their transfers start, each after its first
// record, and keeps them open for their transfers (TakeMade): under Wine
// making a file under a new name reads the whole folder, which the receiving
// thread should not wait for. It also deletes the resume files of
// finished downloads, which under Wine costs milliseconds per file that the
// receiving thread would otherwise spend.
//
// Owned by the download manager; its thread starts with the first job and is
// joined by the destructor. At most one record job per file runs or waits at
// a time; a deletion may wait behind a running one. The manager drains a
// file's jobs before it reads, deletes or rewrites that file's resume file
// itself. The thread takes every job waiting at once, so that a burst of
// queued files or finished ones costs one wake; it waits and is woken through
// the system's slim locks, which under Wine need no round trip to the
// wineserver.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <list>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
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
  // With `claims_bytes` false neither flush is made and the record is written
  // without waiting for the disk: for a record that claims no byte of this
  // run (the first one of a fresh download), whose loss costs nothing but the
  // record, and for the last records as the launcher ends, whose bytes the
  // system keeps past the process (only a crash of the system could lose
  // them, and the file's MD5 at the end of its download then refetches it).
  bool Submit(const std::string& local_file,
              const std::string& md5,
              const std::vector<DownloadSegment>& segments,
              bool claims_bytes = true);
  // Queues "write the first record of `local_file`, then make the file (or
  // open the one that is there) exactly `size` bytes long and keep it open"
  // for a fresh download. False, with nothing queued, as for Submit. The
  // file is not made when its record could not be written.
  bool Prepare(const std::string& local_file,
               const std::string& md5,
               const std::vector<DownloadSegment>& segments,
               int32_t size);
  // The handle of the file a Prepare job made (after Drain of the file), or
  // null when it made none; the caller owns it from then on.
  std::shared_ptr<void> TakeMade(const std::string& local_file);
  // Closes every file made and not taken (their records stay, so a later
  // request resumes them).
  void CloseMade();
  // Queues the deletion of the resume file of a finished download (and of an
  // unfinished rewrite's leftover with `with_leftover`); it replaces a record
  // still waiting and follows one under way, so it is always accepted.
  void Remove(const std::string& local_file, bool with_leftover);
  // Waits until no job for `local_file` is left.
  void Drain(const std::string& local_file);
  // Drops the file's job when it has not started yet, else waits for it, and
  // closes the file when the job made it: for a file whose resume file is
  // about to go.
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
    int32_t makeSize = -1;  // >= 0: make the file after its record
  };
  void Run();
  // Carries out one job, outside the lock; returns the file it made, if any.
  static std::shared_ptr<void> Carry(const Job& job);
  // Whether a job for the file waits or runs (under lock_).
  bool Busy(const std::string& local_file) const;
  // Starts the thread when it is not running (under lock_).
  void StartThread();
  // Waits on `changed_` until `done` holds (under lock_).
  template <typename Done>
  void WaitUntil(Done done);

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE queuedJobs_ = CONDITION_VARIABLE_INIT;  // a job came, or the stop
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;     // a job is done
  // Jobs in order, and the queued (not yet running) ones by file, so that
  // queuing, draining and dropping cost the same with thousands of files.
  std::list<Job> jobs_;
  std::unordered_map<std::string, std::list<Job>::iterator> queued_;
  // The files of the batch the thread took and has not finished yet.
  std::unordered_set<std::string> running_;
  // Files made by Prepare jobs, open until taken.
  std::unordered_map<std::string, std::shared_ptr<void>> made_;
  bool stopping_ = false;
  std::thread thread_;
};

// Writes the resume file of `local_file` ("<file>.cfg"), creating its folder;
// a failure only costs the ability to resume. `durable`: the record is on
// disk before this returns. False when it could not be written.
bool WriteResumeFileOf(const std::string& local_file,
                       const std::string& md5,
                       const std::vector<DownloadSegment>& segments,
                       bool durable = true);
