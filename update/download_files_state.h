// Queues one download per entry of the phase's update map into the download
// manager, the whole new file or a patch for it, takes over files that a
// pre-download of the target version already fetched, waits until every
// queued download has finished and hands over to ApplyUpdateState. Nothing
// installed is read before the downloads are queued; only the paths that the
// apply list of this version names (an ended apply put them in place) are
// checked against the map, a slice per tick beside the downloads, obeying the
// pause: a target that holds the map's bytes leaves the update map, any other
// is fetched whole.
//
// Made by RequestPatchState or CheckVersionState, owned by the store, thread 1
// only. The game phase first probes which patch suffix the CDN uses; the
// probe is synchronous, its reply arrives inside Enter. Completions arrive
// from the download manager's pump in later ticks.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "app/version_map.h"
#include "update/state.h"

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
  void Queue(const std::string& remote_path,
             const std::string& local_file,
             const VersionFileInfo& info);
  // One slice of the check of applied targets, unless the downloads are
  // paused; queues what it found out of place.
  void CheckAppliedTargets();

  int32_t queued_ = 0;
  int32_t finished_ = 0;
  int64_t total_ = 0;
  std::unique_ptr<TargetCheck> check_;
};
