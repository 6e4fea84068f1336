// A scoped exclusive hold on a Win32 slim reader/writer lock.
//
// Slim locks wait and wake without a round trip to the Wine server, which a
// critical section under contention needs; the download thread's hot paths
// use them. The hold is not copyable and must end on the thread that took it.
#pragma once

#include <windows.h>

namespace pbase {

class SrwHold {
 public:
  explicit SrwHold(SRWLOCK* lock) : lock_(lock) { ::AcquireSRWLockExclusive(lock_); }
  ~SrwHold() { ::ReleaseSRWLockExclusive(lock_); }
  SrwHold(const SrwHold&) = delete;
  SrwHold& operator=(const SrwHold&) = delete;

 private:
  SRWLOCK* lock_;
};

}  // namespace pbase
