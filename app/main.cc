// The launcher executable: everything happens inside RunLauncher.
#include <windows.h>

#include "app/launcher_entry.h"

int WINAPI wWinMain(HINSTANCE /*instance*/,
                    HINSTANCE /*previous_instance*/,
                    PWSTR /*command_line*/,
                    int /*show_command*/) {
  return RunLauncher();
}
