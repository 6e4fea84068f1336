// The launcher's process entry: fixes the working directory, runs the
// command-line modes, keeps the launcher to one instance, prepares the
// embedded browser runtime when it is present and runs MainThread on the
// calling thread until the main window has closed for good.
//
// Called once, by wWinMain, on the process's first thread.
#pragma once

// Returns the process's exit status, 0 on every path.
int RunLauncher();
