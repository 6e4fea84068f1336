// Queues one download per entry of the phase's update map into the download
// manager, the whole new file or a patch for it, takes over files that a
// pre-download of the target version already fetched, waits until every
// queued download has finished and hands over to ApplyUpdateState.
//
// Made by RequestPatchState or CheckVersionState, owned by the store, thread 1
// only. The game phase first probes which patch suffix the CDN uses; the
// probe is synchronous, its reply arrives inside Enter. Completions arrive
// from the download manager's pump in later ticks.
#pragma once

#include <stdint.h>

#include <string>

#include "update/state.h"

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
  int32_t queued_ = 0;
  int32_t finished_ = 0;
};
