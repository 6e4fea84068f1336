#include "update/state/apply_update_state.h"

#include <windows.h>

#include <utility>

#include "app/data/relative_path.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/self_update/self_update.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "update/patch/binpatch.h"
#include "update/state/check_version_state.h"
#include "update/download/download_manager.h"
#include "update/state/enter_game_state.h"
#include "update/state/exception_state.h"
#include "update/state/pipeline_support.h"

namespace {

// The in-memory applier reports no code of its own.
constexpr int kInMemoryPatchCode = 10000;
constexpr char kLauncherUpdateDir[] = ".\\update";

int32_t g_filesPerStep = 0;

uint32_t TickNow() {
  return ::GetTickCount() % 0x7FFFFFFFu;
}

bool EndsWithTtf(const std::string& path) {
  const size_t at = path.find(".ttf");
  return at != std::string::npos && at + 4 == path.size();
}

std::wstring ToBackslashes(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'/')
      c = L'\\';
  }
  return path;
}

}  // namespace

constexpr uint32_t ApplyUpdateState::kSliceMs;

// static
void ApplyUpdateState::SetFilesPerStepForTesting(int32_t files) {
  g_filesPerStep = files;
}

ApplyUpdateState::ApplyUpdateState(int32_t phase) : State(phase) {}

ApplyUpdateState::~ApplyUpdateState() = default;

int32_t ApplyUpdateState::GetType() const {
  return StateType::ApplyUpdate;
}

void ApplyUpdateState::Enter(State* /*previous*/) {
  LauncherStore* store = LauncherStore::GetInstance();
  store->NotifyMainWindow(LauncherMessage::kRefreshState, 0, 0);
  result = 0;
  binpatch::g_abortPatch = false;
  if (phase == UpdatePhase::Launcher) {
    ApplyLauncherUpdate();
    return;
  }
  const std::string remote_version = Pipeline::RemoteGameVersion();
  if (VersionMapUtil::ReadApplyList(kApplyListPath, &applyList_) &&
      applyList_.version != remote_version) {
    applyList_.fileList.clear();
  }
  applyList_.version = remote_version;
  patchesCleared_ = 0;
  pending_.clear();
  for (const auto& entry : store->versionMaps[VersionMapKey::kUpdateGame]) {
    if (entry.first != "launcher.exe")
      pending_.push_back(entry.first);
  }
  total_ = static_cast<int32_t>(pending_.size());
  failed_.clear();
  store->NotifyMainWindow(LauncherMessage::kCheckProgress, 0, 0);
}

void ApplyUpdateState::ApplyLauncherUpdate() {
  LauncherStore* store = LauncherStore::GetInstance();
  store->launcherExeUpdatePending = false;
  store->cefUpdatePending = false;
  store->fontUpdatePending = false;
  const std::string update_dir = kLauncherUpdateDir;
  Pipeline::DeleteIfPresentA(update_dir + "\\" + UpdateUtil::kCefUpdateListName);
  Pipeline::DeleteIfPresentA(update_dir + "\\" + UpdateUtil::kFontUpdateListName);

  std::vector<std::string> runtime_list, font_list, delete_list;
  std::string failure;
  const VersionMap& updates = store->versionMaps[VersionMapKey::kUpdateLauncher];
  const VersionMap& patches = store->versionMaps[VersionMapKey::kLauncherPatch];
  const bool patch_mode = Pipeline::PatchMode(patches);
  const int32_t patch_option = store->patchOption.load();
  int code = 0;

  for (const auto& entry : updates) {
    const std::string& path = entry.first;
    std::string downloaded, installed;
    if (!RelativePath::JoinUnderRootA(update_dir, path, &downloaded) ||
        !RelativePath::JoinUnderRootA(".", path, &installed)) {
      failure += " " + path;
      continue;
    }
    Pipeline::CreateFolderOfA(installed);
    const std::string patch_file = downloaded + Pipeline::PatchSuffix();
    // Already in place (an earlier run was ended after its move): its patch,
    // fetched again or left by that run, goes with the others.
    if (Pipeline::HasDigestA(installed, entry.second)) {
      if (patch_mode && patches.count(path))
        delete_list.push_back(patch_file);
      continue;
    }
    if (patch_mode && patches.count(path)) {
      bool patched;
      if (patch_option == 1) {
        code = kInMemoryPatchCode;
        patched = binpatch::ApplyPatchInMemoryA(installed.c_str(), downloaded.c_str(),
                                                patch_file.c_str()) == 0;
      } else {
        patched = binpatch::ApplyPatchStreamingA(installed.c_str(), downloaded.c_str(),
                                                 patch_file.c_str(), &code) == 0;
      }
      if (!patched) {
        failure += " " + path + "(" + std::to_string(code) + ")";
        continue;
      }
      delete_list.push_back(patch_file);
    }
    // Nothing that differs from the map's digest is put in place or listed.
    if (!Pipeline::HasDigestA(downloaded, entry.second)) {
      Pipeline::DeleteIfPresentA(downloaded);
      failure += " " + path + "(md5)";
      continue;
    }
    if (path == "launcher.exe") {
      store->launcherExeUpdatePending = true;
      store->launcherUpdatePromptDue = true;
    } else if (path.compare(0, 3, "cef") == 0) {
      runtime_list.push_back(path);
      store->cefUpdatePending = true;
    } else if (EndsWithTtf(path)) {
      font_list.push_back(path);
      store->fontUpdatePending = true;
    } else if (Pipeline::MoveReplacingA(downloaded, installed)) {
      if (path == "resources.zip")
        store->skinArchiveChanged = 1;
    } else {
      failure += " " + path;
    }
  }

  if (!failure.empty()) {
    detail = "Apply Failed";
    extraDetail = failure;
    result = -1;
    return;
  }
  // The lists of what waits for the replacement run, then the map: a list
  // that could not be written, or a map that could not be put in place, is a
  // failed apply (the next check finds the same files again).
  if ((!runtime_list.empty() && !UpdateUtil::WriteCefUpdateList(runtime_list)) ||
      (!font_list.empty() && !UpdateUtil::WriteFontUpdateList(font_list))) {
    detail = "Apply Failed";
    extraDetail = " update list ";
    result = -1;
    return;
  }
  if (!Pipeline::MoveReplacing(L".\\tmp_launcher_version_map.txt",
                               L".\\launcher_version_map.txt")) {
    detail = "Apply Failed";
    extraDetail = " launcher_version_map.txt ";
    result = -1;
    return;
  }
  store->LoadLauncherVersion();
  for (const std::string& file : delete_list)
    Pipeline::DeleteIfPresentA(file);
  result = 1;
}

void ApplyUpdateState::ApplyGameStep() {
  LauncherStore* store = LauncherStore::GetInstance();
  const std::wstring game = Pipeline::GameFolder();
  const std::wstring update_dir = LauncherPath::UpdateDir();
  const VersionMap& updates = store->versionMaps[VersionMapKey::kUpdateGame];
  const VersionMap& patches = store->versionMaps[VersionMapKey::kGamePatch];
  const bool patch_mode = Pipeline::PatchMode(patches);
  const int32_t patch_option = store->patchOption.load();
  const std::map<std::wstring, std::wstring> remap = store->GetPathRemapTable();
  const std::wstring suffix = patch_mode ? (g_altPatchSuffix ? L".mwdiff" : L".patch") : L"";
  int code = 0;
  const uint32_t start = TickNow();
  int32_t started = 0;

  while (!pending_.empty()) {
    if (static_cast<uint32_t>(TickNow() - start) >= kSliceMs)
      break;
    if (g_filesPerStep > 0 && started++ >= g_filesPerStep)
      break;
    const std::string path = pending_.front();
    pending_.pop_front();
    std::wstring relative;
    auto target_info = updates.find(path);
    if (game.empty() || target_info == updates.end() || !RelativePath::IsSafe(path) ||
        !Pipeline::ToWidePath(path, &relative)) {
      failed_.push_back(path);
      continue;
    }
    // The remap table names files as the maps do, with "/".
    auto remapped = remap.find(relative);
    relative = ToBackslashes(relative);
    const std::wstring downloaded = Pipeline::JoinPath(update_dir, relative);
    const std::wstring installed = Pipeline::JoinPath(game, relative);
    Pipeline::CreateFolderOf(installed);

    if (!Pipeline::HasDigest(installed, target_info->second)) {
      if (patch_mode && patches.count(path)) {
        const std::wstring patch_file = downloaded + suffix;
        const std::wstring old_file =
            remapped != remap.end() ? Pipeline::JoinPath(game, remapped->second) : installed;
        bool patched;
        if (patch_option == 1) {
          code = kInMemoryPatchCode;
          patched = binpatch::ApplyPatchInMemoryW(old_file.c_str(), downloaded.c_str(),
                                                  patch_file.c_str()) == 0;
        } else {
          patched = binpatch::ApplyPatchStreamingW(old_file.c_str(), downloaded.c_str(),
                                                   patch_file.c_str(), &code) == 0;
        }
        if (!patched) {
          failed_.push_back(path + "(" + std::to_string(code) + ")");
          continue;
        }
      }
      // A patch that produced other bytes, or a file changed since its
      // download, never reaches the game folder.
      if (!Pipeline::HasDigest(downloaded, target_info->second)) {
        Pipeline::DeleteIfPresent(downloaded);
        failed_.push_back(path + "(md5)");
        continue;
      }
      if (!Pipeline::MoveReplacing(downloaded, installed)) {
        failed_.push_back(path);
        continue;
      }
    } else {
      Pipeline::DeleteIfPresent(downloaded);
    }
    if (remapped != remap.end() &&
        !Pipeline::CopyReplacing(installed, Pipeline::JoinPath(game, remapped->second))) {
      failed_.push_back(path);
      continue;
    }
    applyList_.fileList.push_back(path);
    const float remaining = static_cast<float>(pending_.size());
    const int percent =
        total_ > 0 ? static_cast<int>(100.0f - remaining * 100.0f / static_cast<float>(total_))
                   : 100;
    store->NotifyMainWindow(LauncherMessage::kCheckProgress, 0, percent);
  }

  VersionMapUtil::WriteApplyList(kApplyListPath, applyList_);
  // Only the paths recorded since the last step: each patch file is deleted
  // once its path is on the list on disk, and the list is walked once in all.
  const std::vector<std::string>& applied = applyList_.fileList;
  for (; patchesCleared_ < applied.size(); ++patchesCleared_) {
    const std::string& path = applied[patchesCleared_];
    if (!patch_mode || !patches.count(path))
      continue;
    std::string patch_file;
    if (RelativePath::JoinUnderRootA(kLauncherUpdateDir, path + Pipeline::PatchSuffix(),
                                     &patch_file)) {
      Pipeline::DeleteIfPresentA(patch_file);
    }
  }

  if (!pending_.empty())
    return;
  if (!failed_.empty()) {
    detail = "Apply Failed";
    extraDetail = " ";
    for (const std::string& entry : failed_)
      extraDetail += entry + " ";
    result = -1;
    return;
  }
  // The version map goes last: until it is in place the next run checks
  // these paths again. A map that cannot be put in place is a failed apply,
  // never a finished one.
  if (!Pipeline::MoveReplacing(Pipeline::JoinPath(game, L"tmp_version_map.txt"),
                               Pipeline::JoinPath(game, L"version_map.txt"))) {
    detail = "Apply Failed";
    extraDetail = " version_map.txt ";
    result = -1;
    return;
  }
  Pipeline::DeleteIfPresentA(kApplyListPath);
  store->LoadLocalGameVersion();
  if (!Pipeline::FirstInstall())
    DownloadManager::GetInstance().ReportDownloadStats("23", "apply_update_game_success", false);
  result = 1;
}

void ApplyUpdateState::Update() {
  LauncherStore* store = LauncherStore::GetInstance();
  if (phase == UpdatePhase::Game) {
    if (result == 0)
      ApplyGameStep();
    else if (result < 0)
      store->SetState(StatePtr(new ExceptionState(errorCode, detail, extraDetail, 1)));
    else
      store->SetState(StatePtr(new EnterGameState()));
    return;
  }
  if (result == 0)
    return;
  if (store->skinArchiveChanged.load() != 0) {
    result = 0;
    store->ReloadResourcesThen([store]() { store->SetState(StatePtr(new EnterGameState())); });
    return;
  }
  store->SetState(StatePtr(new EnterGameState()));
}

void ApplyUpdateState::Exit(State* /*next*/) {
  total_ = 0;
  pending_.clear();
}
