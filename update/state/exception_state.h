// Where a failed game update stops: carries the failing state's code and
// details, reports them and offers a retry in an error box, then idles until
// the player retries or starts something else. Always of the game phase.
//
// Made by the failing state, owned by the store, thread 1 only; the box and
// its answer run on thread 0, and the retry reaches the pipeline by posting.
#pragma once

#include <stdint.h>

#include <string>

#include "update/state/state.h"

class ExceptionState : public State {
 public:
  // `retry` 0: no report and no box (the disk-space box is already shown).
  ExceptionState(int32_t error_code,
                 const std::string& detail,
                 const std::string& extra_detail,
                 int32_t retry);
  ~ExceptionState() override;

  int32_t GetType() const override;
  void Enter(State* previous) override;
  void Update() override;
  void Exit(State* next) override;

  int32_t retry() const { return retry_; }

 private:
  int32_t retry_;
};
