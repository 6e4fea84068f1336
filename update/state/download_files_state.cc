#include "update/state/download_files_state.h"

#include <windows.h>

#include <map>
#include <set>
#include <vector>

#include "app/data/apply_list.h"
#include "app/data/relative_path.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/util/file_md5.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "update/download/download_manager.h"
#include "update/state/apply_update_state.h"
#include "update/state/check_version_state.h"
#include "update/state/enter_game_state.h"
#include "update/state/exception_state.h"
#include "update/state/pipeline_support.h"
#include "update/state/state_routing.h"
#include "update/state/target_check.h"

namespace {

constexpr char kResumeSuffix[] = ".cfg";
// Reading time per tick of the check of applied targets.
constexpr uint32_t kCheckSliceMs = 10;

std::wstring ToBackslashes(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'/')
      c = L'\\';
  }
  return path;
}

// A move, or a copy that overwrites the target when the move fails; only the
// copy with `keep_source`.
bool Transfer(const std::string& from, const std::string& to, bool keep_source) {
  std::wstring wide_from, wide_to;
  if (!Pipeline::ToWidePath(from, &wide_from) || !Pipeline::ToWidePath(to, &wide_to))
    return false;
  if (!keep_source && ::MoveFileW(wide_from.c_str(), wide_to.c_str()))
    return true;
  return ::CopyFileW(wide_from.c_str(), wide_to.c_str(), FALSE) != 0;
}

// Deletes `name` (a map key) in the update folder when it is there.
void DeleteUpdateFolderFile(const std::string& name) {
  std::string file;
  if (RelativePath::JoinUnderRootA(LauncherPath::UpdateDirA(), name, &file))
    Pipeline::DeleteIfPresentA(file);
}

bool Md5Test(const std::string& path, const std::string& md5) {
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
  manager.ProbeFile(MakePatchPath("TALO.exe.patch"), std::string(), &ForwardProbeDone, GetType());
}

void DownloadFilesState::OnProbeDone(int32_t code,
                                     std::string url,
                                     bool exists,
                                     std::string message) {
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

  result = 0;
  manager.UseCdnUrls();
  manager.CancelAll(0);

  const std::string remote_version = Pipeline::RemoteGameVersion();
  std::string pre_download;
  bool reuse = false;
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
  total_ = 0;
  check_.reset(new TargetCheck());
  applied_.clear();
  // Paths the apply list of this version names were put in place by an apply
  // that was ended, perhaps of bytes the server has republished since.
  const std::wstring target_root = game ? Pipeline::GameFolder() : std::wstring(L".");
  if (game && !target_root.empty()) {
    ApplyList list;
    if (VersionMapUtil::ReadApplyList(kApplyListPath, &list) && list.version == remote_version)
      applied_.insert(list.fileList.begin(), list.fileList.end());
  }
  // What a target holds is known from the installed map (read from its file,
  // or made by hashing the folder when it did not read): a path it lists with
  // another digest is fetched without being read, so that the first request
  // never waits for files that keep their size. A target of unknown content
  // (a path the installed map does not list, or one the apply list names)
  // that has the expected size is checked against the map first, a slice per
  // tick beside the downloads; only one that does not hold the map's bytes is
  // fetched. The apply checks every target anyway and leaves one in place.
  const VersionMap& local =
      store->versionMaps[game ? VersionMapKey::kLocalGame : VersionMapKey::kLocalLauncher];
  std::vector<Planned> planned;
  for (const auto& entry : updates) {
    const std::string& path = entry.first;
    const bool applied = applied_.count(path) > 0;
    std::wstring relative;
    if ((applied || !local.count(path)) && !target_root.empty() && RelativePath::IsSafe(path) &&
        Pipeline::ToWidePath(path, &relative)) {
      const std::wstring target = Pipeline::JoinPath(target_root, ToBackslashes(relative));
      if (Pipeline::SizeIs(target, entry.second.size)) {
        check_->Add(path, target, entry.second);
        continue;
      }
    }
    Planned file;
    if (Plan(path, entry.second, applied, &file))
      planned.push_back(file);
  }
  // The pre-download stored each digest once; every name but the last that
  // needs it gets a copy.
  std::map<std::string, int> users;
  for (const Planned& file : planned)
    ++users[file.info.md5];
  for (const Planned& file : planned) {
    const bool keep_source = --users[file.info.md5] > 0;
    if (reuse && TakePreDownloadedFile(pre_download, LauncherPath::UpdateDirA(), file.name,
                                       file.info.md5, keep_source)) {
      continue;
    }
    Queue(file);
  }
  manager.set_total_bytes(total_);
  manager.StartStatsClock();
  store->NotifyMainWindow(LauncherMessage::kDownloadProgress,
                          static_cast<WPARAM>(manager.totalBytes()),
                          static_cast<LPARAM>(manager.doneBytes()));
}

bool DownloadFilesState::Plan(const std::string& path,
                              const VersionFileInfo& info,
                              bool whole,
                              Planned* file) {
  LauncherStore* store = LauncherStore::GetInstance();
  VersionMap& patches =
      store->versionMaps[phase == UpdatePhase::Game ? VersionMapKey::kGamePatch
                                                    : VersionMapKey::kLauncherPatch];
  file->name = path;
  file->remotePath = path;
  file->info = info;
  if (whole) {
    // A target an ended apply replaced is no longer the installed version a
    // patch starts from; the apply must not patch it either. Its patch may
    // still lie in the update folder (the apply was ended before deleting
    // it), and once the path is off the patch list nothing else would.
    if (patches.erase(path) > 0)
      DeleteUpdateFolderFile(path + Pipeline::PatchSuffix());
  } else if (Pipeline::PatchMode(patches)) {
    auto patch = patches.find(path);
    if (patch != patches.end()) {
      file->name = path + Pipeline::PatchSuffix();
      file->remotePath = MakePatchPath(file->name);
      file->info = patch->second;
    }
  }
  // The map readers refuse paths that could leave the folder; never build a
  // file from one.
  return RelativePath::JoinUnderRootA(LauncherPath::UpdateDirA(), file->name, &file->localFile);
}

void DownloadFilesState::Queue(const Planned& file) {
  ++queued_;
  total_ += file.info.size;
  DownloadManager::GetInstance().DownloadFile(file.remotePath, file.localFile, file.info.md5,
                                              file.info.size, &ForwardDownloadDone, GetType(), 0,
                                              0);
}

void DownloadFilesState::CheckTargets() {
  DownloadManager& manager = DownloadManager::GetInstance();
  if (!check_ || check_->done() || manager.paused())
    return;
  LauncherStore* store = LauncherStore::GetInstance();
  VersionMap& updates =
      store->versionMaps[phase == UpdatePhase::Game ? VersionMapKey::kUpdateGame
                                                    : VersionMapKey::kUpdateLauncher];
  std::vector<TargetCheck::Verdict> verdicts;
  check_->Step(kCheckSliceMs, &verdicts);
  for (const TargetCheck::Verdict& verdict : verdicts) {
    auto entry = updates.find(verdict.key);
    if (entry == updates.end())
      continue;
    if (verdict.inPlace) {
      // The apply never sees this path again, so what an ended run left of
      // it in the update folder goes now.
      updates.erase(entry);
      DeleteUpdateFolderFile(verdict.key);
      DeleteUpdateFolderFile(verdict.key + Pipeline::PatchSuffix());
      continue;
    }
    Planned file;
    if (Plan(verdict.key, entry->second, applied_.count(verdict.key) > 0, &file))
      Queue(file);
  }
  if (!verdicts.empty())
    manager.set_total_bytes(total_);
  store->NotifyMainWindow(LauncherMessage::kCheckProgress, 0, check_->percent());
}

// static
bool DownloadFilesState::TakePreDownloadedFile(const std::string& pre_download,
                                               const std::string& update,
                                               const std::string& name,
                                               const std::string& md5,
                                               bool keep_source) {
  std::string source, target;
  if (!RelativePath::JoinUnderRootA(pre_download, md5, &source) ||
      !RelativePath::JoinUnderRootA(update, name, &target)) {
    return false;
  }
  if (!Pipeline::FileExistsA(source))
    return false;
  const std::string source_resume = source + kResumeSuffix;
  const std::string target_resume = target + kResumeSuffix;
  const bool source_complete = !Pipeline::FileExistsA(source_resume);

  if (!Pipeline::FileExistsA(target)) {
    Pipeline::CreateFolderOfA(target);
    Pipeline::DeleteIfPresentA(target_resume);
  } else {
    if (!Pipeline::FileExistsA(target_resume))
      return false;
    const bool target_records = DownloadManager::GetInstance().HasResumeFile(target, md5);
    if (!source_complete && target_records)
      return false;
    Pipeline::DeleteIfPresentA(target);
    Pipeline::DeleteIfPresentA(target_resume);
  }
  // A file that did not arrive is downloaded like any other.
  if (!Transfer(source, target, keep_source))
    return false;
  DownloadManager::GetInstance().NoteFileMovedIn(target);
  if (source_complete)
    return Md5Test(target, md5);
  Transfer(source_resume, target_resume, keep_source);
  return false;
}

void DownloadFilesState::OnDownloadDone(int32_t code, std::string path, std::string message) {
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
  if (result >= 0)
    CheckTargets();
  if (result < 0) {
    if (phase == UpdatePhase::Game)
      store->SetState(StatePtr(new ExceptionState(errorCode, detail, extraDetail, 1)));
    else
      store->SetState(StatePtr(new EnterGameState()));
    return;
  }
  if (finished_ < queued_ || (check_ && !check_->done()))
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
  check_.reset();
}
