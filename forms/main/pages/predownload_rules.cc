#include "forms/main/pages/predownload_rules.h"

namespace MainComponents {

bool FlowIsBusyForPreDownload(const PublishedStateInfo& state) {
  switch (state.currentType) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
      return true;
    default:
      return false;
  }
}

bool PreDownloadStartsNow(const PublishedStateInfo& state) {
  return state.currentType == 0 || state.currentType == 7;
}

PreDownloadStatus AfterRefresh(PreDownloadStatus now, int32_t value) {
  if (value == kRefreshTextsOnly)
    return now;
  return {value, value};
}

PreDownloadStatus AfterPause(PreDownloadStatus now, bool paused) {
  // A second pause report must not save the paused status itself, or the
  // resume would leave the page paused.
  if (paused)
    return {-1, now.status < 0 ? now.saved : now.status};
  return {now.saved, now.saved};
}

int32_t ProgressPageCode(bool busy, bool paused, int32_t status) {
  return busy || paused || status < 0 ? kPreDownloadCodeHeld : kPreDownloadCodeRunning;
}

const wchar_t* ProgressTitleId(int32_t status) {
  return status != 0 ? L"STRING_PREDLC_DOWNLOAD" : L"STRING_CHECK_ASSET";
}

}  // namespace MainComponents
