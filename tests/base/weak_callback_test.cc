/*
 * Checks that callbacks tied to an owner stop calling through once the owner is destroyed or its
 * flag is cancelled, and then return a default result. An owner either derives from
 * SupportWeakCallback or uses a WeakCallbackFlag directly.
 */
#include "base/weak_callback.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pbase {
namespace {

class Owner : public SupportWeakCallback {};

TEST(WeakCallback, LapsesWhenItsOwnerIsDestroyed) {
  auto owner = std::make_unique<Owner>();
  int base = 7;
  auto callback = owner->ToWeakCallback([&base](int add) { return base + add; });
  auto copy = callback;

  EXPECT_FALSE(callback.Expired());
  EXPECT_EQ(10, callback(3));

  owner.reset();
  // Neither the callback nor its copy may touch the dead owner; both return
  // the default value of their result.
  EXPECT_TRUE(callback.Expired());
  EXPECT_TRUE(copy.Expired());
  EXPECT_EQ(0, callback(3));
  EXPECT_EQ(0, copy(3));
}

TEST(WeakCallback, CancelLapsesTheGroupAndLaterCallbacksLive) {
  WeakCallbackFlag flag;
  int runs = 0;
  auto first = flag.ToWeakCallback([&runs]() { ++runs; });
  auto second = flag.ToWeakCallback([&runs]() { ++runs; });
  first();
  second();
  EXPECT_EQ(2, runs);

  // Lapses both callbacks made so far, but the flag stays usable: `third`, made afterwards, runs
  // and brings the count to 3.
  flag.Cancel();
  first();
  second();
  EXPECT_EQ(2, runs);
  EXPECT_TRUE(first.Expired());

  auto third = flag.ToWeakCallback([&runs]() { ++runs; });
  third();
  EXPECT_EQ(3, runs);
  EXPECT_TRUE(first.Expired());  // cancelled callbacks stay cancelled
}

TEST(WeakCallback, ConvertsToStdFunctionForm) {
  Owner owner;
  WeakCallback<std::function<int(int)>> callback =
      owner.ToWeakCallback([](int x) { return x * 2; });
  std::function<int(int)> wrapped = callback;
  EXPECT_EQ(8, wrapped(4));
}

TEST(WeakCallback, EmptyFunctionOfALiveOwnerDoesNothing) {
  Owner owner;
  WeakCallback<std::function<int()>> callback(owner.GetWeakFlag(), std::function<int()>());
  EXPECT_EQ(0, callback());  // no bad_function_call escapes
}

TEST(WeakCallback, CopiedOwnerHasItsOwnFlag) {
  auto original = std::make_unique<Owner>();
  auto callback = original->ToWeakCallback([]() { return 1; });
  // Were the copy tied to the original's flag, resetting the original would make copy_callback
  // return 0 instead of 2.
  Owner copy(*original);
  auto copy_callback = copy.ToWeakCallback([]() { return 2; });
  original.reset();
  EXPECT_EQ(0, callback());
  EXPECT_EQ(2, copy_callback());
}

}  // namespace
}  // namespace pbase
