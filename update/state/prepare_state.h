// The first state of both update phases: stops a running pre-download, asks
// the directory service for the CDN addresses and the server options, and
// makes sure the phase's installed version map is known, loading it from its
// file or, when that fails, rebuilding it by hashing the installed files.
//
// Made with new by the worker's first tick and by the store's update starts,
// owned and deleted by the store (thread 1 only). The directory request is
// synchronous, so its reply is settled inside Enter; the first Update hashes
// and hands over to RequestRemoteState, or to CheckVersionState when the
// directory reply already carried the remote map.
#pragma once

#include <stdint.h>

#include <deque>
#include <string>

#include "update/state/state.h"

class PrepareState : public State {
 public:
  explicit PrepareState(int32_t phase);
  ~PrepareState() override;

  int32_t GetType() const override;
  void Enter(State* previous) override;
  void Update() override;
  void Exit(State* next) override;
  void OnRequestDone(int32_t code,
                     std::string url,
                     const char* data,
                     int32_t size,
                     std::string message) override;

  void PrepareLauncherFiles();
  void PrepareGameFiles();
  void OnLauncherDirectoryReply(int32_t code, std::string_view body);
  void OnGameDirectoryReply(int32_t code,
                            const std::string& url,
                            std::string_view body,
                            const std::string& message);

 private:
  void StopPreDownload();

  std::string localKey_;
  std::string remoteKey_;
  std::wstring localMapPath_;
  std::wstring tmpMapPath_;
  std::string hashRoot_;
  bool remoteMapHeld_ = false;
  int32_t hashTotal_ = 0;
  std::deque<std::string> hashQueue_;
};
