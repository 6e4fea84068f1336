// Small pieces the update states share: the store's version texts read and
// written under its lock, the game folder, file moves that never leave a
// half-written target, digest checks against a version map, the patch suffix
// and the pipeline's millisecond clock.
//
// Stateless apart from the clock's test override; everything here runs on the
// worker thread (thread 1) unless said otherwise.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

#include <json/json.h>

#include "app/version_map.h"

class LauncherStore;

namespace Pipeline {

// Copies of the store's version texts, taken under its lock.
std::string LocalGameVersion();
std::string RemoteGameVersion();
std::string LauncherVersion();
void SetRemoteGameVersion(const std::string& version);
void SetDownloadGameVersion(const std::string& version);
// The game folder of the settings (may be empty).
std::wstring GameFolder();
bool FirstInstall();
// Reads the installed game's "version_map.txt" into the registry map
// "_local_game_version_"; false (the map empty) when it does not read.
bool LoadLocalGameVersionMap();

// `folder` + "\" + `name` (a trailing separator of `folder` is not doubled).
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
std::string JoinPathA(const std::string& folder, const std::string& name);

// The narrow (UTF-8) form of a wide path and back; false for an unpaired
// surrogate or malformed UTF-8. Never the system code page, so a game folder
// or file named in any script keeps its name.
bool ToNarrowPath(const std::wstring& wide, std::string* narrow);
bool ToWidePath(const std::string& narrow, std::wstring* wide);

// Creates the folders along the folder part of `path` that are missing.
void CreateFolderOf(const std::wstring& path);
void CreateFolderOfA(const std::string& path);

bool FileExists(const std::wstring& path);
bool FileExistsA(const std::string& path);
// Deletes a file when it is there; true when it is gone afterwards.
bool DeleteIfPresent(const std::wstring& path);
bool DeleteIfPresentA(const std::string& path);

// Puts `from` in the place of `to` in one step (replacing it, write-through),
// or by copy and delete when the two cannot be moved onto each other. The
// target holds either its old or its complete new content at every moment.
bool MoveReplacing(const std::wstring& from, const std::wstring& to);
bool MoveReplacingA(const std::string& from, const std::string& to);
// Copies `from` over `to` through a temporary file beside `to`.
bool CopyReplacing(const std::wstring& from, const std::wstring& to);

// Whether `path` is a file of exactly `size` bytes (its content is not read).
bool SizeIs(const std::wstring& path, int64_t size);
// Whether the file has exactly this digest (and size, checked first so that a
// file of another length is never hashed).
bool HasDigest(const std::wstring& path, const VersionFileInfo& expected);
bool HasDigestA(const std::string& path, const VersionFileInfo& expected);
// Every reader of a file's content for a digest check (HasDigest,
// TargetCheck) counts it here, so that tests see when files are read (any
// thread).
void CountDigestRead();
int64_t DigestReadsForTesting();

// ".mwdiff" while the last probe found no ".patch" of the game executable.
const char* PatchSuffix();

// Whether patches are used: the server's option is above 0 and the patch list
// of the flow is not empty.
bool PatchMode(const VersionMap& patch_map);

// A value of a reply as text: strings as they are, numbers and booleans in
// their JSON form, null as an empty text, objects and arrays as compact JSON.
std::string TextOf(const Json::Value& value);

// The clock of the idle state's periods: GetTickCount modulo 2^31 - 1 in
// milliseconds. Tests replace it (null restores the system clock).
uint32_t NowMs();
void SetClockForTesting(std::function<uint32_t()> clock);

}  // namespace Pipeline
