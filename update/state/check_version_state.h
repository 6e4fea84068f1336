// Compares the phase's installed and remote version maps and decides what
// follows: the paths to fetch go into the phase's update map (also those an
// interrupted game apply put in place: the downloads check their targets
// first); with something to fetch the flow goes on to the patch list or the
// downloads (after the free-space check of a game update), with nothing to
// fetch the remote map becomes the installed map and the flow rests in
// EnterGameState.
//
// Made by PrepareState or RequestRemoteState, owned by the store, thread 1
// only. Enter computes; the first Update switches, except while a skin reload
// is pending, when the state idles until the posted continuation replaces it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "update/state/state.h"

class CheckVersionState : public State {
 public:
  explicit CheckVersionState(int32_t phase);
  ~CheckVersionState() override;

  int32_t GetType() const override;
  void Enter(State* previous) override;
  void Update() override;
  void Exit(State* next) override;

 private:
  std::string localKey_;
  std::string remoteKey_;
  std::string updateKey_;
  std::wstring tmpMapPath_;
  std::wstring mapPath_;
  std::vector<std::string> removed_;
};

// The state that fetches what a version check found: the patch list when the
// server offers patches and the installed version is known, else the
// downloads. `local_version` is the phase's installed version.
StatePtr MakeFetchState(int32_t phase, const std::string& local_version);

// The apply list of game updates, in the update folder.
constexpr char kApplyListPath[] = ".\\update\\apply_list.txt";
