// The lock of the base library: a Win32 critical section, and a scoped holder.
//
// Every lock spins 2000 times before it sleeps, since the sections guard only
// short queue and map operations. Neither class is copyable; the section is
// recursive, as Win32 critical sections are.
#pragma once

#include <windows.h>

namespace pbase {

class CriticalSection {
 public:
  static constexpr DWORD kSpinCount = 2000;

  CriticalSection() { ::InitializeCriticalSectionAndSpinCount(&section_, kSpinCount); }
  ~CriticalSection() { ::DeleteCriticalSection(&section_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Lock() { ::EnterCriticalSection(&section_); }
  void Unlock() { ::LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

class AutoLock {
 public:
  explicit AutoLock(CriticalSection& lock) : lock_(lock) { lock_.Lock(); }
  ~AutoLock() { lock_.Unlock(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  CriticalSection& lock_;
};

}  // namespace pbase
