// The name that keeps the launcher to one running instance: the named
// semaphore it holds for its whole life and the property it sets on its main
// window (with the window's own handle as the value), by which a second start
// finds the first.
#pragma once

constexpr wchar_t kLauncherInstanceName[] = L"_TVL_LAUNCHER_";
