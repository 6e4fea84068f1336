/*
 * Runs one table of map texts through both ways of getting a version. ReadVersion takes a file and
 * stores the caller's fallback when it finds no acceptable version, while VersionFromText takes
 * the text itself and returns false instead. The two must agree on every row.
 */
#include "app/data/map_version_text.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace VersionMapUtil {
namespace {

using VersionUtil::VersionForm;

TEST(MapVersionText, ReadsTheVersionOrKeepsTheFallback) {
  // The form decides what is accepted: 2.0.1 passes as kLauncher but not as kGame. If version is
  // an object, its md5 member supplies the text. A version in an object within an array is found,
  // one within a plain nested object is not.
  const struct {
    const char* name;
    const char* content;  // null: no file
    VersionForm form;
    const char* version;
  } cases[] = {
      {"text", R"({"list": {}, "version": "10077_1_2"})", VersionForm::kGame, "10077_1_2"},
      {"object", R"({"version": {"md5": "10077_1_3", "size": 0}})", VersionForm::kGame,
       "10077_1_3"},
      {"dotted launcher", R"({"list": {}, "version": "2.0.1"})", VersionForm::kLauncher, "2.0.1"},
      {"dotted game", R"({"list": {}, "version": "2.0.1"})", VersionForm::kGame, "fallback"},
      {"inside an array", R"({"a": [{"version": "1_2_3"}]})", VersionForm::kGame, "1_2_3"},
      {"inside an object", R"({"a": {"version": "1_2_3"}})", VersionForm::kGame, "fallback"},
      {"no version", R"({"list": {}})", VersionForm::kGame, "fallback"},
      {"null version", R"({"version": null})", VersionForm::kGame, "fallback"},
      {"number", R"({"version": 5})", VersionForm::kGame, "fallback"},
      {"object without md5", R"({"version": {"size": 1}})", VersionForm::kGame, "fallback"},
      {"md5 array", R"({"version": {"md5": []}})", VersionForm::kGame, "fallback"},
      {"path in the version", R"({"version": "..\\1_2_3"})", VersionForm::kLauncher, "fallback"},
      {"not JSON", "version", VersionForm::kGame, "fallback"},
      {"empty file", "", VersionForm::kGame, "fallback"},
      {"missing file", nullptr, VersionForm::kGame, "fallback"},
  };
  for (const auto& c : cases) {
    test::TempDir temp;
    if (c.content)
      temp.WriteFile(L"version_map.txt", c.content);
    // Differs from the fallback, so a call that left the output alone would be noticed.
    std::string version = "stale";
    EXPECT_NO_THROW(ReadVersion(temp.Join(L"version_map.txt"), &version, "fallback", c.form))
        << c.name;
    EXPECT_EQ(c.version, version) << c.name;
    // The same text as a server's answer: found exactly when the file gave it.
    std::string from_text = "stale";
    const bool found = VersionFromText(c.content ? c.content : "", c.form, &from_text);
    // The word "fallback" doubles as the table's mark for not found, so no row may use it as a
    // real version.
    EXPECT_EQ(std::string(c.version) != "fallback", found) << c.name;
    // On failure the output keeps its old value; no fallback is stored here.
    EXPECT_EQ(found ? std::string(c.version) : "stale", from_text) << c.name;
  }
}

}  // namespace
}  // namespace VersionMapUtil
