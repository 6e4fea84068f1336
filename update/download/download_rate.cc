/*
 * Keeps a queue of tick and byte-count samples and derives the speed from the growth between its
 * oldest and newest entries.
 */
#include "update/download/download_rate.h"

void DownloadRate::Restart(uint32_t tick, int64_t done) {
  samples_.clear();
  samples_.push_back({tick, done});
}

int64_t DownloadRate::Add(uint32_t tick, int64_t done) {
  samples_.push_back({tick, done});
  // The oldest kept sample is the newest one old enough to span the window.
  while (samples_.size() > 2 && static_cast<uint32_t>(tick - samples_[1].tick) >= kWindowMs)
    samples_.pop_front();
  const Sample& first = samples_.front();
  const uint32_t elapsed = tick - first.tick;
  if (elapsed == 0 || done <= first.done)
    return 0;
  // Multiplying first keeps the precision of integer division: 3,000 bytes in 1,500 ms give 2,000
  // per second.
  return (done - first.done) * 1000 / static_cast<int64_t>(elapsed);
}

bool DownloadRate::Full() const {
  return samples_.size() > 1 &&
         static_cast<uint32_t>(samples_.back().tick - samples_.front().tick) >= kWindowMs;
}
