/*
 * Carries an install from the click to the started update. OnSetPathClick opens the folder window
 * through the PageWindows hooks, and its result comes back to OnSetupPathResult, where the disk
 * check, the folder and the update start follow in that order. The path shown is read from the
 * store's configuration each time and not kept here.
 */
#include "forms/main/pages/tab_asset_setup.h"

#include "app/launcher_store.h"
#include "app/util/file_util.h"
#include "forms/main/pages/game_button_rules.h"
#include "forms/main/pages/page_windows.h"
#include "forms/main/widgets/find_in_box.h"
#include "ui/control/button.h"

namespace MainComponents {

void TabAssetSetup::InitControls() {
  title_label_ = FindInBoxAs<ui::Label>(this, L"text_title");
  if (title_label_)
    title_label_->SetTextId(L"STRING_SET_PATH");
  path_label_ = FindInBoxAs<ui::Label>(this, L"text_set_path");
  if (path_label_)
    path_label_->SetText(store()->GetEnvConfig().gamePath);
  if (auto* button = FindInBoxAs<ui::Button>(this, L"btn_set_path"))
    button->AttachEvent(ui::kEvClick, [this](ui::EventArgs* args) { return OnSetPathClick(args); });
}

void TabAssetSetup::ReleaseControls() {
  title_label_ = nullptr;
  path_label_ = nullptr;
}

void TabAssetSetup::RefreshTexts() {
  if (title_label_)
    title_label_->SetTextId(L"STRING_SET_PATH", true);
  if (path_label_)
    path_label_->SetText(store()->GetEnvConfig().gamePath);
}

bool TabAssetSetup::OnSetPathClick(ui::EventArgs* args) {
  // The button is not cached, so the sender is known by its name instead of its pointer.
  if (!args || !args->sender || args->sender->GetName() != L"btn_set_path")
    return true;
  const PageWindows& windows = GetPageWindows();
  // The hook may be unset; a click then does nothing.
  if (!windows.open_setup_path)
    return true;
  windows.open_setup_path(store()->GetMainWindow(),
                          ToWeakCallback([this](int32_t result) { OnSetupPathResult(result); }));
  return true;
}

void TabAssetSetup::OnSetupPathResult(int32_t result) {
  if (result != 1)
    return;
  // The check shows its own box when a drive is short or cannot be read.
  if (!store()->CheckInstallDiskSpace(nullptr))
    return;
  // Comes after the disk check, so an install refused there creates no folder here.
  FileUtil::CreateDirectories(store()->GetEnvConfig().gamePath);
  if (store()->StartGameUpdate(false, false))
    ReportStart(store(), GameStart::kInstall);
}

}  // namespace MainComponents
