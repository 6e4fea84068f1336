// The system's folder browser (SHBrowseForFolderW) as a dialog for the modal
// runner: the opener fills the title, the owner, the browse flags and the
// result callback and hands the dialog to
// pux_comp::AsyncModalRunnerManager::RunModal, which shows it on a thread of
// its own and deletes it after it has closed. The opener never touches it
// again.
//
// The result reaches thread 0 as a posted task that owns copies of the
// callback and the folder, exactly once per run: (1, folder) when the player
// confirmed a folder, (0, "") when they cancelled or the shell's item has no
// readable path. A dialog without a callback delivers nothing. Openers bind
// the callback to their own weak flag, so a result for an opener that has
// gone is dropped.
//
// The system call sits behind a process-wide seam (SetBrowseForTesting) that
// tests replace, since the real browser would block a test for ever.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <string>

#include "browser/modal_wnd_base.h"

class FolderDialog : public ModalWndBase {
 public:
  // 1 and the folder, or 0 and an empty text; always on thread 0.
  using ResultCallback = std::function<void(int result, const std::wstring& folder)>;
  // Shows the browser described by `info` on the calling thread and returns
  // once it closed: true with the chosen folder, false when cancelled.
  using BrowseFunction = std::function<bool(BROWSEINFOW* info, std::wstring* folder)>;

  // BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_NEWDIALOGSTYLE.
  static constexpr UINT kInstallFolderFlags = 0x43;

  FolderDialog();
  ~FolderDialog() override;
  FolderDialog(const FolderDialog&) = delete;
  FolderDialog& operator=(const FolderDialog&) = delete;

  void SetTitle(const std::wstring& title) { title_ = title; }
  void SetOwner(HWND owner) { browse_info_.hwndOwner = owner; }
  void SetFlags(UINT flags) { browse_info_.ulFlags = flags; }
  void SetResultCallback(ResultCallback callback) { callback_ = std::move(callback); }

  // The chosen folder after a confirmed run.
  const std::wstring& path() const { return path_; }

  // ModalWndBase, runner thread:
  void SyncShowModal() override;

  // Replaces the system call for every dialog shown from now on; an empty
  // function restores it. Any thread.
  static void SetBrowseForTesting(BrowseFunction browse);
  // The system's folder browser.
  static bool SystemBrowse(BROWSEINFOW* info, std::wstring* folder);

 private:
  std::wstring title_;
  std::wstring path_;
  BROWSEINFOW browse_info_;
  ResultCallback callback_;
};
