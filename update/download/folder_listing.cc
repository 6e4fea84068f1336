/*
 * Answers from cached folder listings whether a file is known to be absent. Both public calls go
 * through Find, which splits the path into a folded folder and name; KnownMissing lets it read a
 * folder not cached yet, while NoteAdded only updates a listing that is there. A null from Find
 * means nothing is known, and KnownMissing then says false.
 */
#include "update/download/folder_listing.h"

#include <windows.h>

#include "app/util/utf8_path.h"

namespace {

std::wstring Folded(std::wstring text) {
  if (!text.empty())
    ::CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

class ScopedFind {
 public:
  explicit ScopedFind(HANDLE find) : find_(find) {}
  ~ScopedFind() {
    if (find_ != INVALID_HANDLE_VALUE)
      ::FindClose(find_);
  }
  ScopedFind(const ScopedFind&) = delete;
  ScopedFind& operator=(const ScopedFind&) = delete;
  HANDLE get() const { return find_; }

 private:
  HANDLE find_;
};

}  // namespace

FolderListing::Folder* FolderListing::Find(const std::string& path,
                                           bool list,
                                           std::wstring* name) {
  std::wstring wide;
  if (!FileUtil::Utf8ToWidePath(path, &wide))
    return nullptr;
  const size_t slash = wide.find_last_of(L"\\/");
  // Refuses a path with no separator, with its only separator at the start, or ending in one.
  // "Data\A.pak" gives folder "data" and name "a.pak".
  if (slash == std::wstring::npos || slash == 0 || slash + 1 >= wide.size())
    return nullptr;
  *name = Folded(wide.substr(slash + 1));
  const std::wstring folder = Folded(wide.substr(0, slash));
  auto found = folders_.find(folder);
  if (found != folders_.end())
    return &found->second;
  if (!list)
    return nullptr;
  // Inserted before the search, so a folder that does not exist stays cached as an empty listing
  // and is not searched again until Clear.
  Folder& listed = folders_[folder];
  WIN32_FIND_DATAW entry;
  // The search uses the path as spelled; only the cache key and the names are folded.
  ScopedFind find(::FindFirstFileExW((wide.substr(0, slash) + L"\\*").c_str(),
                                     FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH));
  if (find.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND) {
      // Unreadable: nothing can be said to be missing.
      folders_.erase(folder);
      return nullptr;
    }
    return &listed;
  }
  listed.exists = true;
  do {
    listed.names.insert(Folded(entry.cFileName));
  } while (::FindNextFileW(find.get(), &entry));
  return &listed;
}

bool FolderListing::KnownMissing(const std::string& path) {
  std::wstring name;
  Folder* folder = Find(path, true, &name);
  // An empty listing counts every name as missing, which is right for a folder that does not
  // exist.
  return folder && folder->names.count(name) == 0;
}

void FolderListing::NoteAdded(const std::string& path) {
  std::wstring name;
  Folder* folder = Find(path, false, &name);
  if (folder) {
    folder->exists = true;
    folder->names.insert(name);
  }
}
