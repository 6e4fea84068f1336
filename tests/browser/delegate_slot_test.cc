// The handler's delegate slot: questions get the fallback without a delegate,
// clearing waits for a question in flight, snapshots lapse with the delegate.
#include "browser/delegate_slot.h"

#include <windows.h>

#include <atomic>
#include <memory>

#include "base/weak_callback.h"
#include "gtest/gtest.h"
#include "tests/base/thread_test_util.h"

namespace {

using pbase::test::Event;
using pbase::test::OneShotThread;

// Polls about once a millisecond and gives up after kHangGuardMs, so a condition that never comes
// true fails the test instead of hanging it.
template <typename Condition>
bool WaitUntil(Condition condition) {
  const ULONGLONG end = ::GetTickCount64() + pbase::test::kHangGuardMs;
  while (!condition()) {
    if (::GetTickCount64() >= end)
      return false;
    ::Sleep(1);
  }
  return true;
}

struct Control : public virtual pbase::SupportWeakCallback {
  int Answer() { return 42; }
};

TEST(DelegateSlot, AsksTheDelegateOnlyWhileOneIsSet) {
  pux_comp::DelegateSlot<Control> slot;
  Control control;
  EXPECT_EQ(-1, slot.Call(-1, [](Control* c) { return c->Answer(); }));
  EXPECT_FALSE(slot.Run([](Control*) {}));
  slot.Set(&control);
  EXPECT_EQ(42, slot.Call(-1, [](Control* c) { return c->Answer(); }));
  EXPECT_TRUE(slot.Run([](Control*) {}));
  // Both kinds of question are tried before a delegate is set and after one is; clearing must
  // bring the fallback back, not keep the last answer of 42.
  slot.Set(nullptr);
  EXPECT_EQ(-1, slot.Call(-1, [](Control* c) { return c->Answer(); }));
}

TEST(DelegateSlot, DetachedOnlyAfterADelegateWasCleared) {
  pux_comp::DelegateSlot<Control> slot;
  Control control;
  // Clearing a slot that is already empty must not count as losing a delegate.
  slot.Set(nullptr);
  EXPECT_FALSE(slot.Detached());  // Never had a control, like a tools window's handler.
  slot.Set(&control);
  EXPECT_FALSE(slot.Detached());
  slot.Set(nullptr);
  EXPECT_TRUE(slot.Detached());
}

TEST(DelegateSlot, SnapshotLapsesWithItsDelegate) {
  pux_comp::DelegateSlot<Control> slot;
  auto control = std::make_unique<Control>();
  slot.Set(control.get());
  auto snapshot = slot.Get();
  EXPECT_EQ(control.get(), snapshot.delegate);
  EXPECT_FALSE(snapshot.flag.expired());
  // The slot is cleared before the control is destroyed, so it never holds a pointer to a dead
  // object.
  slot.Set(nullptr);
  control.reset();
  EXPECT_TRUE(snapshot.flag.expired());
  EXPECT_FALSE(slot.Get());
}

TEST(DelegateSlot, ClearingWaitsForTheQuestionInFlight) {
  pux_comp::DelegateSlot<Control> slot;
  auto control = std::make_unique<Control>();
  slot.Set(control.get());

  // `entered` proves the question is running inside the slot before the clear starts; `release`
  // keeps it running for as long as the test needs.
  Event entered, release;
  std::atomic<bool> question_done{false};
  std::atomic<bool> done_when_cleared{false};
  OneShotThread runtime([&] {
    slot.Run([&](Control*) {
      entered.Signal();
      release.Wait();
      question_done = true;
    });
  });
  ASSERT_TRUE(runtime.Start());
  ASSERT_TRUE(entered.Wait());

  Event cleared;
  OneShotThread ui([&] {
    slot.Set(nullptr);
    // Read right after Set returns: a clear that did not wait would see false here, because the
    // question sets the flag only after `release`.
    done_when_cleared = question_done.load();
    cleared.Signal();
  });
  ASSERT_TRUE(ui.Start());
  // The clear must still be waiting; give it a moment to get there.
  EXPECT_FALSE(cleared.Wait(100));
  release.Signal();
  ASSERT_TRUE(cleared.Wait());
  EXPECT_TRUE(done_when_cleared);
}

TEST(DelegateSlot, QuestionsToTheNewDelegateDoNotHoldUpReplacingTheOld) {
  pux_comp::DelegateSlot<Control> slot;
  Control first, second;
  slot.Set(&first);
  Event entered_first, release_first, entered_second, release_second, replaced;
  auto ask = [&](Event* entered, Event* release) {
    slot.Run([entered, release](Control*) {
      entered->Signal();
      release->Wait();
    });
  };
  OneShotThread question_first([&] { ask(&entered_first, &release_first); });
  ASSERT_TRUE(question_first.Start());
  ASSERT_TRUE(entered_first.Wait());

  OneShotThread ui([&] {
    slot.Set(&second);
    replaced.Signal();
  });
  ASSERT_TRUE(ui.Start());
  // The ui thread may still be blocked in Set by the question to `first`, so the test polls the
  // slot for the new delegate and cannot wait for `replaced`.
  ASSERT_TRUE(WaitUntil([&] { return slot.Get().delegate == &second; }));
  OneShotThread question_second([&] { ask(&entered_second, &release_second); });
  ASSERT_TRUE(question_second.Start());
  ASSERT_TRUE(entered_second.Wait());

  release_first.Signal();
  // `release_second` is not signalled yet, so a Set that waited for questions to both delegates
  // would time out here.
  EXPECT_TRUE(replaced.Wait());  // While the question to `second` still runs.
  release_second.Signal();
}

}  // namespace
