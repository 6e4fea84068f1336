/*
 * Exercises the JSON helpers in three steps: parsing text, searching a parsed value, and saving
 * and loading files in a temporary folder. Most checks start from an output that already holds
 * something, because what a failure does to it is part of the contract. A failed Parse or
 * ReadStringListFile leaves the caller's value alone, whereas a failed FindStringList empties the
 * list. Malformed input has to come back as false and not as an exception.
 */
#include "app/util/json_util.h"

#include <gtest/gtest.h>

#include "app/util/file_replace.h"
#include "app/util/file_util.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace JsonUtil {
namespace {

using test::Narrow;

// A failed parse marks the test as failed but does not stop it, and the caller goes on with a null
// value. ASSERT_TRUE cannot be used here, since it returns from the function without a value.
Json::Value ParseOrDie(const std::string& text) {
  Json::Value value;
  std::string error;
  EXPECT_TRUE(Parse(text, &value, &error)) << text << ": " << error;
  return value;
}

// Nested(2) gives "[[]]". The brackets balance, so depth alone can make the reader refuse the
// text.
std::string Nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// ---- Parsing ----

TEST(JsonUtilParse, ValidText) {
  Json::Value value;
  // Success has to clear an old message, and the last check of this test shows that a null error
  // pointer is accepted.
  std::string error = "stale";
  ASSERT_TRUE(Parse("{\"version\": \"1_2_3\", \"n\": 5}", &value, &error));
  EXPECT_EQ("", error);
  EXPECT_EQ("1_2_3", value["version"].asString());
  EXPECT_TRUE(Parse("[]", &value, nullptr));
}

struct MalformedCase {
  const char* name;
  std::string text;
};

TEST(JsonUtilParse, MalformedTextNeverThrowsNorTouchesTheValue) {
  // The binary text is built with its length because it contains a zero byte, at which a plain
  // literal would be cut short.
  const MalformedCase cases[] = {
      {"empty", ""},
      {"open object", "{"},
      {"missing value", "{\"a\":}"},
      {"unterminated string", "[\"abc"},
      {"bare word", "nul"},
      {"binary", std::string("\xff\xfe\x00\x01", 4)},
      {"nested past the reader's limit", Nested(100000)},
      {"objects nested past the limit", std::string(5000, '{')},
  };
  for (const MalformedCase& c : cases) {
    Json::Value value("untouched");
    std::string error;
    // Starts as true, so a Parse that throws before giving a result fails the next check as well.
    bool parsed = true;
    EXPECT_NO_THROW(parsed = Parse(c.text, &value, &error)) << c.name;
    EXPECT_FALSE(parsed) << c.name;
    EXPECT_EQ("untouched", value.asString()) << c.name;
    // A message is demanded only where there was some text to complain about.
    if (!c.text.empty()) {
      EXPECT_NE("", error) << c.name;
    }
  }
}

// ---- Searching ----

TEST(JsonUtilFindKey, SearchesTopLevelMembersAndArraysOnly) {
  // "options" sorts before "servers", yet its DlcAddr is passed over because it sits in a plain
  // object. The first element of "servers" lacks the key, so the search goes on to the second.
  Json::Value reply = ParseOrDie(R"({
      "servers": [{"name": "a"}, {"DlcAddr": "http://dlc.tarnvale.example/"}],
      "options": {"DlcAddr": "hidden in an object"}
  })");
  Json::Value found;
  ASSERT_TRUE(FindKey(reply, "DlcAddr", &found));
  EXPECT_EQ("http://dlc.tarnvale.example/", found.asString());

  Json::Value only_object = ParseOrDie(R"({"options": {"DlcAddr": "x"}})");
  EXPECT_FALSE(FindKey(only_object, "DlcAddr", &found));
  EXPECT_FALSE(FindKey(Json::Value("text"), "DlcAddr", &found));
  EXPECT_FALSE(FindKey(ParseOrDie("[{\"DlcAddr\": 1}]"), "DlcAddr", &found));  // not an object
}

TEST(JsonUtilFindKey, NullMembersArePassedOverInNameOrder) {
  // Json::Value keeps members sorted by name, so the order in this text does not matter. The
  // number and the string in "a" are stepped over to reach its third element.
  Json::Value reply = ParseOrDie(R"({
      "key": null,
      "b": [{"key": "from b"}],
      "a": [7, "text", {"key": "from a"}]
  })");
  Json::Value found;
  ASSERT_TRUE(FindKey(reply, "key", &found));
  EXPECT_EQ("from a", found.asString());  // "a" comes before "b"; the null "key" is skipped
}

TEST(JsonUtilFindStringList, ArraysAndSingleValues) {
  Json::Value reply = ParseOrDie(R"({
      "urls": ["http://one/", "http://two/"],
      "single": "http://only/",
      "mixed": ["x", 5, true, null],
      "bad": ["x", {"y": 1}],
      "nested": [["x"]],
      "empty": [],
      "object": {"a": 1}
  })");
  std::vector<std::string> list = {"stale"};
  EXPECT_TRUE(FindStringList(reply, "urls", &list));
  EXPECT_EQ((std::vector<std::string>{"http://one/", "http://two/"}), list);
  EXPECT_TRUE(FindStringList(reply, "single", &list));
  EXPECT_EQ(std::vector<std::string>{"http://only/"}, list);
  // Plain values are turned into text: 5 becomes "5", true becomes "true" and null becomes an
  // empty string.
  EXPECT_TRUE(FindStringList(reply, "mixed", &list));
  EXPECT_EQ((std::vector<std::string>{"x", "5", "true", ""}), list);
  for (const char* name : {"bad", "nested", "empty", "object", "missing"}) {
    // Refilled on each pass to show that a refusal empties the list. In "bad" a single object
    // refuses the whole list, so not even the "x" before it is kept.
    list = {"stale"};
    EXPECT_FALSE(FindStringList(reply, name, &list)) << name;
    EXPECT_TRUE(list.empty()) << name;
  }
}

// ---- Files ----

TEST(JsonUtilFiles, StyledFilesListMembersInNameOrderWithTabs) {
  test::TempDir temp;
  Json::Value map;
  map["version"] = "1_0_3";
  map["list"]["data/a.bin"]["md5"] = "d41d8cd98f00b204e9800998ecf8427e";
  map["list"]["data/a.bin"]["size"] = 0;
  const std::string path = Narrow(temp.Join(L"version_map.txt"));
  ASSERT_TRUE(WriteStyledFile(path, map));

  std::string text = temp.ReadFile(L"version_map.txt");
  // "version" was set first above, so this order comes from sorting by name and not from
  // insertion.
  EXPECT_LT(text.find("\"list\""), text.find("\"version\""));
  EXPECT_NE(std::string::npos, text.find("\n\t\"version\" : \"1_0_3\""));
  // One tab for each level: "md5" lies inside "list" and then "data/a.bin", which makes three.
  EXPECT_NE(std::string::npos, text.find("\n\t\t\t\"md5\""));
  EXPECT_EQ(map, ParseOrDie(text));
}

TEST(JsonUtilFiles, StringListsRoundTrip) {
  test::TempDir temp;
  const std::string path = Narrow(temp.Join(L"cef_update.txt"));
  // The entries that could get lost or altered on the way: an empty string, characters that JSON
  // must escape, and a name in UTF-8 beyond ASCII.
  const std::vector<std::string> list = {"cef/libcef.dll", "", "quote\" back\\slash",
                                         "\xe4\xb8\xad\xe6\x96\x87.pak"};
  ASSERT_TRUE(WriteStringListFile(path, list));
  EXPECT_EQ('[', temp.ReadFile(L"cef_update.txt")[0]);

  std::vector<std::string> read = {"earlier"};
  ASSERT_TRUE(ReadStringListFile(path, &read));  // appended
  std::vector<std::string> expected = {"earlier"};
  expected.insert(expected.end(), list.begin(), list.end());
  EXPECT_EQ(expected, read);

  // An empty list is still a valid file that loads as nothing, unlike the file without content
  // that the next test expects to be refused.
  ASSERT_TRUE(WriteStringListFile(path, {}));
  read.clear();
  EXPECT_TRUE(ReadStringListFile(path, &read));
  EXPECT_TRUE(read.empty());
}

TEST(JsonUtilFiles, MalformedListFilesAreRefusedAndKept) {
  test::TempDir temp;
  const MalformedCase cases[] = {
      {"empty", ""},
      {"object", "{\"a\": \"b\"}"},
      {"string", "\"cef/libcef.dll\""},
      {"object element", "[\"a\", {\"b\": 1}]"},
      {"array element", "[[\"a\"]]"},
      {"truncated", "[\"a\", \"b"},
      {"deep nesting", Nested(100000)},
      {"binary", std::string("\x00\x1f\x8b\x08", 4)},
  };
  for (const MalformedCase& c : cases) {
    temp.WriteFile(L"list.txt", c.text);
    // Two of the cases begin with a good "a" before the fault, so this also shows that no part of
    // a refused list is added.
    std::vector<std::string> read = {"kept"};
    bool ok = true;
    EXPECT_NO_THROW(ok = ReadStringListFile(Narrow(temp.Join(L"list.txt")), &read)) << c.name;
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(std::vector<std::string>{"kept"}, read) << c.name;
    EXPECT_EQ(c.text, temp.ReadFile(L"list.txt")) << c.name;  // reading never loses the file
  }
  std::vector<std::string> read;
  EXPECT_FALSE(ReadStringListFile(Narrow(temp.Join(L"missing.txt")), &read));
}

TEST(JsonUtilFiles, InterruptedSaveStillLoadsTheOldFile) {
  test::TempDir temp;
  const std::wstring wide_path = temp.Join(L"font_update.txt");
  const std::string path = Narrow(wide_path);
  ASSERT_TRUE(WriteStringListFile(path, {"old.ttf"}));

  // Crash between writing the temporary file and moving it into place.
  ASSERT_TRUE(FileUtil::WriteTemporaryFor(wide_path, "[\"new.ttf\""));
  std::vector<std::string> read;
  ASSERT_TRUE(ReadStringListFile(path, &read));
  EXPECT_EQ(std::vector<std::string>{"old.ttf"}, read);

  // The leftover temporary file must not get in the way of the next save.
  ASSERT_TRUE(WriteStringListFile(path, {"newer.ttf"}));
  read.clear();
  ASSERT_TRUE(ReadStringListFile(path, &read));
  EXPECT_EQ(std::vector<std::string>{"newer.ttf"}, read);
}

TEST(JsonUtilFiles, FailedWritesAreReported) {
  test::TempDir temp;
  // The folder "missing" is not created, so both writers have to report failure and not make the
  // folder themselves.
  const std::string path = Narrow(temp.Join(L"missing\\EnvConfig.json"));
  EXPECT_FALSE(WriteStyledFile(path, Json::Value(Json::objectValue)));
  EXPECT_FALSE(WriteStringListFile(path, {"a"}));
}

}  // namespace
}  // namespace JsonUtil
