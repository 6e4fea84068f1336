#include "update/state/check_version_state.h"

#include <utility>

#include "app/data/apply_list.h"
#include "app/data/version_map_diff.h"
#include "app/launcher_message.h"
#include "base/thread_registry.h"
#include "update/state/download_files_state.h"
#include "update/state/enter_game_state.h"
#include "update/state/exception_state.h"
#include "update/state/pipeline_support.h"
#include "update/state/request_patch_state.h"

namespace {

constexpr int kWorkerThread = 1;

}  // namespace

StatePtr MakeFetchState(int32_t phase, const std::string& local_version) {
  if (LauncherStore::GetInstance()->patchOption.load() > 0 && !local_version.empty())
    return StatePtr(new RequestPatchState(phase));
  return StatePtr(new DownloadFilesState(phase));
}

CheckVersionState::CheckVersionState(int32_t phase) : State(phase) {}

CheckVersionState::~CheckVersionState() = default;

int32_t CheckVersionState::GetType() const {
  return StateType::CheckVersion;
}

void CheckVersionState::Enter(State* /*previous*/) {
  LauncherStore* store = LauncherStore::GetInstance();
  store->NotifyMainWindow(LauncherMessage::kRefreshState, 0, 0);
  if (phase == UpdatePhase::Launcher) {
    localKey_ = VersionMapKey::kLocalLauncher;
    remoteKey_ = VersionMapKey::kRemoteLauncher;
    updateKey_ = VersionMapKey::kUpdateLauncher;
    tmpMapPath_ = L".\\tmp_launcher_version_map.txt";
    mapPath_ = L".\\launcher_version_map.txt";
  } else {
    const std::wstring game = Pipeline::GameFolder();
    localKey_ = VersionMapKey::kLocalGame;
    remoteKey_ = VersionMapKey::kRemoteGame;
    updateKey_ = VersionMapKey::kUpdateGame;
    tmpMapPath_ = Pipeline::JoinPath(game, L"tmp_version_map.txt");
    mapPath_ = Pipeline::JoinPath(game, L"version_map.txt");
  }
  VersionMap& updates = store->versionMaps[updateKey_];
  VersionMap& local = store->versionMaps[localKey_];
  const VersionMap& remote = store->versionMaps[remoteKey_];
  removed_.clear();
  // The comparison consumes the installed map; the downloads read it whole
  // afterwards to know what a target holds without reading the file.
  VersionMap installed = local;
  VersionMapUtil::Diff(&local, remote, &updates, &removed_);
  local = std::move(installed);
  store->NotifyMainWindow(LauncherMessage::kCheckProgress, 0, 100);
  result = 1;
}

void CheckVersionState::Update() {
  if (result == 0)
    return;
  LauncherStore* store = LauncherStore::GetInstance();
  VersionMap& updates = store->versionMaps[updateKey_];

  if (phase == UpdatePhase::Game) {
    // A list of this version stays: DownloadFilesState trusts the paths it
    // names only once their targets hold the map's bytes.
    ApplyList applied;
    if (VersionMapUtil::ReadApplyList(kApplyListPath, &applied) &&
        applied.version != Pipeline::RemoteGameVersion()) {
      Pipeline::DeleteIfPresentA(kApplyListPath);
    }
  } else {
    for (auto it = removed_.begin(); it != removed_.end(); ++it) {
      if (*it != "resources.zip")
        continue;
      removed_.erase(it);
      if (Pipeline::FileExists(L".\\resources.zip") &&
          Pipeline::DeleteIfPresent(L".\\resources.zip")) {
        store->skinArchiveChanged = -1;
      }
      break;
    }
  }

  if (!updates.empty()) {
    const std::string version =
        phase == UpdatePhase::Game ? Pipeline::LocalGameVersion() : Pipeline::LauncherVersion();
    store->ResetVersionMap(phase == UpdatePhase::Game ? VersionMapKey::kGamePatch
                                                      : VersionMapKey::kLauncherPatch);
    StatePtr next = MakeFetchState(phase, version);
    if (phase == UpdatePhase::Game) {
      const int32_t next_phase = phase;
      auto on_closed = [store, version, next_phase](int32_t box_result) {
        if (box_result == 0)
          return;
        pbase::ThreadRegistry::PostTask(kWorkerThread, [store, version, next_phase]() {
          store->errorShown = false;
          store->SetState(MakeFetchState(next_phase, version));
        });
      };
      if (!store->CheckUpdateDiskSpace(on_closed))
        next = StatePtr(new ExceptionState(errorCode, detail, extraDetail, 0));
    }
    store->SetState(std::move(next));
    return;
  }

  if (Pipeline::FileExists(tmpMapPath_) && Pipeline::MoveReplacing(tmpMapPath_, mapPath_)) {
    if (phase == UpdatePhase::Game)
      store->LoadLocalGameVersion();
    else
      store->LoadLauncherVersion();
  }
  // Nothing is left to apply, so a resume record of any version is stale.
  if (phase == UpdatePhase::Game)
    Pipeline::DeleteIfPresentA(kApplyListPath);

  if (store->skinArchiveChanged.load() != 0) {
    result = 0;
    store->ReloadResourcesThen([store]() { store->SetState(StatePtr(new EnterGameState())); });
    return;
  }
  store->SetState(StatePtr(new EnterGameState()));
}

void CheckVersionState::Exit(State* /*next*/) {
  removed_.clear();
}
