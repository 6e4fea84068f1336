// The main window built again from another skin (the outside skin archive
// dropped while the window exists): the new tree is bound like the first
// one and shows what the old one showed. The game button, the asset page
// and its progress come from the store's state as on any refresh; the
// pre-download area's page and figures, which only its messages carry, are
// noted from the old tree and given to the new one. The native window, its
// place, its tray icon and whether it is hidden stay as they are.
#include "forms/main/main_form.h"

#include "forms/main/pages/game_button_rules.h"
#include "forms/main/pages/predownload_rules.h"
#include "forms/main/pages/tab_predlc.h"
#include "forms/main/pages/tab_predlc_download.h"
#include "ui/box/tab_box.h"

void MainForm::ReleaseSkinControls() {
  shown_before_rebuild_ = ShownState();
  if (predownload_tabs_) {
    shown_before_rebuild_.predownload_page = predownload_tabs_->GetCurSel();
    auto* page = dynamic_cast<MainComponents::TabPreDlcDownload*>(
        predownload_tabs_->GetItemAt(MainComponents::kPreDownloadPageDownload));
    if (page && predownload_tabs_->GetCurSel() == MainComponents::kPreDownloadPageDownload) {
      shown_before_rebuild_.predownload_progress = true;
      shown_before_rebuild_.predownload_status = page->status();
      shown_before_rebuild_.predownload_total = page->total_bytes();
      shown_before_rebuild_.predownload_done = page->done_bytes();
      shown_before_rebuild_.predownload_seconds = page->remaining_seconds();
      shown_before_rebuild_.predownload_speed = page->speed();
    }
  }
  ReleaseControls();
}

void MainForm::OnSkinRebuilt() {
  BindSkinControls();
  // The store's state picks the asset page and its progress again.
  RefreshGameButton();
  if (asset_tabs_ && asset_tabs_->GetCurSel() == MainComponents::kAssetPageCheck)
    ShowCheckProgress();
  const ShownState& before = shown_before_rebuild_;
  if (predownload_tabs_ && before.predownload_page >= 0) {
    predownload_tabs_->SelectItem(before.predownload_page);
    if (before.predownload_progress) {
      if (auto* page = dynamic_cast<MainComponents::TabPreDlcDownload*>(
              predownload_tabs_->GetItemAt(MainComponents::kPreDownloadPageDownload))) {
        page->RefreshTexts(before.predownload_status);
        page->SetSizes(before.predownload_total, before.predownload_done);
        page->SetRate(before.predownload_seconds, before.predownload_speed);
      }
    } else {
      RefreshPreDownloadTexts(MainComponents::kRefreshTextsOnly);
    }
  }
}
