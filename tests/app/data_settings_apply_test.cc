/*
 * Checks how an edited settings record is merged into the current one and what the caller is told
 * about it. ApplySettingsRecord copies the edits into current and returns flags and setting
 * strings, where an empty string means that the setting did not change. Because current is updated
 * by each call, the tests chain calls and expect only the newest edit to be reported. Autostart
 * goes through a callback, which a fake replaces here so that the registry is not touched.
 */
#include "app/data/settings_apply.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/data/settings_files.h"
#include "tests/support/temp_dir.h"

namespace {

// Records what the settings apply asks of the registry.
struct FakeAutostart {
  // The answer the writer gives; false plays a registry that refuses the change.
  bool succeeds = true;
  // Every requested state in order, so that missing and surplus calls both show.
  std::vector<bool> calls;
  // The returned function captures this, so the fake must outlive every use of the writer.
  AutostartWriter Writer() {
    return [this](bool enable) {
      calls.push_back(enable);
      return succeeds;
    };
  }
};

TEST(ApplySettings, UnchangedRecordChangesNothing) {
  EnvConfig current;
  current.gamePath = L"C:\\Game";
  FakeAutostart autostart;
  SettingsChange change = ApplySettingsRecord(&current, current, autostart.Writer());
  EXPECT_FALSE(change.changed);
  EXPECT_FALSE(change.languageChanged || change.gameLimitChanged || change.preDownloadLimitChanged);
  EXPECT_EQ("", change.autostartSetting);
  EXPECT_EQ("", change.closeSetting);
  EXPECT_TRUE(autostart.calls.empty());
}

TEST(ApplySettings, EachFieldReportsItsOwnChange) {
  EnvConfig current;
  current.closeToHide = true;
  EnvConfig edited = current;
  edited.closeToHide = false;
  FakeAutostart autostart;
  SettingsChange change = ApplySettingsRecord(&current, edited, autostart.Writer());
  EXPECT_TRUE(change.changed);
  // Turning closeToHide off is reported as "2", not as "0" as autostart does.
  EXPECT_EQ("2", change.closeSetting);
  EXPECT_EQ("", change.autostartSetting);
  EXPECT_FALSE(current.closeToHide);

  edited.downloadLimit = true;
  edited.downloadSpeed = 300;
  change = ApplySettingsRecord(&current, edited, autostart.Writer());
  EXPECT_TRUE(change.gameLimitChanged);
  EXPECT_FALSE(change.preDownloadLimitChanged);
  EXPECT_EQ(300, change.gameLimit);
  EXPECT_EQ(0, change.preDownloadLimit);  // its limit is off

  // The pre-download limit is still switched off, yet a new speed alone counts as a change. The
  // game limit is not reported again, because the previous call already copied it into current.
  edited.predlcSpeed = 100;
  change = ApplySettingsRecord(&current, edited, autostart.Writer());
  EXPECT_TRUE(change.preDownloadLimitChanged);
  EXPECT_FALSE(change.gameLimitChanged);
  EXPECT_EQ(100, current.predlcSpeed);

  edited.autoUpdate = false;
  edited.gamePath = L"E:\\Tarnvale";
  change = ApplySettingsRecord(&current, edited, autostart.Writer());
  EXPECT_TRUE(change.changed);
  EXPECT_FALSE(current.autoUpdate);
  EXPECT_EQ(L"E:\\Tarnvale", current.gamePath);
  EXPECT_TRUE(autostart.calls.empty());
}

TEST(ApplySettings, LanguageCodeFollowsTheIndex) {
  EnvConfig current;
  EnvConfig edited = current;
  edited.languageType = 12;
  // No writer is needed as long as automaticStart is the same in both records.
  SettingsChange change = ApplySettingsRecord(&current, edited, nullptr);
  EXPECT_TRUE(change.languageChanged);
  EXPECT_EQ("pt_BR", current.language);
  // An index outside the language table is kept as given; only the derived code falls back to
  // "en".
  edited.languageType = 25;
  ApplySettingsRecord(&current, edited, nullptr);
  EXPECT_EQ(25, current.languageType);
  EXPECT_EQ("en", current.language);
}

TEST(ApplySettings, AutostartSticksOnlyWhenTheRegistryTakesIt) {
  EnvConfig current;
  EnvConfig edited = current;
  edited.automaticStart = true;
  FakeAutostart failing;
  failing.succeeds = false;
  SettingsChange change = ApplySettingsRecord(&current, edited, failing.Writer());
  EXPECT_FALSE(current.automaticStart);
  EXPECT_EQ("0", change.autostartSetting);
  EXPECT_TRUE(change.changed);  // the file is still saved
  EXPECT_EQ(std::vector<bool>{true}, failing.calls);

  FakeAutostart working;
  // The failed attempt left current.automaticStart false, so the same edited record still differs
  // and reaches the writer again.
  change = ApplySettingsRecord(&current, edited, working.Writer());
  EXPECT_TRUE(current.automaticStart);
  EXPECT_EQ("1", change.autostartSetting);

  edited.automaticStart = false;
  change = ApplySettingsRecord(&current, edited, working.Writer());
  EXPECT_FALSE(current.automaticStart);
  EXPECT_EQ("0", change.autostartSetting);
  EXPECT_EQ((std::vector<bool>{true, false}), working.calls);
}

TEST(ApplySettings, SavesOnlyWhenSomethingChanged) {
  test::TempDir temp;
  const std::wstring path = SettingsFiles::PathIn(temp.path(), SettingsFiles::kEnvConfigName);
  EnvConfig current;
  // Starts as true so that the false below must have been written by the call.
  bool saved = true;
  ApplySettingsAndSave(&current, current, path, &saved);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(temp.Exists(SettingsFiles::kEnvConfigName));

  EnvConfig edited = current;
  edited.closeToHide = true;
  ApplySettingsAndSave(&current, edited, path, &saved);
  EXPECT_TRUE(saved);
  EnvConfig loaded;
  ASSERT_TRUE(SettingsFiles::LoadEnvConfig(path, &loaded));
  EXPECT_TRUE(loaded.closeToHide);
}

}  // namespace
