// The store's members, its worker start and stop, and the published view of
// the update flow that thread 0 reads while thread 1 writes it.
#include "app/launcher_store.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/version_map.h"
#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace {

// Adds one for each name in VersionMapKey::kAll that has an entry in versionMaps, so keys outside
// that list don't affect the result. It looks names up with count() because operator[] would
// insert the missing ones and hide exactly what the callers check.
size_t CountRegistryKeys(const LauncherStore& store) {
  size_t count = 0;
  for (const char* key : VersionMapKey::kAll)
    count += store.versionMaps.count(key);
  return count;
}

TEST(LauncherStore, StartsWithTheDocumentedValues) {
  // InitServices is not called here, so the values below come from construction alone.
  LauncherStore store;
  EXPECT_EQ("1.0.0", store.launcherVersion);
  EXPECT_EQ(2, store.patchOption.load());
  EXPECT_TRUE(store.launcherUpdatePromptDue.load());
  EXPECT_FALSE(store.launcherExeUpdatePending.load());
  EXPECT_EQ(0, store.skinArchiveChanged.load());
  EXPECT_EQ(0, store.msgBoxOpen.load());
  EXPECT_EQ(nullptr, store.GetMainWindow());
  EXPECT_TRUE(store.posters.empty());
  EXPECT_TRUE(store.newsItems.empty());
  EXPECT_TRUE(store.GetPathRemapTable().empty());

  const EnvConfig config = store.GetEnvConfig();
  EXPECT_EQ(0, config.languageType);
  EXPECT_EQ("en", config.language);
  EXPECT_TRUE(config.autoUpdate);
  EXPECT_FALSE(config.closeToHide);
  EXPECT_EQ(4096, config.downloadSpeed);
  EXPECT_EQ(4096, config.predlcSpeed);
  EXPECT_TRUE(store.installLog.firstInstall);
  EXPECT_EQ(0u, store.installLog.downloadSize);

  const PublishedStateInfo published = store.GetStateSnapshot();
  EXPECT_EQ(0, published.currentType);
  EXPECT_EQ(0, published.currentPhase);
  EXPECT_FALSE(published.preDownloadExists);
  EXPECT_EQ(0, published.preDownloadStep);
}

TEST(LauncherStore, GetInstanceBuildsOneStoreForRacingThreads) {
  // Both threads spin on this flag until it is set, so their first GetInstance calls overlap as
  // closely as possible instead of running one after the other.
  std::atomic<bool> go{false};
  LauncherStore* seen[2] = {nullptr, nullptr};
  std::thread first([&] {
    while (!go) {
    }
    seen[0] = LauncherStore::GetInstance();
  });
  std::thread second([&] {
    while (!go) {
    }
    seen[1] = LauncherStore::GetInstance();
  });
  go = true;
  // The slots in seen are plain pointers, one per thread. Joining both threads is what makes
  // reading them here free of a data race.
  first.join();
  second.join();
  ASSERT_NE(nullptr, seen[0]);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], LauncherStore::GetInstance());
}

class LauncherStoreFolder : public testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(LauncherStoreFolder, InitServicesResetsFlagsMapsAndListsPreDownloadFolders) {
  dir_.WriteFile(L"update\\predownload\\10077_3_5\\predownload_version_map.txt", "{}");
  dir_.WriteFile(L"update\\predownload\\10077_2_6\\a.bin", "x");
  dir_.WriteFile(L"update\\predownload\\notes.txt", "not a folder");
  // InitServices takes no path and finds update\predownload relative to the current directory, so
  // the switch must come before the call.
  test::ScopedCurrentDirectory cwd(dir_.path());

  LauncherStore store;
  // Each flag is set to the opposite of what is expected after InitServices, or to a nonzero
  // value, so a reset that is skipped fails its check.
  store.launcherExeUpdatePending = true;
  store.launcherUpdatePromptDue = false;
  store.cefUpdatePending = true;
  store.fontUpdatePending = true;
  store.skinArchiveChanged = -1;
  store.languageChanged = true;
  store.enterGameAfterUpdate = true;
  store.versionMaps[VersionMapKey::kLocalGame]["TALO.exe"] = {"0123456789abcdef0123456789abcdef",
                                                              12};
  // A key outside VersionMapKey::kAll, used to show that InitServices empties the listed maps and
  // leaves others alone.
  store.versionMaps["other"]["kept"] = {};
  store.preDownloadFolders = {"stale"};

  store.InitServices();

  EXPECT_FALSE(store.launcherExeUpdatePending.load());
  EXPECT_TRUE(store.launcherUpdatePromptDue.load());
  EXPECT_FALSE(store.cefUpdatePending.load());
  EXPECT_FALSE(store.fontUpdatePending.load());
  EXPECT_EQ(0, store.skinArchiveChanged.load());
  EXPECT_FALSE(store.languageChanged.load());
  EXPECT_FALSE(store.enterGameAfterUpdate.load());
  // This count must come before the loop below: operator[] there creates a missing map, which
  // would then pass as empty.
  EXPECT_EQ(12u, CountRegistryKeys(store));
  for (const char* key : VersionMapKey::kAll)
    EXPECT_TRUE(store.versionMaps[key].empty()) << key;
  EXPECT_EQ(1u, store.versionMaps["other"].size());

  // A copy is sorted because the order of a folder listing is not part of the contract. The exact
  // comparison also proves that "stale" was dropped and that the plain file notes.txt was not
  // taken for a folder.
  std::vector<std::string> folders = store.preDownloadFolders;
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ((std::vector<std::string>{"10077_2_6", "10077_3_5"}), folders);
}

TEST_F(LauncherStoreFolder, InitServicesWithoutPreDownloadFolderForgetsOldNames) {
  test::ScopedCurrentDirectory cwd(dir_.path());
  LauncherStore store;
  store.preDownloadFolders = {"10077_3_5"};
  store.InitServices();
  EXPECT_TRUE(store.preDownloadFolders.empty());
  EXPECT_EQ("1.0.0", store.launcherVersion);
}

TEST_F(LauncherStoreFolder, LocalGameVersionComesFromTheInstalledMap) {
  // The installed version is read from the md5 field of the "version" entry, which holds a version
  // string there and not a hash.
  dir_.WriteFile(L"game\\version_map.txt",
                 R"({"version": {"md5": "20304_7_8"}, "TALO.exe": )"
                 R"({"md5": "0123456789abcdef0123456789abcdef", "size": 12}})");
  LauncherStore store;
  // A differing remote version shows that loading the local one overwrites it.
  store.remoteGameVersion = "10077_9_9";
  store.envConfig.gamePath = dir_.Join(L"game");
  store.LoadLocalGameVersion();
  EXPECT_EQ("20304_7_8", store.localGameVersion);
  EXPECT_EQ("20304_7_8", store.remoteGameVersion);
  // The first number splits into 2, 03 and 04, and the last two parts change places: 20304_7_8
  // becomes 2.3.4, then 8, then 7.
  EXPECT_EQ("2.3.4.8.7", store.displayVersion);

  // No game installed: nothing is known.
  store.envConfig.gamePath = dir_.Join(L"nothing here");
  // The same store is reused, so the three versions from the first load have to be cleared and not
  // merely left unset.
  store.LoadLocalGameVersion();
  EXPECT_EQ("", store.localGameVersion);
  EXPECT_EQ("", store.remoteGameVersion);
  EXPECT_EQ("", store.displayVersion);
}

TEST_F(LauncherStoreFolder, ShutdownServicesWithoutStatesErasesOnlyTheTwelveMaps) {
  test::ScopedCurrentDirectory cwd(dir_.path());
  LauncherStore store;
  store.InitServices();
  store.versionMaps["other"]["kept"] = {};
  store.ShutdownServices();
  // The twelve entries must be gone, not just emptied as InitServices leaves them.
  EXPECT_EQ(0u, CountRegistryKeys(store));
  EXPECT_EQ(1u, store.versionMaps.count("other"));
  EXPECT_EQ(0, store.GetStateSnapshot().currentType);
  EXPECT_FALSE(store.GetStateSnapshot().preDownloadExists);
}

TEST_F(LauncherStoreFolder, LoadStartupDataMakesTheSaveFolder) {
  test::ScopedCurrentDirectory cwd(dir_.path());
  LauncherStore store;
  store.LoadStartupData();
  EXPECT_TRUE(dir_.IsDirectory(L"save"));
  // Nothing was saved before: a first run, which writes the settings.
  EXPECT_TRUE(store.firstRun.load());
  EXPECT_TRUE(store.askCloseChoice.load());
  EXPECT_TRUE(dir_.Exists(L"save\\EnvConfig.json"));
  // The second load finds the settings file written by the first, so it no longer counts as a
  // first run.
  store.LoadStartupData();
  EXPECT_FALSE(store.firstRun.load());
  EXPECT_FALSE(store.askCloseChoice.load());
}

TEST_F(LauncherStoreFolder, LoadStartupDataSurvivesASaveFileInTheFolderPlace) {
  // With a file already holding the name, the folder cannot be created. The load must still return
  // and leave the file's content untouched.
  dir_.WriteFile(L"save", "a file where the folder belongs");
  test::ScopedCurrentDirectory cwd(dir_.path());
  LauncherStore store;
  store.LoadStartupData();
  EXPECT_FALSE(dir_.IsDirectory(L"save"));
  EXPECT_EQ("a file where the folder belongs", dir_.ReadFile(L"save"));
}

// Thread 1 publishes a new state's type together with its phase; thread 0
// must never read the type of one state with the phase of another.
TEST(PublishedState, ReaderNeverSeesTypeAndPhaseOfDifferentStates) {
  PublishedState published;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 200000; ++i) {
      // Even passes publish (7, 1) and odd ones (1, 0), so both fields change on every call and a
      // mixed read is recognisable.
      if (i % 2)
        published.SetCurrent(1, 0);  // launcher-phase PrepareState
      else
        published.SetCurrent(7, 1);  // game-phase EnterGameState
    }
    done = true;
  });
  int torn = 0;
  while (!done) {
    PublishedStateInfo info = published.Get();
    // (0, 0) is the value before the first publish. A pair such as (1, 1) or (7, 0) can only come
    // from two different states.
    bool consistent = (info.currentType == 0 && info.currentPhase == 0) ||
                      (info.currentType == 1 && info.currentPhase == 0) ||
                      (info.currentType == 7 && info.currentPhase == 1);
    // Torn reads are counted and checked after the join, since leaving the test early would
    // destroy a thread that is still joinable and end the process.
    if (!consistent)
      ++torn;
  }
  writer.join();
  EXPECT_EQ(0, torn);
}

}  // namespace
