// Puts the downloaded files and patches of the update folder in place and
// then commits the phase's remote version map as its installed map.
//
// Launcher phase: everything at once in Enter; the files the running launcher
// holds (its executable, the browser runtime under "cef", the fonts) stay in
// the update folder and are listed for the replacement run. Game phase: one
// file after another for about a second per tick, each applied path recorded
// in the apply list (so an interrupted apply resumes), the version map last.
// Every file is checked against the update map's digest before it is moved
// into place, and a target that already has that digest is left alone.
//
// Made by DownloadFilesState, owned by the store, thread 1 only.
#pragma once

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include "app/data/apply_list.h"
#include "update/state/state.h"

class ApplyUpdateState : public State {
 public:
  explicit ApplyUpdateState(int32_t phase);
  ~ApplyUpdateState() override;

  int32_t GetType() const override;
  void Enter(State* previous) override;
  void Update() override;
  void Exit(State* next) override;

  void ApplyLauncherUpdate();
  void ApplyGameStep();

  // Time one game step may start new files for, in milliseconds.
  static constexpr uint32_t kSliceMs = 1000;
  // Tests stop a step after this many files (0: no limit), so that an apply
  // of small files can be interrupted between steps.
  static void SetFilesPerStepForTesting(int32_t files);

 private:
  int32_t total_ = 0;
  std::deque<std::string> pending_;
  std::vector<std::string> failed_;
  ApplyList applyList_;
  // How many paths of the apply list had their patch files deleted.
  size_t patchesCleared_ = 0;
};
