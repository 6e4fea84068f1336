// Fetches the remote version map of its phase from the CDN, registers it as
// the phase's remote map, keeps its text in the phase's temporary map file and
// records the remote version, then hands over to CheckVersionState.
//
// Made by PrepareState, owned by the store, thread 1 only. The request is
// synchronous: the result is settled inside Enter and acted on by the first
// Update.
#pragma once

#include <stdint.h>

#include <string>

#include "update/state/state.h"

class RequestRemoteState : public State {
 public:
  explicit RequestRemoteState(int32_t phase);
  ~RequestRemoteState() override;

  int32_t GetType() const override;
  void Enter(State* previous) override;
  void Update() override;
  void Exit(State* next) override;
  void OnRequestDone(int32_t code,
                     std::string url,
                     const char* data,
                     int32_t size,
                     std::string message) override;

 private:
  std::string remoteKey_;
  std::wstring tmpMapPath_;
};
