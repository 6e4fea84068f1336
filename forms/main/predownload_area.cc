// The pre-download area: its four pages in "tab_predlc", the status the
// pre-download state reports, its animation tick, and the answers to the
// game's pre-download questions. Until the pages land, the game gets the
// answers of an empty area.
#include "forms/main/main_form.h"

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "ui/box/tab_box.h"

void MainForm::InitPreDownloadArea() {
  predownload_tabs_ = dynamic_cast<ui::TabBox*>(FindControlByName(L"tab_predlc"));
}

void MainForm::OnPreDownloadStatus(WPARAM /*w*/, LPARAM /*l*/) {}

void MainForm::OnPreDownloadTick() {}

void MainForm::ShowPreDownloadSpeed(int32_t /*seconds*/, int32_t /*bytes_per_second*/) {}

void MainForm::ShowPreDownloadSizes(int64_t /*total*/, int64_t /*done*/) {}

void MainForm::SetPreDownloadPaused(LPARAM /*paused*/) {}

void MainForm::RefreshPreDownloadTexts(int32_t /*status*/) {}

void MainForm::ReplyPreDownloadState() {
  store_->NotifyGame(LauncherMessage::kGamePreDownloadState, 0, 0);
}

void MainForm::ReplyPreDownloadValues() {
  store_->NotifyGame(LauncherMessage::kGamePreDownloadValues, 0, 0);
}

void MainForm::ReplyGameSpeed() {
  store_->NotifyGame(LauncherMessage::kGameSpeed, 0, 0);
}

void MainForm::ReleasePreDownloadArea() {
  if (predownload_tabs_)
    predownload_tabs_->RemoveAll();
  predownload_tabs_ = nullptr;
}
