#include "base/tls_slots.h"

#include <atomic>

namespace pbase {
namespace {

// 0 = none, 1 = being allocated, 2 = ready. Plain atomics rather than a
// function-local static, so the slots work before and after static
// construction and destruction.
struct LazySlot {
  std::atomic<int> state;
  std::atomic<DWORD> index;
};

DWORD GetSlot(LazySlot& slot) {
  int expected = 0;
  if (slot.state.compare_exchange_strong(expected, 1)) {
    slot.index.store(::TlsAlloc());
    slot.state.store(2);
  } else {
    while (slot.state.load() != 2)
      ::Sleep(0);
  }
  return slot.index.load();
}

LazySlot g_framework_thread_slot = {{0}, {TLS_OUT_OF_INDEXES}};
LazySlot g_message_loop_slot = {{0}, {TLS_OUT_OF_INDEXES}};

}  // namespace

DWORD GetFrameworkThreadTlsSlot() {
  return GetSlot(g_framework_thread_slot);
}

DWORD GetMessageLoopTlsSlot() {
  return GetSlot(g_message_loop_slot);
}

}  // namespace pbase
