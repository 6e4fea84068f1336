/*
 * Gives the pre-download pages their common dealings with the store: sending state codes to the
 * game, testing the flow and asking for a start.
 */
#include "forms/main/pages/tab_predlc.h"

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "forms/main/pages/predownload_rules.h"

namespace MainComponents {

void TabPreDlc::ReplyPreDownloadState() {
  SendCode(kPreDownloadCodeNone);
}

void TabPreDlc::SendCode(int32_t code) {
  store_->NotifyGame(LauncherMessage::kGamePreDownloadState, 0, code);
}

bool TabPreDlc::FlowIsBusy() const {
  return FlowIsBusyForPreDownload(store_->GetStateSnapshot());
}

bool TabPreDlc::RequestPreDownload() {
  // Both flags are set before the flow is tested, so the wish stays recorded when this returns
  // false.
  store_->preDownloadPaused = false;
  store_->preDownloadWanted = true;
  if (!PreDownloadStartsNow(store_->GetStateSnapshot()))
    return false;
  store_->StartPreDownload();
  return true;
}

void TabPreDlc::ShowBusyBox() {
  store_->ShowMsgBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_ERROR_DLC_OCCUPIED", L"",
                     L"STRING_CONFIRM", nullptr, false);
}

bool IsInside(ui::Control* control, ui::Box* box) {
  if (!box)
    return false;
  // Starts at the control itself, so a box counts as inside itself; a null control gives false.
  for (ui::Control* at = control; at; at = at->GetParent()) {
    if (at == box)
      return true;
  }
  return false;
}

}  // namespace MainComponents
