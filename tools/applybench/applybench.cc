// Runs the game phase's apply step (ApplyUpdateState) on a prepared folder the
// way the worker thread drives it, one step after another, and reports its
// time. The launcher folder's "update" folder holds the downloaded files; the
// game folder's "tmp_version_map.txt" lists them and is committed last. With
// a patch list, the update folder holds the patches it lists (".patch"), which
// turn the installed files into the new ones.
//   tvl_applybench LAUNCHER_FOLDER GAME_FOLDER [PATCH_LIST]
// Prints "seconds=<s> files=<n> steps=<n>"; exit status 1 when the apply
// fails, 2 on a usage or set-up error.
//
// One thread: the store's messages to the main window have no window here and
// are dropped.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "app/data/version_map.h"
#include "app/launcher_store.h"
#include "update/state/apply_update_state.h"
#include "update/state/state.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: tvl_applybench LAUNCHER_FOLDER GAME_FOLDER [PATCH_LIST]\n");
    return 2;
  }
  const std::wstring game = argv[2];
  if (!::SetCurrentDirectoryW(argv[1])) {
    fprintf(stderr, "cannot enter the launcher folder\n");
    return 2;
  }
  LauncherStore* store = LauncherStore::GetInstance();
  VersionMap remote;
  std::string error;
  if (!VersionMapUtil::LoadFromFile(game + L"\\tmp_version_map.txt", &remote, &error)) {
    fprintf(stderr, "tmp_version_map.txt: %s\n", error.c_str());
    return 2;
  }
  const std::string version = VersionMapUtil::GetVersion(remote);
  remote.erase("version");
  VersionMap patches;
  if (argc == 4 && !VersionMapUtil::LoadFromFile(argv[3], &patches, &error)) {
    fprintf(stderr, "patch list: %s\n", error.c_str());
    return 2;
  }
  patches.erase("version");
  {
    pbase::AutoLock hold(store->lock);
    store->envConfig.gamePath = game;
    store->remoteGameVersion = version;
    // A first install sends no statistics report at the end.
    store->installLog.firstInstall = true;
  }
  store->patchOption = patches.empty() ? 0 : 2;
  store->versionMaps[VersionMapKey::kUpdateGame] = remote;
  store->versionMaps[VersionMapKey::kGamePatch] = patches;

  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  ApplyUpdateState apply(UpdatePhase::Game);
  apply.Enter(nullptr);
  int steps = 0;
  while (apply.result == 0) {
    apply.ApplyGameStep();
    ++steps;
  }
  ::QueryPerformanceCounter(&end);
  const double seconds =
      static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  printf("seconds=%.3f files=%zu steps=%d\n", seconds, remote.size(), steps);
  if (apply.result < 0) {
    fprintf(stderr, "apply failed:%s\n", apply.extraDetail.c_str());
    return 1;
  }
  return 0;
}
