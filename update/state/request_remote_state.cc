/*
 * Enter picks the map key and temporary file of the phase and sends the request; the reply handler
 * parses the body into the store's map, saves the text, works out the version and settles result.
 * Update then turns result into the next state: CheckVersionState on success, and on failure an
 * ExceptionState for the game phase or EnterGameState for the launcher phase. The failure fields
 * filled by the handler travel to ExceptionState through its constructor.
 */
#include "update/state/request_remote_state.h"

#include "app/data/version_map.h"
#include "app/data/version_map_registry.h"
#include "app/data/version_text_rules.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "app/util/launcher_path.h"
#include "update/state/check_version_state.h"
#include "update/download/download_manager.h"
#include "update/state/enter_game_state.h"
#include "update/state/exception_state.h"
#include "update/state/pipeline_support.h"
#include "update/state/state_routing.h"

RequestRemoteState::RequestRemoteState(int32_t phase) : State(phase) {}

RequestRemoteState::~RequestRemoteState() = default;

int32_t RequestRemoteState::GetType() const {
  return StateType::RequestRemote;
}

void RequestRemoteState::Enter(State* /*previous*/) {
  LauncherStore* store = LauncherStore::GetInstance();
  store->NotifyMainWindow(LauncherMessage::kRefreshState, 0, 0);
  if (phase == UpdatePhase::Launcher) {
    remoteKey_ = VersionMapKey::kRemoteLauncher;
    tmpMapPath_ = L".\\tmp_launcher_version_map.txt";
  } else {
    remoteKey_ = VersionMapKey::kRemoteGame;
    tmpMapPath_ = Pipeline::JoinPath(Pipeline::GameFolder(), L"tmp_version_map.txt");
  }
  // Must come before the request: the reply is handled inside RequestData, and a reset after it
  // would wipe the outcome and leave Update waiting forever.
  result = 0;
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.UseCdnUrls();
  manager.RequestData(
      phase == UpdatePhase::Launcher ? "launcher_version_map.txt" : "version_map.txt",
      std::string(), &ForwardRequestDone, GetType());
  store->NotifyMainWindow(LauncherMessage::kCheckProgress, 0, 95);
}

void RequestRemoteState::OnRequestDone(int32_t code,
                                       std::string url,
                                       const char* data,
                                       int32_t size,
                                       std::string message) {
  LauncherStore* store = LauncherStore::GetInstance();
  // Counts as failed until the last line, so each early return below leaves a failure for Update
  // to act on.
  result = -1;
  if (code < 0) {
    errorCode = code;
    detail = "Request Failed:" + message;
    extraDetail = url;
    return;
  }
  // Read where it lies: a reply that is no map may be as long as the
  // download manager's cap, and only a short one is kept whole.
  const std::string_view body =
      (data && size > 0) ? std::string_view(data, static_cast<size_t>(size)) : std::string_view();
  VersionMap& remote = store->versionMaps[remoteKey_];
  std::string error;
  if (!VersionMapUtil::Parse(body, &remote, &error, VersionMapUtil::FormOfKey(remoteKey_))) {
    // errorCode keeps its 0 here, so the message built from these fields starts with the detail
    // text and has no code line.
    detail = "Load Failed:" + error;
    KeepReplyAsDetail(body);
    return;
  }
  // A fresh install has no game folder yet.
  Pipeline::CreateFolderOf(tmpMapPath_);
  // Written only once the body has parsed, so a reply that is no map never replaces the saved one.
  FileUtil::WriteTextFile(tmpMapPath_, body);

  // The version text as the map names it: the "md5" of a "version" entry, or
  // a root "version" text of the listed form.
  std::string version_text;
  std::string saved;
  Json::Value root;
  Json::Value version;
  // The version is looked up in the text read back from disk. When the file can't be read or holds
  // no such entry, version_text stays empty and the state still succeeds.
  if (FileUtil::ReadTextFile(tmpMapPath_, &saved) && JsonUtil::Parse(saved, &root, nullptr) &&
      JsonUtil::FindKey(root, "version", &version)) {
    if (version.isString())
      version_text = version.asString();
    else if (version.isObject() && version["md5"].isString())
      version_text = version["md5"].asString();
    if (!version_text.empty())
      Pipeline::SetDownloadGameVersion(version_text);
  }
  if (phase == UpdatePhase::Game) {
    std::string remote_version = VersionMapUtil::GetVersion(remote);
    // The version found in the parsed map wins. The text from the file stands in only when that is
    // empty and the text has the form of a game version; otherwise an empty version is recorded.
    if (remote_version.empty() &&
        VersionUtil::IsVersionText(version_text, VersionUtil::VersionForm::kGame)) {
      remote_version = version_text;
    }
    Pipeline::SetRemoteGameVersion(remote_version);
  }
  result = 1;
}

void RequestRemoteState::Update() {
  LauncherStore* store = LauncherStore::GetInstance();
  if (result > 0) {
    store->SetState(StatePtr(new CheckVersionState(phase)));
  } else if (result < 0) {
    // A launcher map that can't be fetched or parsed doesn't hold the player up, while the game
    // phase stops with the error.
    if (phase == UpdatePhase::Game)
      store->SetState(StatePtr(new ExceptionState(errorCode, detail, extraDetail, 1)));
    else
      store->SetState(StatePtr(new EnterGameState()));
  }
}

void RequestRemoteState::Exit(State* /*next*/) {}
