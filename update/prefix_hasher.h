// The MD5 of a file that is still being written, computed on a thread of its
// own as far as the written prefix reaches, so that the check after the last
// byte has little left to do.
//
// Owned by the download manager, one per file with an expected MD5. The
// worker thread reports how far the file is written from its start
// (Advance); Finish waits for the rest and gives the digest. The hashing
// thread only reads the file; it is stopped and joined by the destructor.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <atomic>
#include <string>
#include <thread>

class PrefixHasher {
 public:
  explicit PrefixHasher(const std::string& path);
  ~PrefixHasher();
  PrefixHasher(const PrefixHasher&) = delete;
  PrefixHasher& operator=(const PrefixHasher&) = delete;

  // Every byte before `written` is on disk and will not change any more.
  void Advance(int64_t written) { written_.store(written, std::memory_order_release); }

  // The digest of the whole file, which must be exactly `size` bytes long
  // now; empty when the file could not be read or has another length.
  std::string Finish(int64_t size);

 private:
  void Run();

  std::string path_;
  std::atomic<int64_t> written_{0};
  std::atomic<int64_t> target_{-1};  // set by Finish: hash this far, then stop
  std::atomic<bool> stop_{false};
  HANDLE wake_ = nullptr;  // set by Finish and the destructor
  std::string digest_;
  bool failed_ = false;
  int64_t hashed_ = 0;
  std::thread thread_;
};
