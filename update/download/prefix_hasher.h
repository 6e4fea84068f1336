// The MD5 of files that are still being written, computed as far as their
// written prefixes reach, so that the check after the last byte has little
// left to do.
//
// One HashWorker thread serves every file: under Wine every thread costs
// about a megabyte, and one thread hashes faster than the downloads write.
// The download manager owns the worker and one PrefixHasher per file with an
// expected MD5. The manager's thread reports how far a file is written from
// its start (Advance); Finish waits for the rest and gives the digest. The
// worker only reads the files; it is joined by its destructor, after every
// hasher is gone.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/util/md5.h"
#include "update/download/transfer_memory.h"

class HashWorker;

class PrefixHasher {
 public:
  // `shared`, when not null, is an open handle of the file with read access
  // that the hasher reads through and lets go when done with it.
  PrefixHasher(HashWorker* worker, const std::string& path, std::shared_ptr<void> shared = nullptr);
  // Stops hashing the file and closes it.
  ~PrefixHasher();
  PrefixHasher(const PrefixHasher&) = delete;
  PrefixHasher& operator=(const PrefixHasher&) = delete;

  // Every byte before `written` is on disk and will not change any more.
  void Advance(int64_t written);

  // Every byte of the file, `size` of them, is on disk: the rest is hashed
  // first. True once the digest is ready, so that Finish returns at once.
  bool Ready(int64_t size);
  // The digest of the whole file, which must be exactly `size` bytes long
  // now; empty when the file could not be read or has another length. The
  // worker has closed the file by then, so that the caller, who receives,
  // makes no system call for it.
  std::string Finish(int64_t size);

 private:
  friend class HashWorker;

  // Lets go of the file: closes a handle of its own, drops a shared one.
  void CloseFile();

  HashWorker* worker_;
  std::string path_;
  std::atomic<int64_t> written_{0};
  // The rest belongs to the worker, under its lock or while `busy_`.
  int64_t target_ = -1;  // set by Finish: hash this far, then stop
  bool busy_ = false;    // the worker reads the file outside its lock
  bool done_ = false;    // target reached, or failed
  bool failed_ = false;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::shared_ptr<void> shared_;  // the shared handle file_ reads through, if any
  MD5 digest_;
  int64_t hashed_ = 0;
  // The file's length when the worker closed it after its last byte, or -1.
  int64_t length_ = -1;
};

class HashWorker {
 public:
  HashWorker() = default;
  ~HashWorker();
  HashWorker(const HashWorker&) = delete;
  HashWorker& operator=(const HashWorker&) = delete;

  // Ends the thread and frees its read buffer when no file is hashed any
  // more (else does nothing); the next file starts a new thread.
  void StopIfUnused();

 private:
  friend class PrefixHasher;

  void Add(PrefixHasher* hasher);
  void Remove(PrefixHasher* hasher);
  // Wakes the thread when it waits for work.
  void Wake();
  void WaitUntilDone(PrefixHasher* hasher);
  void Run();
  // The next file with bytes to hash, those waited for first; null if none.
  PrefixHasher* NextJob();
  // Hashes the next piece of the file below `limit`, outside the lock.
  void ReadPiece(PrefixHasher* hasher, int64_t limit);

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE work_ = CONDITION_VARIABLE_INIT;     // new bytes, a target or the stop
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;  // a read ended or a file is done
  std::vector<PrefixHasher*> hashers_;
  size_t nextIndex_ = 0;  // where the search for work starts, in turn
  std::atomic<bool> idle_{false};
  bool stopping_ = false;
  transfer_memory::PageBuffer piece_;  // pages of its own, given back with the thread
  std::thread thread_;
};
