// The speed shown from the bytes counted as done, without a network: each
// case feeds samples as the manager's speed step would and checks the rate
// of the last one.
#include <stdint.h>

#include <vector>

#include <gtest/gtest.h>

#include "update/download/download_rate.h"

namespace {

struct Step {
  bool restart;  // a new job, a resume or a new limit starts here
  uint32_t tick;
  int64_t done;
};

struct RateCase {
  const char* name;
  std::vector<Step> steps;
  int64_t rate;  // of the last step
  bool full;
};

const RateCase kCases[] = {
    // The first second counts from the start, not from nothing.
    {"first step after the start", {{true, 10000, 0}, {false, 11000, 50000}}, 50000, false},
    // Bytes found on disk at the start were not received.
    {"resumed bytes at the start", {{true, 0, 900000}, {false, 1000, 1000000}}, 100000, false},
    {"filling window",
     {{true, 0, 0}, {false, 1000, 300000}, {false, 2000, 400000}, {false, 3000, 500000}},
     500000 / 3,
     false},
    // Five steady seconds at 100000 after three fast ones: only the last
    // five count.
    {"old seconds leave the window",
     {{true, 0, 0},
      {false, 1000, 1000000},
      {false, 2000, 2000000},
      {false, 3000, 3000000},
      {false, 4000, 3100000},
      {false, 5000, 3200000},
      {false, 6000, 3300000},
      {false, 7000, 3400000},
      {false, 8000, 3500000}},
     100000,
     true},
    // Uneven steps: the rate is over the time the bytes took.
    {"uneven steps",
     {{true, 0, 0}, {false, 1200, 120000}, {false, 2150, 215000}, {false, 6400, 640000}},
     100000,
     true},
    // The paused time is no part of the speed: the resume starts again.
    {"resume after a pause",
     {{true, 0, 0},
      {false, 1000, 200000},
      {false, 2000, 400000},
      {true, 9000, 400000},
      {false, 10000, 450000}},
     50000,
     false},
    // A lower limit shows at once, not after the window's seconds.
    {"new limit",
     {{true, 0, 0},
      {false, 1000, 500000},
      {false, 2000, 1000000},
      {true, 2100, 1050000},
      {false, 3100, 1090000}},
     40000,
     false},
    {"nothing received", {{true, 0, 0}, {false, 1000, 0}, {false, 2000, 0}}, 0, false},
    // A file that failed its check gives its bytes back.
    {"bytes given back", {{true, 0, 500000}, {false, 1000, 100000}}, 0, false},
    {"no time passed", {{true, 5000, 0}, {false, 5000, 1000}}, 0, false},
    {"without a start", {{false, 5000, 1000}}, 0, false},
    // The tick counter wraps.
    {"tick wraps", {{true, 0xFFFFFC18u, 0}, {false, 1000, 200000}}, 100000, false},
};

TEST(DownloadRate, RateIsTheBytesDoneOverTheWindow) {
  for (const RateCase& c : kCases) {
    DownloadRate rate;
    int64_t last = -1;
    for (const Step& step : c.steps) {
      if (step.restart)
        rate.Restart(step.tick, step.done);
      else
        last = rate.Add(step.tick, step.done);
    }
    EXPECT_EQ(c.rate, last) << c.name;
    EXPECT_EQ(c.full, rate.Full()) << c.name;
  }
}

}  // namespace
