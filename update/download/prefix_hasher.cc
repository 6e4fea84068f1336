/*
 * Hashes files on one worker thread while they are still being written. Advance publishes how far
 * a file may be read, and Ready or Finish sets the target at which its hash ends. Run picks a file
 * under lock_, reads and hashes one piece with the lock released, then takes the lock again to
 * record the result and wake waiters. While busy_ is set the hasher's file and digest belong to
 * the worker, so Remove waits for it to clear; once done_ is set the worker leaves the hasher
 * alone and Finish may read it without the lock.
 */
#include "update/download/prefix_hasher.h"

#include <algorithm>
#include <new>

#include "app/util/file_util.h"
#include "base/srw_hold.h"
#include "update/download/positional_io.h"

using pbase::SrwHold;

namespace {

constexpr DWORD kReadPiece = 256 * 1024;

}  // namespace

PrefixHasher::PrefixHasher(HashWorker* worker,
                           const std::string& path,
                           std::shared_ptr<void> shared)
    : worker_(worker), path_(path), shared_(std::move(shared)) {
  worker_->Add(this);
}

PrefixHasher::~PrefixHasher() {
  // Must come before CloseFile: the worker could still be reading through the handle.
  worker_->Remove(this);
  CloseFile();
}

void PrefixHasher::CloseFile() {
  // With a share, file_ is only a copy of its handle; closing it here would pull the file away
  // from the other holders.
  if (shared_)
    shared_.reset();
  else if (file_ != INVALID_HANDLE_VALUE)
    ::CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

void PrefixHasher::Advance(int64_t written) {
  // Stored before Wake reads idle_, while the worker sets idle_ before it reads written_ again.
  // One side therefore sees the other, and no bytes are left waiting unnoticed.
  written_.store(written);
  worker_->Wake();
}

bool PrefixHasher::Ready(int64_t size) {
  SrwHold hold(&worker_->lock_);
  // Only the first call sets the target and wakes the worker, so polling is cheap. A failed file
  // is done too: true promises that Finish will not block, not that there is a digest.
  if (target_ < 0) {
    target_ = size;
    ::WakeAllConditionVariable(&worker_->work_);
  }
  return done_;
}

std::string PrefixHasher::Finish(int64_t size) {
  {
    SrwHold hold(&worker_->lock_);
    target_ = size;
    ::WakeAllConditionVariable(&worker_->work_);
  }
  worker_->WaitUntilDone(this);
  // Does nothing when the worker has closed the file already; a file that failed before it had a
  // target is closed here.
  CloseFile();
  if (failed_ || hashed_ != size)
    return std::string();
  // The length catches a file that goes on past `size`, whose first `size` bytes would hash
  // without complaint.
  return length_ == size ? digest_.HexDigest() : std::string();
}

HashWorker::~HashWorker() {
  {
    SrwHold hold(&lock_);
    stopping_ = true;
    ::WakeAllConditionVariable(&work_);
  }
  if (thread_.joinable())
    thread_.join();
}

void HashWorker::StopIfUnused() {
  {
    SrwHold hold(&lock_);
    if (!hashers_.empty() || !thread_.joinable())
      return;
    stopping_ = true;
    ::WakeAllConditionVariable(&work_);
  }
  // Joined without the lock, which the thread needs in order to wake and return.
  thread_.join();
  SrwHold hold(&lock_);
  stopping_ = false;
  piece_.reset();
}

void HashWorker::Add(PrefixHasher* hasher) {
  SrwHold hold(&lock_);
  if (!thread_.joinable()) {
    // Called from a transfer's data callback: nothing may be thrown from here.
    try {
      thread_ = std::thread(&HashWorker::Run, this);
    } catch (...) {
      // No thread to hash along the way: this file is hashed whole when its
      // download ends.
      hasher->failed_ = true;
      // Marked done without being listed, so Finish returns an empty digest at once instead of
      // waiting for a worker that does not exist.
      hasher->done_ = true;
      return;
    }
  }
  hashers_.push_back(hasher);
}

void HashWorker::Remove(PrefixHasher* hasher) {
  SrwHold hold(&lock_);
  while (hasher->busy_)
    ::SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
  hashers_.erase(std::remove(hashers_.begin(), hashers_.end(), hasher), hashers_.end());
}

void HashWorker::Wake() {
  // The thread sets the flag and looks for work under the lock before it
  // sleeps; taking the lock here makes sure it is asleep or will see the
  // new bytes.
  if (idle_.load()) {
    SrwHold hold(&lock_);
    ::WakeAllConditionVariable(&work_);
  }
}

void HashWorker::WaitUntilDone(PrefixHasher* hasher) {
  SrwHold hold(&lock_);
  while (!hasher->done_)
    ::SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
}

// Called with the lock held. Files that are done, or hashed as far as they are written with no
// target set, are passed over.
PrefixHasher* HashWorker::NextJob() {
  PrefixHasher* waited_for = nullptr;
  PrefixHasher* any = nullptr;
  for (size_t i = 0; i < hashers_.size(); ++i) {
    PrefixHasher* hasher = hashers_[(nextIndex_ + i) % hashers_.size()];
    if (hasher->done_)
      continue;
    int64_t limit = hasher->target_ >= 0 ? hasher->target_ : hasher->written_.load();
    // A fully hashed file is still handed out once it has a target, because only a pass through
    // Run takes its length and marks it done.
    if (hasher->target_ >= 0 && hasher->hashed_ >= limit) {
      // Nothing more to read: done now.
      waited_for = hasher;
      break;
    }
    if (hasher->hashed_ >= limit)
      continue;
    if (hasher->target_ >= 0) {
      waited_for = hasher;
      break;
    }
    if (!any) {
      any = hasher;
      nextIndex_ = (nextIndex_ + i + 1) % hashers_.size();
    }
  }
  return waited_for ? waited_for : any;
}

void HashWorker::Run() {
  SrwHold hold(&lock_);
  // Allocated by the thread that uses it and kept until StopIfUnused. If there is no memory,
  // ReadPiece fails each file that has bytes to read.
  if (!piece_)
    piece_ = transfer_memory::AllocatePages(kReadPiece);
  for (;;) {
    PrefixHasher* hasher = nullptr;
    while (!stopping_) {
      hasher = NextJob();
      if (hasher)
        break;
      idle_.store(true);
      hasher = NextJob();  // bytes reported before the flag was seen
      if (hasher) {
        idle_.store(false);
        break;
      }
      ::SleepConditionVariableSRW(&work_, &lock_, INFINITE, 0);
      idle_.store(false);
    }
    if (!hasher)
      return;  // stopping; every hasher is gone by then
    int64_t limit = hasher->target_ >= 0 ? hasher->target_ : hasher->written_.load();
    // Sampled before the lock is released. A target set during the read is noticed on the next
    // round, even if no bytes are left by then.
    bool finishing = hasher->target_ >= 0;
    if (hasher->hashed_ < limit || finishing) {
      hasher->busy_ = true;
      ::ReleaseSRWLockExclusive(&lock_);
      ReadPiece(hasher, limit);
      // The last byte is hashed: the file's length is taken and the file
      // closed here rather than by the thread that waits for the digest.
      if (finishing && (hasher->failed_ || hasher->hashed_ >= limit) &&
          hasher->file_ != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER length;
        if (::GetFileSizeEx(hasher->file_, &length))
          hasher->length_ = length.QuadPart;
        hasher->CloseFile();
      }
      ::AcquireSRWLockExclusive(&lock_);
      hasher->busy_ = false;
    }
    if (hasher->failed_ || (finishing && hasher->hashed_ >= hasher->target_))
      hasher->done_ = true;
    ::WakeAllConditionVariable(&changed_);
  }
}

// Reads one piece at most, so Run looks for work again after each. With 600 KiB to go, the pieces
// are 256, 256 and 88 KiB.
void HashWorker::ReadPiece(PrefixHasher* hasher, int64_t limit) {
  if (hasher->hashed_ >= limit)
    return;
  if (hasher->file_ == INVALID_HANDLE_VALUE && hasher->shared_ && !hasher->failed_)
    hasher->file_ = hasher->shared_.get();
  if (hasher->file_ == INVALID_HANDLE_VALUE && !hasher->failed_) {
    // Opened at the first read rather than in the constructor. The share modes let the download go
    // on writing, and let the file be renamed or deleted meanwhile.
    hasher->file_ = FileUtil::OpenFileA(hasher->path_, GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (hasher->file_ == INVALID_HANDLE_VALUE)
      hasher->failed_ = true;
  }
  if (!piece_)
    hasher->failed_ = true;
  if (!hasher->failed_) {
    DWORD want = static_cast<DWORD>(std::min<int64_t>(kReadPiece, limit - hasher->hashed_));
    DWORD got = 0;
    DWORD error = 0;
    // No bytes below the limit means the file is shorter than reported. Failing here keeps Run
    // from picking the same file forever.
    if (!positional_io::ReadAt(hasher->file_, hasher->hashed_, piece_.get(), want, &got, &error) ||
        got == 0) {
      hasher->failed_ = true;
    } else {
      hasher->digest_.Update(piece_.get(), got);
      hasher->hashed_ += got;
    }
  }
}
