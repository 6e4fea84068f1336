// The optional files of the save folder that adjust the launcher without a
// new build: "setting.json" (service overrides) and "extra_config.txt" (the
// install package type). Anyone can write them, so every malformed form must
// leave the defaults and never throw.
#include "app/setting_overrides.h"

#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

// Starts each parse from a default-constructed object and returns it even when the parse fails, so
// a test can see whether a refused text left anything behind.
SettingOverrides Parsed(const std::string& text, bool* ok) {
  SettingOverrides overrides;
  *ok = ParseSettingOverrides(text, &overrides);
  return overrides;
}

// The text mixes native forms with one conversion: DlcURLs is a plain string and comes back as a
// one-element list. The unknown key holds an object, a kind that is refused under GateKey, so
// unknown keys have to be skipped without looking at their kind.
TEST(SettingOverrides, TakesEveryKey) {
  bool ok = false;
  SettingOverrides o = Parsed(R"({
    "GateKey": "BETA", "GateURLs": ["http://a/", "http://b/", "http://c/"], "QaGate": true,
    "DisableAutoEnterGame": true, "DlcURLs": "http://cdn/", "ActivityURL": "http://act/",
    "RefreshInterval": 15, "UpdateInterval": 99, "TrackURL": "http://track/",
    "Unknown": {"nested": [1, 2]}})",
                              &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ("BETA", o.GateKey);
  EXPECT_EQ((Strings{"http://a/", "http://b/", "http://c/"}), o.GateURLs);
  EXPECT_TRUE(o.QaGate);
  EXPECT_TRUE(o.DisableAutoEnterGame);
  EXPECT_EQ((Strings{"http://cdn/"}), o.DlcURLs);
  EXPECT_EQ("http://act/", o.ActivityURL);
  EXPECT_EQ(15, o.RefreshInterval);
  EXPECT_EQ(99, o.UpdateInterval);
  EXPECT_EQ("http://track/", o.TrackURL);
}

// One row of the conversion table. The rows are filled by position, so a new field has to go at
// the same place in each of them. The four checked members cover the four target kinds: list,
// flag, number and text.
struct KeyCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores, as gtest demands.
  const char* name;
  const char* text;
  bool ok;
  // Members checked after the parse (defaults when the parse failed).
  Strings gate_urls;
  bool qa_gate;
  int32_t refresh;
  const char* gate_key;
};

class SettingOverridesTable : public testing::TestWithParam<KeyCase> {};

// The member checks run for refused rows too. In FlagAsString the valid GateKey "X" stands before
// the bad QaGate and "" is still expected, so a parser that wrote members as it met them would
// fail here.
TEST_P(SettingOverridesTable, ConvertsOrRefusesTheWholeFile) {
  const KeyCase& c = GetParam();
  bool ok = false;
  SettingOverrides o = Parsed(c.text, &ok);
  EXPECT_EQ(c.ok, ok);
  EXPECT_EQ(c.gate_urls, o.GateURLs);
  EXPECT_EQ(c.qa_gate, o.QaGate);
  EXPECT_EQ(c.refresh, o.RefreshInterval);
  EXPECT_EQ(c.gate_key, o.GateKey);
}

// Numbers are converted loosely but not wrapped: 7.9 gives 7, 2 gives true, and true gives 1. The
// value 4294967296 is 2^32, which would wrap to 0 in 32 bits and look like the default, so only
// the ok column tells a refusal from an overflow.
const KeyCase kKeyCases[] = {
    {"GateUrlsAsOneString",
     R"({"GateURLs": "http://gate/"})",
     true,
     {"http://gate/"},
     false,
     0,
     ""},
    {"GateUrlsNumbersBecomeText", R"({"GateURLs": [1, true]})", true, {"1", "true"}, false, 0, ""},
    {"EmptyArrayClearsTheList", R"({"GateURLs": []})", true, {}, false, 0, ""},
    {"NullKeepsTheDefault", R"({"GateURLs": null, "QaGate": null})", true, {}, false, 0, ""},
    {"FlagFromNumber", R"({"QaGate": 2})", true, {}, true, 0, ""},
    {"FlagZeroIsFalse", R"({"QaGate": 0})", true, {}, false, 0, ""},
    {"NumberAsKeyText", R"({"GateKey": 12})", true, {}, false, 0, "12"},
    {"IntervalKeptAsWritten", R"({"RefreshInterval": 120})", true, {}, false, 120, ""},
    {"IntervalFractionDropped", R"({"RefreshInterval": 7.9})", true, {}, false, 7, ""},
    {"IntervalFromFlag", R"({"RefreshInterval": true})", true, {}, false, 1, ""},
    // A value of a kind without conversion refuses the whole file, also the
    // keys that came before it.
    {"FlagAsString", R"({"GateKey": "X", "QaGate": "yes"})", false, {}, false, 0, ""},
    {"IntervalAsString", R"({"RefreshInterval": "5"})", false, {}, false, 0, ""},
    {"IntervalTooLarge", R"({"RefreshInterval": 4294967296})", false, {}, false, 0, ""},
    {"ObjectAsText", R"({"GateKey": {"a": 1}})", false, {}, false, 0, ""},
    {"ArrayAsText", R"({"TrackURL": ["x"]})", false, {}, false, 0, ""},
    {"ObjectInList", R"({"DlcURLs": ["ok", {"a": 1}]})", false, {}, false, 0, ""},
    {"ObjectAsList", R"({"GateURLs": {"a": "b"}})", false, {}, false, 0, ""},
    {"RootArray", R"(["GateKey", "X"])", false, {}, false, 0, ""},
    {"RootString", R"("GateKey")", false, {}, false, 0, ""},
    {"NotJson", "GateKey=X", false, {}, false, 0, ""},
    {"Empty", "", false, {}, false, 0, ""},
    {"Truncated", R"({"GateKey": "X")", false, {}, false, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(SettingOverrides,
                         SettingOverridesTable,
                         testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                           // Without this generator gtest would number the cases, and a failure
                           // would not say which row it came from.
                           return std::string(info.param.name);
                         });

// The brackets balance, so the text is well-formed JSON and no syntax error can explain the
// refusal. A parser that recursed 100000 levels could exhaust the stack and end the whole test
// process instead of failing one expectation.
TEST(SettingOverrides, DeepNestingIsRefusedWithoutThrowing) {
  std::string deep = "{\"GateURLs\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  SettingOverrides o;
  EXPECT_FALSE(ParseSettingOverrides(deep, &o));
  EXPECT_TRUE(o.GateURLs.empty());
}

// Values out of range become 0 and are not clamped to the nearest bound: 99 stays 99, but 100
// gives 0. The parser keeps 120 as written, so code that uses an interval has to pass it through
// this function first.
TEST(SettingOverrides, IntervalsAreUsedOnlyFromOneToNinetyNineMinutes) {
  const struct {
    int32_t minutes;
    int32_t used;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {42, 42}, {99, 99}, {100, 0}, {120, 0}, {INT32_MIN, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(c.used, UsableIntervalMinutes(c.minutes)) << c.minutes;
}

// The result only says whether the text was JSON, not whether a type was found: a number, an
// object or a missing key returns true and leaves the output alone. A root array is accepted here,
// although ParseSettingOverrides refuses one.
TEST(ExtraConfig, TakesOnlyAStringPackageType) {
  const struct {
    const char* text;
    bool ok;
    const char* type;
  } cases[] = {
      {R"({"install_package_type": "steam"})", true, "steam"},
      {R"({"install_package_type": 3})", true, "kept"},
      {R"({"install_package_type": {"a": 1}})", true, "kept"},
      {R"({"other": "x"})", true, "kept"},
      {R"(["install_package_type"])", true, "kept"},
      {"not json", false, "kept"},
      {"", false, "kept"},
  };
  for (const auto& c : cases) {
    // A non-empty start value, renewed for each row, tells an untouched output from one that was
    // cleared to "".
    std::string type = "kept";
    EXPECT_EQ(c.ok, ParseExtraConfig(c.text, &type)) << c.text;
    EXPECT_EQ(c.type, type) << c.text;
  }
}

// gtest builds a new fixture for each test, so no loaded values carry over. The order of the
// members matters: cwd_ needs the path of dir_, and since destruction runs in reverse, cwd_ goes
// before dir_.
class SaveFolderFiles : public testing::Test {
 protected:
  test::TempDir dir_;
  // The load calls take no path, so the current directory is what leads the store to the files
  // that the tests write through dir_.
  test::ScopedCurrentDirectory cwd_{dir_.path()};
  LauncherStore store_;
};

TEST_F(SaveFolderFiles, MissingFilesKeepTheDefaults) {
  store_.LoadSettingOverrides();
  EXPECT_FALSE(store_.LoadExtraConfig());
  EXPECT_TRUE(store_.GetSettingOverrides().GateURLs.empty());
  EXPECT_EQ("", store_.GetInstallPackageType());
}

// GateURLs is given as one string, so this also takes the string-to-list conversion through the
// store and not just through the parser.
TEST_F(SaveFolderFiles, AreReadFromTheSaveFolder) {
  dir_.WriteFile(L"save\\setting.json", R"({"GateURLs": "http://127.0.0.1:8000/"})");
  dir_.WriteFile(L"save\\extra_config.txt", R"({"install_package_type": "website"})");
  store_.LoadSettingOverrides();
  EXPECT_TRUE(store_.LoadExtraConfig());
  EXPECT_EQ((Strings{"http://127.0.0.1:8000/"}), store_.GetSettingOverrides().GateURLs);
  EXPECT_EQ("website", store_.GetInstallPackageType());
}

// The two files fail in different ways: the first is valid JSON with a flag of the wrong kind, the
// second is not text at all. Reading both back shows that a failed load neither repairs nor
// deletes them.
TEST_F(SaveFolderFiles, MalformedFilesKeepTheDefaultsAndAreLeftAsTheyAre) {
  const std::string setting = "{\"GateKey\": \"X\", \"QaGate\": \"yes\"}";
  // The length is passed because the data starts with a zero byte; built from the pointer alone,
  // the string would end there and be empty.
  const std::string binary("\x00\xff{\x01", 4);
  dir_.WriteFile(L"save\\setting.json", setting);
  dir_.WriteFile(L"save\\extra_config.txt", binary);
  store_.LoadSettingOverrides();
  EXPECT_FALSE(store_.LoadExtraConfig());
  EXPECT_EQ("", store_.GetSettingOverrides().GateKey);
  EXPECT_FALSE(store_.GetSettingOverrides().QaGate);
  EXPECT_EQ("", store_.GetInstallPackageType());
  EXPECT_EQ(setting, dir_.ReadFile(L"save\\setting.json"));
  EXPECT_EQ(binary, dir_.ReadFile(L"save\\extra_config.txt"));
}

}  // namespace
