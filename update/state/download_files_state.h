// Queues one download per entry of the phase's update map into the download
// manager, the whole new file or a patch for it, takes over files that a
// pre-download of the target version already fetched, waits until every
// queued download has finished and hands over to ApplyUpdateState. A target
// the installed map describes as different is fetched without being read;
// only targets of unknown content (not in the installed map, or named by the
// apply list of an ended apply) are checked against the map, a slice per tick
// beside the downloads, obeying the pause: one that holds the map's bytes
// leaves the update map, any other is fetched.
//
// Made by RequestPatchState or CheckVersionState, owned by the store, thread 1
// only. The game phase first probes which patch suffix the CDN uses; the
// probe is synchronous, its reply arrives inside Enter. Completions arrive
// from the download manager's pump in later ticks.
#pragma once

#include <stdint.h>

#include <memory>
#include <set>
#include <string>

#include "app/version_map.h"
#include "update/state/state.h"

class TargetCheck;

class DownloadFilesState : public State {
 public:
  explicit DownloadFilesState(int32_t phase);
  ~DownloadFilesState() override;

  int32_t GetType() const override;
  void Enter(State* previous) override;
  void Update() override;
  void Exit(State* next) override;
  void OnDownloadDone(int32_t code, std::string path, std::string message) override;
  void OnProbeDone(int32_t code, std::string url, bool exists, std::string message) override;

  void QueueDownloads();

  // Takes the file a pre-download stored under its digest `md5` in the
  // version folder `pre_download` into the update folder `update` as `name`,
  // with its resume file when it is unfinished. The file is moved, or copied
  // with `keep_source` (another name needs the same digest after this one).
  // True when the file now lies complete in the update folder and needs no
  // download. Names that could leave either folder are refused.
  static bool TakePreDownloadedFile(const std::string& pre_download,
                                    const std::string& update,
                                    const std::string& name,
                                    const std::string& md5,
                                    bool keep_source = false);

  int32_t queued() const { return queued_; }
  int32_t finished() const { return finished_; }

 private:
  // One download the update needs: where it comes from, where it goes, and
  // the name it has in the update folder.
  struct Planned {
    std::string name;
    std::string remotePath;
    std::string localFile;
    VersionFileInfo info;
  };

  // The download of `path`: its patch in patch mode when the patch list has
  // one, unless `whole`. False for a name that could leave the update folder.
  bool Plan(const std::string& path, const VersionFileInfo& info, bool whole, Planned* file);
  void Queue(const Planned& file);
  // One slice of the check of targets of unknown content, unless the
  // downloads are paused; queues those found out of place.
  void CheckTargets();

  int32_t queued_ = 0;
  int32_t finished_ = 0;
  int64_t total_ = 0;
  std::unique_ptr<TargetCheck> check_;
  // Paths the apply list of this version names.
  std::set<std::string> applied_;
};
