// The start-up load: first-run language and game folder, the command-line
// language, the Japanese rule; the choice of the skin archive; the language
// switch and the skin reload across the two application threads.
#include "app/startup_load.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/data/language_tables.h"
#include "app/data/settings_files.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/skin_check.h"
#include "base/thread_registry.h"
#include "gtest/gtest.h"
#include "tests/app/carried_skin.h"
#include "tests/app/test_paths.h"
#include "tests/base/thread_test_util.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/zip_builder.h"
#include "ui/core/language_table.h"
#include "ui/core/ui_globals.h"

namespace {

std::wstring Text(const wchar_t* id) {
  return ui::LanguageTable::GetInstance()->GetText(id);
}

std::string SkinWith(const std::string& english_confirm) {
  test::ZipMember english;
  english.name = "resources/lang/en.ini";
  english.data = "; English\nSTRING_CONFIRM=" + english_confirm + "\n";
  return test::BuildZip({english});
}

TEST(StartupLoad, LanguageFromTheSystemLocale) {
  const std::pair<uint32_t, int32_t> cases[] = {
      {1041, 2},   {1025, 0},   {1028, 4},  {197636, 4}, {2052, 1},  {133124, 1}, {1031, 15},
      {66567, 15}, {3082, 9},   {20490, 9}, {1036, 6},   {2064, 8},  {1042, 3},   {1045, 16},
      {2070, 12},  {1049, 14},  {1054, 11}, {1055, 10},  {1057, 7},  {1066, 5},   {2110, 17},
      {2049, 13},  {15361, 13}, {1033, 0},  {0, 0},      {99999, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.second, LanguageTypeForLocale(c.first)) << c.first;
}

struct FirstStartCase {
  const char* label;
  uint32_t locale_id;
  bool game_beside_launcher;
  const wchar_t* set_language;  // null: no override
  int32_t saved_type;
  int32_t type_in_memory;
  const char* code;
};

void PrintTo(const FirstStartCase& c, std::ostream* os) {
  *os << c.label;
}

class FirstStart : public testing::TestWithParam<FirstStartCase> {
 protected:
  test::TempDir dir_;
};

TEST_P(FirstStart, DecidesLanguageAndGameFolder) {
  const FirstStartCase& c = GetParam();
  if (c.game_beside_launcher)
    dir_.WriteFile(L"TALO.exe", "game");
  test::ScopedCurrentDirectory cwd(dir_.path());
  StartupInputs inputs;
  inputs.locale_id = c.locale_id;
  inputs.launcher_folder = dir_.path() + L"\\";
  if (c.set_language) {
    inputs.overrides.language = c.set_language;
    inputs.overrides.language_set = true;
  }
  LauncherStore store;
  LoadStartupDataWith(&store, inputs);

  EXPECT_TRUE(store.firstRun.load());
  EXPECT_TRUE(store.askCloseChoice.load());
  const EnvConfig config = store.GetEnvConfig();
  EXPECT_EQ(c.type_in_memory, config.languageType);
  EXPECT_EQ(c.code, config.language);
  const std::wstring game_folder =
      c.game_beside_launcher ? dir_.path() : dir_.path() + L"\\Tarnvale Game";
  EXPECT_EQ(game_folder, config.gamePath);

  EnvConfig saved;
  ASSERT_TRUE(SettingsFiles::LoadEnvConfig(dir_.Join(L"save\\EnvConfig.json"), &saved));
  EXPECT_EQ(c.saved_type, saved.languageType);
  EXPECT_EQ(game_folder, saved.gamePath);
  InstallLog log;
  EXPECT_TRUE(SettingsFiles::LoadInstallLog(dir_.Join(L"save\\Log.json"), &log));
  EXPECT_TRUE(log.firstInstall);
  EXPECT_EQ(2u, store.GetPathRemapTable().size());
  EXPECT_EQ(L"AppStore", ui::UiGlobals::GetChannel());
}

const FirstStartCase kFirstStarts[] = {
    {"JapaneseLocaleRunsInEnglish", 1041, false, nullptr, 2, 0, "en"},
    {"ArabicSaudiLocaleIsEnglish", 1025, false, nullptr, 0, 0, "en"},
    {"GermanBesideTheGame", 1031, true, nullptr, 15, 15, "de"},
    {"SetLanguageOverridesTheLocale", 1031, false, L"fr", 15, 6, "fr"},
    {"UnknownSetLanguageChangesNothing", 1031, false, L"xx", 15, 15, "de"},
    {"SetLanguageJapaneseRunsInEnglish", 1049, false, L"ja", 14, 0, "en"},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         FirstStart,
                         testing::ValuesIn(kFirstStarts),
                         [](const testing::TestParamInfo<FirstStartCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(StartupLoad, ALaterStartKeepsTheSavedSettings) {
  test::TempDir dir;
  EnvConfig saved;
  saved.languageType = 25;
  saved.gamePath = L"D:\\Games\\Tarnvale";
  dir.WriteFile(L"save\\EnvConfig.json", SettingsFiles::EnvConfigText(saved));
  test::ScopedCurrentDirectory cwd(dir.path());
  StartupInputs inputs;
  inputs.locale_id = 1041;
  inputs.launcher_folder = dir.path();
  LauncherStore store;
  LoadStartupDataWith(&store, inputs);
  EXPECT_FALSE(store.firstRun.load());
  const EnvConfig config = store.GetEnvConfig();
  // An index outside the table stays, and the interface runs in English.
  EXPECT_EQ(25, config.languageType);
  EXPECT_EQ("en", config.language);
  EXPECT_EQ(L"D:\\Games\\Tarnvale", config.gamePath);
}

TEST(StartupLoad, AnEmptySavedGameFolderIsProposedAgainWithoutSaving) {
  test::TempDir dir;
  const std::string saved_text = SettingsFiles::EnvConfigText(EnvConfig());
  dir.WriteFile(L"save\\EnvConfig.json", saved_text);
  dir.WriteFile(L"TALO.exe", "game");
  test::ScopedCurrentDirectory cwd(dir.path());
  StartupInputs inputs;
  inputs.launcher_folder = dir.path();
  LauncherStore store;
  LoadStartupDataWith(&store, inputs);
  // Only a first run looks for the game beside the launcher.
  EXPECT_EQ(dir.path() + L"\\Tarnvale Game", store.GetEnvConfig().gamePath);
  EXPECT_EQ(saved_text, dir.ReadFile(L"save\\EnvConfig.json"));
}

class SkinArchiveChoice : public testing::Test {
 protected:
  void SetUp() override { ui::UiGlobals::CloseResourceZip(); }
  void TearDown() override { ui::UiGlobals::CloseResourceZip(); }

  // Reads the English texts as the framework's start-up does.
  std::wstring ConfirmText() {
    ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", L"en");
    return Text(L"STRING_CONFIRM");
  }

  test::TempDir dir_;
};

TEST_F(SkinArchiveChoice, AnExternalArchiveIsReadThroughItsCopy) {
  dir_.WriteFile(L"resources.zip", SkinWith("From the update"));
  dir_.WriteFile(L"update\\keep.txt", "");
  test::ScopedCurrentDirectory cwd(dir_.path());
  EXPECT_EQ(SkinArchiveSource::kExternalCopy,
            OpenPreferredSkinArchive(::GetModuleHandleW(nullptr)));
  EXPECT_TRUE(dir_.Exists(L"update\\tmp_resources.zip"));
  // An update may replace the archive while the skin is open.
  EXPECT_TRUE(::DeleteFileW(dir_.Join(L"resources.zip").c_str()));
  EXPECT_EQ(L"From the update", ConfirmText());
}

TEST_F(SkinArchiveChoice, WithoutAnUsableExternalArchiveTheEmbeddedOneIsUsed) {
  struct Case {
    const char* label;
    bool external;
    bool update_folder;
    std::string bytes;
  };
  const Case cases[] = {
      {"no resources.zip", false, true, ""},
      {"no update folder for the copy", true, false, SkinWith("external")},
      {"damaged resources.zip", true, true, "PK\x03\x04 damaged"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    if (c.external)
      dir.WriteFile(L"resources.zip", c.bytes);
    // A copy an earlier run read its skin from.
    if (c.update_folder)
      dir.WriteFile(L"update\\tmp_resources.zip", SkinWith("earlier"));
    test::ScopedCurrentDirectory cwd(dir.path());
    EXPECT_EQ(SkinArchiveSource::kEmbedded, OpenPreferredSkinArchive(::GetModuleHandleW(nullptr)))
        << c.label;
    // The embedded archive is the skin this build packed.
    EXPECT_EQ(L"CONFIRM", ConfirmText()) << c.label;
    // No copy of an archive not in use stays in the update folder.
    EXPECT_FALSE(dir.Exists(L"update\\tmp_resources.zip")) << c.label;
  }
}

// An archive in use is dropped (the launcher's skin cannot be built from it,
// or the update removed it): its copy goes with it.
TEST_F(SkinArchiveChoice, TheCopyGoesWithTheArchive) {
  dir_.WriteFile(L"resources.zip", SkinWith("From the update"));
  dir_.WriteFile(L"update\\keep.txt", "");
  test::ScopedCurrentDirectory cwd(dir_.path());
  ASSERT_EQ(SkinArchiveSource::kExternalCopy,
            OpenPreferredSkinArchive(::GetModuleHandleW(nullptr)));
  ASSERT_TRUE(dir_.Exists(L"update\\tmp_resources.zip"));
  EXPECT_EQ(SkinArchiveSource::kEmbedded,
            OpenPreferredSkinArchive(::GetModuleHandleW(nullptr), false));
  EXPECT_FALSE(dir_.Exists(L"update\\tmp_resources.zip"));
  EXPECT_TRUE(dir_.Exists(L"resources.zip"));
}

// A text an outside language file lacks or leaves empty is the carried
// file's text of the same language; the texts it has are its own. So too
// for another language loaded later.
TEST_F(SkinArchiveChoice, TextsAnOutsideLanguageFileLacksAreTheCarriedOnes) {
  struct Case {
    const char* label;
    std::string english;
    std::string german;
    const wchar_t* confirm;
    const wchar_t* confirm_de;
  };
  const Case cases[] = {
      {"one unknown text", "STRING_NOTHING=x\n", "STRING_NOTHING=x\n", L"CONFIRM", L"BESTÄTIGEN"},
      {"empty texts", "STRING_CONFIRM=\n", "STRING_CONFIRM=  \n", L"CONFIRM", L"BESTÄTIGEN"},
      {"texts of its own", "STRING_CONFIRM=Mine\n", "STRING_CONFIRM=Meins\n", L"Mine",
       L"Meins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    test::ZipMember english, german;
    english.name = "resources/lang/en.ini";
    english.data = c.english;
    german.name = "resources/lang/de.ini";
    german.data = c.german;
    dir.WriteFile(L"resources.zip", test::BuildZip({english, german}));
    dir.WriteFile(L"update\\keep.txt", "");
    test::ScopedCurrentDirectory cwd(dir.path());
    ASSERT_EQ(SkinArchiveSource::kExternalCopy,
              OpenPreferredSkinArchive(::GetModuleHandleW(nullptr)));
    EXPECT_EQ(c.confirm, ConfirmText());
    // A text only the carried file has.
    EXPECT_FALSE(Text(L"STRING_CANCEL").empty());
    ui::UiGlobals::SetLanguage(L"de");
    ui::UiGlobals::ReloadSkin(std::wstring(), nullptr);
    EXPECT_EQ(c.confirm_de, Text(L"STRING_CONFIRM"));
    ui::UiGlobals::CloseResourceZip();
  }
}

// The check of an outside archive inflates a bounded total over all the
// theme and language members together, each of them within its own bound,
// and keeps to its time on a monotonic clock, which it reads as it goes.
TEST_F(SkinArchiveChoice, TheChecksInflatedBytesAndTimeAreBounded) {
  const std::string sixteen_mib(16u << 20, '\0');
  struct Case {
    const char* label;
    int members;
    // Milliseconds the clock moves at each reading.
    uint64_t tick_ms;
    bool accepted;
  };
  const Case cases[] = {
      {"three members of 16 MiB", 3, 0, true},
      {"five members of 16 MiB", 5, 0, false},
      {"a clock that moves 1 s a reading", 3, 1000, false},
      {"a clock that moves 1 ms a reading", 3, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    std::vector<test::ZipMember> members(1);
    members[0].name = "resources/lang/en.ini";
    members[0].data = "STRING_CONFIRM=Mine\n";
    for (int i = 0; i < c.members; ++i) {
      test::ZipMember padding;
      padding.name = "resources/themes/default/main/padding" + std::to_string(i) + ".bin";
      padding.data = sixteen_mib;
      members.push_back(padding);
    }
    dir.WriteFile(L"resources.zip", test::BuildZip(members));
    dir.WriteFile(L"update\\keep.txt", "");
    test::ScopedCurrentDirectory cwd(dir.path());
    ASSERT_EQ(SkinArchiveSource::kExternalCopy,
              OpenPreferredSkinArchive(::GetModuleHandleW(nullptr)));
    ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", L"en");
    uint64_t now = 5000;
    SkinCheckBounds bounds;
    bounds.clock_ms = [&now, &c] { return now += c.tick_ms; };
    std::string why;
    EXPECT_EQ(c.accepted, CheckSkinArchive({}, L"en", &why, bounds)) << why;
    ui::UiGlobals::CloseResourceZip();
  }
}

TEST_F(SkinArchiveChoice, WithNeitherTheTreeOnDiskIsRead) {
  dir_.WriteFile(L"resources\\lang\\en.ini", "STRING_CONFIRM=From disk\n");
  test::ScopedCurrentDirectory cwd(dir_.path());
  // A module without the skin resource.
  EXPECT_EQ(SkinArchiveSource::kNone, OpenPreferredSkinArchive(::GetModuleHandleW(L"kernel32")));
  EXPECT_FALSE(ui::UiGlobals::HasResourceZip());
  EXPECT_EQ(L"From disk", ConfirmText());
}

TEST(LanguageSwitch, TheCurrentCodeReloadsNothingAndAnotherReloadsItsTexts) {
  test::TempDir dir;
  test::ScopedCurrentDirectory cwd(dir.path());
  OpenPreferredSkinArchive(::GetModuleHandleW(nullptr));
  ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", L"en");
  // A reload would drop this override with the texts it belongs to.
  ui::LanguageTable::GetInstance()->SetOverride(L"STRING_CONFIRM", L"kept");
  LauncherStore store;
  EXPECT_FALSE(store.ApplyLanguage(L"en"));
  EXPECT_EQ(L"kept", Text(L"STRING_CONFIRM"));

  EXPECT_TRUE(store.ApplyLanguage(L"de"));
  EXPECT_EQ(L"de", ui::UiGlobals::GetLanguage());
  EXPECT_EQ(L"BESTÄTIGEN", Text(L"STRING_CONFIRM"));
  EXPECT_EQ(L"Tarnvale Sans CN Bold", ui::UiGlobals::GetConfiguredFontFace(4));
  ui::UiGlobals::CloseResourceZip();
}

// What the settings leave in the store when the player picks a language.
void SetLanguageCode(LauncherStore* store, const std::string& code) {
  pbase::AutoLock hold(store->lock);
  store->envConfig.language = code;
}

// The common configuration the build packs into the skin archive, read as
// the launcher reads it at start-up, for every interface language.
TEST(SkinResources, ThePackedCommonConfigurationGivesTitlesAndLinks) {
  test::TempDir dir;
  test::ScopedCurrentDirectory cwd(dir.path());
  ui::UiGlobals::CloseResourceZip();
  ASSERT_EQ(SkinArchiveSource::kEmbedded, OpenPreferredSkinArchive(::GetModuleHandleW(nullptr)));
  ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", L"en");
  for (int i = 0; i < kLanguageCount; ++i) {
    LauncherStore store;
    SetLanguageCode(&store, kLanguageCodes[i]);
    ASSERT_TRUE(store.LoadCommonConfig()) << kLanguageCodes[i];
    pbase::AutoLock hold(store.lock);
    EXPECT_FALSE(store.titleTexts["title_main"].empty()) << kLanguageCodes[i];
    EXPECT_FALSE(store.titleTexts["title_sub"].empty()) << kLanguageCodes[i];
    for (const char* key : {"Privacy", "Service"})
      EXPECT_EQ(0u, store.linkUrls[key].find("https://")) << kLanguageCodes[i] << " " << key;
    ASSERT_FALSE(store.jumpLinks.empty()) << kLanguageCodes[i];
    EXPECT_EQ("FAQ", store.jumpLinks.back().linkKey);
    for (const JumpLinkInfo& link : store.jumpLinks) {
      EXPECT_EQ(0u, store.linkUrls[link.linkKey].find("https://")) << link.linkKey;
      EXPECT_FALSE(link.Tooltips.empty()) << link.linkKey;
    }
  }
  ui::UiGlobals::CloseResourceZip();
}

// Thread 0 with a UI loop and a main window that counts the full-refresh
// messages it gets, and thread 1 with a plain loop, both registered.
class ReloadThreads {
 public:
  explicit ReloadThreads(LauncherStore* store)
      : store_(store),
        ui_(
            "MainThread",
            [this] {
              pbase::ThreadRegistry::RegisterThread(0);
              WNDCLASSW window_class = {};
              window_class.lpfnWndProc = &CountReloads;
              window_class.hInstance = ::GetModuleHandleW(nullptr);
              window_class.lpszClassName = L"TvlReloadCounter";
              ::RegisterClassW(&window_class);
              window_ = ::CreateWindowExW(0, L"TvlReloadCounter", L"", 0, 0, 0, 10, 10, nullptr,
                                          nullptr, window_class.hInstance, nullptr);
              store_->mainWindow = window_;
            },
            [this] {
              store_->mainWindow = nullptr;
              ::DestroyWindow(window_);
              ui::UiGlobals::CloseResourceZip();
              pbase::ThreadRegistry::UnregisterThread();
            }),
        worker_(
            "MiscThread",
            [] { pbase::ThreadRegistry::RegisterThread(1); },
            [] { pbase::ThreadRegistry::UnregisterThread(); }) {
    reloads_ = 0;
    ui_.StartWithLoop(pbase::MessageLoop::kUILoop);
    worker_.Start();
  }
  ~ReloadThreads() {
    worker_.Stop();
    ui_.Stop();
  }

  // Runs `task` on thread 0 and waits until it and everything it posted to
  // thread 0 before returning has run.
  bool RunOnUi(std::function<void()> task) {
    auto done = std::make_shared<pbase::test::Event>();
    pbase::ThreadRegistry::PostTask(0, [task, done] {
      task();
      pbase::ThreadRegistry::PostTask(0, [done] { done->Signal(); });
    });
    return done->Wait();
  }

  DWORD worker_thread_id() const { return worker_.thread_id(); }
  static int reloads() { return reloads_; }

 private:
  static LRESULT CALLBACK CountReloads(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == LauncherMessage::kReloadAll)
      ++reloads_;
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }

  static int reloads_;
  LauncherStore* store_;
  HWND window_ = nullptr;
  pbase::test::TestThread ui_;
  pbase::test::TestThread worker_;
};

int ReloadThreads::reloads_ = 0;

std::string OverrideConfig(const std::string& confirm, const std::string& title) {
  return R"({"OverwriteStrings": [{"key": "STRING_CONFIRM", "value": ")" + confirm +
         R"("}], "Titles": {"en": {"title_main": ")" + title + R"("}}})";
}

std::wstring MainTitle(LauncherStore* store) {
  pbase::AutoLock hold(store->lock);
  return store->titleTexts["title_main"];
}

// A skin reload after an update replaced the archive: the new archive's
// texts, its common configuration with the override texts on top of them,
// and the main window told to refresh only when that configuration was read.
// The worker gets its continuation either way.
TEST(SkinReload, ReopensTheArchiveOnThread0AndContinuesOnThread1) {
  struct Case {
    const char* label;
    bool with_config;
    const wchar_t* confirm;
    const wchar_t* title;
    int reloads;
  };
  const Case cases[] = {
      {"with a common configuration", true, L"Overridden", L"New title", 1},
      {"without one", false, L"Reloaded", L"Old title", 0},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.WriteFile(L"update\\keep.txt", "");
    test::ScopedCurrentDirectory cwd(dir.path());
    LauncherStore store;
    store.skinArchiveChanged = 1;
    ASSERT_TRUE(store.ApplyCommonConfig(OverrideConfig("Old", "Old title")));
    ReloadThreads threads(&store);
    ASSERT_TRUE(threads.RunOnUi([] {
      OpenPreferredSkinArchive(::GetModuleHandleW(nullptr));
      ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", L"en");
    }));

    // The update put a new archive beside the launcher.
    std::vector<test::ZipMember> members = test::CarriedSkin();
    ASSERT_FALSE(members.empty());
    for (test::ZipMember& member : members) {
      if (member.name == "resources/lang/en.ini")
        member.data = "; English\nSTRING_CONFIRM=Reloaded\n";
      if (member.name == "resources/themes/default/common_config.json") {
        if (c.with_config)
          member.data = OverrideConfig("Overridden", "New title");
        else
          member.name = "resources/themes/default/unused.json";
      }
    }
    dir.WriteFile(L"resources.zip", test::BuildZip(members));
    pbase::test::Event continued;
    DWORD continued_on = 0;
    store.ReloadResourcesThen([&] {
      continued_on = ::GetCurrentThreadId();
      continued.Signal();
    });
    ASSERT_TRUE(continued.Wait()) << c.label;
    ASSERT_TRUE(threads.RunOnUi([] {})) << c.label;
    EXPECT_EQ(threads.worker_thread_id(), continued_on) << c.label;
    EXPECT_EQ(0, store.skinArchiveChanged.load()) << c.label;
    EXPECT_EQ(c.confirm, Text(L"STRING_CONFIRM")) << c.label;
    EXPECT_EQ(c.title, MainTitle(&store)) << c.label;
    EXPECT_EQ(c.reloads, ReloadThreads::reloads()) << c.label;
  }
}

// The language switch reads the common configuration again after loading
// the new language's texts, and tells the main window only when it could.
TEST(LanguageSwitch, ReadsTheCommonConfigurationAgainForTheNewTexts) {
  test::TempDir dir;
  dir.WriteFile(L"resources\\lang\\en.ini", "STRING_CONFIRM=Confirm\n");
  dir.WriteFile(L"resources\\lang\\de.ini", "STRING_CONFIRM=Bestätigen\n");
  dir.WriteFile(L"resources\\lang\\fr.ini", "STRING_CONFIRM=Confirmer\n");
  dir.WriteFile(L"resources\\themes\\default\\common_config.json",
                R"({"OverwriteStrings": [{"key": "STRING_CONFIRM", "value": "Los"}],
                    "Titles": {"de": {"title_main": "Deutsch"}, "en": {"title_main": "English"}}})");
  test::ScopedCurrentDirectory cwd(dir.path());
  LauncherStore store;
  ReloadThreads threads(&store);
  ASSERT_TRUE(threads.RunOnUi([&] {
    ui::UiGlobals::CloseResourceZip();
    ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", L"en");
    SetLanguageCode(&store, "de");
    EXPECT_TRUE(store.ApplyLanguage(L"de"));
  }));
  EXPECT_EQ(L"Los", Text(L"STRING_CONFIRM"));
  EXPECT_EQ(L"Deutsch", MainTitle(&store));
  EXPECT_EQ(1, ReloadThreads::reloads());

  // Without a readable configuration the new texts come without overrides,
  // the titles stay and the window is not told.
  ::DeleteFileW(dir.Join(L"resources\\themes\\default\\common_config.json").c_str());
  ASSERT_TRUE(threads.RunOnUi([&] {
    SetLanguageCode(&store, "fr");
    EXPECT_TRUE(store.ApplyLanguage(L"fr"));
    EXPECT_FALSE(store.ApplyLanguage(L"fr"));
  }));
  EXPECT_EQ(L"Confirmer", Text(L"STRING_CONFIRM"));
  EXPECT_EQ(L"Deutsch", MainTitle(&store));
  EXPECT_EQ(1, ReloadThreads::reloads());
}

// A configuration that overrides tens of thousands of texts sets every one of
// them, the last of an id winning, at start and again with the new texts of
// each language switch.
TEST(LanguageSwitch, EveryOneOfThousandsOfOverridesIsSetAgainWithTheNewTexts) {
  const int kIds = 10000;
  auto id = [](int i) { return "STRING_FILLER_" + std::to_string(i); };
  std::string english = "STRING_CONFIRM=Confirm\n", german = "STRING_CONFIRM=Bestätigen\n";
  std::string config = R"({"OverwriteStrings": [)";
  for (int i = 0; i < kIds; ++i) {
    english += id(i) + "=English " + std::to_string(i) + "\n";
    german += id(i) + "=Deutsch " + std::to_string(i) + "\n";
    config += R"({"key": ")" + id(i) + R"(", "value": "First )" + std::to_string(i) + R"("},)";
  }
  // A second value for every third id, later in the file.
  for (int i = 0; i < kIds; i += 3)
    config += R"({"key": ")" + id(i) + R"(", "value": "Later )" + std::to_string(i) + R"("},)";
  config += R"({"key": "STRING_CONFIRM", "value": "Los"}]})";
  test::TempDir dir;
  dir.WriteFile(L"resources\\lang\\en.ini", english);
  dir.WriteFile(L"resources\\lang\\de.ini", german);
  dir.WriteFile(L"resources\\themes\\default\\common_config.json", config);
  test::ScopedCurrentDirectory cwd(dir.path());
  LauncherStore store;
  ReloadThreads threads(&store);
  auto every_override_set = [&] {
    for (int i = 0; i < kIds; ++i) {
      const std::wstring expected = (i % 3 == 0 ? L"Later " : L"First ") + std::to_wstring(i);
      const std::string narrow = id(i);
      const std::wstring text = Text(std::wstring(narrow.begin(), narrow.end()).c_str());
      if (text != expected) {
        ADD_FAILURE() << narrow << ": " << std::string(text.begin(), text.end());
        return;
      }
    }
    EXPECT_EQ(L"Los", Text(L"STRING_CONFIRM"));
  };
  ASSERT_TRUE(threads.RunOnUi([&] {
    ui::UiGlobals::CloseResourceZip();
    ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", L"en");
    EXPECT_TRUE(store.LoadCommonConfig());
  }));
  every_override_set();
  ASSERT_TRUE(threads.RunOnUi([&] {
    SetLanguageCode(&store, "de");
    EXPECT_TRUE(store.ApplyLanguage(L"de"));
  }));
  every_override_set();
  EXPECT_EQ(1, ReloadThreads::reloads());
}

}  // namespace
