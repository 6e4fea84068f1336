// The rules of the pre-download area as plain functions: when the update flow
// counts as busy for it, how the progress page's status moves, and which
// state code the game gets for each page. The pages (tab_predlc*.h) apply
// them; tests check them without a window.
//
// Stateless; thread 0.
#pragma once

#include <stdint.h>

#include "app/published_state.h"

namespace MainComponents {

// Pages of "tab_predlc", by index.
enum PreDownloadPage : int32_t {
  kPreDownloadPageNone = 0,
  kPreDownloadPageBefore = 1,
  kPreDownloadPageDownload = 2,
  kPreDownloadPageFinish = 3,
};

// The text a page shows while the player's pre-download waits for the flow.
constexpr wchar_t kPreDownloadWaitingTextId[] = L"STRING_PREDLC_WAITING";

// The refresh value that only rebuilds texts after a language change.
constexpr int32_t kRefreshTextsOnly = -11;

// Busy while the flow prepares, fetches the remote map, compares versions,
// downloads or applies (types 1, 2, 3, 5, 6); fetching the patch list (4),
// the idle state, an error, the pre-download state and no state are not.
bool FlowIsBusyForPreDownload(const PublishedStateInfo& state);

// A pre-download starts only beside the flow at rest: with no state or the
// idle state (7). Otherwise (fetching the patch list, an error) the player's
// wish waits until the flow comes to rest.
bool PreDownloadStartsNow(const PublishedStateInfo& state);

// The progress page's status and the status saved over a pause.
struct PreDownloadStatus {
  int32_t status = 0;
  int32_t saved = 0;
};

// A refresh with `value`: -1 (interrupted) and any other value set both;
// kRefreshTextsOnly changes nothing.
PreDownloadStatus AfterRefresh(PreDownloadStatus now, int32_t value);
// A paused message: pausing saves the status and sets -1; resuming puts the
// saved status back.
PreDownloadStatus AfterPause(PreDownloadStatus now, bool paused);

// The game's state codes.
enum PreDownloadCode : int32_t {
  kPreDownloadCodeNone = 0,
  kPreDownloadCodeOffered = 1,
  kPreDownloadCodeHeld = 2,
  kPreDownloadCodeRunning = 3,
  kPreDownloadCodeFinished = 4,
};

// The code for the progress page: held (2) while busy, paused or with a
// negative status, running (3) otherwise.
int32_t ProgressPageCode(bool busy, bool paused, int32_t status);

// The title of the progress page while it runs: the checking text for status
// 0, the downloading text otherwise.
const wchar_t* ProgressTitleId(int32_t status);

}  // namespace MainComponents
