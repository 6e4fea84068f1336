// Fetches the next game version ahead of its release, beside the running
// flow, while the game stays playable. It asks the directory service for the
// pre-download CDN, reads that version's map, checks that it is the newer
// version the server expects, and, once the player has asked for it, fetches
// what the installed game lacks (patches where the installed version has one,
// else whole files) into ".\update\predownload\<version>", each file named by
// its MD5. The update to that version later takes them from there
// (DownloadFilesState::TakePreDownloadedFile).
//
// Made by LauncherStore::StartPreDownload and owned by the store's
// `preDownloadState`, never its current state; thread 1 only. Its Update runs
// in every worker tick right after the current state's. It deletes itself when
// it is done (through LauncherStore::StopPreDownload), so nothing may touch it
// after Update returns from a finish or a quiet failure.
//
// The pre-download CDN's addresses stay with this state: the idle state's
// poll replaces the download manager's CDN list every time it runs, so each
// request and each download here gets this state's own list.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "update/state/state.h"

// What the pre-download state does next; thread 0 sees it through the store's
// published snapshot.
struct PreDownloadStep {
  enum Value : int32_t {
    Idle = 0,
    AskPreDownload = 1,  // the directory service's pre_download reply
    AskGate = 2,         // its get/urls reply ("PreDlcAddr")
    FetchRemoteMap = 3,  // the pre-download version's map
    FetchPatchList = 4,  // the installed version's patch list
    Download = 5,        // probe the patch suffix, queue, wait
    Finish = 6,
    Failed = 7,
  };
};

class PreDownloadState : public State {
 public:
  PreDownloadState();
  ~PreDownloadState() override;

  int32_t GetType() const override;
  void Enter(State* previous) override;
  void Update() override;
  void Exit(State* next) override;
  void OnDownloadDone(int32_t code, std::string path, std::string message) override;
  void OnRequestDone(int32_t code,
                     std::string url,
                     const char* data,
                     int32_t size,
                     std::string message) override;
  void OnProbeDone(int32_t code, std::string url, bool exists, std::string message) override;

  int32_t step() const { return step_; }
  int32_t pending_files() const { return pendingFiles_; }

 private:
  void SetStep(int32_t step);
  // Moves to `step` and runs it in the next Update.
  void GoTo(int32_t step);
  void Fail(int32_t code, const std::string& detail_text, const std::string& extra);
  void OnGateReply(std::string_view text);
  void OnRemoteMap(std::string_view text);
  void QueueFiles();
  void CheckFinished();
  // Reports the outcome and deletes the state.
  void Finish();
  // Ends a failed run; deletes the state unless an error box is shown.
  void EndFailed();
  // The version folder joined with `name`.
  std::string InFolder(const std::string& name) const;

  bool hasFiles_ = false;
  int32_t step_ = PreDownloadStep::Idle;
  int32_t pendingFiles_ = 0;
  // The pre-download CDN's base addresses.
  std::vector<std::string> urls_;
  // ".\update\predownload\<version>", set once the version is known.
  std::string folder_;
};
