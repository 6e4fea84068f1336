// The tests' build of the launcher: the same program as launcher.exe with the
// replacement run's test hooks (replace_test_hooks.h), the free-space hook
// (free_space_test_hook.h) and the service hook (service_test_hook.h)
// installed. Only the tests start it; it is never
// part of the update content.
#include <windows.h>

#include "app/free_space_test_hook.h"
#include "app/launcher_entry.h"
#include "app/self_update/replace_test_hooks.h"
#include "app/service_test_hook.h"

int WINAPI wWinMain(HINSTANCE /*instance*/,
                    HINSTANCE /*previous_instance*/,
                    PWSTR /*command_line*/,
                    int /*show_command*/) {
  InstallReplaceTestHooks();
  InstallFreeSpaceTestHook();
  InstallServiceTestHook();
  return RunLauncher();
}
