/*
 * Covers the three small files the launcher keeps its state in: the JSON settings, the JSON
 * install log and the plain gid text. Loading overlays the members found onto a record that the
 * caller has already filled, so defaults survive missing or unusable members. A text that does not
 * parse at all returns false and leaves the settings record as it was. Saving is compared byte for
 * byte and then loaded again, which ties the writer and the reader together.
 */
#include "app/data/settings_files.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace SettingsFiles {
namespace {

TEST(EnvConfigFile, FirstRunKeepsTheDefaults) {
  test::TempDir temp;
  EnvConfig config;
  // False only says that no file was read; the record stays usable with its defaults.
  EXPECT_FALSE(LoadEnvConfig(PathIn(temp.path(), kEnvConfigName), &config));
  EXPECT_EQ(0, config.languageType);
  EXPECT_TRUE(config.autoUpdate);
  EXPECT_EQ(4096, config.downloadSpeed);
  EXPECT_EQ(4096, config.predlcSpeed);
  EXPECT_EQ("en", config.language);
  // PathIn adds a backslash only when the folder does not already end in one.
  EXPECT_EQ(temp.path() + L"\\EnvConfig.json", PathIn(temp.path() + L"\\", kEnvConfigName));
}

TEST(EnvConfigFile, SavedFormIsExactAndLoadsBack) {
  test::TempDir temp;
  const std::wstring path = PathIn(temp.path(), kEnvConfigName);
  EnvConfig config;
  config.languageType = 15;
  // Mixes backslashes, a Latin letter and a Chinese character, so that JSON escaping and the
  // conversion to and from wide text are both exercised.
  config.gamePath = L"D:\\Spiele\\Tarnvale \u00e4\u601d";
  config.closeToHide = true;
  config.predlcLimit = true;
  config.predlcSpeed = 512;
  config.language = "de";
  ASSERT_TRUE(SaveEnvConfig(path, config));
  // Members come in alphabetical order, indented by tabs, with no newline after the last brace.
  // The language code is set above but has no line here, because it is not stored.
  EXPECT_EQ(
      "{\n"
      "\t\"autoUpdate\" : true,\n"
      "\t\"automaticStart\" : false,\n"
      "\t\"closeToHide\" : true,\n"
      "\t\"downloadLimit\" : false,\n"
      "\t\"downloadSpeed\" : 4096,\n"
      // The writer's defaults escape every character beyond ASCII.
      "\t\"gamePath\" : \"D:\\\\Spiele\\\\Tarnvale \\u00e4\\u601d\",\n"
      "\t\"languageType\" : 15,\n"
      "\t\"predlcLimit\" : true,\n"
      "\t\"predlcSpeed\" : 512\n"
      "}",
      temp.ReadFile(kEnvConfigName));
  EnvConfig loaded;
  ASSERT_TRUE(LoadEnvConfig(path, &loaded));
  EXPECT_EQ(15, loaded.languageType);
  EXPECT_EQ(config.gamePath, loaded.gamePath);
  EXPECT_TRUE(loaded.closeToHide);
  EXPECT_TRUE(loaded.predlcLimit);
  EXPECT_EQ(512, loaded.predlcSpeed);
  EXPECT_EQ("en", loaded.language);  // derived by the caller, never read
}

TEST(EnvConfigFile, MembersOfTheWrongTypeAreIgnored) {
  // Each row lists the full expected record, where 0, 4096, false and "keep" mean that the member
  // was ignored. 2048.0 counts as an integer because it has no fraction, while 2147483648 is one
  // above the int32_t maximum and is dropped. Language indexes 25 and -3 are stored unchecked, so
  // whoever turns them into a code has to handle the range. An array or a text at the root is
  // valid JSON without members, hence success with nothing changed.
  const struct {
    const char* text;
    int32_t language_type;
    int32_t download_speed;
    bool close_to_hide;
    const wchar_t* game_path;
  } cases[] = {
      {R"({"downloadSpeed": 2048.0})", 0, 2048, false, L"keep"},
      {R"({"closeToHide": 1})", 0, 4096, false, L"keep"},
      {R"({"closeToHide": true})", 0, 4096, true, L"keep"},
      {R"({"languageType": 25})", 25, 4096, false, L"keep"},
      {R"({"languageType": -3})", -3, 4096, false, L"keep"},
      {R"({"languageType": 2147483648})", 0, 4096, false, L"keep"},
      {R"({"languageType": "3"})", 0, 4096, false, L"keep"},
      {R"({"languageType": 1.5})", 0, 4096, false, L"keep"},
      {R"({"downloadSpeed": true})", 0, 4096, false, L"keep"},
      {R"({"downloadSpeed": null})", 0, 4096, false, L"keep"},
      {R"({"downloadSpeed": [1]})", 0, 4096, false, L"keep"},
      {R"({"gamePath": "C:\\Games"})", 0, 4096, false, L"C:\\Games"},
      {R"({"gamePath": 5})", 0, 4096, false, L"keep"},
      {"{\"gamePath\": \"\xff\xfe\"}", 0, 4096, false, L"keep"},
      {R"({"gamePath": {"a": 1}})", 0, 4096, false, L"keep"},
      {"[1, 2, 3]", 0, 4096, false, L"keep"},
      {"\"text\"", 0, 4096, false, L"keep"},
  };
  for (const auto& c : cases) {
    EnvConfig config;
    // A value that differs from the empty default, so that a kept path can be told from a cleared
    // one.
    config.gamePath = L"keep";
    bool ok = false;
    EXPECT_NO_THROW(ok = ParseEnvConfig(c.text, &config)) << c.text;
    EXPECT_TRUE(ok) << c.text;
    EXPECT_EQ(c.language_type, config.languageType) << c.text;
    EXPECT_EQ(c.download_speed, config.downloadSpeed) << c.text;
    EXPECT_EQ(c.close_to_hide, config.closeToHide) << c.text;
    EXPECT_EQ(c.game_path, config.gamePath) << c.text;
  }
}

TEST(EnvConfigFile, UnparsableFilesChangeNothing) {
  test::TempDir temp;
  // The fourth text holds a complete languageType member and lacks only the closing brace. It
  // still must not reach the record, so members are taken only after the whole text has parsed.
  for (const char* text : {"", "{", "not json", "{\"languageType\": 3", "\"\\ud800"}) {
    temp.WriteFile(kEnvConfigName, text);
    EnvConfig config;
    config.languageType = 7;
    EXPECT_FALSE(LoadEnvConfig(PathIn(temp.path(), kEnvConfigName), &config)) << text;
    EXPECT_EQ(7, config.languageType) << text;
  }
}

TEST(EnvConfigFile, FailedSaveIsReportedAndKeepsThePlayersFile) {
  test::TempDir temp;
  temp.WriteFile(kEnvConfigName, "{\"languageType\": 3}");
  const std::wstring path = PathIn(temp.path(), kEnvConfigName);
  // The read-only attribute makes the save fail without needing special rights or a full disk.
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(SaveEnvConfig(path, EnvConfig()));
  // Lifted again because Windows refuses to delete a file while it is read-only.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("{\"languageType\": 3}", temp.ReadFile(kEnvConfigName));
  // Saving does not create the folder; it has to exist beforehand.
  EXPECT_FALSE(SaveEnvConfig(PathIn(temp.Join(L"missing"), kEnvConfigName), EnvConfig()));
}

TEST(InstallLogFile, SavedFormIsExactAndLoadsBack) {
  test::TempDir temp;
  const std::wstring path = PathIn(temp.path(), kInstallLogName);
  InstallLog log;
  log.firstInstall = false;
  // Above the 32-bit range, and the speed below is the largest uint64_t, so a detour through a
  // 32-bit integer or a double would show in the text.
  log.downloadSize = 5000000000ull;
  log.downloadSpeed = 18446744073709551615ull;
  log.downloadTime = 42;
  log.downloadVersion = "10077_1_2";
  ASSERT_TRUE(SaveInstallLog(path, log));
  EXPECT_EQ(
      "{\n"
      "\t\"downloadSize\" : 5000000000,\n"
      "\t\"downloadSpeed\" : 18446744073709551615,\n"
      "\t\"downloadTime\" : 42,\n"
      "\t\"downloadVersion\" : \"10077_1_2\",\n"
      "\t\"firstInstall\" : false\n"
      "}",
      temp.ReadFile(kInstallLogName));
  InstallLog loaded;
  ASSERT_TRUE(LoadInstallLog(path, &loaded));
  EXPECT_FALSE(loaded.firstInstall);
  EXPECT_EQ(5000000000ull, loaded.downloadSize);
  EXPECT_EQ(18446744073709551615ull, loaded.downloadSpeed);
  EXPECT_EQ(42u, loaded.downloadTime);
  EXPECT_EQ("10077_1_2", loaded.downloadVersion);
}

TEST(InstallLogFile, CountersMustBeNonNegativeIntegers) {
  // 7.0 is taken as 7, but -1, 1.5 and 1e30 do not fit an unsigned 64-bit integer and leave the
  // counter at 99. The flag must be a real boolean: 0 is ignored and firstInstall stays true.
  const struct {
    const char* text;
    uint64_t size;
    bool first_install;
  } cases[] = {
      {R"({"downloadSize": 7})", 7, true},
      {R"({"downloadSize": 7.0})", 7, true},
      {R"({"downloadSize": -1})", 99, true},
      {R"({"downloadSize": 1.5})", 99, true},
      {R"({"downloadSize": "7"})", 99, true},
      {R"({"downloadSize": 1e30})", 99, true},
      {R"({"firstInstall": 0})", 99, true},
      {R"({"firstInstall": false})", 99, false},
      {"[]", 99, true},
  };
  for (const auto& c : cases) {
    InstallLog log;
    // Neither zero nor a value from the table, so a counter that was kept is easy to recognise.
    log.downloadSize = 99;
    EXPECT_TRUE(ParseInstallLog(c.text, &log)) << c.text;
    EXPECT_EQ(c.size, log.downloadSize) << c.text;
    EXPECT_EQ(c.first_install, log.firstInstall) << c.text;
  }
  InstallLog log;
  EXPECT_FALSE(ParseInstallLog("{", &log));
}

TEST(GidFile, LauncherCopyWinsAndBytesStayAsTheyAre) {
  test::TempDir temp;
  const std::wstring save = temp.Join(L"save");
  const std::wstring game = temp.Join(L"game");
  // Neither copy exists yet, and that gives an empty text, not an error.
  EXPECT_EQ("", LoadGid(save, game));
  EXPECT_EQ("", LoadGid(save, L""));
  temp.WriteFile(L"game\\save\\gid.txt", "from-game\n");
  // With no copy in the launcher's folder, the one under the game's save subfolder is used, line
  // end included.
  EXPECT_EQ("from-game\n", LoadGid(save, game));
  EXPECT_EQ("from-game\n", LoadGid(save, game + L"\\"));
  // The length 9 has to be given, since a string built from the bare literal would stop at the NUL
  // after three characters.
  temp.WriteFile(L"save\\gid.txt", std::string(" 12\0 34\r\n", 9));
  // Both copies exist now, and the one from the first folder is returned with its spaces, NUL and
  // line end untouched.
  EXPECT_EQ(std::string(" 12\0 34\r\n", 9), LoadGid(save, game));
}

}  // namespace
}  // namespace SettingsFiles
