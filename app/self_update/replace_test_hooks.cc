#include "app/self_update/replace_test_hooks.h"

#include <windows.h>

#include <cwchar>

#include "app/self_update/replace_handoff.h"
#include "app/self_update/replace_mode.h"
#include "app/util/launcher_path.h"
#include "base/scoped_win_handle.h"

namespace {

// The number in the environment variable `name`; 0 when it is not set.
int TestMoment(const wchar_t* name) {
  wchar_t value[16] = {};
  const DWORD length = ::GetEnvironmentVariableW(name, value, 16);
  if (length == 0 || length >= 16)
    return 0;
  return static_cast<int>(std::wcstol(value, nullptr, 10));
}

// Tells the test that the run got to its moment and waits for the go.
void HoldForTest() {
  const std::wstring folder = LauncherPath::CurrentDirectory();
  pbase::ScopedWinHandle held(
      ::OpenEventW(EVENT_MODIFY_STATE, FALSE, ReplaceHoldEventName(folder, false).c_str()));
  pbase::ScopedWinHandle go(
      ::OpenEventW(SYNCHRONIZE, FALSE, ReplaceHoldEventName(folder, true).c_str()));
  if (!held.IsValid() || !go.IsValid())
    return;
  ::SetEvent(held.Get());
  ::WaitForSingleObject(go.Get(), 60000);
}

void AtStep(ReplaceStep step) {
  if (TestMoment(L"TVL_REPLACE_END_AT") == static_cast<int>(step)) {
    // As abrupt as a kill: no clean-up, no destructors.
    ::TerminateProcess(::GetCurrentProcess(), kReplaceEndedExitCode);
  }
  static bool held = false;
  const int hold_at = TestMoment(L"TVL_REPLACE_HOLD_AT");
  if (!held && hold_at > 0 && static_cast<int>(step) >= hold_at) {
    held = true;
    HoldForTest();
  }
}

}  // namespace

void InstallReplaceTestHooks() {
  SetReplaceStepHook(&AtStep);
}

std::wstring ReplaceHoldEventName(const std::wstring& folder, bool go) {
  return ReplaceHandoff::EventName(go ? L"_TVL_REPLACE_GO_" : L"_TVL_REPLACE_HELD_", folder);
}
