/*
 * Drives the download step of an update, for the launcher or the game. Enter queues the launcher's
 * files at once; for the game it first probes for a patch file, and OnProbeDone does the queueing.
 * QueueDownloads skips targets already in place, takes what the pre-download folder offers and
 * requests the rest. The callbacks only record a failure or count a finished file; Update compares
 * those counts and picks the next state, so no state change happens inside a callback.
 */
#include "update/download_files_state.h"

#include <windows.h>

#include <map>
#include <vector>

#include "app/data/relative_path.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/util/file_md5.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "update/apply_update_state.h"
#include "update/download_manager.h"
#include "update/enter_game_state.h"
#include "update/exception_state.h"
#include "update/pipeline_support.h"
#include "update/state_routing.h"

namespace {

constexpr char kResumeSuffix[] = ".cfg";

// A move, or a copy that overwrites the target when the move fails; only the
// copy with `keep_source`.
bool Transfer(const std::string& from, const std::string& to, bool keep_source) {
  std::wstring wide_from, wide_to;
  if (!Pipeline::ToWidePath(from, &wide_from) || !Pipeline::ToWidePath(to, &wide_to))
    return false;
  // MoveFileW fails when the target exists; the copy below then overwrites it, and the source
  // stays behind.
  if (!keep_source && ::MoveFileW(wide_from.c_str(), wide_to.c_str()))
    return true;
  return ::CopyFileW(wide_from.c_str(), wide_to.c_str(), FALSE) != 0;
}

// One download the update needs: where it comes from, where it goes, and the
// name it has in the update folder.
struct Planned {
  // For a patched file the name carries the patch suffix, and info holds the patch's digest and
  // size, not those of the finished file.
  std::string name;
  std::string remotePath;
  std::string localFile;
  VersionFileInfo info;
};

bool Md5Test(const std::string& path, const std::string& md5) {
  // With preDlcCheck off the file is accepted unread. With it on, a wrong digest sends the file
  // back to the normal download.
  if (!LauncherStore::GetInstance()->preDlcCheck.load())
    return true;
  std::string actual;
  int32_t size = 0;
  return FileUtil::FileMd5Equals(path, md5, &actual, &size);
}

}  // namespace

DownloadFilesState::DownloadFilesState(int32_t phase) : State(phase) {}

DownloadFilesState::~DownloadFilesState() = default;

int32_t DownloadFilesState::GetType() const {
  return StateType::DownloadFiles;
}

void DownloadFilesState::Enter(State* /*previous*/) {
  if (phase == UpdatePhase::Launcher) {
    QueueDownloads();
    return;
  }
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.UseCdnUrls();
  // Queueing waits for this answer, because OnProbeDone sets g_altPatchSuffix from it before
  // QueueDownloads builds the patch names.
  manager.ProbeFile(MakePatchPath("TALO.exe.patch"), std::string(), &ForwardProbeDone, GetType());
}

void DownloadFilesState::OnProbeDone(int32_t code,
                                     std::string url,
                                     bool exists,
                                     std::string message) {
  // Only a negative code is a failure, left in result for Update to act on. A file that does not
  // exist is a normal answer.
  if (code < 0) {
    result = -1;
    errorCode = code;
    detail = message;
    extraDetail = url;
    return;
  }
  g_altPatchSuffix = !exists;
  QueueDownloads();
}

void DownloadFilesState::QueueDownloads() {
  LauncherStore* store = LauncherStore::GetInstance();
  DownloadManager& manager = DownloadManager::GetInstance();
  store->NotifyMainWindow(LauncherMessage::kRefreshState, 0, 0);
  const bool game = phase == UpdatePhase::Game;
  const VersionMap& updates =
      store->versionMaps[game ? VersionMapKey::kUpdateGame : VersionMapKey::kUpdateLauncher];
  const VersionMap& patches =
      store->versionMaps[game ? VersionMapKey::kGamePatch : VersionMapKey::kLauncherPatch];

  result = 0;
  manager.UseCdnUrls();
  manager.CancelAll(0);

  const std::string remote_version = Pipeline::RemoteGameVersion();
  std::string pre_download;
  bool reuse = false;
  // Reuse is for the game alone, and needs a folder named after the remote version; without one
  // every planned file is requested.
  if (game &&
      RelativePath::JoinUnderRootA(LauncherPath::PreDownloadDir(), remote_version, &pre_download)) {
    reuse = FileUtil::IsDirectoryA(pre_download);
    if (Pipeline::FileExistsA(pre_download + "\\tmp_predownload_version_map.txt")) {
      store->ShowMsgBox(
          nullptr, L"STRING_ERROR_NOTICE", L"STRING_ERROR_DLC_CLOSE", L"", L"STRING_CONFIRM",
          [store](int32_t) { store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 0, 0); },
          false);
    }
  }

  manager.ResetStats();
  queued_ = 0;
  finished_ = 0;
  const bool patch_mode = Pipeline::PatchMode(patches);
  std::string target_root = ".";
  // An empty root turns off the check for targets in place, so a folder whose path can't be
  // converted costs extra downloads rather than failing the step.
  if (game && !Pipeline::ToNarrowPath(Pipeline::GameFolder(), &target_root))
    target_root.clear();
  std::vector<Planned> planned;
  for (const auto& entry : updates) {
    const std::string& path = entry.first;
    std::string name = path;
    std::string remote_path = path;
    VersionFileInfo info = entry.second;
    // A target already in place (a kill between a move and the record of
    // it) is not fetched again; the apply recognises it by its digest.
    std::string target;
    // The digest compared is that of the full file from the update map, even in patch mode, since
    // the target is the installed file and not the patch.
    if (!target_root.empty() && RelativePath::JoinUnderRootA(target_root, path, &target) &&
        Pipeline::HasDigestA(target, entry.second)) {
      continue;
    }
    if (patch_mode) {
      // A path without a patch keeps its own name, remote path and info, so one update can mix
      // patches and whole files.
      auto patch = patches.find(path);
      if (patch != patches.end()) {
        name = path + Pipeline::PatchSuffix();
        remote_path = MakePatchPath(name);
        info = patch->second;
      }
    }
    std::string local_file;
    if (!RelativePath::JoinUnderRootA(LauncherPath::UpdateDirA(), name, &local_file))
      continue;  // the map readers refuse such paths; never build a file from one
    planned.push_back({name, remote_path, local_file, info});
  }
  // The pre-download stored each digest once; every name but the last that
  // needs it gets a copy.
  std::map<std::string, int> users;
  for (const Planned& file : planned)
    ++users[file.info.md5];
  // 64 bits, since the sum can pass 2 GiB: two files of 1.5 GiB already do. Files taken from the
  // pre-download are not part of it.
  int64_t total = 0;
  for (const Planned& file : planned) {
    // With two names sharing a digest, the count goes from 2 to 1 for the first, which copies, and
    // to 0 for the second, which may move the source. The decrement stands outside the test below
    // so that each planned file is counted off.
    const bool keep_source = --users[file.info.md5] > 0;
    if (reuse && TakePreDownloadedFile(pre_download, LauncherPath::UpdateDirA(), file.name,
                                       file.info.md5, keep_source)) {
      continue;
    }
    // Counted before the request, so that finished_ has its matching entry whenever the download
    // reports back.
    ++queued_;
    total += file.info.size;
    manager.DownloadFile(file.remotePath, file.localFile, file.info.md5, file.info.size,
                         &ForwardDownloadDone, &ForwardProgress, GetType(), 0, 0);
  }
  manager.set_total_bytes(total);
  manager.StartStatsClock();
  store->NotifyMainWindow(LauncherMessage::kDownloadProgress,
                          static_cast<WPARAM>(manager.totalBytes()),
                          static_cast<LPARAM>(manager.doneBytes()));
}

// static
bool DownloadFilesState::TakePreDownloadedFile(const std::string& pre_download,
                                               const std::string& update,
                                               const std::string& name,
                                               const std::string& md5,
                                               bool keep_source) {
  std::string source, target;
  // The pre-download folder names its files by digest, the update folder by path. True from this
  // method means the target is ready; on false the caller requests the download.
  if (!RelativePath::JoinUnderRootA(pre_download, md5, &source) ||
      !RelativePath::JoinUnderRootA(update, name, &target)) {
    return false;
  }
  if (!Pipeline::FileExistsA(source))
    return false;
  const std::string source_resume = source + kResumeSuffix;
  const std::string target_resume = target + kResumeSuffix;
  // A resume file beside a file marks it as partial; its absence marks it as complete.
  const bool source_complete = !Pipeline::FileExistsA(source_resume);

  if (!Pipeline::FileExistsA(target)) {
    Pipeline::CreateFolderOfA(target);
    // A resume file left over without its file would make the arriving one look partial.
    Pipeline::DeleteIfPresentA(target_resume);
  } else {
    // The target already counts as complete, so it is left untouched and the caller's request
    // deals with it.
    if (!Pipeline::FileExistsA(target_resume))
      return false;
    const bool target_records = DownloadManager::GetInstance().HasResumeFile(target, md5);
    // Both sides are partial and the target's record is for this digest, so its own progress is
    // kept. A complete source replaces the target even then.
    if (!source_complete && target_records)
      return false;
    Pipeline::DeleteIfPresentA(target);
    Pipeline::DeleteIfPresentA(target_resume);
  }
  // A file that did not arrive is downloaded like any other.
  if (!Transfer(source, target, keep_source))
    return false;
  if (source_complete)
    return Md5Test(target, md5);
  // The record follows its partial bytes. The result is still false, because the rest has to be
  // downloaded.
  Transfer(source_resume, target_resume, keep_source);
  return false;
}

void DownloadFilesState::OnDownloadDone(int32_t code, std::string path, std::string message) {
  // A failed file is not added to finished_, and a later success does not reset result, so the
  // failure holds until Update sees it. After several failures the details are those of the last.
  if (code < 0) {
    result = -1;
    errorCode = code;
    detail = message;
    extraDetail = path;
    return;
  }
  ++finished_;
}

void DownloadFilesState::Update() {
  LauncherStore* store = LauncherStore::GetInstance();
  // Tested before the counts, as a failed file would leave finished_ short of queued_ for good. A
  // game failure is shown with its details; a launcher failure moves on to EnterGameState.
  if (result < 0) {
    if (phase == UpdatePhase::Game)
      store->SetState(StatePtr(new ExceptionState(errorCode, detail, extraDetail, 1)));
    else
      store->SetState(StatePtr(new EnterGameState()));
    return;
  }
  // With nothing queued this is 0 < 0, so the step goes straight on to applying the update.
  if (finished_ < queued_)
    return;
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.ReportStepStats("done");
  if (phase == UpdatePhase::Game) {
    if (Pipeline::FirstInstall())
      manager.ReportDownloadStats("17", "download_game_finish", true);
    else
      manager.ReportDownloadStats("22", "update_game_finish", true);
  }
  store->SetState(StatePtr(new ApplyUpdateState(phase)));
}

void DownloadFilesState::Exit(State* /*next*/) {
  queued_ = 0;
  finished_ = 0;
}
