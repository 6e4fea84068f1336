// Writes blocks into files on a thread of its own, in the order they are
// handed over, so that the thread that receives them never waits for the
// disk.
//
// Owned by the download manager; its thread starts with the first job and is
// joined by StopThread or the destructor, which first write every job still
// queued. A job
// belongs to its caller, who must not touch it, its bytes or its file handle
// between Submit and the end of Wait.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <atomic>
#include <deque>
#include <thread>

class FileWriter {
 public:
  struct Job {
    HANDLE file = INVALID_HANDLE_VALUE;
    int64_t offset = 0;
    const char* data = nullptr;
    DWORD size = 0;
    // Results, valid once done() is true.
    bool ok = false;
    DWORD error = 0;

    bool done() const { return finished.load(std::memory_order_acquire); }
    std::atomic<bool> finished{true};
  };

  FileWriter();
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Queues the write of `job->size` bytes at `job->offset`.
  void Submit(Job* job);
  // Returns once `job` is done (at once when it is not queued).
  void Wait(Job* job);
  // Writes what is queued, then ends the thread and gives back its stack;
  // the next Submit starts a new one. For the thread that submits, when no
  // transfer is left.
  void StopThread();

 private:
  void Run();
  // Writes the job's bytes at its offset and records the outcome in it.
  static void Write(Job* job);

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE queued_ = CONDITION_VARIABLE_INIT;    // a job came, or the stop
  CONDITION_VARIABLE finished_ = CONDITION_VARIABLE_INIT;  // a job is done
  std::deque<Job*> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};
