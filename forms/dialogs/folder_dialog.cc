/*
 * Runs one folder browse on the calling thread and posts its outcome to thread 0. SyncShowModal
 * uses the replacement function if one is set, otherwise SystemBrowse, and applies the same check
 * to either result. The replacement is shared by all dialogs and accessed under BrowseLock.
 */
#include "forms/dialogs/folder_dialog.h"

#include <objbase.h>

#include <utility>

#include "base/critical_section.h"
#include "base/thread_registry.h"

namespace {

pbase::CriticalSection& BrowseLock() {
  static pbase::CriticalSection lock;
  return lock;
}

FolderDialog::BrowseFunction& BrowseOverride() {
  static FolderDialog::BrowseFunction browse;
  return browse;
}

}  // namespace

// Zeroes the whole structure, so fields that no setter fills reach the shell as null or 0.
FolderDialog::FolderDialog() : browse_info_{} {}

FolderDialog::~FolderDialog() = default;

void FolderDialog::SetBrowseForTesting(BrowseFunction browse) {
  pbase::AutoLock hold(BrowseLock());
  BrowseOverride() = std::move(browse);
}

bool FolderDialog::SystemBrowse(BROWSEINFOW* info, std::wstring* folder) {
  PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(info);
  if (!item)
    return false;
  wchar_t buffer[MAX_PATH] = {};
  const bool read = ::SHGetPathFromIDListW(item, buffer) != FALSE;
  ::CoTaskMemFree(item);
  *folder = read ? std::wstring(buffer) : std::wstring();
  return read;
}

void FolderDialog::SyncShowModal() {
  browse_info_.lpszTitle = title_.c_str();
  BrowseFunction browse;
  {
    // Copied under the lock but called outside it: a browse lasts until its dialog closes, and
    // SetBrowseForTesting would have to wait that long.
    pbase::AutoLock hold(BrowseLock());
    browse = BrowseOverride();
  }
  std::wstring folder;
  const bool chosen =
      browse ? browse(&browse_info_, &folder) : SystemBrowse(&browse_info_, &folder);
  // An item without a readable path is no choice: 1 always comes with a
  // folder.
  const bool confirmed = chosen && !folder.empty();
  if (confirmed)
    path_ = folder;
  if (!callback_)
    return;
  // The task owns its copies: this dialog may be deleted before it runs.
  ResultCallback callback = callback_;
  std::wstring result_folder = confirmed ? folder : std::wstring();
  const int result = confirmed ? 1 : 0;
  pbase::ThreadRegistry::PostTask(
      0, [callback, result, result_folder] { callback(result, result_folder); });
}
