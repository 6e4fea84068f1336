// launcher.exe at rest with version 2 of the demo game installed and version
// 3 offered for pre-download by the development server, ended while a
// pre-download window is open: the confirmation its start button opens, or
// the popup its progress page shows while the pointer rests on the hint box.
// The exit comes as the request a second launcher and the tray menu send, or
// through the real tray menu; the process is gone at once and a new launcher
// shows its window. Killed while the pre-download runs, again and again, each
// new launcher asks the directory service at once. Everything the player does
// here is real input.
#include <windows.h>

#include <json/json.h>

#include <tlhelp32.h>

#include <cwchar>
#include <iostream>
#include <memory>
#include <string>

#include "app/launcher_message.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"
#include "tests/update/pipeline_fixture.h"
#include "tests/update/pre_download_run.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"

namespace {

using test::Demo;
using test::LauncherProcess;
using test::WaitUntil;

// The pre-download area's pages ("tab_predlc"): offered, then downloading.
constexpr char kOffered[] = "1";
constexpr char kDownloading[] = "2";

// The directory service: the game at /cdn/, the next version at /cdn/pre/,
// named by the pre_download reply and by "PreDlcAddr".
constexpr char kService[] = R"({
    "pre_download": {"info": [{"pc_addr": ["{base}/cdn/pre/"]}]},
    "gate": {"DlcAddr": ["{base}/cdn/"],
             "Others": {"PatchOption": 2, "DlcAddr": ["{base}/cdn/"],
                        "PreDlcAddr": ["{base}/cdn/pre/"]}}})";

enum class Open { kConfirmation, kPopup };

struct PreDownloadExitCase {
  const char* name;
  Open open;
  bool through_tray_menu;
};

// The confirmation's button enabled, as the player sees it before a click.
bool WaitForConfirmButton(HWND confirmation) {
  return WaitUntil([&] {
    std::string tree;
    seam::ControlInfo confirm;
    return seam::Ask(confirmation, seam::kTree, &tree) &&
           seam::FindVisibleControl(tree, "btn_confirm", &confirm) && confirm.enabled;
  });
}

class PreDownloadExitTest : public testing::TestWithParam<PreDownloadExitCase> {
 protected:
  void SetUp() override {
    real_input::Rest();
    // Version 2 served and installed, version 3 offered beside it.
    ASSERT_NO_FATAL_FAILURE(
        test::MakePreDownloadRun(dir_, TVL_LAUNCHER_EXE, TVL_FAKEGAME_EXE, test::kVersion2, &run_));
    server_ = std::make_unique<test::DevServer>(run_.content, run_.work, kService);
    ASSERT_TRUE(server_->started());
    // Asked every minute: the idle state's first poll for a pre-download is
    // then due once the system has been up two minutes, not half an hour.
    Json::Value overrides(Json::objectValue);
    overrides["UpdateInterval"] = 1;
    const Json::Value settings(Json::objectValue);
    test::WritePreDownloadSettings(run_, *server_, overrides, &settings);
  }
  void TearDown() override {
    real_input::Release();
    real_input::Rest();
  }

  // The shown main window once the pre-download area's page is `page`.
  HWND WaitForPreDownloadPage(HWND main, const char* page) {
    const bool shown = WaitUntil(
        [&] {
          std::string tree;
          std::string selected;
          seam::ControlInfo button;
          return seam::Ask(main, seam::kTree, &tree) &&
                 seam::ReadField(tree, "tab_predlc", "selected", &selected) &&
                 selected == page && seam::FindVisibleControl(tree, "btn_download_ctrl", &button) &&
                 button.enabled;
        },
        90000);
    return shown ? main : nullptr;
  }

  // The pre-download area's page now, "?" when the window does not say.
  static std::string PreDownloadPage(HWND main) {
    std::string tree;
    std::string selected = "?";
    if (seam::Ask(main, seam::kTree, &tree))
      seam::ReadField(tree, "tab_predlc", "selected", &selected);
    return selected;
  }

  std::string Steps(const wchar_t* name) const { return dir_.ReadFile(name); }

  // The window under `point` and the hint box's place now, for a failure.
  static std::string UnderThePointer(HWND main, POINT point) {
    POINT now = {};
    ::GetCursorPos(&now);
    wchar_t name[64] = L"nothing";
    if (HWND under = ::WindowFromPoint(point))
      ::GetClassNameW(::GetAncestor(under, GA_ROOT), name, 64);
    std::string text = "window of class " + std::string(name, name + wcslen(name)) +
                       ", pointer at " + std::to_string(now.x) + "," + std::to_string(now.y) +
                       " for " + std::to_string(point.x) + "," + std::to_string(point.y);
    std::string tree;
    seam::ControlInfo hint;
    if (seam::Ask(main, seam::kTree, &tree) && seam::FindVisibleControl(tree, "box_hint", &hint)) {
      const POINT centre = real_input::CentreOnScreen(main, hint.rect);
      text += ", the hint box's centre now at " + std::to_string(centre.x) + "," +
              std::to_string(centre.y);
    }
    return text;
  }

  test::TempDir dir_;
  test::PreDownloadRun run_;
  std::unique_ptr<test::DevServer> server_;
};

TEST_P(PreDownloadExitTest, ExitEndsTheLauncherWithThePreDownloadWindowOpen) {
  LauncherProcess launcher;
  ASSERT_TRUE(launcher.Start(run_.run, L"", dir_.Join(L"trace.txt"), L"launcher.exe",
                             L"TVL_UI_TEST_SEAM", L"1"));
  HWND main = launcher.WaitForShownWindow();
  ASSERT_NE(nullptr, main);
  ASSERT_NE(nullptr, WaitForPreDownloadPage(main, kOffered))
      << "no pre-download offered; the launcher's steps:\n"
      << Steps(L"trace.txt");

  ASSERT_TRUE(real_input::ClickControl(main, "btn_download_ctrl"));
  HWND confirmation = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    return (confirmation = test::ShownWindowOf(launcher.pid(), L"PreDlcForm")) != nullptr;
  })) << "the start button opened no confirmation";

  if (GetParam().open == Open::kPopup) {
    // Confirmed, with one of the files left unanswered, so that the progress
    // page stays however long the player takes to reach the hint box. The
    // whole pre-download is a few kilobytes: sent slowly, it was over in
    // seconds, and on a busy machine the page had gone before the pointer
    // arrived.
    ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/pre/Data/*", "stall": true}])"));
    ASSERT_TRUE(WaitForConfirmButton(confirmation));
    ASSERT_TRUE(real_input::ClickControl(confirmation, "btn_confirm"));
    ASSERT_NE(nullptr, WaitForPreDownloadPage(main, kDownloading))
        << "the confirmed pre-download never showed its progress ("
        << (test::ShownWindowOf(launcher.pid(), L"PreDlcForm") ? "the confirmation still shown"
                                                               : "the confirmation closed")
        << ", page \"" << PreDownloadPage(main) << "\"); the launcher's steps:\n"
        << Steps(L"trace.txt");
    // The player reaches for the hint once the confirmation has left the
    // screen: the page turns as the choice is made, while the confirmation
    // may still stand over the hint box and take the pointer's moves.
    ASSERT_TRUE(WaitUntil([&] {
      return !::IsWindow(confirmation) || !::IsWindowVisible(confirmation);
    })) << "the confirmed question stayed on the screen";
    std::string tree;
    seam::ControlInfo hint;
    ASSERT_TRUE(seam::Ask(main, seam::kTree, &tree));
    ASSERT_TRUE(seam::FindVisibleControl(tree, "box_hint", &hint));
    const POINT rest = real_input::CentreOnScreen(main, hint.rect);
    ASSERT_TRUE(real_input::GlideTo(rest, 4));
    ASSERT_TRUE(WaitUntil([&] {
      return test::ShownWindowOf(launcher.pid(), L"PreDlcPopupForm") != nullptr;
    })) << "resting on the hint box showed no popup; under the pointer: "
        << UnderThePointer(main, rest) << "; its steps:\n"
        << Steps(L"trace.txt");
  }

  std::string why;
  EXPECT_TRUE(launcher.AskToEnd(main, GetParam().through_tray_menu, &why))
      << why << "; its steps:\n"
      << Steps(L"trace.txt");
  real_input::Rest();

  EXPECT_TRUE(LauncherProcess::NextStartShowsItsWindow(run_.run, dir_.Join(L"trace2.txt"),
                                                      &why))
      << why;
}

// What Wine lists of launcher processes and launcher windows now: for a
// failure's message, a killed launcher's remains would explain a new one that
// never starts its flow.
std::string LauncherRemains() {
  std::string text;
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
      if (_wcsicmp(entry.szExeFile, L"launcher.exe") == 0)
        text += " process " + std::to_string(entry.th32ProcessID) + ";";
    }
    ::CloseHandle(snapshot);
  }
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        if (::GetPropW(window, L"_TVL_LAUNCHER_") == window) {
          DWORD pid = 0;
          ::GetWindowThreadProcessId(window, &pid);
          *reinterpret_cast<std::string*>(data) +=
              " window of process " + std::to_string(pid) + ";";
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text.empty() ? " none" : text;
}

// A pre-download under way ended again and again as a crash or a power cut
// ends it, the launcher started again each time and the pre-download
// continued by the player's click: every new launcher asks the directory
// service for its own check within 10 s of its start, as a player waits for
// it. One of the files never comes, so each kill falls into the download.
TEST_F(PreDownloadExitTest, EachStartAfterAKillDuringAPreDownloadAsksTheDirectory) {
  constexpr int kKills = 5;
  constexpr DWORD kAskedWithinMs = 10000;
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/pre/Data/*", "stall": true}])"));
  // The launcher checks itself again two minutes after it came to rest, not
  // one: on a machine busy twice over a start took a minute to its offered
  // pre-download, and the check then ran as the player confirmed, which
  // rightly refuses the pre-download while the flow is busy. The first poll
  // is due at once all the same once the system has been up three minutes.
  Json::Value overrides(Json::objectValue);
  overrides["UpdateInterval"] = 2;
  test::WritePreDownloadSettings(run_, *server_, overrides, nullptr);
  std::string figures;
  for (int kill = 0; kill <= kKills; ++kill) {
    SCOPED_TRACE("start " + std::to_string(kill + 1));
    const std::wstring trace = L"trace" + std::to_wstring(kill + 1) + L".txt";
    const int asked_before = server_->Stats()["requests"]["gate"].asInt();
    LauncherProcess launcher;
    const ULONGLONG started = ::GetTickCount64();
    // The address echo at the server too: asked on thread 1 before the
    // directory, an echo that cannot be reached holds the directory request
    // back by up to its 8 s time-out, which this test does not measure.
    ::SetEnvironmentVariableA("TVL_TEST_SERVICE_BASE", server_->base().c_str());
    ASSERT_TRUE(launcher.Start(run_.run, L"", dir_.Join(trace), L"launcher.exe",
                               L"TVL_UI_TEST_SEAM", L"1"));
    ::SetEnvironmentVariableA("TVL_TEST_SERVICE_BASE", nullptr);
    const bool asked = WaitUntil(
        [&] { return server_->Stats()["requests"]["gate"].asInt() > asked_before; },
        kAskedWithinMs);
    const ULONGLONG took = ::GetTickCount64() - started;
    figures += " " + std::to_string(took) + " ms";
    ASSERT_TRUE(asked) << "no directory request within " << kAskedWithinMs
                       << " ms; launcher remains:" << LauncherRemains() << "; the launcher "
                       << launcher.EndState() << "; its steps:\n"
                       << Steps(trace.c_str());
    if (kill == kKills) {
      std::string why;
      EXPECT_TRUE(launcher.AskToEnd(launcher.WaitForShownWindow(), false, &why)) << why;
      break;
    }
    HWND main = launcher.WaitForShownWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_NE(nullptr, WaitForPreDownloadPage(main, kOffered))
        << "no pre-download offered; its steps:\n"
        << Steps(trace.c_str());
    ASSERT_TRUE(real_input::ClickControl(main, "btn_download_ctrl"));
    if (kill == 0) {
      // The first start asks to confirm; a partly done pre-download goes on
      // at the click.
      HWND confirmation = nullptr;
      ASSERT_TRUE(WaitUntil([&] {
        return (confirmation = test::ShownWindowOf(launcher.pid(), L"PreDlcForm")) != nullptr;
      })) << "the start button opened no confirmation";
      ASSERT_TRUE(WaitForConfirmButton(confirmation));
      ASSERT_TRUE(real_input::ClickControl(confirmation, "btn_confirm"));
    }
    ASSERT_NE(nullptr, WaitForPreDownloadPage(main, kDownloading))
        << "the pre-download never ran; its steps:\n"
        << Steps(trace.c_str());
    ASSERT_TRUE(WaitUntil([&] { return server_->Stats()["in_flight"]["content"].asInt() > 0; }))
        << "no file of the pre-download under way";
    real_input::Rest();
    ASSERT_TRUE(launcher.Kill());
  }
  std::cout << "from each start to its directory request:" << figures << std::endl;
}

// The popup shows only while the pointer rests on the hint box: on its way
// to the tray the pointer leaves it, and the popup closes.
const PreDownloadExitCase kCases[] = {
    {"ConfirmationOpen", Open::kConfirmation, false},
    {"ConfirmationOpenTrayMenu", Open::kConfirmation, true},
    {"PopupOpen", Open::kPopup, false},
};

INSTANTIATE_TEST_SUITE_P(Exit,
                         PreDownloadExitTest,
                         testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PreDownloadExitCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
