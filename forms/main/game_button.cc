// The asset area and the game button: which page the update flow shows, the
// button's text and enabled state, its click and the progress of the check.
// Until the asset pages land this keeps the button disabled on START.
#include "forms/main/main_form.h"

#include "app/launcher_store.h"
#include "ui/box/tab_box.h"
#include "ui/control/button.h"

void MainForm::InitAssetArea() {
  game_button_ = dynamic_cast<ui::ButtonTemplate<ui::Control>*>(FindControlByName(L"btn_game"));
  asset_tabs_ = dynamic_cast<ui::TabBox*>(FindControlByName(L"tab_assets"));
  if (!game_button_ || !asset_tabs_)
    return;
  saved_game_button_text_id_.clear();
  game_button_->SetTextId(L"STRING_START_GAME");
  game_button_->SetEnabled(false);
}

void MainForm::RefreshGameButton() {}

bool MainForm::OnGameButtonClick(ui::EventArgs* /*args*/) {
  return true;
}

void MainForm::OnCheckProgress(WPARAM /*w*/, LPARAM /*p*/) {}

void MainForm::ShowAssetSpeed(int32_t /*seconds*/, double /*bytes_per_second*/) {}

void MainForm::ShowAssetProgress(int64_t /*total*/, int64_t /*done*/) {}

void MainForm::SetAssetPagePaused(LPARAM /*paused*/) {}

void MainForm::ReleaseAssetArea() {
  if (game_button_ && asset_tabs_)
    asset_tabs_->RemoveAll();
  game_button_ = nullptr;
  asset_tabs_ = nullptr;
}
