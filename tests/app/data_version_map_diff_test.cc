/*
 * Checks the comparison of a local version map with a remote one, which yields the files to fetch
 * and the files to delete. A file is fetched when it is new or its digest differs, and deleted
 * when the remote map lacks it. The version entry is left out of both results, although it sits in
 * the same map as the files.
 */
#include "app/data/version_map_diff.h"

#include <gtest/gtest.h>

namespace VersionMapUtil {
namespace {

// Repeats one digit 32 times, the length of an MD5 in hex, so that equal digits stand for equal
// content.
VersionFileInfo Info(char digit, int32_t size) {
  return {std::string(32, digit), size};
}

std::vector<std::string> Keys(const VersionMap& map) {
  std::vector<std::string> keys;
  for (const auto& entry : map)
    keys.push_back(entry.first);
  return keys;
}

TEST(VersionMapDiff, OnlyTheDigestDecides) {
  VersionMap local = {
      {"same", Info('1', 10)}, {"resized", Info('2', 10)},    {"changed", Info('3', 10)},
      {"gone", Info('4', 10)}, {"version", {"10077_1_1", 0}},
  };
  const VersionMap remote = {
      {"same", Info('1', 10)},
      {"resized", Info('2', 99)},  // equal digests, different sizes: no
                                   // update
      {"changed", Info('a', 10)},
      {"new", Info('b', 5)},
      {"version", {"10077_1_2", 0}},
  };
  // Updates and removed both start filled, because they are treated differently: "stale" must
  // vanish, while "kept" must stay in front of the new name.
  VersionMap updates = {{"stale", Info('f', 1)}};
  std::vector<std::string> removed = {"kept"};
  Diff(&local, remote, &updates, &removed);
  EXPECT_EQ((std::vector<std::string>{"changed", "new"}), Keys(updates));
  EXPECT_EQ(std::string(32, 'a'), updates["changed"].md5);
  // Size and digest of an update are taken from the remote map, as they describe the file to be
  // fetched.
  EXPECT_EQ(5, updates["new"].size);
  EXPECT_EQ((std::vector<std::string>{"kept", "gone"}), removed);  // appended, not cleared
  // The local map is consumed: only what the remote map lacks is left.
  EXPECT_EQ((std::vector<std::string>{"gone"}), Keys(local));
}

TEST(VersionMapDiff, EmptyLocalMapFetchesEverything) {
  VersionMap local;
  const VersionMap remote = {{"a", Info('1', 1)}, {"b", Info('2', 2)}, {"version", {"1_2_3", 0}}};
  VersionMap updates;
  std::vector<std::string> removed;
  Diff(&local, remote, &updates, &removed);
  // "version" is missing here even though the local map has no version entry to match it.
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), Keys(updates));
  EXPECT_TRUE(removed.empty());
}

TEST(VersionMapDiff, EmptyRemoteMapRemovesEveryLocalFile) {
  VersionMap local = {{"a", Info('1', 1)}, {"b", Info('2', 2)}, {"version", {"1_2_3", 0}}};
  VersionMap updates;
  std::vector<std::string> removed;
  // The remote map is empty, so nothing can be fetched and each local file counts as gone.
  Diff(&local, {}, &updates, &removed);
  EXPECT_TRUE(updates.empty());
  // The version entry is the map's version, not a file to remove.
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), removed);
}

}  // namespace
}  // namespace VersionMapUtil
