// launcher.exe against the development server, started as a process from a
// temporary folder with the fake game on the CDN: the player's install-and-play
// request (the main window's show message with wParam 1 and lParam 1) installs
// the game and starts it with the version map's digest on its command line.
#include <windows.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/util/utf8_path.h"
#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"
#include "tests/update/pipeline_fixture.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "tools/driver/x_keys.h"

namespace {

constexpr DWORD kWaitMs = 60000;

// The free space the launcher (the tests' build) is told its drives have for
// an install: 64 GiB, well above the 4 GiB an install asks for, whatever the
// machine running the tests has left.
constexpr wchar_t kRoomyDriveBytes[] = L"68719476736";

template <typename Condition>
bool WaitUntil(Condition condition, DWORD wait_ms = kWaitMs) {
  const ULONGLONG deadline = ::GetTickCount64() + wait_ms;
  while (!condition()) {
    if (::GetTickCount64() >= deadline)
      return false;
    ::Sleep(50);
  }
  return true;
}

HWND FindWindowOf(DWORD pid, const wchar_t* property) {
  struct Search {
    DWORD pid;
    const wchar_t* property;
    HWND found;
  } search = {pid, property, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if ((s->pid == 0 || owner == s->pid) && ::GetPropW(window, s->property) == window) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The game's log is read while the game still has it open for writing.
std::string ReadFile(const std::wstring& path) {
  return test::ReadFileContent(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

class Process {
 public:
  ~Process() {
    if (info_.hProcess) {
      if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
        ::TerminateProcess(info_.hProcess, 99);
      ::CloseHandle(info_.hProcess);
      ::CloseHandle(info_.hThread);
    }
  }
  // Starts `program` in `folder`; the launcher writes its steps to `trace`.
  bool Start(const std::wstring& program, const std::wstring& folder, const std::wstring& trace) {
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    ::SetEnvironmentVariableW(L"TVL_STARTUP_TRACE", trace.c_str());
    const bool started = ::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0,
                                          nullptr, folder.c_str(), &startup, &info_) != FALSE;
    ::SetEnvironmentVariableW(L"TVL_STARTUP_TRACE", nullptr);
    return started;
  }
  int WaitForExit() {
    if (::WaitForSingleObject(info_.hProcess, kWaitMs) != WAIT_OBJECT_0)
      return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<int>(code);
  }
  DWORD pid() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_ = {};
};

// The directory service's answer: the CDN on the development server, patches
// allowed.
constexpr char kGameServerRules[] =
    R"({"gate": {"DlcAddr": ["{base}/cdn/"],
                 "Others": {"PatchOption": 2, "DlcAddr": ["{base}/cdn/"]}}})";

// The demo's first version with the fake game as TALO.exe, served from
// `content`; the files served.
test::Files WriteGameContent(const std::wstring& content) {
  test::Files game = test::Demo().v1;
  game["TALO.exe"] = ReadFile(TVL_FAKEGAME_EXE);
  test::WriteCdnContent(content, game, test::kVersion1);
  return game;
}

// The settings of the launcher in `run`: its directory service and tracking
// on `server`.
void WriteSettings(const std::wstring& run, test::DevServer& server) {
  test::WriteTreeFile(run, "save/setting.json",
                      R"({"GateURLs": [")" + server.base() + R"(/gate/"], "TrackURL": ")" +
                          server.base() + R"(/track/json_track"})");
}

// The player's install request (with `play`, the game starts at its end) to
// the launcher whose main window is `window` and whose steps go to `trace`.
// A player asks once the launcher's own check is at rest (a request while it
// runs is not taken), and asks once: a request repeated until one is taken
// would come in late, after the game has started, and ask for another
// update. True once the launcher took it.
bool RequestInstall(HWND window, const std::wstring& trace, bool play) {
  if (!WaitUntil([&] { return ReadFile(trace).find("Flow/at rest\n") != std::string::npos; }))
    return false;
  ::PostMessageW(window, LauncherMessage::kShowMainWindow, 1, play ? 1 : 0);
  return WaitUntil(
      [&] { return ReadFile(trace).find("Flow/game update asked") != std::string::npos; });
}

TEST(PipelineProcess, InstallsAndStartsTheGameOnThePlayersRequest) {
  test::TempDir dir;
  // The launcher's folder, and so the game folder it proposes, named with a
  // blank and letters outside the system code page.
  const std::wstring run = dir.Join(L"Лаунчер 启动器");
  const std::wstring content = dir.Join(L"content");
  ::CreateDirectoryW(run.c_str(), nullptr);
  ::CreateDirectoryW(dir.Join(L"work").c_str(), nullptr);
  ASSERT_TRUE(::CopyFileW(TVL_LAUNCHER_EXE, (run + L"\\launcher.exe").c_str(), FALSE));

  const test::Files game = WriteGameContent(content);
  ASSERT_FALSE(game.at("TALO.exe").empty());
  test::DevServer server(content, dir.Join(L"work"), kGameServerRules);
  ASSERT_TRUE(server.started());
  WriteSettings(run, server);

  const std::wstring game_log = dir.Join(L"game.log");
  ::SetEnvironmentVariableW(L"TVL_FAKEGAME_LOG", game_log.c_str());
  ::SetEnvironmentVariableW(L"TVL_TEST_FREE_BYTES", kRoomyDriveBytes);
  const std::wstring trace = dir.Join(L"steps.txt");
  Process launcher;
  ASSERT_TRUE(launcher.Start(run + L"\\launcher.exe", run, trace));
  ::SetEnvironmentVariableW(L"TVL_FAKEGAME_LOG", nullptr);
  ::SetEnvironmentVariableW(L"TVL_TEST_FREE_BYTES", nullptr);
  HWND window = nullptr;
  ASSERT_TRUE(
      WaitUntil([&] { return (window = FindWindowOf(launcher.pid(), L"_TVL_LAUNCHER_")); }));
  ASSERT_TRUE(RequestInstall(window, trace, true)) << ReadFile(trace);

  const bool started =
      WaitUntil([&] { return ReadFile(game_log).find("ready") != std::string::npos; });
  if (!started) {
    for (const Json::Value& record : server.Log())
      ADD_FAILURE() << record["method"].asString() << " " << record["path"].asString() << " "
                    << record["status"].asInt();
    for (const auto& entry : test::ReadFolder(run))
      ADD_FAILURE() << entry.first << " " << entry.second.size();
  }
  ASSERT_TRUE(started) << "the launcher's steps:\n" << ReadFile(trace);
  const std::wstring game_dir = run + L"\\Tarnvale Game";
  const std::string map = ReadFile(game_dir + L"\\version_map.txt");
  EXPECT_EQ(test::MapText(game, test::kVersion1), map);
  const std::string log = ReadFile(game_log);
  std::string game_dir_utf8;
  ASSERT_TRUE(FileUtil::WideToUtf8Path(game_dir, &game_dir_utf8));
  EXPECT_NE(std::string::npos,
            log.find("start \"" + game_dir_utf8 + "\\TALO.exe\" " + test::Md5Hex(map)))
      << log;
  for (const auto& entry : game) {
    std::wstring relative;
    ASSERT_TRUE(FileUtil::Utf8ToWidePath(entry.first, &relative));
    EXPECT_EQ(test::Md5Hex(entry.second), test::Md5Hex(ReadFile(game_dir + L"\\" + relative)))
        << entry.first;
  }
  // Hidden to the tray for the game: the store asks the window after the
  // game has started, so the game may be ready a moment before.
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(window); }))
      << "the launcher's steps:\n" << ReadFile(trace);

  if (HWND game_window = FindWindowOf(0, L"_TVL_GAME_"))
    ::PostMessageW(game_window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(game_log).find("exit") != std::string::npos; }));
  ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
}

// The game installed, the player clicks PLAY with the real pointer: the
// launcher hides, and the game's window is the foreground window and takes
// the keys the player types (the display's own key events, which reach only
// the window holding its keyboard focus).
TEST(PipelineProcess, ThePlayersPlayPutsTheGameInFrontWithTheKeyboard) {
  test::TempDir dir;
  const std::wstring run = dir.Join(L"run");
  const std::wstring content = dir.Join(L"content");
  ::CreateDirectoryW(run.c_str(), nullptr);
  ::CreateDirectoryW(dir.Join(L"work").c_str(), nullptr);
  ASSERT_TRUE(::CopyFileW(TVL_LAUNCHER_EXE, (run + L"\\launcher.exe").c_str(), FALSE));
  ASSERT_FALSE(WriteGameContent(content).at("TALO.exe").empty());
  test::DevServer server(content, dir.Join(L"work"), kGameServerRules);
  ASSERT_TRUE(server.started());
  WriteSettings(run, server);

  const std::wstring game_log = dir.Join(L"game.log");
  ::SetEnvironmentVariableW(L"TVL_FAKEGAME_LOG", game_log.c_str());
  ::SetEnvironmentVariableW(L"TVL_TEST_FREE_BYTES", kRoomyDriveBytes);
  ::SetEnvironmentVariableW(L"TVL_UI_TEST_SEAM", L"1");
  const std::wstring trace = dir.Join(L"steps.txt");
  Process launcher;
  ASSERT_TRUE(launcher.Start(run + L"\\launcher.exe", run, trace));
  ::SetEnvironmentVariableW(L"TVL_FAKEGAME_LOG", nullptr);
  ::SetEnvironmentVariableW(L"TVL_TEST_FREE_BYTES", nullptr);
  ::SetEnvironmentVariableW(L"TVL_UI_TEST_SEAM", nullptr);
  HWND window = nullptr;
  ASSERT_TRUE(
      WaitUntil([&] { return (window = FindWindowOf(launcher.pid(), L"_TVL_LAUNCHER_")); }));
  ASSERT_TRUE(RequestInstall(window, trace, false)) << ReadFile(trace);
  ASSERT_TRUE(WaitUntil([&] {
    std::string tree;
    std::string text_id;
    seam::ControlInfo button;
    return seam::Ask(window, seam::kTree, &tree) &&
           seam::FindVisibleControl(tree, "btn_game", &button) && button.enabled &&
           seam::ReadField(tree, "btn_game", "textid", &text_id) &&
           text_id == "STRING_START_GAME";
  })) << "the installed game was never offered to play";

  real_input::Rest();
  ASSERT_TRUE(real_input::ClickControl(window, "btn_game"));
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(game_log).find("ready") != std::string::npos; }))
      << "PLAY started no game";
  HWND game = FindWindowOf(0, L"_TVL_GAME_");
  ASSERT_NE(nullptr, game);
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(window); }))
      << "the launcher's steps:\n" << ReadFile(trace);
  EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == game; }, 5000))
      << "the game's window is not in front; its log:\n"
      << ReadFile(game_log);
  EXPECT_NE(std::string::npos, ReadFile(game_log).find("foreground 1")) << ReadFile(game_log);
  std::string why;
  ASSERT_TRUE(x_keys::Type("a", &why)) << why;
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(game_log).find("key 65") != std::string::npos; },
                        5000))
      << "the key did not reach the game; its log:\n"
      << ReadFile(game_log);

  ::PostMessageW(game, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(game_log).find("exit") != std::string::npos; }));
  ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
}

// The player's exit while the directory service has taken the request and
// never answers (its time-out is a minute, tried up to nine times): the
// launcher still ends promptly. The guard is a hang check, far below the
// time-out and well above the two seconds the exit is meant to take.
TEST(PipelineProcess, ExitDuringAStalledDirectoryRequestEndsPromptly) {
  test::TempDir dir;
  const std::wstring run = dir.Join(L"run");
  ::CreateDirectoryW(run.c_str(), nullptr);
  ::CreateDirectoryW(dir.Join(L"work").c_str(), nullptr);
  ::CreateDirectoryW(dir.Join(L"content").c_str(), nullptr);
  ASSERT_TRUE(::CopyFileW(TVL_LAUNCHER_EXE, (run + L"\\launcher.exe").c_str(), FALSE));
  test::DevServer server(dir.Join(L"content"), dir.Join(L"work"), "");
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.SetFaults(R"([{"path": "/gate/*", "stall": true}])"));
  test::WriteTreeFile(run, "save/setting.json",
                      R"({"GateURLs": [")" + server.base() + R"(/gate/"], "TrackURL": ")" +
                          server.base() + R"(/track/json_track"})");

  const std::wstring trace = dir.Join(L"steps.txt");
  Process launcher;
  ASSERT_TRUE(launcher.Start(run + L"\\launcher.exe", run, trace));
  HWND window = nullptr;
  ASSERT_TRUE(
      WaitUntil([&] { return (window = FindWindowOf(launcher.pid(), L"_TVL_LAUNCHER_")); }));
  ASSERT_TRUE(WaitUntil([&] { return server.Stats()["in_flight"]["/gate"].asInt() > 0; }));
  ::Sleep(300);  // well inside the request

  const ULONGLONG asked = ::GetTickCount64();
  ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
  const ULONGLONG took = ::GetTickCount64() - asked;
  std::cout << "exit took " << took << " ms" << std::endl;
  EXPECT_LT(took, 5000u);
}

}  // namespace
