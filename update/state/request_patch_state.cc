/*
 * Enter empties the phase's patch map and asks for the list, the reply handler parses the body
 * into that map and sets result, and Update switches to DownloadFilesState on success and failure
 * alike. patchKey_ ties these steps together: the handler finds the map through it, so it has to
 * be set before the request goes out.
 */
#include "update/state/request_patch_state.h"

#include "app/data/version_map.h"
#include "app/data/version_map_registry.h"
#include "app/launcher_store.h"
#include "update/state/download_files_state.h"
#include "update/download/download_manager.h"
#include "update/state/state_routing.h"

RequestPatchState::RequestPatchState(int32_t phase) : State(phase) {}

RequestPatchState::~RequestPatchState() = default;

int32_t RequestPatchState::GetType() const {
  return StateType::RequestPatch;
}

void RequestPatchState::Enter(State* /*previous*/) {
  LauncherStore* store = LauncherStore::GetInstance();
  patchKey_ =
      phase == UpdatePhase::Launcher ? VersionMapKey::kLauncherPatch : VersionMapKey::kGamePatch;
  // Cleared before the request because a failed one returns without parsing, and entries of an
  // earlier run would then still be in the map.
  store->ResetVersionMap(patchKey_);
  result = 0;
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.UseCdnUrls();
  manager.RequestData(MakePatchPath("patch_list.txt"), std::string(), &ForwardRequestDone,
                      GetType());
}

void RequestPatchState::OnRequestDone(int32_t code,
                                      std::string /*url*/,
                                      const char* data,
                                      int32_t size,
                                      std::string /*message*/) {
  // Update waits only while result is 0, so the early return below still lets the pipeline move
  // on.
  result = -1;
  if (code < 0)
    return;
  const std::string body =
      (data && size > 0) ? std::string(data, static_cast<size_t>(size)) : std::string();
  // A list that does not parse leaves the map empty: whole files then.
  VersionMap& patches = LauncherStore::GetInstance()->versionMaps[patchKey_];
  VersionMapUtil::Parse(body, &patches, nullptr, VersionMapUtil::FormOfKey(patchKey_));
  result = 1;
}

void RequestPatchState::Update() {
  if (result != 0)
    LauncherStore::GetInstance()->SetState(StatePtr(new DownloadFilesState(phase)));
}

void RequestPatchState::Exit(State* /*next*/) {}
