// The after-created task list: removers, adding order and removers that
// outlive their list.
#include "browser/unregisted_callback_list.h"

#include <functional>
#include <memory>
#include <string>

#include "gtest/gtest.h"

namespace {

using TaskList = pux_comp::UnregistedCallbackList<std::function<void()>>;

void RunAll(TaskList& list) {
  // TakeAll empties the list before the first task runs, so a task may add to the list during the
  // loop; the returned container lives until the loop ends.
  for (const auto& task : list.TakeAll())
    (*task)();
}

TEST(UnregistedCallbackList, RunsInAddingOrderOnceAndForgets) {
  TaskList list;
  std::string order;
  for (char c : std::string("abcdefghij"))
    list.AddCallback([&order, c] { order += c; });
  RunAll(list);
  EXPECT_EQ("abcdefghij", order);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.TakeAll().empty());
}

TEST(UnregistedCallbackList, RemoverTakesOutOnlyItsOwnEntryAndIsHarmlessTwice) {
  TaskList list;
  std::string order;
  list.AddCallback([&order] { order += 'a'; });
  pux_comp::UnregisterCallback remove_b = list.AddCallback([&order] { order += 'b'; });
  list.AddCallback([&order] { order += 'c'; });
  remove_b();
  // The first call leaves 'a' and 'c', two of three entries; the second must find nothing to
  // remove, so the size stays 2 and the run gives "ac".
  remove_b();
  EXPECT_EQ(2u, list.size());
  RunAll(list);
  EXPECT_EQ("ac", order);
}

TEST(UnregistedCallbackList, RemoverAfterTheTasksRanDoesNotTouchLaterEntries) {
  TaskList list;
  std::string order;
  pux_comp::UnregisterCallback remove_first = list.AddCallback([&order] { order += '1'; });
  RunAll(list);
  // The new entry now stands alone where the first one stood, so a remover that went by position
  // would drop it; "12" shows that '2' survived.
  list.AddCallback([&order] { order += '2'; });
  remove_first();
  ASSERT_EQ(1u, list.size());
  RunAll(list);
  EXPECT_EQ("12", order);
}

TEST(UnregistedCallbackList, TaskAddedWhileRunningWaitsForTheNextRun) {
  TaskList list;
  std::string order;
  list.AddCallback([&] {
    order += 'a';
    // The outer task was taken out for the first run, so the second run holds only 'b' and gives
    // "ab", not "aab".
    list.AddCallback([&order] { order += 'b'; });
  });
  RunAll(list);
  EXPECT_EQ("a", order);
  RunAll(list);
  EXPECT_EQ("ab", order);
}

TEST(UnregistedCallbackList, RemoverOutlivingItsListDoesNothing) {
  pux_comp::UnregisterCallback remove;
  {
    TaskList list;
    remove = list.AddCallback([] {});
  }
  remove();  // Must neither crash nor touch freed memory.
  SUCCEED();
}

}  // namespace
