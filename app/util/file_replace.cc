/*
 * Replaces a file in two steps: the data is written and flushed to a sibling temporary file, which
 * is then moved over the target. The steps share only the name from TemporaryPathFor, so a caller
 * running them separately must pass the same path and write first.
 */
#include "app/util/file_replace.h"

#include <windows.h>

#include <algorithm>

#include "base/scoped_win_handle.h"

namespace FileUtil {

std::wstring TemporaryPathFor(const std::wstring& path) {
  return path + L".tvl-tmp";
}

bool WriteTemporaryFor(const std::wstring& path, std::string_view data) {
  if (path.empty())
    return false;
  const std::wstring temporary = TemporaryPathFor(path);
  bool written = false;
  {
    // No sharing: a second writer of the same file fails here instead of
    // interleaving its bytes with ours.
    pbase::ScopedWinHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Nothing is deleted here, since an existing temporary file may belong to another writer.
    if (!file.IsValid())
      return false;
    written = true;
    size_t offset = 0;
    while (offset < data.size()) {
      // WriteFile counts in a DWORD, so larger data goes out in pieces of at most 1 GiB.
      DWORD piece = static_cast<DWORD>(std::min<size_t>(data.size() - offset, 1u << 30));
      DWORD done = 0;
      // A write that succeeds with zero bytes counts as failure; otherwise the loop would never
      // end.
      if (!WriteFile(file.Get(), data.data() + offset, piece, &done, nullptr) || done == 0) {
        written = false;
        break;
      }
      offset += done;
    }
    if (written && !FlushFileBuffers(file.Get()))
      written = false;
  }
  // The handle was closed by the scope above; while open without sharing it would block this
  // deletion.
  if (!written)
    DeleteFileW(temporary.c_str());
  return written;
}

bool MoveTemporaryOver(const std::wstring& path) {
  const std::wstring temporary = TemporaryPathFor(path);
  // A read-only file is not replaced, as Windows itself refuses (Wine's move
  // would replace it).
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  if (MoveFileExW(temporary.c_str(), path.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  DeleteFileW(temporary.c_str());
  return false;
}

bool ReplaceFileContents(const std::wstring& path, std::string_view data) {
  return WriteTemporaryFor(path, data) && MoveTemporaryOver(path);
}

}  // namespace FileUtil
