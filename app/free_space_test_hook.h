// The free-space test hook of the tests' build of the launcher
// (launcher_test_hooks.exe), never linked into the launcher.exe players get.
//
// With TVL_TEST_FREE_BYTES set to a number, the launcher's free-space query
// answers that number for every drive it can measure, so a test that
// installs or updates through the launcher process does not depend on the
// free space of the machine it runs on. Unset, the system answers.
//
// Called once on the launcher's first thread, before any other starts.
#pragma once

void InstallFreeSpaceTestHook();
