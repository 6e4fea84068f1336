/*
 * Turns a snapshot of the update flow and the installed game into what the game button shows, and
 * a start into its analytics. A decision carries a text id, and StartForTextId maps such an id
 * back to a start, so the strings in both places must stay equal. The rules work from their
 * arguments alone; the state kept between calls is the test observer, which ReportStart calls
 * before it hands the events to the store.
 */
#include "forms/main/pages/game_button_rules.h"

#include <utility>

#include "app/launcher_store.h"

namespace MainComponents {
namespace {

StartObserver& Observer() {
  static StartObserver observer;
  return observer;
}

}  // namespace

void SetStartObserverForTesting(StartObserver observer) {
  Observer() = std::move(observer);
}

bool FlowIsBusy(const PublishedStateInfo& state) {
  if (state.currentType == 0)
    return false;
  // Type 7 is busy in phase 0 but not in phase 1, where the range 1 to 6 decides.
  return state.currentPhase == 0 || (state.currentType >= 1 && state.currentType <= 6);
}

GameButtonDecision DecideGameButton(const GameButtonInputs& in) {
  GameButtonDecision out;
  const int32_t type = in.state.currentType;
  const bool checking = type >= 1 && type <= 3;
  // Tested before the type range because type numbers occur in both phases: type 2 in phase 0 ends
  // here, in phase 1 it goes on to the game update's branch.
  if (type != 0 && in.state.currentPhase == 0) {
    // The launcher checks or updates itself: the button waits with its text.
    out.page = checking ? kAssetPageCheck : kAssetPageDownload;
    return out;
  }
  if (type >= 1 && type <= 6) {
    // The game update runs.
    if (in.downloads_paused) {
      out.text_id = L"STRING_DLC_PAUSED";
    } else {
      out.text_id = L"STRING_START_GAME";
      out.clear_text = true;
    }
    // Type 2 gives the check page, type 5 the download page; `enabled` keeps its default false in
    // either case.
    out.page = checking ? kAssetPageCheck : kAssetPageDownload;
    return out;
  }
  // At rest (no state, the idle state, an error or the pre-download).
  out.clear_text = true;
  out.enabled = true;
  out.page = kAssetPageEmpty;
  // An interrupted update outranks a missing executable: with the map present and no executable
  // the text is "continue", not "get game".
  if (!in.exe_exists && !in.has_tmp_map) {
    out.text_id = L"STRING_GET_GAME";
    out.page = kAssetPageSetup;
  } else if (in.has_tmp_map) {
    // Continue beats update. Once any box was shown in this run the player
    // has been told something went wrong, so the download waits for a click
    // instead of failing again by itself.
    out.text_id = L"STRING_DOWNLOAD_CONTINUE";
    // `box_shown` holds back this start even after the box has closed, whereas the update below
    // looks at `box_open` and so may start once the box is gone. `auto_update` has no say here.
    if (!in.start_asked && !in.update_error_pending && !in.box_shown && !in.game_running)
      out.automatic_start = GameStart::kContinue;
  } else if (in.update_available) {
    out.text_id = L"STRING_UPDATE_GAME";
    if (!in.start_asked && in.auto_update && !in.update_error_pending && !in.box_open &&
        !in.game_running)
      out.automatic_start = GameStart::kUpdate;
  } else {
    out.text_id = L"STRING_START_GAME";
  }
  return out;
}

GameStart StartForTextId(const std::wstring& text_id) {
  if (text_id == L"STRING_GET_GAME")
    return GameStart::kInstall;
  if (text_id == L"STRING_START_GAME")
    return GameStart::kPlay;
  if (text_id == L"STRING_DOWNLOAD_CONTINUE")
    return GameStart::kContinue;
  if (text_id == L"STRING_UPDATE_GAME")
    return GameStart::kUpdate;
  return GameStart::kNone;
}

StartAnalytics AnalyticsFor(GameStart start) {
  switch (start) {
    case GameStart::kInstall:
      return {"14", "click_launch_download_game", "install", "install"};
    case GameStart::kPlay:
      return {"18", "click_launch_play_game", "play", "play"};
    case GameStart::kContinue:
      return {"16", "click_launch_continue_download_game", "continue", "continue"};
    case GameStart::kUpdate:
      return {"20", "click_launch_update_game", "update", "update"};
    case GameStart::kNone:
      break;
  }
  return {nullptr, nullptr, nullptr, nullptr};
}

void ReportStart(LauncherStore* store, GameStart start) {
  const StartAnalytics row = AnalyticsFor(start);
  // The row of kNone is all null, so one field tells; going on would pass null strings to the
  // store.
  if (!row.detail_action_id)
    return;
  if (Observer())
    Observer()(start);
  store->ReportLauncherDetail(row.detail_action_id, "", "", "");
  store->ReportAttribution(row.attribution_event, "", "", "");
  store->ReportUiClick("click_button", row.ui_action);
  store->ReportLauncherEvent("", "", "", "", row.event_step, false);
}

}  // namespace MainComponents
