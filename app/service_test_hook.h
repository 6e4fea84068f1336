// The service test hook of the tests' build of the launcher
// (launcher_test_hooks.exe), never linked into the launcher.exe players get.
//
// With TVL_TEST_SERVICE_BASE set to a base URL ("http://127.0.0.1:<port>"),
// the two services that setting.json cannot move, the attribution endpoint
// and the address echo, are asked at that base ("/v1/adjust", "/ip"), so a
// test reads every request of a run in the development server's log.
// Unset, the services' own addresses are used.
//
// Called once on the launcher's first thread, before any other starts.
#pragma once

void InstallServiceTestHook();
