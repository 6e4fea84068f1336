// The game's command line, the process command line, link opening, the
// executable check and the repair, without a running game.
#include "app/game_launcher.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "app/self_update/self_update.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"
#include "tests/app/test_states.h"
#include "tests/support/temp_dir.h"

namespace {

// One row of the table. It pairs the inputs of MakeArguments with the exact command line expected
// from them.
struct ArgumentsCase {
  // The name becomes the ending of the generated test's name, so it has to be unique in the table
  // and hold only letters, digits and underscores.
  const char* name;
  const char* argument;
  const char* version;
  const wchar_t* platform;
  int32_t slot;
  const wchar_t* arguments;
};

class GameArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(GameArguments, FollowTheVersionRule) {
  const ArgumentsCase& c = GetParam();
  EXPECT_EQ(c.arguments, GameLaunch::MakeArguments(c.argument, c.version, c.platform, c.slot));
}

// The limit lies between the first two versioned rows: 10076_1_1 leaves "abc" as it is, while
// 10077_1_1 adds the platform and " 0|1". A version that is not three usable numbers leaves the
// argument alone too, but an empty version gets the addition. An argument that is empty or not
// valid UTF-8 is replaced by the word "empty".
INSTANTIATE_TEST_SUITE_P(
    GameLaunch,
    GameArguments,
    testing::Values(
        ArgumentsCase{"NothingInstalled", "", "", L"win", 0, L"empty win 0|1"},
        ArgumentsCase{"LastVersionWithout", "abc", "10076_1_1", L"win", 0, L"abc"},
        ArgumentsCase{"FirstVersionWith", "abc", "10077_1_1", L"win", 0, L"abc win 0|1"},
        ArgumentsCase{"TwoPieces", "abc", "10077_1", L"win", 0, L"abc"},
        ArgumentsCase{"TrailingSeparator", "abc", "10077_1_", L"win", 0, L"abc"},
        ArgumentsCase{"PieceWithoutDigits", "abc", "x10077_1_1", L"win", 0, L"abc"},
        ArgumentsCase{"FirstPieceTooLarge", "abc", "99999999999_1_1", L"win", 0, L"abc"},
        ArgumentsCase{"OtherPlatform", "abc", "20000_0_0", L"arm", 0, L"abc arm 0|1"},
        ArgumentsCase{"NotUtf8CountsAsEmpty", "\xff", "", L"win", 0, L"empty win 0|1"}),
    [](const testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

// The folder may come with or without a separator at its end. "C:/Games/" also shows that forward
// slashes are turned into backslashes, so both inputs give one form of path.
TEST(GameLaunch, ExecutablePathHasOneSeparator) {
  EXPECT_EQ(L"C:\\Games\\Tarn vale\\TALO.exe", GameLaunch::ExecutablePath(L"C:\\Games\\Tarn vale"));
  EXPECT_EQ(L"C:\\Games\\TALO.exe", GameLaunch::ExecutablePath(L"C:/Games/"));
}

// Without the quotes, Windows could split "C:\Tarn vale\TALO.exe" at its space. With no arguments
// the line ends at the closing quote, with no space after it.
TEST(StartProcess, QuotesTheProgram) {
  EXPECT_EQ(L"\"C:\\Tarn vale\\TALO.exe\" abc win 0|1",
            SysUtil::MakeProcessCommandLine(L"C:\\Tarn vale\\TALO.exe", L"abc win 0|1"));
  EXPECT_EQ(L"\".\\launcher_temp.exe\"",
            SysUtil::MakeProcessCommandLine(L".\\launcher_temp.exe", L""));
}

// With is_key set, the text is looked up in `links` and the address found must still be a web
// link: "Forum_evil" is in the map and is refused all the same. Without is_key the text itself has
// to be the link, so "Privacy" is refused there. The scheme is matched in either case of letters,
// and the address is handed back as it was written.
TEST(GameLaunch, OnlyWebLinksAreOpened) {
  const std::map<std::string, std::string> links = {
      {"Privacy", "https://example.test/privacy"},
      {"Forum_evil", "file:///C:/Windows/System32/calc.exe"},
      {"Forum_upper", "HTTP://EXAMPLE.TEST/"},
  };
  const struct {
    const char* text;
    bool is_key;
    const char* url;  // null: nothing opened
  } cases[] = {
      {"Privacy", true, "https://example.test/privacy"},
      {"Forum_upper", true, "HTTP://EXAMPLE.TEST/"},
      {"Missing", true, nullptr},
      {"Forum_evil", true, nullptr},
      {"", true, nullptr},
      {"https://example.test/news", false, "https://example.test/news"},
      {"hTtPs://x.test", false, "hTtPs://x.test"},
      {"Privacy", false, nullptr},
      {"C:\\Windows\\notepad.exe", false, nullptr},
      {"javascript:alert(1)", false, nullptr},
      {"http:", false, nullptr},
      {"", false, nullptr},
  };
  for (const auto& c : cases) {
    // A refused link must leave the caller's string as it was, which this starting value makes
    // visible.
    std::string url = "unchanged";
    EXPECT_EQ(c.url != nullptr, GameLaunch::ResolveLink(c.text, c.is_key, links, &url)) << c.text;
    EXPECT_EQ(c.url ? c.url : "unchanged", url) << c.text;
  }
}

class GameFolderTest : public testing::Test {
 protected:
  // Only the path is configured here. Nothing is at that path until a test writes a file below it,
  // so a test can begin with the game missing.
  GameFolderTest() {
    EnvConfig config;
    config.gamePath = dir_.Join(L"Tarn vale Game");
    store_.envConfig = config;
  }

  test::TempDir dir_;
  // States made by a test keep a pointer to the journal, so it is declared before the store:
  // members are destroyed in reverse order and the store goes first.
  test::Journal journal_;
  LauncherStore store_;
};

TEST_F(GameFolderTest, GameExeExistsLooksInTheGivenOrTheGameFolder) {
  // An empty argument stands for the configured game folder, which has no executable yet.
  EXPECT_FALSE(store_.GameExeExists(L""));
  dir_.WriteFile(L"Tarn vale Game\\TALO.exe", "MZ");
  dir_.WriteFile(L"other\\readme.txt", "x");
  EXPECT_TRUE(store_.GameExeExists(L""));
  EXPECT_TRUE(store_.GameExeExists(dir_.Join(L"Tarn vale Game")));
  EXPECT_FALSE(store_.GameExeExists(dir_.Join(L"other")));
  // A folder named like the executable is no executable.
  dir_.WriteFile(L"trap\\TALO.exe\\inside.txt", "x");
  EXPECT_FALSE(store_.GameExeExists(dir_.Join(L"trap")));
}

// Each deletion is paired with a file that has to survive, so a repair that deleted too much would
// fail as surely as one that deleted too little.
TEST_F(GameFolderTest, RepairDeletesTheVersionMapAndRemappedFilesThenUpdatesTheGame) {
  dir_.WriteFile(L"Tarn vale Game\\version_map.txt", "{}");
  // These two files differ only in spaces and underscores. The table below maps the underscore
  // name to the name with spaces, and the repair deletes the second and keeps the first.
  dir_.WriteFile(L"Tarn vale Game\\TALO_Data\\Resources\\unity default resources", "r");
  dir_.WriteFile(L"Tarn vale Game\\TALO_Data\\Resources\\unity_default_resources", "listed name");
  dir_.WriteFile(L"Tarn vale Game\\TALO.exe", "MZ");
  dir_.WriteFile(L"outside.txt", "not the game's");
  // The second entry names a file that was not written here, so the repair also has to get past a
  // file that is absent.
  store_.pathRemapTable = {
      {L"TALO_Data/Resources/unity_default_resources",
       L"TALO_Data/Resources/unity default resources"},
      {L"TALO_Data/Plugins/x86_64/VuplexWebViewChromium/Vuplex_WebView.vuplex",
       L"TALO_Data/Plugins/x86_64/VuplexWebViewChromium/Vuplex WebView.vuplex"},
      // A table entry must never reach out of the game folder.
      {L"escape", L"../outside.txt"},
  };
  std::atomic<int> phases_made{0};
  // No phase is -1, so a factory that was not called cannot pass for one called with phase 1.
  std::atomic<int> made_phase{-1};
  store_.SetStateFactoriesForTesting(
      [&](int32_t phase) {
        ++phases_made;
        made_phase = phase;
        return StatePtr(new test::JournalState("prepare", 1, phase, &journal_, &store_));
      },
      nullptr);
  // Set beforehand, so that finding it false at the end proves the repair cleared it.
  store_.enterGameAfterUpdate = true;
  test::StoreThreads threads(&store_, test::StoreThreads::MainWindow::kNone);

  ASSERT_TRUE(threads.RunOn(0, [&] { store_.RepairGame(); }));
  ASSERT_TRUE(threads.Drain(1));

  EXPECT_FALSE(dir_.Exists(L"Tarn vale Game\\version_map.txt"));
  EXPECT_FALSE(dir_.Exists(L"Tarn vale Game\\TALO_Data\\Resources\\unity default resources"));
  EXPECT_TRUE(dir_.Exists(L"Tarn vale Game\\TALO_Data\\Resources\\unity_default_resources"));
  EXPECT_TRUE(dir_.Exists(L"Tarn vale Game\\TALO.exe"));
  EXPECT_EQ("not the game's", dir_.ReadFile(L"outside.txt"));
  // A game update without starting the game.
  EXPECT_EQ(1, phases_made.load());
  EXPECT_EQ(1, made_phase.load());
  EXPECT_FALSE(store_.enterGameAfterUpdate.load());
  // The type is the 1 handed to JournalState by the factory above, and the phase is the one the
  // store asked that factory for.
  EXPECT_EQ(1, store_.GetStateSnapshot().currentType);
  EXPECT_EQ(1, store_.GetStateSnapshot().currentPhase);
  // The state holds pointers to the journal and the store, so it is dropped on thread 1 while
  // `threads` still exists.
  ASSERT_TRUE(threads.RunOn(1, [&] { store_.SetState(nullptr); }));
}

}  // namespace
