// The pieces of the launcher's self-update road that the entry function and
// the shut-down call: starting the replacement copy, starting a process,
// deleting the running copy, and applying the update lists of browser-runtime
// files and fonts that a running launcher cannot replace.
//
// Stateless. Until the self-update is added these do nothing: no update is
// ever pending, so the shut-down never asks for a replacement, and a copy
// started in replacement mode only copies its executable and ends.
#pragma once

#include <string>

namespace SysUtil {

// Starts the copy "launcher_temp.exe" in replacement mode and returns; the
// copy waits for this process to end. `restart` (may be empty) is started
// when the replacement is done.
void RelaunchForSelfUpdate(const std::wstring& restart, bool new_executable_pending);

// Starts `program` with `arguments` in `working_directory` (empty: inherit).
// Nothing is reported.
void StartProcess(const std::wstring& program,
                  const std::wstring& arguments,
                  const std::wstring& working_directory);

// Deletes the running executable once the process has ended. The caller ends
// the process right after.
void SelfDelete();

}  // namespace SysUtil

namespace UpdateUtil {

// Moves the browser-runtime files listed in "update\cef_update.txt" into
// place.
void ApplyCefUpdateList();

// Moves the fonts listed in "update\font_update.txt" into the fonts folder.
void ApplyFontUpdateList();

}  // namespace UpdateUtil
