/*
 * Replaces the allocating forms of the global operator new so that each request passes through one
 * function, which raises a process-wide maximum before it calls malloc; a request that then fails
 * is counted too.
 */
#include "tests/update/allocation_probe.h"

#include <stdlib.h>

#include <atomic>
#include <new>

namespace {

std::atomic<size_t> g_largest{0};

void Note(size_t size) {
  size_t seen = g_largest.load(std::memory_order_relaxed);
  // A failed exchange reloads `seen`, so the loop ends once this size is stored or another thread
  // has stored one at least as large.
  while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}

void* Allocate(size_t size) {
  Note(size);
  // malloc(0) may return null, which the callers would take for a failure.
  return ::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(size_t size) {
  if (void* p = Allocate(size))
    return p;
  throw std::bad_alloc();
}

}  // namespace

// The library's operator delete releases with free(), so only the allocating
// forms are replaced.
void* operator new(size_t size) {
  return AllocateOrThrow(size);
}
void* operator new[](size_t size) {
  return AllocateOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}

namespace test {

void ResetLargestAllocation() {
  g_largest.store(0);
}

size_t LargestAllocation() {
  return g_largest.load();
}

}  // namespace test
