#include "app/disk_check.h"

#include <atomic>

#include "app/language_text.h"
#include "app/launcher_store.h"
#include "app/util/file_util.h"
#include "app/util/text_fill.h"
#include "base/module_path.h"

namespace DiskCheck {
namespace {

// Set once, before the launcher's threads start, and read on any of them.
std::atomic<bool> g_stand_in_set{false};
std::atomic<uint64_t> g_stand_in_bytes{0};

}  // namespace

bool QuerySystemFreeSpace(const std::wstring& path, uint64_t* free_bytes) {
  uint64_t total_bytes = 0;
  uint64_t measured = 0;
  if (!FileUtil::GetFreeDiskSpace(path, &total_bytes, &measured))
    return false;
  *free_bytes = g_stand_in_set.load() ? g_stand_in_bytes.load() : measured;
  return true;
}

void StandInForSystemFreeSpace(uint64_t free_bytes) {
  // The bytes are stored before the flag, so a thread that sees the flag set also sees the figure
  // and not the initial 0.
  g_stand_in_bytes.store(free_bytes);
  g_stand_in_set.store(true);
}

bool IsEnough(uint64_t free_bytes) {
  // Exactly 4294967296 bytes are enough; one byte fewer is not.
  return free_bytes >= kRequiredFreeBytes;
}

// The drive goes in last, so its text is not itself searched for "{p2}".
std::wstring UpdateShortageText(const std::wstring& translation, const std::wstring& drive) {
  std::wstring text = TextFill::ReplaceAll(translation, L"{p2}", kRequiredText);
  return TextFill::ReplaceAll(text, L"{p1}", drive);
}

std::wstring InstallShortageText(const std::wstring& translation) {
  return TextFill::FillOne(translation, kRequiredText);
}

}  // namespace DiskCheck

// True lets the caller go on, and `callback` is then dropped unused. False means a shortage box
// was posted with `callback` in it, so the caller must stop and leave the next step to the
// player's answer.
bool LauncherStore::CheckFreeSpace(const std::wstring& path,
                                   const std::wstring& content,
                                   const std::wstring& cancel_button_id,
                                   const std::wstring& confirm_button_id,
                                   BoxResultCallback callback) {
  uint64_t free_bytes = 0;
  DiskCheck::FreeSpaceQuery query = freeSpaceQuery;
  // Calling an empty std::function throws, so the system's query steps in when the store was given
  // none.
  if (!query)
    query = DiskCheck::QuerySystemFreeSpace;
  if (!query(path, &free_bytes)) {
    // Not knowing is no reason to stop the player; only tell.
    ShowMsgBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_ERROR_INVALID_DISKSPACE", L"",
               L"STRING_CONFIRM", nullptr, false);
    return true;
  }
  if (DiskCheck::IsEnough(free_bytes))
    return true;
  // The shortage stops the flow like an error: the box counts as shown, so
  // nothing restarts the download before the player has answered.
  MsgBoxRequest request;
  request.store = this;
  request.titleId = L"STRING_ERROR_NOTICE";
  request.contentText = content;
  request.cancelButtonId = cancel_button_id;
  request.confirmButtonId = confirm_button_id;
  request.callback = std::move(callback);
  PostCountedMsgBox(std::move(request));
  return false;
}

bool LauncherStore::CheckUpdateDiskSpace(BoxResultCallback callback) {
  const std::wstring translation = LanguageText::Get(L"STRING_ERROR_NEED_DISKSPACE_R");
  const std::wstring game_folder = GetEnvConfig().gamePath;
  // The callback is copied here and not moved, because the launcher's drive may still need it in
  // the second check.
  if (!CheckFreeSpace(
          game_folder,
          DiskCheck::UpdateShortageText(translation, FileUtil::GetDriveName(game_folder)),
          L"STRING_CANCEL", L"STRING_DOWNLOAD_CONTINUE", callback)) {
    return false;
  }
  const std::wstring launcher = pbase::GetModuleFilePath(nullptr);
  return CheckFreeSpace(
      launcher, DiskCheck::UpdateShortageText(translation, FileUtil::GetDriveName(launcher)),
      L"STRING_CANCEL", L"STRING_DOWNLOAD_CONTINUE", callback);
}

// Both drives share one text, since the install message names no drive. The cancel button id is
// empty here, where the update check passes one.
bool LauncherStore::CheckInstallDiskSpace(BoxResultCallback callback) {
  const std::wstring content =
      DiskCheck::InstallShortageText(LanguageText::Get(L"STRING_ERROR_NEED_DISKSPACE"));
  if (!CheckFreeSpace(GetEnvConfig().gamePath, content, L"", L"STRING_CONFIRM", callback))
    return false;
  return CheckFreeSpace(pbase::GetModuleFilePath(nullptr), content, L"", L"STRING_CONFIRM",
                        callback);
}
