#include "base/tick_clock.h"

#include <windows.h>

#include <mmsystem.h>  // after windows.h, which it needs

#include "base/critical_section.h"

namespace pbase {
namespace {

uint32_t SystemTick() {
  return timeGetTime();
}

struct ClockState {
  CriticalSection lock;
  uint32_t (*source)() = &SystemTick;
  int64_t rollover_base = 0;  // a multiple of 2^32 milliseconds
  uint32_t last_tick = 0;
};

ClockState& State() {
  static ClockState state;
  return state;
}

// Built before the entry function runs, so no thread races its construction.
[[maybe_unused]] const bool g_clock_ready = (State(), true);

}  // namespace

int64_t TickClockNow() {
  ClockState& state = State();
  AutoLock hold(state.lock);
  uint32_t tick = state.source();
  if (tick < state.last_tick)
    state.rollover_base += int64_t{1} << 32;
  state.last_tick = tick;
  return (state.rollover_base + tick) * 1000;
}

void SetTickSourceForTesting(uint32_t (*source)()) {
  ClockState& state = State();
  AutoLock hold(state.lock);
  state.source = source ? source : &SystemTick;
  state.rollover_base = 0;
  state.last_tick = 0;
}

}  // namespace pbase
