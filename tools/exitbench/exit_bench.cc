// tvl_exit_bench ROUNDS: for each thing a player can have under
// way (the exit test's table), starts a copy of launcher.exe in a fresh
// folder, brings that about with the real pointer, chooses the tray menu's
// Exit and times the click on the item to the end of the process. A window
// move holds the button, so no click reaches the tray: those rows send the
// exit request the menu's item sends. Prints one line per row with the
// median and the worst of its rounds; exit 1 when any round failed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "tests/app/launcher_process.h"
#include "tests/app/launcher_under_way.h"
#include "tests/support/temp_dir.h"
#include "tools/benchtiming/bench_timing.h"
#include "tools/driver/real_input.h"
#include "tools/driver/tray_menu.h"

namespace {

constexpr double kGoalSeconds = 2.0;
constexpr DWORD kEndBoundMs = 30000;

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
  const bool ended = launcher.WaitForExit(kEndBoundMs) == 0;
  const ULONGLONG ended_at = ::GetTickCount64();
  real_input::Release();
  if (!ended) {
    *why = "the launcher did not end";
    return -1;
  }
  return static_cast<double>(ended_at - asked_at) / 1000.0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2)
    return 2;
  const std::wstring launcher_exe = TVL_LAUNCHER_EXE;
  const int rounds = _wtoi(argv[1]);
  if (rounds < 1)
    return 2;
  int status = 0;
  for (const test::UnderWayCase& row : test::kUnderWay) {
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
    const char* how = test::IsMove(row.under_way) ? "request" : "tray";
    if (seconds.empty()) {
      printf("exit %s (%s): no round ended: %s\n", row.name, how, failures.c_str());
      status = 1;
      fflush(stdout);
      continue;
    }
    const double median = bench_timing::Median(seconds);
    const double worst = *std::max_element(seconds.begin(), seconds.end());
    printf("exit %s (%s): median %.2f s, worst %.2f s, %zu rounds (goal median <= %.0f s)%s%s\n",
           row.name, how, median, worst, seconds.size(), kGoalSeconds,
           failures.empty() ? "" : "; failed: ", failures.c_str());
    if (!failures.empty())
      status = 1;
    fflush(stdout);
  }
  return status;
}
