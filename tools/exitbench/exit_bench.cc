// tvl_exit_bench ROUNDS: for each thing a player can have under
// way (the exit test's table), starts a copy of launcher.exe in a fresh
// folder, brings that about with the real pointer, chooses the tray menu's
// Exit and times the click on the item to the end of the process. A window
// move holds the button, so no click reaches the tray: those rows send the
// exit request the menu's item sends. The last row has an install of five
// large files under way, served at full speed by the development server
// (tests/update/download_under_way.h, as the exit test has it). Prints one
// line per row with the median and the worst of its rounds; exit 1 when any
// round failed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "tests/app/launcher_process.h"
#include "tests/app/launcher_under_way.h"
#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"
#include "tests/update/download_under_way.h"
#include "tools/benchtiming/bench_timing.h"
#include "tools/driver/real_input.h"
#include "tools/driver/tray_menu.h"

namespace {

constexpr double kGoalSeconds = 2.0;
constexpr DWORD kEndBoundMs = 30000;

// The seconds from `asked_at` to the end of the launcher's process, once
// the exit was asked; negative, with `why` set, when it did not end.
double SecondsToEnd(test::LauncherProcess* launcher, ULONGLONG asked_at, std::string* why) {
  const bool ended = launcher->WaitForExit(kEndBoundMs) == 0;
  const ULONGLONG ended_at = ::GetTickCount64();
  real_input::Release();
  if (!ended) {
    *why = "the launcher did not end";
    return -1;
  }
  return static_cast<double>(ended_at - asked_at) / 1000.0;
}

// One round: the seconds from the exit's click (or request) to the end of
// the process; negative, with `why` set, when a step failed.
double Round(const std::wstring& launcher_exe, test::UnderWay under_way, std::string* why) {
  test::TempDir dir;
  if (!::CopyFileW(launcher_exe.c_str(), dir.Join(L"launcher.exe").c_str(), FALSE)) {
    *why = "launcher.exe could not be copied";
    return -1;
  }
  real_input::Rest();
  test::LauncherProcess launcher;
  HWND main = test::StartLauncherAtRest(&launcher, dir.path(), dir.Join(L"trace.txt"));
  if (!main) {
    *why = "the launcher never came to rest";
    return -1;
  }
  if (!test::BringAbout(under_way, launcher, main, why)) {
    real_input::Release();
    return -1;
  }
  ULONGLONG asked_at = 0;
  if (test::IsMove(under_way)) {
    asked_at = ::GetTickCount64();
    ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
  } else if (!tray_menu::Choose(test::kTrayMenuExit, test::kTrayMenuItems, why, &asked_at)) {
    return -1;
  }
  return SecondsToEnd(&launcher, asked_at, why);
}

std::wstring FromEnvironment(const wchar_t* name, const std::wstring& fallback) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(value, length) : fallback;
}

// One round with the install under way, from the content in `content`.
double DownloadRound(const std::wstring& launcher_exe,
                     const std::wstring& content,
                     std::string* why) {
  test::TempDir dir;
  ::CreateDirectoryW(dir.Join(L"work").c_str(), nullptr);
  test::DevServer server(content, dir.Join(L"work"), test::kLargeDownloadService);
  if (!server.started()) {
    *why = "the development server did not start";
    return -1;
  }
  const std::wstring run = dir.Join(L"run");
  if (!test::PrepareLargeDownload(run, launcher_exe, server)) {
    *why = "the run's folder could not be made";
    return -1;
  }
  real_input::Rest();
  test::LauncherProcess launcher;
  HWND main = test::StartLargeDownload(&launcher, run, dir.Join(L"trace.txt"), why);
  if (!main)
    return -1;
  ULONGLONG asked_at = 0;
  if (!tray_menu::Choose(test::kTrayMenuExit, test::kTrayMenuItems, why, &asked_at))
    return -1;
  return SecondsToEnd(&launcher, asked_at, why);
}

void PrintRow(const char* name, const char* how, const std::vector<double>& seconds,
              const std::string& failures, int* status) {
  if (seconds.empty()) {
    printf("exit %s (%s): no round ended: %s\n", name, how, failures.c_str());
    *status = 1;
    fflush(stdout);
    return;
  }
  const double median = bench_timing::Median(seconds);
  const double worst = *std::max_element(seconds.begin(), seconds.end());
  printf("exit %s (%s): median %.2f s, worst %.2f s, %zu rounds (goal median <= %.0f s)%s%s\n",
         name, how, median, worst, seconds.size(), kGoalSeconds,
         failures.empty() ? "" : "; failed: ", failures.c_str());
  if (!failures.empty())
    *status = 1;
  fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2)
    return 2;
  // Another build's launchers may be measured with these rows
  // (TVL_EXIT_BENCH_LAUNCHER, TVL_EXIT_BENCH_HOOKS_LAUNCHER), and a subset of
  // the rows (TVL_EXIT_BENCH_ROWS: names, comma-separated).
  const std::wstring launcher_exe = FromEnvironment(L"TVL_EXIT_BENCH_LAUNCHER", TVL_LAUNCHER_EXE);
  const std::wstring hooks_exe =
      FromEnvironment(L"TVL_EXIT_BENCH_HOOKS_LAUNCHER", TVL_HOOKS_LAUNCHER_EXE);
  const std::wstring rows = FromEnvironment(L"TVL_EXIT_BENCH_ROWS", L"");
  auto wanted = [&](const char* name) {
    return rows.empty() || (L"," + rows + L",").find(L"," + std::wstring(name, name + strlen(name)) +
                                                     L",") != std::wstring::npos;
  };
  const int rounds = _wtoi(argv[1]);
  if (rounds < 1)
    return 2;
  int status = 0;
  for (const test::UnderWayCase& row : test::kUnderWay) {
    if (!wanted(row.name))
      continue;
    std::vector<double> seconds;
    std::string failures;
    for (int round = 0; round < rounds; ++round) {
      std::string why;
      const double s = Round(launcher_exe, row.under_way, &why);
      if (s < 0)
        failures += (failures.empty() ? "" : "; ") + why;
      else
        seconds.push_back(s);
    }
    PrintRow(row.name, test::IsMove(row.under_way) ? "request" : "tray", seconds, failures,
             &status);
  }
  if (!wanted("DownloadUnderWay"))
    return status;
  // The files are made once for every round.
  test::TempDir content;
  if (!test::LargeContent(content.path())) {
    printf("exit DownloadUnderWay (tray): the content could not be made\n");
    return 1;
  }
  std::vector<double> seconds;
  std::string failures;
  for (int round = 0; round < rounds; ++round) {
    std::string why;
    const double s = DownloadRound(hooks_exe, content.path(), &why);
    if (s < 0)
      failures += (failures.empty() ? "" : "; ") + why;
    else
      seconds.push_back(s);
  }
  PrintRow("DownloadUnderWay", "tray", seconds, failures, &status);
  return status;
}
