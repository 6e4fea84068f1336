/*
 * Tests the reader and writer of version maps, the JSON lists of file paths with their MD5 and
 * size. Parse accepts two layouts: files under "list" with the version as plain text beside it, or
 * files directly at the root with the version as an entry of its own. One bad entry makes the
 * whole map fail and leaves the result empty, so callers do not see half a map. Written maps use
 * the list layout and are read back here to show that both sides agree.
 */
#include "app/data/version_map.h"

#include <gtest/gtest.h>

#include <random>

#include "app/data/file_entry_rules.h"
#include "app/data/relative_path.h"
#include "tests/support/temp_dir.h"

namespace VersionMapUtil {
namespace {

using VersionUtil::VersionForm;

// Well-formed digests in lower case that differ from each other; neither is the digest of empty
// content, so they need a size above 0.
constexpr char kMd5A[] = "0123456789abcdef0123456789abcdef";
constexpr char kMd5B[] = "fedcba9876543210fedcba9876543210";

// Parses a text that is expected to be good. It uses EXPECT and not ASSERT, since a fatal
// assertion cannot be used in a function that returns a value; after a failure the caller simply
// gets the map as Parse left it.
VersionMap MustParse(const std::string& text, VersionForm form = VersionForm::kGame) {
  VersionMap map;
  std::string error;
  EXPECT_TRUE(Parse(text, &map, &error, form)) << text << "\n" << error;
  return map;
}

// ---- The two accepted forms ----

TEST(VersionMapParse, ListFormTakesOnlyTheList) {
  VersionMap map = MustParse(std::string(R"({
      "list": {
        "b/c.dll": {"md5": ")") +
                             kMd5A + R"(", "size": 7},
        "a.txt": {"md5": ")" +
                             kMd5B + R"(", "size": 2147483647}
      },
      "version": "10077_1_2",
      "other": 1
  })");
  // Just the two files count; "version" and "other" at the root add nothing. The size 2147483647
  // is the largest an int32_t can hold.
  ASSERT_EQ(2u, map.size());
  EXPECT_EQ(kMd5B, map["a.txt"].md5);
  EXPECT_EQ(2147483647, map["a.txt"].size);
  EXPECT_EQ(kMd5A, map["b/c.dll"].md5);
  EXPECT_EQ(7, map["b/c.dll"].size);
  // The root "version" of this form is not an entry.
  EXPECT_EQ("", GetVersion(map));
}

TEST(VersionMapParse, RootFormCarriesTheVersionAsAnEntry) {
  // A missing list and a null one both select the root layout.
  for (const char* list : {"", R"("list": null,)"}) {
    VersionMap map = MustParse(std::string("{") + list + R"(
        "version": {"md5": "10077_1_2"},
        "TALO.exe": {"md5": ")" +
                               kMd5A + R"(", "size": 1024},
        "empty.dat": {"md5": "d41d8cd98f00b204e9800998ecf8427e", "size": 0}
    })");
    // Two files and the version, which this layout keeps as an entry.
    ASSERT_EQ(3u, map.size()) << list;
    EXPECT_EQ("10077_1_2", GetVersion(map));
    EXPECT_EQ(1024, map["TALO.exe"].size);
    EXPECT_EQ(0, map["empty.dat"].size);
  }
}

TEST(VersionMapParse, IntegralRealSizesAreNumbers) {
  VersionMap map =
      MustParse(std::string(R"({"list": {"a": {"md5": ")") + kMd5A + R"(", "size": 2048.0}}})");
  EXPECT_EQ(2048, map["a"].size);
}

TEST(VersionMapParse, LauncherMapsMayHaveDottedVersions) {
  const std::string text = R"({"version": {"md5": "1.0.0"}})";
  VersionMap map;
  // The same text fails as a game map and passes as a launcher map, so the caller has to name the
  // form. The error pointer may be null.
  EXPECT_FALSE(Parse(text, &map, nullptr, VersionForm::kGame));
  map = MustParse(text, VersionForm::kLauncher);
  EXPECT_EQ("1.0.0", GetVersion(map));
}

// ---- Hostile and malformed maps ----

std::string Entry(const std::string& path, const std::string& value) {
  // Pastes path and value into the text unescaped, so the caller must pass them already escaped
  // for JSON. The valid version ensures that the path or the value alone decides.
  return "{\"list\": {\"" + path + "\": " + value + "}, \"version\": \"10077_1_2\"}";
}

// An entry value that passes every check, for cases in which only the path is at fault.
std::string GoodValue() {
  return std::string("{\"md5\": \"") + kMd5A + "\", \"size\": 5}";
}

struct HostileCase {
  const char* name;
  std::string text;
};

TEST(VersionMapParse, HostileMapsFailAsAWhole) {
  const std::string md5 = std::string("\"md5\": \"") + kMd5A + "\"";
  // Backslashes are escaped twice, once for C++ and once for JSON: "..\\\\x" in the source is
  // "..\\x" in the text and "..\x" as a path. The bad sizes include 2147483648, one above the
  // int32_t maximum. Size 0 is refused with an ordinary digest because empty content has one fixed
  // MD5. The last row nests 100000 arrays and must come back as a plain failure, without a throw
  // or an exhausted stack.
  const HostileCase cases[] = {
      {"parent segment", Entry("..\\\\x", GoodValue())},
      {"parent segment with slash", Entry("a/../../x", GoodValue())},
      {"dot segment", Entry("./x", GoodValue())},
      {"drive", Entry("C:\\\\x", GoodValue())},
      {"leading backslash", Entry("\\\\x", GoodValue())},
      {"leading slash", Entry("/x", GoodValue())},
      {"stream name", Entry("a:b", GoodValue())},
      {"UNC", Entry("\\\\\\\\host\\\\share\\\\x", GoodValue())},
      {"device path", Entry("\\\\\\\\?\\\\C:\\\\x", GoodValue())},
      {"device name", Entry("sub/NUL.txt", GoodValue())},
      {"trailing dot", Entry("x.", GoodValue())},
      {"empty segment", Entry("a//b", GoodValue())},
      {"trailing separator", Entry("a/", GoodValue())},
      {"control character", Entry("a\\u0001b", GoodValue())},
      {"embedded NUL", Entry("a\\u0000/../../x", GoodValue())},
      {"empty path", Entry("", GoodValue())},
      {"short md5", Entry("a", "{\"md5\": \"0123\", \"size\": 5}")},
      {"upper-case md5",
       Entry("a", "{\"md5\": \"0123456789ABCDEF0123456789ABCDEF\", \"size\": 5}")},
      {"non-hex md5", Entry("a", "{\"md5\": \"0123456789abcdef0123456789abcdeg\", \"size\": 5}")},
      {"missing md5", Entry("a", "{\"size\": 5}")},
      {"md5 number", Entry("a", "{\"md5\": 5, \"size\": 5}")},
      {"md5 array", Entry("a", "{\"md5\": [], \"size\": 5}")},
      {"negative size", Entry("a", "{" + md5 + ", \"size\": -1}")},
      {"oversized size", Entry("a", "{" + md5 + ", \"size\": 2147483648}")},
      {"huge size", Entry("a", "{" + md5 + ", \"size\": 1e300}")},
      {"fractional size", Entry("a", "{" + md5 + ", \"size\": 1.5}")},
      {"size text", Entry("a", "{" + md5 + ", \"size\": \"5\"}")},
      {"size flag", Entry("a", "{" + md5 + ", \"size\": true}")},
      {"missing size", Entry("a", "{" + md5 + "}")},
      {"size 0 with a non-empty digest", Entry("a", "{" + md5 + ", \"size\": 0}")},
      {"entry not an object", Entry("a", "[1, 2]")},
      {"entry text", Entry("a", "\"x\"")},
      {"list an array", "{\"list\": [], \"version\": \"1_2_3\"}"},
      {"list a text", "{\"list\": \"x\"}"},
      {"root an array", "[]"},
      {"root a text", "\"x\""},
      {"version with separators", "{\"list\": {}, \"version\": \"10077_1_2/../../x\"}"},
      {"version with backslash", "{\"version\": {\"md5\": \"..\\\\1_2_3\"}}"},
      {"version not numbers", "{\"version\": {\"md5\": \"1_2_x\"}}"},
      {"version of five parts", "{\"version\": {\"md5\": \"1_2_3_4_5\"}}"},
      {"version number", "{\"list\": {}, \"version\": 5}"},
      {"version entry without md5", "{\"version\": {\"size\": 1}}"},
      {"version entry a text in the root form", "{\"version\": \"1_2_3\"}"},
      {"not JSON", "{\"list\": {"},
      {"empty text", ""},
      {"deep nesting", std::string(100000, '[')},
  };
  for (const HostileCase& c : cases) {
    // The old entry must be gone after a failure, so a caller cannot mistake it for fresh data.
    VersionMap map = {{"stale", {kMd5A, 1}}};
    std::string error;
    // Starts as true so that a throw, which would skip the assignment, also fails the next check.
    bool parsed = true;
    EXPECT_NO_THROW(parsed = Parse(c.text, &map, &error, VersionForm::kLauncher)) << c.name;
    EXPECT_FALSE(parsed) << c.name;
    EXPECT_TRUE(map.empty()) << c.name;
    EXPECT_NE("", error) << c.name;
  }
}

TEST(VersionMapParse, SafeRelativePathsAreAccepted) {
  // Near misses of the refused paths: dots inside a name are not a parent segment, and CONSOLE and
  // com10 merely begin like device names. The double backslashes are JSON escapes for single ones.
  for (const char* path : {"a", "cef/locales/en-US.pak", "Data\\\\StreamingAssets\\\\x.bundle",
                           "TALO_Data/..hidden", "x..y", "CONSOLE.txt", "com10"}) {
    VersionMap map = MustParse(Entry(path, GoodValue()));
    EXPECT_EQ(1u, map.size()) << path;
  }
}

// A seeded run of random edits of valid maps: the reader never throws, never
// hangs, and whatever it accepts obeys every rule of a map.
TEST(VersionMapParse, MutatedMapsNeverCrashAndAcceptedOnesAreSafe) {
  // Both layouts are represented, so that edits hit the list branch as well as the root branch of
  // the reader.
  const std::string seeds[] = {
      Entry("cef/x.dll", GoodValue()),
      std::string(R"({"version": {"md5": "10077_1_2"}, "a/b": {"md5": ")") + kMd5A +
          R"(", "size": 12}, "c": {"md5": ")" + kMd5B + R"(", "size": 0.0}})",
      std::string(R"({"list": {"p/q/r.bin": {"md5": "d41d8cd98f00b204e9800998ecf8427e",)") +
          R"( "size": 0}, "s": {"md5": ")" + kMd5B + R"(", "size": 99}}, "version": "1_2_3"})",
  };
  // Mostly JSON punctuation, path characters and hex digits, since these are more likely to give a
  // text that still parses. The last two are a control character and a byte that is not valid in
  // UTF-8.
  const char kAlphabet[] = "{}[]:,\"\\/.-_ 0123456789abcdefACnul\x01\xff";
  // The fixed seed makes the same build try the same texts again, so a failure can be reproduced.
  std::mt19937 random(20240611);
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = seeds[random() % 3];
    // Between one and four edits. A few keep the text close to a real map and let it get past the
    // JSON parser.
    int edits = 1 + random() % 4;
    // An erase can remove the last character, and the remainder by text.size() below would then
    // divide by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      size_t at = random() % text.size();
      switch (random() % 4) {
        case 0:
          // The - 1 leaves out the literal's closing NUL.
          text[at] = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
          break;
        case 1:
          text.insert(at, 1, kAlphabet[random() % (sizeof(kAlphabet) - 1)]);
          break;
        case 2:
          // Removes one to eight characters; erase stops at the end of the text, so a position
          // near the end is fine.
          text.erase(at, 1 + random() % 8);
          break;
        default:
          // Copies up to 15 characters of the text to another place, which can produce repeated
          // keys, doubled braces or longer paths.
          text.insert(at, text.substr(random() % text.size(), random() % 16));
          break;
      }
    }
    VersionMap map;
    bool parsed = false;
    // The text is printed on failure, and ASSERT ends the run at the first bad one, so the log is
    // not flooded.
    ASSERT_NO_THROW(parsed = Parse(text, &map, nullptr, VersionForm::kLauncher)) << text;
    if (!parsed) {
      // The rule from the fixed cases holds here too: a refused text leaves nothing in the map.
      ASSERT_TRUE(map.empty()) << text;
      continue;
    }
    ++accepted;
    for (const auto& entry : map) {
      // The version entry carries a version where files have a digest, so the file rules do not
      // apply to it.
      if (entry.first == kVersionKey)
        continue;
      ASSERT_TRUE(RelativePath::IsSafe(entry.first)) << text;
      ASSERT_TRUE(IsValidFileEntry(entry.second.md5, entry.second.size)) << text;
    }
    // What was accepted survives its own written form.
    VersionMap again;
    // The text is written in the list layout, with the version as a root member that does not come
    // back as an entry.
    ASSERT_TRUE(Parse(ToText(map, "1_2_3"), &again, nullptr)) << text;
    // Dropped before the sizes are compared, because only the files survive the round trip; a map
    // of the root layout would otherwise be one entry larger.
    map.erase(kVersionKey);
    ASSERT_EQ(map.size(), again.size()) << text;
  }
  EXPECT_GT(accepted, 0);  // the edits also leave valid maps, so both paths ran
}

// ---- The written form ----

TEST(VersionMapWrite, WrittenFormIsExact) {
  // Holds a version entry on purpose: the writer must skip it and use the version passed as an
  // argument instead.
  VersionMap files = {
      {"launcher.exe", {kMd5A, 10}},
      {"cef/sub/x.dll", {kMd5B, 2147483647}},
      {"version", {"ignored", 0}},
  };
  // Entries are ordered by path, so "cef" comes before "launcher.exe" although it is listed second
  // above. There is no newline after the last brace.
  const std::string expected = std::string("{\n") +
                               "\t\"list\" : \n"
                               "\t{\n"
                               "\t\t\"cef/sub/x.dll\" : \n"
                               "\t\t{\n"
                               "\t\t\t\"md5\" : \"" +
                               kMd5B +
                               "\",\n"
                               "\t\t\t\"size\" : 2147483647\n"
                               "\t\t},\n"
                               "\t\t\"launcher.exe\" : \n"
                               "\t\t{\n"
                               "\t\t\t\"md5\" : \"" +
                               kMd5A +
                               "\",\n"
                               "\t\t\t\"size\" : 10\n"
                               "\t\t}\n"
                               "\t},\n"
                               "\t\"version\" : \"10077_1_2\"\n"
                               "}";
  EXPECT_EQ(expected, ToText(files, "10077_1_2"));
  // An empty map is still a complete document, with the list as {} on a single line.
  EXPECT_EQ("{\n\t\"list\" : {},\n\t\"version\" : \"1.0.0\"\n}", ToText({}, "1.0.0"));
}

TEST(VersionMapWrite, SavedFileLoadsBackAndReplacesTheOldOne) {
  test::TempDir temp;
  const std::wstring path = temp.Join(L"version_map.txt");
  // Longer than the new map, so a save that wrote over the old bytes without cutting the file
  // would leave a tail behind.
  temp.WriteFile(L"version_map.txt", "old content that is much longer than the new one");
  VersionMap files = {{"a/b.txt", {kMd5A, 3}}, {"c.txt", {kEmptyMd5, 0}}};
  ASSERT_TRUE(SaveToFile(path, files, "10077_1_2"));
  EXPECT_EQ(ToText(files, "10077_1_2"), temp.ReadFile(L"version_map.txt"));
  // Loading replaces the map and does not merge into it, as the count of two below confirms.
  VersionMap loaded = {{"stale", {kMd5B, 1}}};
  std::string error;
  ASSERT_TRUE(LoadFromFile(path, &loaded, &error)) << error;
  ASSERT_EQ(2u, loaded.size());
  EXPECT_EQ(kMd5A, loaded["a/b.txt"].md5);
  EXPECT_EQ(3, loaded["a/b.txt"].size);
  EXPECT_EQ(kEmptyMd5, loaded["c.txt"].md5);
}

TEST(VersionMapWrite, FailedSaveIsReportedAndKeepsTheOldFile) {
  test::TempDir temp;
  temp.WriteFile(L"version_map.txt", "old");
  const std::wstring path = temp.Join(L"version_map.txt");
  // Blocks the save through the file's attribute, so the old content can be checked afterwards.
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(SaveToFile(path, {{"a", {kMd5A, 1}}}, "1_2_3"));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("old", temp.ReadFile(L"version_map.txt"));
  // Missing parent folders are not created; the save just reports failure.
  EXPECT_FALSE(SaveToFile(temp.Join(L"missing\\folder\\map.txt"), {}, "1_2_3"));
}

TEST(VersionMapLoad, MissingOrBrokenFilesGiveAnEmptyMap) {
  test::TempDir temp;
  temp.WriteFile(L"broken.txt", "{\"list\": ");
  // A file that cannot be opened and one that cannot be parsed look alike to the caller: false, an
  // empty map and a message.
  for (const wchar_t* name : {L"missing.txt", L"broken.txt"}) {
    VersionMap map = {{"stale", {kMd5A, 1}}};
    std::string error;
    EXPECT_FALSE(LoadFromFile(temp.Join(name), &map, &error)) << name;
    EXPECT_TRUE(map.empty());
    EXPECT_NE("", error);
  }
}

}  // namespace
}  // namespace VersionMapUtil
