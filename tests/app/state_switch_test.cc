// Switching the update states on thread 1 and what thread 0 learns of it: the
// order of exit, publish, enter and delete, the refusal of a state that is
// already running, the update starts posted from thread 0, the pre-download
// state beside the current one, and the worker's shut-down.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "app/pipeline_hooks.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"
#include "tests/app/test_states.h"
#include "update/state/state.h"

namespace {

using test::Journal;
using test::JournalState;
using Lines = std::vector<std::string>;

struct StateSpec {
  int32_t type;
  int32_t phase;
};

struct SwitchCase {
  const char* name;
  bool has_current;
  StateSpec current;
  bool has_next;
  StateSpec next;
  // The journal of the switch; the published type/phase in brackets is what
  // thread 0 would read at that moment.
  Lines journal;
  // Name of the current state afterwards ("none" for none).
  const char* current_after;
  PublishedStateInfo published_after;
};

class SetStateTable : public testing::TestWithParam<SwitchCase> {};

TEST_P(SetStateTable, FollowsTheSwitchOrder) {
  const SwitchCase& c = GetParam();
  Journal journal;
  LauncherStore store;
  if (c.has_current) {
    store.SetState(
        StatePtr(new JournalState("old", c.current.type, c.current.phase, &journal, &store)));
  }
  journal.Clear();

  store.SetState(
      c.has_next ? StatePtr(new JournalState("new", c.next.type, c.next.phase, &journal, &store))
                 : nullptr);

  EXPECT_EQ(c.journal, journal.lines());
  EXPECT_EQ(c.current_after, test::NameOf(store.currentState.get()));
  const PublishedStateInfo published = store.GetStateSnapshot();
  EXPECT_EQ(c.published_after.currentType, published.currentType);
  EXPECT_EQ(c.published_after.currentPhase, published.currentPhase);
  store.currentState.reset();
}

const SwitchCase kSwitchCases[] = {
    {"FirstState", false, {}, true, {1, 0}, {"enter new from none [1/0]"}, "new", {1, 0}},
    {"SameTypeAndPhaseIsRefused", true, {1, 0}, true, {1, 0}, {"delete new [1/0]"}, "old", {1, 0}},
    // Phases compare as launcher and anything else.
    {"NonZeroPhasesCountAsOne", true, {1, 1}, true, {1, 2}, {"delete new [1/1]"}, "old", {1, 1}},
    {"SameTypeOtherPhase",
     true,
     {1, 0},
     true,
     {1, 1},
     {"exit old to new [1/0]", "enter new from old [1/1]", "delete old [1/1]"},
     "new",
     {1, 1}},
    {"OtherType",
     true,
     {7, 1},
     true,
     {1, 1},
     {"exit old to new [7/1]", "enter new from old [1/1]", "delete old [1/1]"},
     "new",
     {1, 1}},
    {"NullEndsTheCurrentState",
     true,
     {3, 1},
     false,
     {},
     {"exit old to none [3/1]", "delete old [0/0]"},
     "none",
     {0, 0}},
    {"NullWithoutStateDoesNothing", false, {}, false, {}, {}, "none", {0, 0}},
};

INSTANTIATE_TEST_SUITE_P(LauncherStore,
                         SetStateTable,
                         testing::ValuesIn(kSwitchCases),
                         [](const testing::TestParamInfo<SwitchCase>& info) {
                           return std::string(info.param.name);
                         });

// A state made on thread 1 by the store's own start operations, with its
// phase in the name.
class StateFactory {
 public:
  StateFactory(LauncherStore* store, Journal* journal) : store_(store), journal_(journal) {
    store->SetStateFactoriesForTesting(
        [this](int32_t phase) {
          ++prepare_made_;
          return StatePtr(new JournalState(
              "prepare" + std::to_string(phase) + "#" + std::to_string(prepare_made_.load()), 1,
              phase, journal_, store_));
        },
        [this]() {
          ++pre_download_made_;
          return StatePtr(new JournalState("predownload", 9, 1, journal_, store_));
        });
  }

  int prepare_made() const { return prepare_made_; }
  int pre_download_made() const { return pre_download_made_; }

 private:
  LauncherStore* store_;
  Journal* journal_;
  std::atomic<int> prepare_made_{0};
  std::atomic<int> pre_download_made_{0};
};

class StoreStartTest : public testing::Test {
 protected:
  // Tasks the store posted to thread 1 so far have run.
  void DrainWorker() { ASSERT_TRUE(threads_.Drain(1)); }

  std::string CurrentName() {
    std::string name;
    EXPECT_TRUE(threads_.RunOn(1, [&] { name = test::NameOf(store_.currentState.get()); }));
    return name;
  }

  // The flow at rest in `phase`.
  StatePtr Idle(int32_t phase) {
    return StatePtr(new JournalState("idle", StateType::EnterGame, phase, &journal_, &store_));
  }

  Journal journal_;
  LauncherStore store_;
  StateFactory factory_{&store_, &journal_};
  test::StoreThreads threads_{&store_, test::StoreThreads::MainWindow::kNone};
};

TEST_F(StoreStartTest, GameUpdateMakesItsStateOnThreadOneAndIsNotRestartedWhileItRuns) {
  store_.StartGameUpdate(true, false);
  DrainWorker();
  ASSERT_EQ("prepare1#1", CurrentName());
  EXPECT_TRUE(store_.enterGameAfterUpdate.load());
  const PublishedStateInfo published = store_.GetStateSnapshot();
  EXPECT_EQ(1, published.currentType);
  EXPECT_EQ(1, published.currentPhase);
  DWORD made_on = 0, entered_on = 0;
  ASSERT_TRUE(threads_.RunOn(1, [&] {
    auto* state = static_cast<JournalState*>(store_.currentState.get());
    made_on = state->made_on_thread();
    entered_on = state->entered_on_thread();
  }));
  EXPECT_EQ(threads_.worker_thread_id(), made_on);
  EXPECT_EQ(threads_.worker_thread_id(), entered_on);

  // The same request again: refused by the switch, the running state stays.
  store_.StartGameUpdate(false, false);
  DrainWorker();
  EXPECT_EQ("prepare1#1", CurrentName());
  EXPECT_EQ(2, factory_.prepare_made());
  EXPECT_FALSE(store_.enterGameAfterUpdate.load());

  // The launcher check replaces it.
  store_.StartLauncherUpdateCheck();
  DrainWorker();
  EXPECT_EQ("prepare0#3", CurrentName());
  EXPECT_EQ(0, store_.GetStateSnapshot().currentPhase);
  ASSERT_TRUE(threads_.RunOn(1, [&] { store_.SetState(nullptr); }));
}

struct AutoEnterCase {
  bool start_game;
  bool honour_auto_enter;
  bool disable_auto_enter;
  bool enter_game_after;
};

class StartGameUpdateFlag : public testing::TestWithParam<AutoEnterCase> {};

TEST_P(StartGameUpdateFlag, StartsTheGameOnlyWhenAskedAndAllowed) {
  const AutoEnterCase& c = GetParam();
  LauncherStore store;
  store.settingOverrides.DisableAutoEnterGame = c.disable_auto_enter;
  store.enterGameAfterUpdate = !c.enter_game_after;
  // Without thread 1 the update itself is dropped; the flag is set anyway.
  store.StartGameUpdate(c.start_game, c.honour_auto_enter);
  EXPECT_EQ(c.enter_game_after, store.enterGameAfterUpdate.load());
}

INSTANTIATE_TEST_SUITE_P(LauncherStore,
                         StartGameUpdateFlag,
                         testing::Values(AutoEnterCase{true, false, false, true},
                                         AutoEnterCase{true, true, false, true},
                                         AutoEnterCase{true, false, true, true},
                                         AutoEnterCase{true, true, true, false},
                                         AutoEnterCase{false, false, false, false},
                                         AutoEnterCase{false, true, true, false}),
                         [](const testing::TestParamInfo<AutoEnterCase>& info) {
                           const AutoEnterCase& c = info.param;
                           return std::string(c.start_game ? "Start" : "NoStart") +
                                  (c.honour_auto_enter ? "Honour" : "Ignore") +
                                  (c.disable_auto_enter ? "Disabled" : "Enabled");
                         });

TEST_F(StoreStartTest, PreDownloadStartsOnlyBesideTheFlowAtRest) {
  // An update asked for just before is under way: the pre-download would
  // take its downloads away.
  store_.StartGameUpdate(false, false);
  store_.StartPreDownload();
  DrainWorker();
  EXPECT_EQ(0, factory_.pre_download_made());
  EXPECT_FALSE(store_.GetStateSnapshot().preDownloadExists);
  ASSERT_TRUE(threads_.RunOn(1, [&] { store_.SetState(nullptr); }));
}

TEST_F(StoreStartTest, PreDownloadStartsOnceBesideTheCurrentStateAndStopsWithoutSuccessor) {
  ASSERT_TRUE(threads_.RunOn(1, [&] { store_.SetState(Idle(UpdatePhase::Game)); }));
  store_.StartPreDownload();
  store_.StartPreDownload();
  DrainWorker();
  EXPECT_EQ(1, factory_.pre_download_made());
  EXPECT_TRUE(store_.GetStateSnapshot().preDownloadExists);
  EXPECT_EQ("idle", CurrentName());

  journal_.Clear();
  store_.StopPreDownload(false);
  DrainWorker();
  // Thread 0 no longer sees a pre-download when the state is deleted.
  EXPECT_EQ((Lines{"exit predownload to none [7/1 pre]", "delete predownload [7/1]"}),
            journal_.lines());
  EXPECT_FALSE(store_.GetStateSnapshot().preDownloadExists);
  EXPECT_EQ("idle", CurrentName());

  // Stopping again, or at once on thread 1, finds nothing to stop.
  store_.StopPreDownload(false);
  ASSERT_TRUE(threads_.RunOn(1, [&] { store_.StopPreDownload(true); }));
  EXPECT_EQ(2u, journal_.lines().size());
  ASSERT_TRUE(threads_.RunOn(1, [&] { store_.SetState(nullptr); }));
}

TEST_F(StoreStartTest, ShutdownExitsTheCurrentStateAndDropsThePreDownloadState) {
  ASSERT_TRUE(threads_.RunOn(1, [&] { store_.SetState(Idle(UpdatePhase::Game)); }));
  store_.StartPreDownload();
  DrainWorker();
  journal_.Clear();
  ASSERT_TRUE(threads_.RunOn(1, [&] { store_.ShutdownServices(); }));
  EXPECT_EQ(
      (Lines{"exit idle to none [7/1 pre]", "delete idle [0/0 pre]", "delete predownload [0/0]"}),
      journal_.lines());
  const PublishedStateInfo published = store_.GetStateSnapshot();
  EXPECT_EQ(0, published.currentType);
  EXPECT_FALSE(published.preDownloadExists);
}

// While thread 1 keeps replacing states, what thread 0 reads always names a
// state that existed: it never sees a type and phase of a deleted state
// paired with the phase of another.
TEST_F(StoreStartTest, ThreadZeroReadsOnlyCompletePublishedStates) {
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  ASSERT_TRUE(pbase::ThreadRegistry::PostTask(0, [&] {
    while (!done) {
      const PublishedStateInfo info = store_.GetStateSnapshot();
      const bool known = (info.currentType == 0 && info.currentPhase == 0) ||
                         (info.currentType == 1 && info.currentPhase == 0) ||
                         (info.currentType == 7 && info.currentPhase == 1);
      if (!known)
        ++torn;
    }
  }));
  ASSERT_TRUE(threads_.RunOn(1, [&] {
    for (int i = 0; i < 2000; ++i) {
      if (i % 2)
        store_.SetState(StatePtr(new JournalState("a", 1, 0, &journal_)));
      else
        store_.SetState(StatePtr(new JournalState("b", 7, 1, &journal_)));
    }
    store_.SetState(nullptr);
  }));
  done = true;
  ASSERT_TRUE(threads_.Drain(0));
  EXPECT_EQ(0, torn.load());
}

TEST_F(StoreStartTest, TheWorkerTickUpdatesTheCurrentStateThenThePreDownloadState) {
  ASSERT_TRUE(threads_.RunOn(1, [&] { store_.SetState(Idle(UpdatePhase::Game)); }));
  store_.StartPreDownload();
  DrainWorker();
  journal_.Clear();
  ASSERT_TRUE(threads_.RunOn(1, [&] { PipelineHooks::UpdateStates(&store_); }));
  EXPECT_EQ((Lines{"update idle", "update predownload"}), journal_.lines());
  ASSERT_TRUE(threads_.RunOn(1, [&] { store_.ShutdownServices(); }));
}

TEST(LauncherStoreFirstTick, MakesTheLauncherPhaseFirstState) {
  Journal journal;
  LauncherStore store;
  StateFactory factory(&store, &journal);
  PipelineHooks::SetFirstState(&store);
  EXPECT_EQ("prepare0#1", test::NameOf(store.currentState.get()));
  store.SetState(nullptr);
}

}  // namespace
