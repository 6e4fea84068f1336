// The store's answers to the asset and pre-download pages about files the
// update flow leaves on disk and the versions it knows.
#include <windows.h>

#include <string>

#include "app/data/pre_download_folders.h"
#include "app/launcher_store.h"
#include "app/util/launcher_path.h"

bool LauncherStore::HasTmpVersionMap() const {
  std::wstring path = GetEnvConfig().gamePath;
  if (path.empty())
    return false;
  if (path.back() != L'\\' && path.back() != L'/')
    path += L'\\';
  path += L"tmp_version_map.txt";
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool LauncherStore::IsGameUpdateAvailable() const {
  pbase::AutoLock hold(lock);
  return !localGameVersion.empty() && !remoteGameVersion.empty() &&
         localGameVersion != remoteGameVersion;
}

bool LauncherStore::IsPreDownloadInProgress() const {
  std::string version;
  {
    pbase::AutoLock hold(lock);
    version = preDownloadVersion;
  }
  if (version.empty())
    return false;
  return PreDownloadFolders::IsInProgress(LauncherPath::PreDownloadDir(), version);
}
