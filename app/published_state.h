// What thread 0 knows of the update flow on thread 1: the type and phase of
// the current state and whether a pre-download state exists and at which step.
// Thread 0 decides everything about the flow from this copy and never touches
// a state object, which thread 1 may replace and delete at any time.
//
// PublishedState is written by thread 1 and read by thread 0. The fields
// change together (a new type comes with its phase), so they are kept under
// one lock and read as one copy: a reader never sees the type of one state
// with the phase of another.
#pragma once

#include <stdint.h>

#include "base/critical_section.h"

struct PublishedStateInfo {
  // Type id of the current state (1 to 9), 0 when there is none.
  int32_t currentType = 0;
  // Phase of the current state: 0 launcher, 1 game.
  int32_t currentPhase = 0;
  bool preDownloadExists = false;
  // Step of the pre-download state; 0 when there is none.
  int32_t preDownloadStep = 0;
};

class PublishedState {
 public:
  PublishedState() = default;
  PublishedState(const PublishedState&) = delete;
  PublishedState& operator=(const PublishedState&) = delete;

  PublishedStateInfo Get() const {
    pbase::AutoLock hold(lock_);
    return info_;
  }

  void SetCurrent(int32_t type, int32_t phase) {
    pbase::AutoLock hold(lock_);
    info_.currentType = type;
    info_.currentPhase = phase;
  }

  void SetPreDownload(bool exists, int32_t step) {
    pbase::AutoLock hold(lock_);
    info_.preDownloadExists = exists;
    info_.preDownloadStep = step;
  }

  void SetPreDownloadStep(int32_t step) {
    pbase::AutoLock hold(lock_);
    info_.preDownloadStep = step;
  }

 private:
  mutable pbase::CriticalSection lock_;
  PublishedStateInfo info_;
};
