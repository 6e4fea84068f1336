// Fetches the patch list of the installed version ("patch_list.txt" under
// "patchs/<version>/" on the CDN) into the phase's patch map, then hands over
// to DownloadFilesState whatever came of it: without a usable list every file
// is fetched whole.
//
// Made by CheckVersionState (or its disk-space continuation), owned by the
// store, thread 1 only; it lives for one tick after Enter.
#pragma once

#include <stdint.h>

#include <string>

#include "update/state/state.h"

class RequestPatchState : public State {
 public:
  explicit RequestPatchState(int32_t phase);
  ~RequestPatchState() override;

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
  std::string patchKey_;
};
