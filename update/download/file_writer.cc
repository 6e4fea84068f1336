/*
 * Passes blocks from the submitting thread to one writing thread through a queue guarded by lock_.
 * Submit resets the job and queues it, and Run takes jobs from the front, writes them with the
 * lock released and marks them finished. Wait sleeps until that mark is set; StopThread lets Run
 * empty the queue before it joins.
 */
#include "update/download/file_writer.h"

#include "update/download/positional_io.h"

FileWriter::FileWriter() = default;

FileWriter::~FileWriter() {
  StopThread();
}

void FileWriter::StopThread() {
  if (!thread_.joinable())
    return;
  ::AcquireSRWLockExclusive(&lock_);
  stopping_ = true;
  ::ReleaseSRWLockExclusive(&lock_);
  ::WakeAllConditionVariable(&queued_);
  thread_.join();
  ::AcquireSRWLockExclusive(&lock_);
  // Cleared for the next thread, which would otherwise end as soon as its queue was empty.
  stopping_ = false;
  ::ReleaseSRWLockExclusive(&lock_);
}

void FileWriter::Submit(Job* job) {
  job->ok = false;
  job->error = 0;
  job->finished.store(false, std::memory_order_relaxed);
  ::AcquireSRWLockExclusive(&lock_);
  bool running = thread_.joinable();
  if (!running) {
    // Called from a transfer's data callback: nothing may be thrown from here.
    try {
      // The new thread blocks on lock_ in Run until the job below is queued.
      thread_ = std::thread(&FileWriter::Run, this);
      running = true;
    } catch (...) {
    }
  }
  if (running)
    jobs_.push_back(job);
  ::ReleaseSRWLockExclusive(&lock_);
  if (!running) {
    // No thread to write on: the block is written here and now.
    Write(job);
    job->finished.store(true, std::memory_order_release);
    return;
  }
  ::WakeConditionVariable(&queued_);
}

// static
void FileWriter::Write(Job* job) {
  job->ok = positional_io::WriteAt(job->file, job->offset, job->data, job->size, &job->error);
}

void FileWriter::Wait(Job* job) {
  if (job->done())
    return;
  ::AcquireSRWLockExclusive(&lock_);
  while (!job->done())
    ::SleepConditionVariableSRW(&finished_, &lock_, INFINITE, 0);
  ::ReleaseSRWLockExclusive(&lock_);
}

void FileWriter::Run() {
  ::AcquireSRWLockExclusive(&lock_);
  for (;;) {
    while (jobs_.empty() && !stopping_)
      ::SleepConditionVariableSRW(&queued_, &lock_, INFINITE, 0);
    if (jobs_.empty())
      break;  // stopping, nothing left
    Job* job = jobs_.front();
    jobs_.pop_front();
    ::ReleaseSRWLockExclusive(&lock_);
    Write(job);
    ::AcquireSRWLockExclusive(&lock_);
    // Set under the lock so that Wait cannot miss the wake between its test and its sleep. The job
    // is not touched afterwards, as its caller may see the mark without the lock and free it.
    job->finished.store(true, std::memory_order_release);
    ::WakeAllConditionVariable(&finished_);
  }
  ::ReleaseSRWLockExclusive(&lock_);
}
