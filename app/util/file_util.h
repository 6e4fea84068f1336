// The launcher's file operations: whole-file reads and writes, folder
// listings, folder creation and removal, folder tests and free disk space.
//
// Free functions without state, safe on any thread. Names ending in "A" take
// and give narrow paths in UTF-8 (see utf8_path.h), never in the system code
// page; their twins take UTF-16 paths. Whole files are bytes: nothing is
// translated, encodings are the callers' business.
// Writes replace a file only once the new content is completely on disk, so a
// failed or interrupted save never costs the old content. Tree walks treat
// junctions and symbolic links as leaves and never follow one out of the tree.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace FileUtil {

// Reads the whole file into `data` (replacing its content). False when the
// file cannot be opened or read, or holds more than `max_bytes` (nothing past
// the bound is read); `data` is then unchanged.
bool ReadTextFileA(const std::string& path, std::string* data, uint64_t max_bytes = UINT64_MAX);
bool ReadTextFile(const std::wstring& path, std::string* data, uint64_t max_bytes = UINT64_MAX);

// Replaces the file with `data` through a temporary file beside it. True only
// when the new content is in place; on false the old file is unchanged.
bool WriteTextFileA(const std::string& path, std::string_view data);
bool WriteTextFile(const std::wstring& path, std::string_view data);

// CreateFileW on the wide form of `path`, with the same arguments (no
// security attributes, no template). INVALID_HANDLE_VALUE, with the last
// error ERROR_INVALID_NAME, when `path` is not well-formed UTF-8.
HANDLE OpenFileA(const std::string& path,
                 DWORD access,
                 DWORD sharing,
                 DWORD disposition,
                 DWORD flags);

// Deletes the file; true when the system did. A read-only file stays.
bool RemoveFileA(const std::string& path);

// The file's attributes, or INVALID_FILE_ATTRIBUTES when it cannot be asked.
DWORD GetAttributesA(const std::string& path);

// The size of the file at `path`; false when it cannot be asked or is a folder.
bool GetFileSizeA(const std::string& path, int64_t* size);
bool GetFileSize(const std::wstring& path, int64_t* size);

// Reads exactly `count` bytes from the current position of `file` into a new
// buffer of `count` + 1 bytes (the extra byte is left unwritten). Null when the
// read fails, ends early or the count is too large. Takes ownership of `file`:
// it is closed in every case. `length` (optional) receives `count`.
std::unique_ptr<char[]> ReadAllFromHandle(HANDLE file, uint64_t count, uint64_t* length);

// Appends the full path of every file below `folder` to `listing`: the files of
// a folder first, in the order the system lists them, then the contents of each
// subfolder in the order met. Subfolders whose name is in `excluded` (exact,
// case-sensitive) are skipped at every depth, as are junctions and links.
// Returns the size of `listing` afterwards, or -1 (listing unchanged) when
// `folder` cannot be listed.
int ListFilesA(const std::string& folder,
               std::vector<std::string>* listing,
               const std::vector<std::string>& excluded);

// Replaces `names` with the names of the folders directly inside `folder`.
// Returns their number, or -1 when `folder` cannot be listed.
int ListSubdirectoriesA(const std::string& folder, std::vector<std::string>* names);

// Creates each folder along `path` that does not exist yet. False only for an
// empty path; whether the folders exist afterwards is for IsDirectory to say.
bool CreateDirectoriesA(const std::string& path);
bool CreateDirectories(const std::wstring& path);

// Deletes `folder` with everything in it, read-only files included. A junction
// or link inside is removed as a link; its target is never touched. Whatever
// cannot be deleted stays. An empty path or a drive root is refused.
void RemoveDirectoryTreeA(const std::string& folder);

// True when `path` (relative to the current directory, or absolute) names an
// existing folder.
bool IsDirectoryA(const std::string& path);
bool IsDirectory(const std::wstring& path);

// Total size of the drive that holds `path` and the bytes on it free to the
// caller. False for paths without a drive letter (network paths) and when the
// drive cannot be asked.
bool GetFreeDiskSpaceA(const std::string& path, uint64_t* total_bytes, uint64_t* free_bytes);
bool GetFreeDiskSpace(const std::wstring& path, uint64_t* total_bytes, uint64_t* free_bytes);

// The drive letter part of `path` made absolute ("C" for C:\x), or an empty
// string when it has none.
std::wstring GetDriveName(const std::wstring& path);

}  // namespace FileUtil
