// launcher.exe (the tests' build: its attribution endpoint and address echo
// at the development server too) against the server's request log, one
// launcher run per case: what one action of the player, or one decision of
// the launcher, sends to the directory service and to the analytics
// endpoints. Each is counted and held to what the launcher is meant to send
// for it: a start of the flow asked once, each report once.
//
// Every run starts the same way: the launcher checks itself (the directory's
// "get/urls"), learns the player's address (the start-open events), rests,
// and its first pre-download poll asks "pre_download" and "get/urls" again
// and learns the game's remote version. Each new rest polls again.
//
// The automatic update is the launcher's own decision, made by every refresh
// of the game button while the update is available and nothing runs. The
// poll sends the button its refresh and then asks for the pre-download's
// version map, which the server holds back: thread 1 waits in that request,
// as it does for seconds on a slow network, while ten more refreshes come.
#include <windows.h>

#include <json/json.h>

#include <cwchar>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/app/launcher_under_way.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"
#include "tests/update/pipeline_fixture.h"
#include "tests/update/pre_download_run.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "tools/driver/tray_menu.h"

namespace {

using test::Demo;
using test::LauncherProcess;
using test::WaitUntil;

// The free space the launcher is told its drives have: 64 GiB.
constexpr wchar_t kRoomyDriveBytes[] = L"68719476736";

// The pre-download area's pages ("tab_predlc"): offered, finished.
constexpr char kPreDownloadOffered[] = "1";
constexpr char kPreDownloadFinished[] = "3";

// The directory service: the game at /cdn/, the next version offered at
// /cdn/pre/ by the pre_download reply and by "PreDlcAddr".
constexpr char kService[] = R"({
    "pre_download": {"info": [{"pc_addr": ["{base}/cdn/pre/"]}]},
    "gate": {"DlcAddr": ["{base}/cdn/"],
             "Others": {"PatchOption": 2, "DlcAddr": ["{base}/cdn/"],
                        "PreDlcAddr": ["{base}/cdn/pre/"]}}})";

// The poll's request for the pre-download's version map, held back while the
// ten refreshes come. Far longer than thread 0 takes for them on a busy
// machine; the test checks that the request was still held after them.
constexpr char kHoldThePoll[] =
    R"([{"path": "/cdn/pre/version_map.txt", "delay_ms": 20000, "times": 1}])";
constexpr int kRefreshes = 10;

enum class Action {
  kNothing,
  // Version 1 installed, the CDN's map names version 2 (with version 1's
  // files, so the update fetches nothing) and "autoUpdate" is on.
  kAutomaticUpdate,
  kPlay,
  kDoubleClickPlay,
  kPreDownload,
  kSettingsChange,
  kTrayRestore,
};

using Counts = std::map<std::string, int>;

struct AskOnceCase {
  const char* name;
  Action action;
  // What the action adds to a run's start.
  Counts added;
  // Games the run starts.
  int games;
};

// What every run sends on its own: its self-check and its first poll ask
// the directory, the address echo is asked once, and its answer brings the
// start-open events.
const Counts kRunStart = {
    {"directory get/urls", 2},
    {"directory pre_download", 1},
    {"address echo", 1},
    {"detail 13", 1},
    {"attribution click_launch_start_open", 1},
};

// A start of the game phase asks the directory once; the rest it ends in
// polls again.
const Counts kFlowAndRest = {
    {"directory get/urls", 2},
    {"directory pre_download", 1},
};

Counts Plus(Counts counts, const Counts& more) {
  for (const auto& entry : more)
    counts[entry.first] += entry.second;
  return counts;
}

const Counts kPlayRow = {
    {"detail 18", 1},
    {"attribution click_launch_play_game", 1},
    {"click click_button play", 1},
    {"launcher step=play", 1},
    // The game's start.
    {"launcher step=pre_install", 1},
};

const AskOnceCase kCases[] = {
    {"GameCurrent", Action::kNothing, {}, 0},
    {"AutomaticUpdate", Action::kAutomaticUpdate,
     Plus(kFlowAndRest,
          {{"detail 20", 1},
           {"attribution click_launch_update_game", 1},
           {"click click_button update", 1},
           {"launcher step=update", 1}}),
     0},
    {"Play", Action::kPlay, Plus(kFlowAndRest, kPlayRow), 1},
    {"DoubleClickPlay", Action::kDoubleClickPlay, Plus(kFlowAndRest, kPlayRow), 1},
    // The pre-download asks "pre_download" for its CDN, which names one.
    {"PreDownload", Action::kPreDownload,
     {{"directory pre_download", 1}, {"launcher step=pre_install", 1}},
     0},
    // The close choice changed to exit.
    {"SettingsChange", Action::kSettingsChange, {{"setting close_set=2 if_autostart=", 1}}, 0},
    // The tray icon's double click checks the launcher again.
    {"TrayRestore", Action::kTrayRestore, kFlowAndRest, 0},
};

void PrintTo(const AskOnceCase& c, std::ostream* out) {
  *out << c.name;
}

// What one logged request was, as the counts name it; empty for requests
// that are not counted (files, maps). A download's measured statistics
// ("pause", "done") go only when a speed was measured, which a download of
// a few kilobytes on loopback may not give: they are not counted.
std::string KindOf(const Json::Value& record) {
  const std::string endpoint = record["endpoint"].asString();
  if (endpoint == "gate")
    return "directory get/urls";
  if (endpoint == "pre_download")
    return "directory pre_download";
  if (endpoint == "echo")
    return "address echo";
  if (endpoint == "attribution")
    return "attribution " + record["params"]["event_name"].asString();
  if (endpoint != "tracking")
    return std::string();
  Json::Value body;
  Json::CharReaderBuilder reader;
  std::string errors;
  std::istringstream text(record["body"].asString());
  if (!Json::parseFromStream(reader, text, &body, &errors))
    return "tracking body that does not parse";
  const std::string family = body["log_type"].asString();
  if (family == "mwrolepclauncherdetail")
    return "detail " + body["action_id"].asString();
  if (family == "mwrolepcstarteruiclick")
    return "click " + body["uitype"].asString() + " " + body["action"].asString();
  if (family == "mwrolepcstartersetting")
    return "setting close_set=" + body["close_set"].asString() +
           " if_autostart=" + body["if_autostart"].asString();
  if (family == "mwrolepclauncher") {
    const std::string action_type = body["action_type"].asString();
    if (action_type == "pause" || action_type == "done")
      return std::string();
    return "launcher step=" + body["step"].asString() +
           (action_type.empty() ? std::string() : " action_type=" + action_type);
  }
  return "tracking " + family;
}

Counts CountKinds(const std::vector<Json::Value>& log) {
  Counts counts;
  for (const Json::Value& record : log) {
    const std::string kind = KindOf(record);
    if (!kind.empty())
      ++counts[kind];
  }
  return counts;
}

// Every count of `expected` is reached in `counts`.
bool Reaches(const Counts& counts, const Counts& expected) {
  for (const auto& entry : expected) {
    auto found = counts.find(entry.first);
    if (found == counts.end() || found->second < entry.second)
      return false;
  }
  return true;
}

std::string Describe(const Counts& counts) {
  std::string text;
  for (const auto& entry : counts)
    text += "\n  " + entry.first + ": " + std::to_string(entry.second);
  return text;
}

int CountLines(const std::string& text, const std::string& start) {
  int count = 0;
  size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, start.size(), start) == 0)
      ++count;
    const size_t end = text.find('\n', at);
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  return count;
}

// The fake game's window, found by the property it sets on it.
HWND FindGameWindow() {
  HWND found = nullptr;
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        if (::GetPropW(window, L"_TVL_GAME_") != window)
          return TRUE;
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

class AskOnceTest : public testing::TestWithParam<AskOnceCase> {
 protected:
  void SetUp() override {
    real_input::Rest();
    const bool update = GetParam().action == Action::kAutomaticUpdate;
    // Installed as version 1 when the CDN's map names version 2 with the
    // same files: an update that fetches nothing and applies nothing.
    ASSERT_NO_FATAL_FAILURE(test::MakePreDownloadRun(dir_, TVL_LAUNCHER_EXE, TVL_FAKEGAME_EXE,
                                                     update ? test::kVersion1 : test::kVersion2,
                                                     &run_));

    server_ = std::make_unique<test::DevServer>(run_.content, run_.work, kService);
    ASSERT_TRUE(server_->started());
    if (update) {
      ASSERT_TRUE(server_->SetFaults(kHoldThePoll));
    }
    // The launcher checks itself again every two minutes, far beyond a
    // case; its first poll is due at once once the system has been up three.
    // The update, the launcher's own decision, ends without starting the
    // game; the player's PLAY starts it all the same.
    Json::Value overrides(Json::objectValue);
    overrides["UpdateInterval"] = 2;
    overrides["DisableAutoEnterGame"] = true;
    Json::Value settings(Json::objectValue);
    settings["closeToHide"] = true;
    settings["autoUpdate"] = true;
    test::WritePreDownloadSettings(run_, *server_, overrides, &settings);
  }

  void TearDown() override {
    real_input::Release();
    real_input::Rest();
    if (HWND game = FindGameWindow()) {
      ::PostMessageW(game, WM_CLOSE, 0, 0);
      WaitUntil([&] { return GameLog().find("\nexit") != std::string::npos; });
    }
  }

  bool Start(LauncherProcess* launcher) {
    const std::string base = server_->base();
    ::SetEnvironmentVariableA("TVL_TEST_SERVICE_BASE", base.c_str());
    ::SetEnvironmentVariableW(L"TVL_FAKEGAME_LOG", dir_.Join(L"game.log").c_str());
    ::SetEnvironmentVariableW(L"TVL_TEST_FREE_BYTES", kRoomyDriveBytes);
    const bool started = launcher->Start(run_.run, L"", dir_.Join(L"trace.txt"), L"launcher.exe",
                                         L"TVL_UI_TEST_SEAM", L"1");
    ::SetEnvironmentVariableA("TVL_TEST_SERVICE_BASE", nullptr);
    ::SetEnvironmentVariableW(L"TVL_FAKEGAME_LOG", nullptr);
    ::SetEnvironmentVariableW(L"TVL_TEST_FREE_BYTES", nullptr);
    return started;
  }

  std::string Steps() const { return dir_.ReadFile(L"trace.txt"); }
  std::string GameLog() const {
    return test::ReadFileContent(dir_.Join(L"game.log"), FILE_SHARE_READ | FILE_SHARE_WRITE);
  }

  // The game button enabled with `text_id`, as the player sees it before a
  // click.
  static bool WaitForGameButton(HWND main, const char* text_id) {
    return WaitUntil([&] {
      std::string tree;
      std::string shown;
      seam::ControlInfo button;
      return seam::Ask(main, seam::kTree, &tree) &&
             seam::FindVisibleControl(tree, "btn_game", &button) && button.enabled &&
             seam::ReadField(tree, "btn_game", "textid", &shown) && shown == text_id;
    });
  }

  static bool WaitForPreDownloadPage(HWND main, const char* page) {
    return WaitUntil(
        [&] {
          std::string tree;
          std::string selected;
          return seam::Ask(main, seam::kTree, &tree) &&
                 seam::ReadField(tree, "tab_predlc", "selected", &selected) && selected == page;
        },
        90000);
  }

  // How often the rule holding the poll has been applied.
  int HoldsApplied() {
    long status = 0;
    std::string reply;
    if (!test::HttpExchange("GET", server_->base() + "/_control/faults", "", &status, &reply) ||
        status != 200)
      return -1;
    Json::Value rules;
    Json::CharReaderBuilder reader;
    std::string errors;
    std::istringstream text(reply);
    if (!Json::parseFromStream(reader, text, &rules, &errors))
      return -1;
    if (rules.isObject())
      rules = rules["rules"];
    return rules.isArray() && !rules.empty() ? rules[0]["applied"].asInt() : -1;
  }

  bool HeldPollAnswered() {
    for (const Json::Value& record : server_->Log()) {
      if (record["path"].asString() == "/cdn/pre/version_map.txt" && !record["fault"].isNull())
        return true;
    }
    return false;
  }

  // Brings the case's action about as the player does (or, for the
  // automatic update, lets the launcher decide again and again).
  void Act(Action action, const LauncherProcess& launcher, HWND main) {
    std::string why;
    switch (action) {
      case Action::kNothing:
        break;
      case Action::kAutomaticUpdate: {
        // Thread 1 waits in the held request; the refresh the poll sent
        // before it has come, or comes, with the ten.
        ASSERT_TRUE(WaitUntil([&] {
          return HoldsApplied() >= 1 && server_->Stats()["in_flight"]["content"].asInt() >= 1;
        })) << "the poll never asked for the pre-download's map; its steps:\n"
            << Steps();
        for (int i = 0; i < kRefreshes; ++i)
          ::PostMessageW(main, LauncherMessage::kGameButtonRefresh, 0, 0);
        ASSERT_TRUE(seam::Sync(main, test::kLauncherWaitMs));
        ASSERT_FALSE(HeldPollAnswered())
            << "thread 1 was free again before the refreshes were handled";
        break;
      }
      case Action::kPlay:
      case Action::kDoubleClickPlay:
        ASSERT_TRUE(WaitForGameButton(main, "STRING_START_GAME")) << Steps();
        ASSERT_TRUE(real_input::ClickControl(main, "btn_game",
                                             action == Action::kDoubleClickPlay, &why))
            << why;
        break;
      case Action::kPreDownload: {
        ASSERT_TRUE(WaitForPreDownloadPage(main, kPreDownloadOffered))
            << "no pre-download offered; its steps:\n"
            << Steps();
        ASSERT_TRUE(test::WaitLaidOut(main, "btn_download_ctrl"));
        ASSERT_TRUE(real_input::ClickControl(main, "btn_download_ctrl", false, &why)) << why;
        HWND confirmation = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
          return (confirmation = test::ShownWindowOf(launcher.pid(), L"PreDlcForm")) != nullptr;
        })) << "the start button opened no confirmation";
        ASSERT_TRUE(WaitUntil([&] {
          std::string tree;
          seam::ControlInfo confirm;
          return seam::Ask(confirmation, seam::kTree, &tree) &&
                 seam::FindVisibleControl(tree, "btn_confirm", &confirm) && confirm.enabled;
        }));
        ASSERT_TRUE(real_input::ClickControl(confirmation, "btn_confirm", false, &why)) << why;
        ASSERT_TRUE(WaitForPreDownloadPage(main, kPreDownloadFinished))
            << "the pre-download never finished; its steps:\n"
            << Steps();
        break;
      }
      case Action::kSettingsChange: {
        ASSERT_TRUE(real_input::ClickControl(main, "btn_settings", false, &why)) << why;
        HWND settings = test::WaitForSettings();
        ASSERT_NE(nullptr, settings) << "the gear opened no settings window";
        ASSERT_TRUE(test::WaitLaidOut(settings, "option_exit"));
        ASSERT_TRUE(real_input::ClickControl(settings, "option_exit", false, &why)) << why;
        ASSERT_TRUE(WaitUntil([&] {
          std::string tree;
          std::string selected;
          return seam::Ask(settings, seam::kTree, &tree) &&
                 seam::ReadField(tree, "option_exit", "selected", &selected) &&
                 selected == "true";
        })) << "the close choice did not take the click";
        ASSERT_TRUE(real_input::ClickControl(settings, "btn_confirm", false, &why)) << why;
        ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(settings) || !::IsWindowVisible(settings); }))
            << "the settings window stayed";
        break;
      }
      case Action::kTrayRestore:
        ::PostMessageW(main, LauncherMessage::kHideToTray, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(main); }));
        ::Sleep(tray_menu::kPlayerPauseMs);  // the player sees the window gone
        ASSERT_TRUE(tray_menu::DoubleClickIcon(&why)) << why;
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(main) != FALSE; }))
            << "the window did not come back";
        break;
    }
  }

  test::TempDir dir_;
  test::PreDownloadRun run_;
  std::unique_ptr<test::DevServer> server_;
};

TEST_P(AskOnceTest, EachActionAsksAndReportsOnce) {
  const AskOnceCase& c = GetParam();
  const Counts expected = Plus(kRunStart, c.added);
  LauncherProcess launcher;
  ASSERT_TRUE(Start(&launcher));
  HWND main = launcher.WaitForShownWindow();
  ASSERT_NE(nullptr, main) << "no main window; its steps:\n" << Steps();
  ASSERT_TRUE(test::WaitLaidOut(main, "btn_game"));
  if (c.action != Action::kAutomaticUpdate) {
    // The player acts once the launcher's start has come to rest.
    ASSERT_TRUE(WaitUntil([&] { return Reaches(CountKinds(server_->Log()), kRunStart); }))
        << "the run's start never sent what it sends:" << Describe(CountKinds(server_->Log()))
        << "\nits steps:\n"
        << Steps();
    ASSERT_TRUE(test::WaitAtRest(main));
  }
  Act(c.action, launcher, main);
  if (HasFatalFailure())
    return;

  // Everything the action calls for has come and the flow rests again; then
  // the launcher ends, so nothing more can come. What is counted then is all
  // the run sent: any repeat of a start or a report came before what
  // follows it (the reports leave in the order they were made).
  const bool reached = WaitUntil([&] { return Reaches(CountKinds(server_->Log()), expected); },
                                 90000);
  EXPECT_TRUE(test::WaitAtRest(main)) << "the flow never came to rest; its steps:\n" << Steps();
  if (c.games > 0) {
    EXPECT_TRUE(WaitUntil([&] { return GameLog().find("\nready") != std::string::npos; }))
        << "no game started";
  }
  std::string why;
  EXPECT_TRUE(launcher.AskToEnd(main, false, &why)) << why;
  real_input::Rest();

  const Counts counts = CountKinds(server_->Log());
  EXPECT_EQ(expected, counts) << (reached ? "" : "(not all came) ") << "expected:"
                              << Describe(expected) << "\nsent:" << Describe(counts)
                              << "\nits steps:\n"
                              << Steps();
  EXPECT_EQ(c.games, CountLines(GameLog(), "start ")) << GameLog();
}

INSTANTIATE_TEST_SUITE_P(Once,
                         AskOnceTest,
                         testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AskOnceCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
