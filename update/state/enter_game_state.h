// The idle state the pipeline rests in between updates. On entry it asks the
// player to restart for a pending launcher update, or starts the game when
// the player asked for it. While current it drives four clocks: a periodic
// refresh of the main window, a periodic launcher re-check, a poll for a
// pre-download of the next game version, and the sending of one queued
// analytics event per tick.
//
// Made by the other states, owned by the store, thread 1 only; always of the
// game phase. The poll is a chain of synchronous requests whose replies
// arrive inside the call that issued them. The clocks read Pipeline::NowMs,
// which tests replace.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "update/state/state.h"

struct SettingOverrides;

class EnterGameState : public State {
 public:
  EnterGameState();
  ~EnterGameState() override;

  int32_t GetType() const override;
  void Enter(State* previous) override;
  void Update() override;
  void Exit(State* next) override;
  // Until the first of the refresh, the re-check and the poll is due; 0 while
  // a poll step is under way.
  uint32_t MsUntilWork() const override;
  void OnRequestDone(int32_t code,
                     std::string url,
                     const char* data,
                     int32_t size,
                     std::string message) override;

  // The poll steps 1, 3, 4 and 5, with the reply body.
  void OnPreDownloadInfo(std::string_view body);
  void OnGameVersionMap(std::string_view body);
  void OnPreDownloadVersionMap(std::string_view body);
  void OnPreDownloadPatchList(std::string_view body);
  void ReportPreDownloadStatus();

  // Periods in milliseconds from the overrides' minutes (used when 1 to 99).
  static uint32_t RefreshIntervalMs(const SettingOverrides& overrides);
  static uint32_t RecheckIntervalMs(const SettingOverrides& overrides);
  static uint32_t PollIntervalMs(const SettingOverrides& overrides);
  // Milliseconds from `now` until a clock last run at `last` with `period`
  // is due again; 0 when it is due.
  static uint32_t MsUntilDue(uint32_t now, uint32_t last, uint32_t period);
  // Forgets the process-wide refresh time (tests start from a fresh process's
  // clock).
  static void ResetClocksForTesting();

  int32_t discovery_step() const { return step_; }

 private:
  void StartGame();
  void ShowLauncherUpdatePrompt();

  uint32_t refreshInterval_ = 0;
  uint32_t recheckInterval_ = 0;
  uint32_t pollInterval_ = 0;
  int32_t step_ = 0;
  std::vector<std::string> cdnUrls_;
  std::vector<std::string> preDownloadUrls_;
};
