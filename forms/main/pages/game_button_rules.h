// What the game button and the asset area show for a given moment of the
// update flow and the installed game, and what each start reports: the
// decision table of MainForm::RefreshGameButton and the analytics rows of the
// four starts, as plain functions so the table is checked without a window.
//
// Stateless; the inputs are gathered on thread 0 from the store's published
// snapshot, its flags and the download manager's paused flag.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

#include "app/published_state.h"

class LauncherStore;

namespace MainComponents {

// Pages of "tab_assets", by index.
enum AssetPage : int32_t {
  kAssetPageEmpty = 0,
  kAssetPageSetup = 1,
  kAssetPageDownload = 2,
  kAssetPageCheck = 3,
};

// What a start of the game phase is, for its analytics.
enum class GameStart { kNone, kInstall, kPlay, kContinue, kUpdate };

struct GameButtonInputs {
  PublishedStateInfo state;
  bool downloads_paused = false;
  // The game executable opens in the configured folder.
  bool exe_exists = false;
  // "tmp_version_map.txt" is in the game folder: an interrupted update.
  bool has_tmp_map = false;
  bool update_available = false;
  bool auto_update = true;
  bool update_error_pending = false;
  // A message box is open now / one was shown at some time in this run.
  bool box_open = false;
  bool box_shown = false;
  bool game_running = false;
  // A start of the flow is posted and not yet taken by thread 1: `state`
  // still shows the flow as it was before that start.
  bool start_asked = false;
};

struct GameButtonDecision {
  // Empty: the button keeps its text id.
  std::wstring text_id;
  // The literal text is cleared with the new id.
  bool clear_text = false;
  bool enabled = false;
  int32_t page = kAssetPageEmpty;
  // A start the button makes by itself (kContinue or kUpdate), or kNone;
  // never while a start is asked and not yet taken.
  GameStart automatic_start = GameStart::kNone;
};

GameButtonDecision DecideGameButton(const GameButtonInputs& in);

// The flow runs and a start must not be asked: any launcher-phase state, or a
// game-phase state from the check to the apply.
bool FlowIsBusy(const PublishedStateInfo& state);

// The start a click on a button with `text_id` makes; kNone for any other id.
GameStart StartForTextId(const std::wstring& text_id);

// The analytics of one start, in the order they are reported.
struct StartAnalytics {
  const char* detail_action_id;
  const char* attribution_event;
  const char* ui_action;
  const char* event_step;
};
// The row of `start`; all fields null for kNone.
StartAnalytics AnalyticsFor(GameStart start);

// Reports `start`'s four events through the store, in table order: detail,
// attribution, UI click ("click_button"), launcher event. Every other text is
// empty and the launcher event is queued, not sent at once.
void ReportStart(LauncherStore* store, GameStart start);

// Tests learn of each reported start here (the events themselves leave
// through thread 1 to the analytics servers). Empty: nothing is told.
using StartObserver = std::function<void(GameStart start)>;
void SetStartObserverForTesting(StartObserver observer);

}  // namespace MainComponents
