/*
 * Checks that TickClockNow extends a 32-bit millisecond tick to a 64-bit microsecond time that
 * does not go back. The fixture installs FakeTick as the source, so g_fake_tick sets the next
 * reading. A reading lower than the one before counts as a wrap.
 */
#include "base/tick_clock.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

namespace pbase {
namespace {

uint32_t g_fake_tick = 0;
uint32_t FakeTick() {
  return g_fake_tick;
}

class TickClockTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTickSourceForTesting(&FakeTick); }
  void TearDown() override { SetTickSourceForTesting(nullptr); }
};

constexpr int64_t kWrap = int64_t{1} << 32;

struct Reading {
  uint32_t tick;
  int64_t expected_ms;
};

TEST_F(TickClockTest, CountsWrapsOfTheMillisecondTick) {
  const Reading readings[] = {
      {0xFFFFFFF0u, 0xFFFFFFF0},
      {0xFFFFFFF0u, 0xFFFFFFF0},  // an unchanged reading is not a wrap
      {0xFFFFFFFFu, 0xFFFFFFFF},
      {0x00000000u, kWrap},
      {0x00000005u, kWrap + 5},
      {0x80000000u, kWrap + 0x80000000},
      {0xFFFFFFFFu, kWrap + 0xFFFFFFFF},
      {0x00000003u, 2 * kWrap + 3},  // a second wrap adds another 2^32
  };
  int64_t previous = -1;
  for (const Reading& r : readings) {
    g_fake_tick = r.tick;
    int64_t now = TickClockNow();
    // Milliseconds become microseconds here: tick 5 after one wrap is (4294967296 + 5) * 1000 =
    // 4294967301000.
    EXPECT_EQ(r.expected_ms * 1000, now) << std::hex << r.tick;
    EXPECT_GE(now, previous);
    previous = now;
  }
}

TEST(TickClock, RealSourceNeverGoesBack) {
  int64_t previous = TickClockNow();
  for (int i = 0; i < 1000; ++i) {
    int64_t now = TickClockNow();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

}  // namespace
}  // namespace pbase
