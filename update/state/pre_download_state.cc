/*
 * Drives a pre-download as a chain of steps, each started by Update and answered by a callback.
 * The field `result` links them: above 0 the current step is to be started, 0 waits for an answer
 * or for downloads, below 0 the run has failed. Callbacks read the answer and pick the next step
 * through GoTo or end the run through Fail; they leave the closing work to a later Update.
 * OnRemoteMap must have set folder_ and filled the update map before QueueFiles runs, and Finish
 * or EndFailed closes the run.
 */
#include "update/state/pre_download_state.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <utility>

#include "app/data/gate_reply.h"
#include "app/data/pre_download_folders.h"
#include "app/data/relative_path.h"
#include "app/data/utf8_convert.h"
#include "app/data/version_compare.h"
#include "app/data/version_map.h"
#include "app/data/version_map_diff.h"
#include "app/language_text.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "update/download/download_manager.h"
#include "update/state/pipeline_support.h"
#include "update/state/state_paths.h"
#include "update/state/state_routing.h"

namespace {

// The failure text of a request; the 7 names the pre-download's failure step.
constexpr char kRequestFailed[] = "PreDlc Request:7 Failed:";

std::string TextUtf8(const wchar_t* id) {
  std::string utf8;
  TextConvert::WideToUtf8(LanguageText::Get(id), &utf8);
  return utf8;
}

// Why an offered version is not taken.
std::string CheckFailureText(int32_t compared) {
  switch (compared) {
    case VersionUtil::kCandidateBelowExpected:
      return TextUtf8(L"STRING_ERROR_DLC_OUTDATED");
    case VersionUtil::kCandidateNotNewer:
      return TextUtf8(L"STRING_ERROR_DLC_LAST");
    case VersionUtil::kCandidateAboveExpected:
      return TextUtf8(L"STRING_ERROR_DLC_FIRST");
    default:
      return "PreDlc check failed:" + std::to_string(compared);
  }
}

// One file to fetch: a patch or the whole file, stored under its digest.
struct PlannedFile {
  std::string remotePath;
  // Digest and size of what is transferred: the patch's own values when a patch is used, not those
  // of the finished game file.
  VersionFileInfo info;
};

}  // namespace

PreDownloadState::PreDownloadState() : State() {}

PreDownloadState::~PreDownloadState() = default;

int32_t PreDownloadState::GetType() const {
  return StateType::PreDownload;
}

void PreDownloadState::SetStep(int32_t step) {
  step_ = step;
  // The published copy serves readers outside this object, such as PrepareState::StopPreDownload,
  // which looks there for a running download.
  LauncherStore::GetInstance()->published.SetPreDownloadStep(step);
}

void PreDownloadState::GoTo(int32_t step) {
  SetStep(step);
  // Each step passed here is above 0, which is what makes Update start it: GoTo(FetchRemoteMap)
  // leaves 3, and the next Update sends the request and sets 0.
  result = step;
}

void PreDownloadState::Fail(int32_t code,
                            const std::string& detail_text,
                            const std::string& extra) {
  result = -1;
  // Update calls EndFailed for this pair, a negative `result` and the Failed step. An empty detail
  // text makes that end quiet.
  SetStep(PreDownloadStep::Failed);
  errorCode = code;
  detail = detail_text;
  extraDetail = extra;
}

std::string PreDownloadState::InFolder(const std::string& name) const {
  return LauncherPath::NormalizePathA(folder_, true) + name;
}

void PreDownloadState::Enter(State* /*previous*/) {
  phase = UpdatePhase::Game;
  if (!FileUtil::IsDirectoryA(LauncherPath::PreDownloadDir()))
    FileUtil::CreateDirectoriesA(LauncherPath::PreDownloadDir());
  hasFiles_ = false;
  GoTo(PreDownloadStep::AskPreDownload);
  // The window gets 2,0 at the start, 2,1 once files are queued, 1,0 when files exist but were not
  // asked for, 3,0 on completion and 0,0 on failure.
  LauncherStore::GetInstance()->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 2, 0);
}

void PreDownloadState::Update() {
  DownloadManager& manager = DownloadManager::GetInstance();
  if (result > 0) {
    switch (step_) {
      case PreDownloadStep::AskPreDownload:
        // Cleared before the request goes out, so the next tick does not send it again and the
        // value the callback sets is not overwritten.
        result = 0;
        manager.UseGateUrls();
        manager.RequestData(MakePreDownloadPath(), std::string(), &ForwardPreDownloadRequestDone,
                            GetType());
        break;
      case PreDownloadStep::AskGate:
        result = 0;
        manager.UseGateUrls();
        manager.RequestData(MakeGateUrlsPath(), std::string(), &ForwardPreDownloadRequestDone,
                            GetType());
        break;
      case PreDownloadStep::FetchRemoteMap:
        result = 0;
        manager.SetActiveUrls(urls_);
        manager.RequestData("version_map.txt", std::string(), &ForwardPreDownloadRequestDone,
                            GetType());
        break;
      case PreDownloadStep::FetchPatchList:
        result = 0;
        manager.SetActiveUrls(urls_);
        manager.RequestData(MakePatchPath("patch_list.txt"), std::string(),
                            &ForwardPreDownloadRequestDone, GetType());
        break;
      case PreDownloadStep::Download:
        // The reply queues the files and sets `result` to 0.
        manager.SetActiveUrls(urls_);
        manager.ProbeFile(MakePatchPath("TALO.exe.patch"), std::string(),
                          &ForwardPreDownloadProbeDone, GetType());
        break;
      case PreDownloadStep::Finish:
        Finish();
        return;  // deleted
      default:
        break;
    }
  }
  // EndFailed sets the step to Idle, so while its error box is open this test fails and the run is
  // not ended twice.
  if (result < 0 && step_ == PreDownloadStep::Failed) {
    EndFailed();
    return;  // possibly deleted
  }
  // Before QueueFiles runs, `result` is still 5 in this step, so a pending count of 0 is not taken
  // for a finished download.
  if (result == 0 && step_ == PreDownloadStep::Download)
    CheckFinished();
}

void PreDownloadState::OnRequestDone(int32_t code,
                                     std::string url,
                                     const char* data,
                                     int32_t size,
                                     std::string message) {
  result = -1;
  if (code < 0) {
    if (step_ == PreDownloadStep::FetchPatchList)
      GoTo(PreDownloadStep::Download);  // the patch list is optional
    else if (step_ == PreDownloadStep::AskPreDownload)
      GoTo(PreDownloadStep::AskGate);
    else
      Fail(code, kRequestFailed + message, url);
    return;
  }
  // Read where it lies: a reply may be as long as the download manager's
  // cap.
  const std::string_view body =
      (data && size > 0) ? std::string_view(data, static_cast<size_t>(size)) : std::string_view();
  switch (step_) {
    case PreDownloadStep::AskPreDownload: {
      std::vector<std::string> addresses;
      std::string error;
      if (GateReply::ParsePreDownloadAddr(body, &addresses, &error) && !addresses.empty()) {
        urls_ = DownloadManager::GetInstance().CdnUrlsFor(addresses);
        GoTo(PreDownloadStep::FetchRemoteMap);
      } else {
        GoTo(PreDownloadStep::AskGate);
      }
      break;
    }
    case PreDownloadStep::AskGate:
      OnGateReply(body);
      break;
    case PreDownloadStep::FetchRemoteMap:
      OnRemoteMap(body);
      break;
    case PreDownloadStep::FetchPatchList: {
      VersionMap parsed;
      // Parsed into a local map first, so a malformed list leaves the shared one as OnRemoteMap
      // reset it. The run goes on either way, with whole files when there are no patches.
      if (VersionMapUtil::Parse(body, &parsed, nullptr, VersionUtil::VersionForm::kGame)) {
        LauncherStore::GetInstance()->versionMaps[VersionMapKey::kPreDownloadPatch].swap(parsed);
      }
      GoTo(PreDownloadStep::Download);
      break;
    }
    default:
      Fail(0, std::string(kRequestFailed) + " unknown", url);
      break;
  }
}

void PreDownloadState::OnGateReply(std::string_view text) {
  std::vector<std::string> cdn;
  std::vector<std::string> pre_download;
  std::string error;
  if (!GateReply::ParseDlcAddr(text, &cdn, &pre_download, &error, true)) {
    Fail(0, "PreDlc parse gate dlcAddr Failed:" + error, std::string());
    // Follows Fail, which assigns the detail fields and would overwrite a text kept earlier.
    KeepReplyAsDetail(text);
    return;
  }
  if (pre_download.empty()) {
    // Pre-downloads are not offered: the run ends without a box.
    Fail(0, std::string(), std::string());
    return;
  }
  urls_ = DownloadManager::GetInstance().CdnUrlsFor(pre_download);
  GoTo(PreDownloadStep::FetchRemoteMap);
}

void PreDownloadState::OnRemoteMap(std::string_view text) {
  LauncherStore* store = LauncherStore::GetInstance();
  VersionMap& remote = store->versionMaps[VersionMapKey::kRemotePreDownload];
  std::string error;
  if (!VersionMapUtil::Parse(text, &remote, &error, VersionUtil::VersionForm::kGame)) {
    Fail(0, "PreDlc parse remote Failed: :" + error, std::string());
    KeepReplyAsDetail(text);
    return;
  }
  const std::string version = VersionMapUtil::GetVersion(remote);
  // A version that does not compare as newer ends the run before its folder is made or
  // preDownloadVersion is changed.
  const int32_t compared =
      VersionUtil::Compare(version, Pipeline::LocalGameVersion(), Pipeline::RemoteGameVersion());
  if (compared != VersionUtil::kCandidateNewer) {
    Fail(0, CheckFailureText(compared), std::string());
    return;
  }
  // A map's version is a plain game version text, so it always makes a
  // folder name; the check only keeps a path from being built otherwise.
  if (!RelativePath::JoinUnderRootA(LauncherPath::PreDownloadDir(), version, &folder_)) {
    Fail(0, "PreDlc check failed:" + version, std::string());
    return;
  }
  {
    // The pages read it on thread 0.
    pbase::AutoLock hold(store->lock);
    store->preDownloadVersion = version;
  }
  if (!FileUtil::IsDirectoryA(folder_))
    FileUtil::CreateDirectoriesA(folder_);
  // The flag is atomic and may change during this call; one reading keeps the map file and the
  // branch below in agreement.
  const bool wanted = store->preDownloadWanted.load();
  if (wanted)
    FileUtil::WriteTextFileA(InFolder(PreDownloadFolders::kTmpMapFileName), text);

  VersionMap& updates = store->ResetVersionMap(VersionMapKey::kUpdatePreDownload);
  if (Pipeline::LoadLocalGameVersionMap()) {
    std::vector<std::string> removed;
    VersionMapUtil::Diff(&store->versionMaps[VersionMapKey::kLocalGame], remote, &updates,
                         &removed);
  }
  // No updates leaves hasFiles_ false, and Finish reports completion; updates without the player's
  // wish set it to true, and Finish reports files to fetch.
  if (updates.empty() || !wanted) {
    hasFiles_ = !updates.empty();
    GoTo(PreDownloadStep::Finish);
    return;
  }
  hasFiles_ = true;
  // Reset even when no patch list will be fetched, since QueueFiles reads this map and entries of
  // an earlier run could pick patches for another version.
  store->ResetVersionMap(VersionMapKey::kPreDownloadPatch);
  const bool patches = store->patchOption.load() > 0 && !Pipeline::LocalGameVersion().empty();
  GoTo(patches ? PreDownloadStep::FetchPatchList : PreDownloadStep::Download);
}

void PreDownloadState::OnProbeDone(int32_t code,
                                   std::string url,
                                   bool exists,
                                   std::string message) {
  if (code >= 0) {
    // One probed file decides the suffix for all patches: a missing TALO.exe.patch switches
    // Pipeline::PatchSuffix to .mwdiff, which QueueFiles then puts into each patch path.
    g_altPatchSuffix = !exists;
    QueueFiles();
    return;
  }
  // The first failure is kept; a later one finds `result` negative and changes nothing.
  if (result >= 0)
    Fail(code, message, url);
}

void PreDownloadState::QueueFiles() {
  LauncherStore* store = LauncherStore::GetInstance();
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.SetActiveUrls(urls_);
  manager.CancelAll(1);
  result = 0;
  manager.ResetStats();

  const VersionMap& updates = store->versionMaps[VersionMapKey::kUpdatePreDownload];
  const VersionMap& patches = store->versionMaps[VersionMapKey::kPreDownloadPatch];
  const bool patch_mode = Pipeline::PatchMode(patches);
  // Files are stored by digest, so entries with one digest are one download:
  // two transfers into one file would overwrite each other's progress.
  std::map<std::string, PlannedFile> planned;
  for (const auto& entry : updates) {
    PlannedFile file{entry.first, entry.second};
    auto patch = patch_mode ? patches.find(entry.first) : patches.end();
    // The whole file is the default. With a patch for data/a.pak the path becomes that of
    // data/a.pak.patch and the info becomes the patch's, so the stored name and the size are the
    // patch's too.
    if (patch != patches.end()) {
      file.remotePath = MakePatchPath(entry.first + Pipeline::PatchSuffix());
      file.info = patch->second;
    }
    // emplace keeps the first entry of a digest: updates with digests A, B and A give two planned
    // files, a pendingFiles_ of 2 and a total that counts A once.
    planned.emplace(file.info.md5, file);
  }

  // Set before queueing: a file already complete reports done at once.
  pendingFiles_ = static_cast<int32_t>(planned.size());
  int64_t total = 0;
  for (const auto& file : planned) {
    total += file.second.info.size;
    manager.DownloadFile(file.second.remotePath, InFolder(file.first), file.first,
                         file.second.info.size, &ForwardPreDownloadDownloadDone, GetType(), 0, 0);
  }
  manager.set_total_bytes(total);
  manager.StartStatsClock();
  store->NotifyMainWindow(LauncherMessage::kDownloadProgress,
                          static_cast<WPARAM>(manager.totalBytes()),
                          static_cast<LPARAM>(manager.doneBytes()));
  store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 2, 1);
  // The game gets 3 here, 4 from Finish on completion, and 2 from PrepareState::StopPreDownload
  // when a running download is stopped.
  store->NotifyGame(LauncherMessage::kGamePreDownloadState, 0, 3);
}

void PreDownloadState::OnDownloadDone(int32_t code, std::string path, std::string message) {
  // A failed file does not lower the count, and Fail leaves the Download step, so completion is
  // not reported with a file missing.
  if (code >= 0) {
    --pendingFiles_;
    return;
  }
  if (result >= 0)
    Fail(code, message, path);
}

void PreDownloadState::CheckFinished() {
  if (pendingFiles_ > 0)
    return;
  const std::string tmp_map = InFolder(PreDownloadFolders::kTmpMapFileName);
  // The map takes its final name after the last file has reported done, so that name marks a
  // complete folder.
  if (Pipeline::FileExistsA(tmp_map))
    Pipeline::MoveReplacingA(tmp_map, InFolder(PreDownloadFolders::kMapFileName));
  hasFiles_ = false;
  GoTo(PreDownloadStep::Finish);
  DownloadManager::GetInstance().ReportStepStats("done");
}

void PreDownloadState::Finish() {
  LauncherStore* store = LauncherStore::GetInstance();
  SetStep(PreDownloadStep::Idle);
  result = 0;
  if (hasFiles_) {
    // Files to fetch, and the player has not asked for them.
    store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 1, 0);
  } else {
    std::vector<std::string>& folders = store->preDownloadFolders;
    const std::string& version = store->preDownloadVersion;
    if (!version.empty() && std::find(folders.begin(), folders.end(), version) == folders.end())
      folders.push_back(version);
    // A run that found nothing to fetch has its map complete as well; a
    // temporary map left behind would read as an unfinished pre-download.
    if (!folder_.empty()) {
      // After a download CheckFinished has already moved the file; it is still here when
      // OnRemoteMap went straight to Finish.
      const std::string tmp_map = InFolder(PreDownloadFolders::kTmpMapFileName);
      if (Pipeline::FileExistsA(tmp_map))
        Pipeline::MoveReplacingA(tmp_map, InFolder(PreDownloadFolders::kMapFileName));
    }
    store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 3, 0);
    store->NotifyGame(LauncherMessage::kGamePreDownloadState, 0, 4);
  }
  store->preDownloadWanted = false;
  store->StopPreDownload(true);  // deletes this state
}

void PreDownloadState::EndFailed() {
  LauncherStore* store = LauncherStore::GetInstance();
  SetStep(PreDownloadStep::Idle);
  store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 0, 0);
  store->preDownloadWanted = false;
  // The quiet case covers a gate reply without pre-download addresses. Otherwise the state stays
  // until the box is answered, and the callback holds the store, not this state.
  if (detail.empty()) {
    store->StopPreDownload(true);  // deletes this state
    return;
  }
  // The box's answer drops the state, whichever button closed it.
  ReportError(std::wstring(), L"STRING_CONFIRM",
              [store](bool /*confirmed*/) { store->StopPreDownload(false); });
}

void PreDownloadState::Exit(State* /*next*/) {
  // The transfers stop; their resume files stay, so a later run continues.
  if (step_ == PreDownloadStep::Download)
    DownloadManager::GetInstance().CancelAll(1);
  // With the step at Idle and `result` at 0, a further Update would find nothing to start or
  // check.
  SetStep(PreDownloadStep::Idle);
  pendingFiles_ = 0;
  result = 0;
}
