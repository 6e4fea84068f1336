/*
 * Readies one phase of an update: it gathers the local version map, hashing the files on disk when
 * the stored map does not read, and asks the directory service for CDN addresses. Enter picks the
 * maps and paths of its phase, queues the files to hash and sends the request. Update empties that
 * queue before it looks at `result`, so the state that follows finds the hashing done whether the
 * reply came early or late. The phase's reply handler sets `result`, and its sign decides which
 * state comes next.
 */
#include "update/state/prepare_state.h"

#include <fstream>
#include <utility>
#include <vector>

#include "app/data/version_map.h"
#include "app/data/version_map_registry.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/util/file_md5.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "app/util/launcher_path.h"
#include "update/state/check_version_state.h"
#include "update/download/download_manager.h"
#include "update/state/enter_game_state.h"
#include "update/state/exception_state.h"
#include "update/state/pipeline_support.h"
#include "update/state/request_remote_state.h"
#include "update/state/state_paths.h"
#include "update/state/state_routing.h"

namespace {

// Has to equal PreDownloadStep::Download, the step that the pre-download publishes while files are
// being fetched.
constexpr int32_t kPreDownloadFileStep = 5;

// The fixed part of the launcher's files, hashed when its map is lost.
const char* const kLauncherFiles[] = {
    "resources.zip", "SourceHanSansCNRegular.ttf", "SourceHanSansCNBold.ttf", "LomaN.ttf",
    "LomaB.ttf",
};

// The CDN bases of a "DlcAddr" value: a text or an array of texts. Anything
// else (objects, nested arrays) is no address list at all.
bool ReadAddressList(const Json::Value& reply, std::vector<std::string>* urls) {
  urls->clear();
  return JsonUtil::FindStringList(reply, "DlcAddr", urls) && !urls->empty();
}

}  // namespace

PrepareState::PrepareState(int32_t phase) : State(phase) {}

PrepareState::~PrepareState() = default;

int32_t PrepareState::GetType() const {
  return StateType::Prepare;
}

void PrepareState::Enter(State* /*previous*/) {
  LauncherStore* store = LauncherStore::GetInstance();
  if (phase == UpdatePhase::Launcher)
    store->RequestExternalAddress();
  // Both flows use the one download manager, so the pre-download gives it up before this state
  // switches its addresses and sends a request.
  StopPreDownload();
  store->NotifyMainWindow(LauncherMessage::kRefreshState, 0, 0);
  store->FindGameWindows();
  hashQueue_.clear();
  hashTotal_ = 0;
  if (phase == UpdatePhase::Launcher)
    PrepareLauncherFiles();
  else
    PrepareGameFiles();
  result = 0;
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.UseGateUrls();
  manager.RequestData(MakeGateUrlsPath(), std::string(), &ForwardRequestDone, GetType());
}

void PrepareState::StopPreDownload() {
  LauncherStore* store = LauncherStore::GetInstance();
  if (!store->preDownloadState)
    return;
  // In the earlier steps no file is under way, so there is nothing to pause or to report.
  if (store->GetStateSnapshot().preDownloadStep == kPreDownloadFileStep) {
    DownloadManager& manager = DownloadManager::GetInstance();
    manager.ReportStepStats("pause");
    manager.CancelAll(0);
    // Kept as a wish, so that a later pre-download fetches the rest; with preDownloadPaused set it
    // becomes false, and the next run reports the files without fetching them.
    store->preDownloadWanted = !store->preDownloadPaused.load();
    store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, static_cast<WPARAM>(-1), -1);
    store->NotifyGame(LauncherMessage::kGamePreDownloadState, 0, 2);
  }
  store->StopPreDownload(true);
}

void PrepareState::PrepareLauncherFiles() {
  LauncherStore* store = LauncherStore::GetInstance();
  if (!FileUtil::IsDirectory(LauncherPath::UpdateDir()))
    FileUtil::CreateDirectories(LauncherPath::UpdateDir());
  if (!FileUtil::IsDirectory(LauncherPath::ExceptionDir()))
    FileUtil::CreateDirectories(LauncherPath::ExceptionDir());
  localKey_ = VersionMapKey::kLocalLauncher;
  remoteKey_ = VersionMapKey::kRemoteLauncher;
  localMapPath_ = L".\\launcher_version_map.txt";
  tmpMapPath_ = L".\\tmp_launcher_version_map.txt";
  store->skinArchiveChanged = 0;

  VersionMap& local = store->versionMaps[localKey_];
  if (!VersionMapUtil::LoadFromFile(localMapPath_, &local, nullptr,
                                    VersionUtil::VersionForm::kLauncher)) {
    // Update cuts hashRoot_ and one separator from each path, so with "." the key of .\cef\a.dll
    // starts at index 2 and becomes cef/a.dll.
    hashRoot_ = ".";
    for (const char* name : kLauncherFiles)
      hashQueue_.push_back(std::string(".\\") + name);
    std::vector<std::string> listing;
    const int listed = FileUtil::ListFilesA(".\\cef", &listing, {});
    hashQueue_.insert(hashQueue_.end(), listing.begin(), listing.end());
    // A failed listing still leaves the fixed files to hash; -1 tells Update that the total is
    // unknown.
    hashTotal_ = listed < 0 ? -1 : static_cast<int32_t>(hashQueue_.size());
  }

  // The running executable's digest always wins over the stored one.
  std::ifstream exe(".\\launcher.exe", std::ios::in | std::ios::binary);
  VersionFileInfo info;
  if (FileUtil::StreamMd5(exe, &info.md5, &info.size))
    local["launcher.exe"] = info;
}

void PrepareState::PrepareGameFiles() {
  LauncherStore* store = LauncherStore::GetInstance();
  const std::wstring game = Pipeline::GameFolder();
  // A file still under its old name is copied to the new one unless that exists; the old file
  // stays. This comes before the folder is listed, so the copies are hashed too.
  for (const auto& pair : store->GetPathRemapTable()) {
    const std::wstring old_path = Pipeline::JoinPath(game, pair.first);
    const std::wstring new_path = Pipeline::JoinPath(game, pair.second);
    if (Pipeline::FileExists(old_path) && !Pipeline::FileExists(new_path))
      Pipeline::CopyReplacing(old_path, new_path);
  }
  localKey_ = VersionMapKey::kLocalGame;
  remoteKey_ = VersionMapKey::kRemoteGame;
  localMapPath_ = Pipeline::JoinPath(game, L"version_map.txt");
  tmpMapPath_ = Pipeline::JoinPath(game, L"tmp_version_map.txt");
  // Temporary files of map and apply-list writes that a killed launcher left
  // behind. Nothing reads them (until its move, the file itself is the valid
  // one), and a run with nothing left to apply would keep the list's for ever.
  Pipeline::DeleteIfPresent(localMapPath_ + L".tvl-tmp");
  Pipeline::DeleteIfPresent(tmpMapPath_ + L".tvl-tmp");
  Pipeline::DeleteIfPresentA(std::string(kApplyListPath) + ".tvl-tmp");

  VersionMap& local = store->ResetVersionMap(localKey_);
  std::string text;
  // The empty folder is tested first, because JoinPath would then give a bare version_map.txt in
  // the current directory.
  if (game.empty() || !FileUtil::ReadTextFile(localMapPath_, &text) ||
      !VersionMapUtil::Parse(text, &local, nullptr, VersionUtil::VersionForm::kGame)) {
    local.clear();
    if (!game.empty() && Pipeline::ToNarrowPath(game, &hashRoot_)) {
      // The root without a trailing separator, so that the key cut below is
      // the same whichever form the setting has.
      while (!hashRoot_.empty() && (hashRoot_.back() == '\\' || hashRoot_.back() == '/'))
        hashRoot_.pop_back();
      std::vector<std::string> listing;
      hashTotal_ =
          FileUtil::ListFilesA(hashRoot_, &listing, {"save", "update", "exception", "cef_temp"});
      hashQueue_.assign(listing.begin(), listing.end());
    }
  }
  remoteMapHeld_ = false;
}

void PrepareState::Update() {
  LauncherStore* store = LauncherStore::GetInstance();
  VersionMap& local = store->versionMaps[localKey_];
  // The whole queue is worked off in this one call, so a reply is acted on once hashing is over.
  while (!hashQueue_.empty()) {
    const std::string path = hashQueue_.front();
    hashQueue_.pop_front();
    std::wstring wide;
    if (!Pipeline::ToWidePath(path, &wide))
      continue;
    std::ifstream stream(wide.c_str(), std::ios::in | std::ios::binary);
    VersionFileInfo info;
    // A file that cannot be hashed gets no entry and sends no progress, but it has left the queue,
    // so the next message accounts for it.
    if (!FileUtil::StreamMd5(stream, &info.md5, &info.size))
      continue;
    // Keeps substr within the path, as it throws for a start beyond the end, and keeps an empty
    // key out of the map.
    if (path.size() <= hashRoot_.size() + 1)
      continue;
    // With the root D:\Game, 7 characters long, D:\Game\data\a.pak is cut at 8 and its key becomes
    // data/a.pak, with forward slashes.
    std::string key = path.substr(hashRoot_.size() + 1);
    for (char& c : key) {
      if (c == '\\')
        c = '/';
    }
    local[key] = info;
    const float remaining = static_cast<float>(hashQueue_.size());
    // With 4 files and 1 left the percentage is 0.75 * 90, cut to 67, and 90 is the most that
    // hashing reports. An unknown total counts as 1, which gives values of 0 or below, raised to
    // 0, until the queue is empty.
    const float total = hashTotal_ > 0 ? static_cast<float>(hashTotal_) : 1.0f;
    int percent = static_cast<int>((1.0f - remaining / total) * 90.0f);
    if (percent < 0)
      percent = 0;
    store->NotifyMainWindow(LauncherMessage::kCheckProgress, 0, percent);
  }

  if (result > 0) {
    if (remoteMapHeld_)
      store->SetState(StatePtr(new CheckVersionState(phase)));
    else
      store->SetState(StatePtr(new RequestRemoteState(phase)));
  } else if (result < 0) {
    // Only the game phase stops with an error box, which the 1 asks for; a failure in the launcher
    // phase moves on to EnterGameState.
    if (phase == UpdatePhase::Game)
      store->SetState(StatePtr(new ExceptionState(errorCode, detail, extraDetail, 1)));
    else
      store->SetState(StatePtr(new EnterGameState()));
  }
}

void PrepareState::Exit(State* /*next*/) {
  hashQueue_.clear();
  hashTotal_ = 0;
}

void PrepareState::OnRequestDone(int32_t code,
                                 std::string url,
                                 const char* data,
                                 int32_t size,
                                 std::string message) {
  // Read where it lies: a reply may be as long as the download manager's
  // cap.
  const std::string_view body =
      (data && size > 0) ? std::string_view(data, static_cast<size_t>(size)) : std::string_view();
  if (phase == UpdatePhase::Launcher)
    OnLauncherDirectoryReply(code, body);
  else
    OnGameDirectoryReply(code, url, body, message);
}

void PrepareState::OnLauncherDirectoryReply(int32_t code, std::string_view body) {
  LauncherStore* store = LauncherStore::GetInstance();
  // Preset to failure, so each early return below counts as one; the last line turns it into
  // success.
  result = -1;
  if (code < 0)
    return;
  Json::Value reply;
  if (!JsonUtil::Parse(body, &reply, nullptr))
    return;
  Json::Value others_text;
  if (!JsonUtil::FindKey(reply, "Others", &others_text))
    return;
  Json::Value others;
  // Others may arrive as a string holding JSON or as a nested object; TextOf turns both into text
  // that parses.
  if (!JsonUtil::Parse(Pipeline::TextOf(others_text), &others, nullptr))
    return;

  Json::Value value;
  // An option that is absent or of another type keeps its stored value. These take effect even
  // when the address list below is rejected.
  if (JsonUtil::FindKey(others, "PatchOption", &value) && value.isInt())
    store->patchOption = value.asInt();
  if (JsonUtil::FindKey(others, "UseWebExtraParam", &value) && value.isBool())
    store->useWebExtraParam = value.asBool();
  if (JsonUtil::FindKey(others, "PreDlcCheck", &value) && value.isBool())
    store->preDlcCheck = value.asBool();
  if (JsonUtil::FindKey(others, "TransToGame", &value))
    JsonUtil::WriteStyledFile(LauncherPath::SaveDirA() + "\\TransToGame", value);
  if (!JsonUtil::FindKey(others, "DlcAddr", &value))
    return;
  store->forceLauncherUpdate = false;
  std::vector<std::string> urls;
  if (!ReadAddressList(others, &urls))
    return;
  DownloadManager::GetInstance().SetCdnUrls(urls);
  if (JsonUtil::FindKey(others, "ActivityAddr", &value) && value.isString()) {
    pbase::AutoLock hold(store->lock);
    store->activityAddress = value.asString();
  }
  if (JsonUtil::FindKey(others, "ForceUpdateLauncher", &value) &&
      !Pipeline::TextOf(value).empty()) {
    store->forceLauncherUpdate = true;
  }
  result = 1;
}

void PrepareState::OnGameDirectoryReply(int32_t code,
                                        const std::string& url,
                                        std::string_view body,
                                        const std::string& message) {
  LauncherStore* store = LauncherStore::GetInstance();
  result = -1;
  if (code < 0) {
    errorCode = code;
    detail = "Request Failed:" + message;
    extraDetail = url;
    return;
  }
  Json::Value reply;
  std::string parse_error;
  if (!JsonUtil::Parse(body, &reply, &parse_error)) {
    detail = "Parse Failed:" + parse_error;
    KeepReplyAsDetail(body);
    return;
  }
  std::vector<std::string> urls;
  Json::Value found;
  if (!JsonUtil::FindKey(reply, "DlcAddr", &found) || !ReadAddressList(reply, &urls)) {
    detail = "Invalid DlcAddr";
    KeepReplyAsDetail(body);
    return;
  }
  DownloadManager::GetInstance().SetCdnUrls(urls);

  Json::Value cdn;
  // The map is optional here: if it is absent or does not parse, remoteMapHeld_ stays false, the
  // step still succeeds and Update moves to RequestRemoteState.
  if (JsonUtil::FindKey(reply, "CDN", &cdn)) {
    const std::string text = Pipeline::TextOf(cdn);
    VersionMap& remote = store->versionMaps[remoteKey_];
    if (VersionMapUtil::Parse(text, &remote, nullptr, VersionUtil::VersionForm::kGame)) {
      Pipeline::CreateFolderOf(tmpMapPath_);
      // Goes to the temporary map, since version_map.txt still describes the installed files.
      FileUtil::WriteTextFile(tmpMapPath_, text);
      // The version the apply list and the pre-download folder are keyed by;
      // without it an interrupted apply of this run could not resume.
      const std::string version = VersionMapUtil::GetVersion(remote);
      // A map without a version leaves the earlier remote version in place.
      if (!version.empty())
        Pipeline::SetRemoteGameVersion(version);
      remoteMapHeld_ = true;
    }
  }
  result = 1;
}
