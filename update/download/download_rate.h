// The download speed a player reads: the change of the bytes received over
// the last few seconds, from samples the download manager takes once per
// speed step. Plain arithmetic on the ticks and counts it is given, without a
// clock or a lock of its own; the manager owns one and uses it on the worker
// thread.
#pragma once

#include <stdint.h>

#include <deque>

class DownloadRate {
 public:
  static constexpr uint32_t kWindowMs = 5000;

  // Forgets every sample and takes `done` at `tick` as the window's start: a
  // new job, a resume after a pause, a new speed limit.
  void Restart(uint32_t tick, int64_t done);
  // Records `done` bytes at `tick`; returns bytes per second since the newest
  // sample at least kWindowMs old, or since the start while the window fills.
  // 0 before any time has passed; never below 0.
  int64_t Add(uint32_t tick, int64_t done);
  // Whether the samples span the whole window.
  bool Full() const;

 private:
  struct Sample {
    uint32_t tick;
    int64_t done;
  };
  std::deque<Sample> samples_;
};
