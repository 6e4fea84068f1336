// A version map: the files of one file set with their MD5 digests and sizes,
// as the launcher keeps it for its own files, the installed game, a
// pre-download and the remote sets. The version text of a map is the digest
// field of its entry "version".
//
// Plain values. The store's registry of maps (by the keys below) belongs to
// the worker thread.
#pragma once

#include <stdint.h>

#include <map>
#include <string>

struct VersionFileInfo {
  // 32 lowercase hexadecimal digits.
  std::string md5;
  int32_t size = 0;
};

// Relative path ("/" separators, UTF-8, byte-wise order) to its entry.
using VersionMap = std::map<std::string, VersionFileInfo>;

// The registry keys: three flows (launcher, game, pre-download) times four
// roles (patch list, installed files, remote files, files to update).
namespace VersionMapKey {

constexpr char kLauncherPatch[] = "_launcher_patch_version_";
constexpr char kLocalLauncher[] = "_local_launcher_version_";
constexpr char kRemoteLauncher[] = "_remote_launcher_version_";
constexpr char kUpdateLauncher[] = "_update_launcher_version_";
constexpr char kGamePatch[] = "_game_patch_version_";
constexpr char kLocalGame[] = "_local_game_version_";
constexpr char kRemoteGame[] = "_remote_game_version_";
constexpr char kUpdateGame[] = "_update_game_version_";
constexpr char kPreDownloadPatch[] = "_predownload_patch_version_";
constexpr char kLocalPreDownload[] = "_local_predownload_version_";
constexpr char kRemotePreDownload[] = "_remote_predownload_version_";
constexpr char kUpdatePreDownload[] = "_update_predownload_version_";

constexpr const char* kAll[] = {
    kLauncherPatch,    kLocalLauncher,    kRemoteLauncher,    kUpdateLauncher,
    kGamePatch,        kLocalGame,        kRemoteGame,        kUpdateGame,
    kPreDownloadPatch, kLocalPreDownload, kRemotePreDownload, kUpdatePreDownload,
};

}  // namespace VersionMapKey
