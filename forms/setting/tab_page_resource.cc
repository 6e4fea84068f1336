/*
 * Shows the game folder, lets the user choose another and starts a repair. Choosing runs in two
 * steps: OnFindGame hands a folder dialog to the modal runner, and OnGameFolderChosen later checks
 * the answer, saves it and only then updates the page. RefreshState sets both buttons from one
 * state snapshot.
 */
#include "forms/setting/tab_page_resource.h"

#include <memory>
#include <utility>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "browser/async_modal_runner_manager.h"
#include "forms/dialogs/folder_dialog.h"
#include "forms/setting/setting_form.h"
#include "forms/setting/setting_rules.h"
#include "ui/core/language_table.h"

namespace SettingComponents {

void TabPageResource::InitPage(const std::wstring& name, SettingForm* form) {
  TabPage::InitPage(name, form);
  if (ui::Control* tip = FindIn(this, L"local_tip"))
    tip->SetToolTipTextId(L"STRING_RESOURCE_LOCAL_TIP");
  if (ui::Control* tip = FindIn(this, L"repair_tip"))
    tip->SetToolTipTextId(L"STRING_RESOURCE_REPAIR_TIP");
  path_ = FindInAs<ui::Label>(this, L"text_game_path");
  if (path_)
    path_->SetText(form->store()->GetEnvConfig().gamePath);
  find_ = BindClick(L"btn_find_game", [this] { OnFindGame(); });
  repair_ = BindClick(L"btn_repair_game", [this] { OnRepair(); });
  RefreshState();
}

void TabPageResource::ReleaseControls() {
  path_ = nullptr;
  find_ = nullptr;
  repair_ = nullptr;
  TabPage::ReleaseControls();
}

void TabPageResource::RefreshState() {
  if (!form_)
    return;
  // With type 3 in phase 1 both buttons are off; with type 7 in phase 1, or with no state, both
  // are on.
  const PublishedStateInfo state = form_->store()->GetStateSnapshot();
  if (find_)
    find_->SetEnabled(SettingRules::FindGameEnabled(state));
  if (repair_)
    repair_->SetEnabled(SettingRules::UpdateActionsEnabled(state));
}

void TabPageResource::OnFindGame() {
  if (!form_)
    return;
  auto dialog = std::make_unique<FolderDialog>();
  dialog->SetTitle(ui::LanguageTable::GetInstance()->GetText(L"STRING_SELECT_PATH"));
  dialog->SetOwner(form_->GetHWND());
  dialog->SetFlags(FolderDialog::kInstallFolderFlags);
  dialog->SetResultCallback(ToWeakCallback(
      [this](int result, const std::wstring& folder) { OnGameFolderChosen(result, folder); }));
  // The runner takes ownership of the dialog, so everything must be set on it before this call.
  pux_comp::AsyncModalRunnerManager::GetInstance()->RunModal(std::move(dialog));
}

void TabPageResource::OnGameFolderChosen(int result, const std::wstring& folder) {
  if (result == 0 || !form_)
    return;
  LauncherStore* store = form_->store();
  if (!store->GameExeExists(folder)) {
    store->ShowMsgBox(form_->GetHWND(), L"STRING_ERROR_NOTICE", L"STRING_ERROR_INVALID_GAME_PATH",
                      L"", L"STRING_CONFIRM", nullptr, false);
    return;
  }
  // folder is captured by reference, so the change has to be applied before the call returns.
  if (!store->SaveEnvConfigChange([&folder](EnvConfig* config) { config->gamePath = folder; })) {
    // The old folder stays in use and on disk, and the page keeps showing it.
    store->ShowSettingsSaveError(form_->GetHWND(), nullptr);
    return;
  }
  if (path_)
    path_->SetText(folder);
  // The form's copy has to follow, or storing that copy later would bring the old folder back.
  form_->settings().gamePath = folder;
  // The version is loaded after the new folder is saved and before the main window is told to
  // refresh.
  store->LoadLocalGameVersion();
  store->NotifyMainWindow(LauncherMessage::kRefreshState, 0, 0);
  store->ReportUiClick("setting_button", "game_path");
}

void TabPageResource::OnRepair() {
  if (!form_)
    return;
  // Form and store are kept in locals because Cancel closes the window, and the page's members
  // should not be relied on after it. For the same reason the button is disabled before Cancel.
  SettingForm* form = form_;
  LauncherStore* store = form->store();
  if (store->IsGameRunning() && store->BringGameToFront()) {
    form->Cancel();
    store->NotifyMainWindow(LauncherMessage::kHideToTray, 0, 0);
    return;
  }
  if (repair_)
    repair_->SetEnabled(false);
  form->Cancel();
  store->RepairGame();
  store->ReportUiClick("setting_button", "click_repair");
}

}  // namespace SettingComponents
