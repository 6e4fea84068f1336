// The pieces of the launcher's self-update road that the entry function and
// the shut-down call: starting the replacement copy, starting a process,
// deleting the running copy, and applying the update lists of browser-runtime
// files and fonts that a running launcher cannot replace.
//
// Stateless. Paths are relative to the current directory, which is the
// launcher's folder. The update lists are written by the update flow and read
// only here; an entry that could leave its folder makes the whole list count
// as no list.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

// The running executable and its temporary copy, beside each other; the new
// executable waits in the update folder under the same name.
constexpr wchar_t kLauncherExeName[] = L"launcher.exe";
constexpr wchar_t kReplacementCopyName[] = L"launcher_temp.exe";

namespace SysUtil {

// The replacement copy's arguments: "replace", the new executable and the one
// to overwrite (both empty without a waiting executable) and the restart
// target, each position in double quotes.
std::wstring MakeReplaceArguments(const std::wstring& restart, bool new_executable_pending);

// Starts the copy "launcher_temp.exe" in replacement mode and returns; the
// copy waits for this process to end. `restart` (may be empty) is started
// when the replacement is done.
void RelaunchForSelfUpdate(const std::wstring& restart, bool new_executable_pending);

// Starts `program` with `arguments` in `working_directory` (empty: inherit),
// its window shown. The started process's id, or 0 when none started (an
// empty program starts nothing).
uint32_t StartProcess(const std::wstring& program,
                      const std::wstring& arguments,
                      const std::wstring& working_directory);

// The command line StartProcess passes: the program in double quotes (so a
// path with blanks names one program, never a shorter one that happens to
// exist), then one blank and the arguments when there are any.
std::wstring MakeProcessCommandLine(const std::wstring& program, const std::wstring& arguments);

// Deletes what an ended self-update left beside the launcher: the replacement
// copy, the temporary file of the executable's replacement, and the update
// folder's new executable once it is the one in place. Only while no
// replacement run is under way.
void RemoveSelfUpdateLeftovers();

// True when the two files exist and hold the same bytes.
bool SameFileContents(const std::wstring& a, const std::wstring& b);

// Deletes the running executable once the process has ended. The caller ends
// the process right after.
void SelfDelete();

}  // namespace SysUtil

namespace UpdateUtil {

constexpr char kCefUpdateListName[] = "cef_update.txt";
constexpr char kFontUpdateListName[] = "font_update.txt";

// Copies `from` over `to` (overwriting); true on success. The lists take one
// plain attempt per file unless the caller gives a function that waits.
using CopyFunction = std::function<bool(const std::wstring& from, const std::wstring& to)>;

// Moves the browser-runtime files listed in "update\cef_update.txt" (paths
// relative to the launcher's folder) from the update folder into place,
// creating their folders. The list is deleted once every entry is placed;
// otherwise it stays for the next replacement run, with the failed files.
void ApplyCefUpdateList(const CopyFunction& copy = nullptr);

// Copies the fonts listed in "update\font_update.txt" (bare file names) into
// the Windows fonts folder and beside the launcher, and makes the fonts that
// reached the fonts folder available to the session at once. The list is
// deleted once every font reached the fonts folder.
void ApplyFontUpdateList(const CopyFunction& copy = nullptr);

// Replace the lists (a JSON array of strings) through a temporary file. False
// when the list could not be written; the old one is kept then.
bool WriteCefUpdateList(const std::vector<std::string>& entries);
bool WriteFontUpdateList(const std::vector<std::string>& entries);

}  // namespace UpdateUtil
