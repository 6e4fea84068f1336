// The launcher and a running game (the fake TALO.exe): the game's start from a
// folder with blanks and its command line, the instance checks with and
// without the game, the messages to the game's windows, and a hung game that
// must not stall the worker thread. The launcher's main window is the real
// MainForm built from the launcher's theme on thread 0.
#include <windows.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "forms/main/main_form.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"
#include "tests/support/temp_dir.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/ui_globals.h"

#ifndef TVL_FAKEGAME_EXE
#error "TVL_FAKEGAME_EXE must name the fake game"
#endif

namespace {

using Threads = test::StoreThreads;
using Lines = std::vector<std::string>;

const char kMapDigest[] = "0123456789abcdef0123456789abcdef";

std::string Narrow(const std::wstring& wide) {
  std::string narrow;
  if (!wide.empty()) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                  0, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(n));
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &narrow[0], n,
                          nullptr, nullptr);
  }
  return narrow;
}

// A game folder with blanks in its path holding a copy of the fake game, and
// beside it a decoy "Tarn.exe" that an unquoted start would run instead. Both
// log to one file.
class GameProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(threads_.RunOn(0, [this] {
      ui::MarkupBuilder::InstallGlobalResourceLoader();
      ui::UiGlobals::Startup(std::wstring(TVL_RESOURCES_DIR) + L"\\", nullptr, L"themes\\default\\",
                             L"en");
      store_.SetBoxPresenter(&threads_.box());
      auto* form = new MainForm(&store_);
      main_window_ = form->CreateAndShow();
    }));
    ASSERT_NE(nullptr, main_window_);
    ASSERT_TRUE(::CreateDirectoryW(game_folder_.c_str(), nullptr));
    ASSERT_TRUE(::CopyFileW(TVL_FAKEGAME_EXE, (game_folder_ + L"\\TALO.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(TVL_FAKEGAME_EXE, dir_.Join(L"Tarn.exe").c_str(), FALSE));
    ::SetEnvironmentVariableW(L"TVL_FAKEGAME_LOG", dir_.Join(L"game.log").c_str());
    SetActions(L"exit_after_ms=60000");
    EnvConfig config;
    config.gamePath = game_folder_;
    store_.envConfig = config;
    ASSERT_FALSE(store_.IsGameRunning()) << "a game from elsewhere is running";
  }

  void TearDown() override {
    // The game ends at the latest after its exit_after_ms; end it now.
    if (game_) {
      if (::WaitForSingleObject(game_, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(game_, 1);
        ::WaitForSingleObject(game_, test::kGuardMs);
      }
      ::CloseHandle(game_);
    }
    test::WaitUntil([&] { return !store_.IsGameRunning(); });
    threads_.RunOn(0, [this] {
      if (::IsWindow(main_window_))
        ::DestroyWindow(main_window_);
      store_.SetBoxPresenter(nullptr);
      ui::UiGlobals::Shutdown();
    });
    ::SetEnvironmentVariableW(L"TVL_FAKEGAME_LOG", nullptr);
    ::SetEnvironmentVariableW(L"TVL_FAKEGAME_ACTIONS", nullptr);
  }

  void SetActions(const wchar_t* actions) {
    ::SetEnvironmentVariableW(L"TVL_FAKEGAME_ACTIONS", actions);
  }

  Lines Log() {
    Lines lines;
    std::istringstream text(dir_.ReadFile(L"game.log"));
    for (std::string line; std::getline(text, line);)
      lines.push_back(line);
    return lines;
  }
  bool Logged(const std::string& line) {
    for (const std::string& logged : Log()) {
      if (logged == line)
        return true;
    }
    return false;
  }
  // The value of the first logged line starting with `key` and a blank.
  std::string LogValue(const std::string& key) {
    for (const std::string& line : Log()) {
      if (line.compare(0, key.size() + 1, key + " ") == 0)
        return line.substr(key.size() + 1);
    }
    return std::string();
  }

  // Starts the game the way the idle state does, on thread 1, and waits until
  // it is ready; keeps a handle on its process.
  bool LaunchAndWaitReady(const std::string& argument = kMapDigest) {
    if (!threads_.RunOn(1, [&] { store_.LaunchGame(argument, 0); }))
      return false;
    if (!test::WaitUntil([&] { return Logged("ready") || Logged("hanging"); }))
      return false;
    game_ = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                          static_cast<DWORD>(std::stoul(LogValue("pid"))));
    return game_ != nullptr;
  }

  HWND GameWindow() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(LogValue("window"))));
  }

  test::TempDir dir_;
  const std::wstring game_folder_ = dir_.Join(L"Tarn vale Game");
  LauncherStore store_;
  Threads threads_{&store_, Threads::MainWindow::kNone};
  HWND main_window_ = nullptr;
  HANDLE game_ = nullptr;
};

TEST_F(GameProcessTest, StartsTheGameFromItsFolderAndSeesItRunning) {
  std::vector<int32_t> free_slots = {7};
  EXPECT_EQ(0, store_.CountRunningGames(&free_slots));
  EXPECT_EQ((std::vector<int32_t>{0}), free_slots);
  bool brought = true;
  ASSERT_TRUE(threads_.RunOn(0, [&] { brought = store_.BringGameToFront(); }));
  EXPECT_FALSE(brought);

  ASSERT_TRUE(LaunchAndWaitReady());
  const std::string game = Narrow(game_folder_);
  EXPECT_EQ("\"" + game + "\\TALO.exe\" " + kMapDigest + " win 0|1", LogValue("start"));
  EXPECT_EQ(game + "\\TALO.exe", LogValue("exe"));
  EXPECT_EQ(game, LogValue("cwd"));

  EXPECT_TRUE(store_.IsGameRunning());
  EXPECT_EQ(1, store_.CountRunningGames(&free_slots));
  EXPECT_TRUE(free_slots.empty());
  ASSERT_TRUE(threads_.RunOn(0, [&] { brought = store_.BringGameToFront(); }));
  EXPECT_TRUE(brought);
  EXPECT_TRUE(::IsWindowVisible(GameWindow()));

  ::PostMessageW(GameWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(test::WaitUntil([&] { return !store_.IsGameRunning(); }));
  EXPECT_EQ(0, store_.CountRunningGames(&free_slots));
  EXPECT_EQ((std::vector<int32_t>{0}), free_slots);
  ASSERT_TRUE(threads_.RunOn(0, [&] { brought = store_.BringGameToFront(); }));
  EXPECT_FALSE(brought);
}

struct CommandLineCase {
  const char* name;
  const char* version;
  const wchar_t* platform;  // null: no set_platform
  const char* argument;
  const char* arguments;
};

class GameCommandLine : public GameProcessTest,
                        public testing::WithParamInterface<CommandLineCase> {};

TEST_P(GameCommandLine, FollowsTheVersionAndPlatformRules) {
  const CommandLineCase& c = GetParam();
  const CommandLineOverrides saved = GetCommandLineOverrides();
  CommandLineOverrides overrides;
  if (c.platform) {
    overrides.platform = c.platform;
    overrides.platform_set = true;
  }
  SetCommandLineOverrides(overrides);
  store_.localGameVersion = c.version;
  const bool ready = LaunchAndWaitReady(c.argument);
  SetCommandLineOverrides(saved);
  ASSERT_TRUE(ready);
  EXPECT_EQ("\"" + Narrow(game_folder_) + "\\TALO.exe\" " + c.arguments, LogValue("start"));
}

INSTANTIATE_TEST_SUITE_P(
    LauncherStore,
    GameCommandLine,
    testing::Values(CommandLineCase{"NothingInstalledNoArgument", "", nullptr, "", "empty win 0|1"},
                    CommandLineCase{"Version10076", "10076_1_1", nullptr, kMapDigest, kMapDigest},
                    CommandLineCase{"Version10077", "10077_1_1", nullptr, kMapDigest,
                                    "0123456789abcdef0123456789abcdef win 0|1"},
                    CommandLineCase{"TwoPieces", "10077_1", nullptr, kMapDigest, kMapDigest},
                    CommandLineCase{"SetPlatform", "10077_1_1", L"arm", kMapDigest,
                                    "0123456789abcdef0123456789abcdef arm 0|1"}),
    [](const testing::TestParamInfo<CommandLineCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(GameProcessTest, SlotOneStartsNothing) {
  ASSERT_TRUE(threads_.RunOn(1, [&] { store_.LaunchGame(kMapDigest, 1); }));
  // A game started afterwards is the only one that ever logged a start.
  ASSERT_TRUE(LaunchAndWaitReady());
  int starts = 0;
  for (const std::string& line : Log())
    starts += line.compare(0, 6, "start ") == 0;
  EXPECT_EQ(1, starts);
  EXPECT_FALSE(Logged("already-running"));
}

// The window's game button asks whether a game runs on thread 0 while the
// worker asks for a free slot before it starts one; with no game, neither may
// ever see one (a probe that made the name for a moment was seen by the other
// and the game was not started, with a "too many games" box instead).
TEST_F(GameProcessTest, ProbesOnTwoThreadsAtOnceSeeNoGameThatIsNotThere) {
  constexpr int kRounds = 3000;
  std::atomic<bool> go{false};
  std::atomic<int> seen{0};
  std::thread button([&] {
    while (!go.load()) {
    }
    for (int i = 0; i < kRounds; ++i)
      seen += store_.IsGameRunning() ? 1 : 0;
  });
  std::thread worker([&] {
    while (!go.load()) {
    }
    std::vector<int32_t> free_slots;
    for (int i = 0; i < kRounds; ++i)
      seen += store_.CountRunningGames(&free_slots);
  });
  go = true;
  button.join();
  worker.join();
  EXPECT_EQ(0, seen.load());
}

struct NotifyCase {
  const char* name;
  const wchar_t* actions;
  // How the store knows the game's window afterwards: registered or found by
  // its property (listed), or only by its class (not listed).
  bool listed;
};

class NotifyGame : public GameProcessTest, public testing::WithParamInterface<NotifyCase> {};

TEST_P(NotifyGame, ReachesTheGameWindow) {
  const NotifyCase& c = GetParam();
  SetActions(c.actions);
  ASSERT_TRUE(LaunchAndWaitReady());
  store_.NotifyGame(LauncherMessage::kGamePreDownloadState, 0, 3);
  ASSERT_TRUE(test::WaitUntil([&] { return Logged("recv 2527 0 3"); }));
  const std::vector<HWND> listed = store_.GetGameWindows();
  if (c.listed)
    EXPECT_EQ((std::vector<HWND>{GameWindow()}), listed);
  else
    EXPECT_TRUE(listed.empty());
}

INSTANTIATE_TEST_SUITE_P(
    LauncherStore,
    NotifyGame,
    testing::Values(NotifyCase{"Registered", L"register,exit_after_ms=60000", true},
                    NotifyCase{"FoundByProperty", L"exit_after_ms=60000", true},
                    NotifyCase{"FoundByClass", L"no_property,exit_after_ms=60000", false}),
    [](const testing::TestParamInfo<NotifyCase>& info) { return std::string(info.param.name); });

TEST_F(GameProcessTest, TheMainWindowAnswersTheGamesQuestions) {
  SetActions(L"register,ask,exit_after_ms=60000");
  ASSERT_TRUE(LaunchAndWaitReady());
  // No pre-download runs, so the pre-download area shows its empty page and
  // every answer is zero.
  for (const char* reply : {"recv 2527 0 0", "recv 2529 0 0", "recv 2531 0 0", "recv 2532 0 0"})
    EXPECT_TRUE(test::WaitUntil([&] { return Logged(reply); }))
        << reply << " in " << testing::PrintToString(Log());
  EXPECT_EQ((std::vector<HWND>{GameWindow()}), store_.GetGameWindows());
}

TEST_F(GameProcessTest, AHungGameDoesNotStallTheWorker) {
  SetActions(L"register,hang,exit_after_ms=60000");
  ASSERT_TRUE(LaunchAndWaitReady());
  ASSERT_TRUE(test::WaitUntil([&] { return Logged("hanging"); }));
  ASSERT_EQ((std::vector<HWND>{GameWindow()}), store_.GetGameWindows());
  store_.NotifyGame(LauncherMessage::kGameEcho, 0, 0);
  store_.NotifyGame(LauncherMessage::kGameEcho, 0, 0);
  // Thread 1 gets to the next task once each send has given up.
  EXPECT_TRUE(threads_.Drain(1));
  EXPECT_FALSE(Logged("recv 2532 0 0"));
}

}  // namespace
