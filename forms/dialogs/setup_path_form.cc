/*
 * Lets the player see and change the game folder before installing. SetPath is the centre: it runs
 * once with the configured folder and again for each folder picked, checking, saving and showing
 * it. A picked folder is saved at once, so OnInstall and OnCancel only answer, and cancelling does
 * not bring the earlier folder back.
 */
#include "forms/dialogs/setup_path_form.h"

#include <memory>
#include <utility>

#include "app/disk_check.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/util/text_fill.h"
#include "browser/async_modal_runner_manager.h"
#include "forms/dialogs/folder_dialog.h"
#include "forms/dialogs/install_folder_rules.h"
#include "forms/dialogs/size_text.h"
#include "ui/box/box.h"
#include "ui/core/language_table.h"

SetupPathForm::SetupPathForm(LauncherStore* store) : store_(store) {}

SetupPathForm::~SetupPathForm() = default;

void SetupPathForm::InitWindow() {
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(
        ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) { return OnClicked(args); }));
  }
  path_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_set_path"));
  // The lookup needs the skin's exact spelling. A name that isn't found gives null, and SetPath
  // then skips that label.
  need_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"lable_need_space"));
  free_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"lable_free_space"));
  // Comes after the lookups because it fills these labels. With false the configured folder is
  // shown as it is, neither completed, checked for length nor saved.
  SetPath(store_->GetEnvConfig().gamePath, false);
}

bool SetupPathForm::OnClicked(ui::EventArgs* args) {
  if (!args || !args->sender)
    return true;
  const std::wstring& name = args->sender->GetName();
  if (name == L"btn_ok")
    OnInstall();
  else if (name == L"btn_change")
    OnChangeFolder();
  else if (name == L"btn_close")
    OnCancel();
  return true;
}

// The notice belongs to this window and passes no callback, as nothing depends on how it is
// closed.
void SetupPathForm::ShowNotice(const wchar_t* content_id) {
  store_->ShowMsgBox(GetHWND(), L"STRING_ERROR_NOTICE", content_id, L"", L"STRING_CONFIRM", nullptr,
                     false);
}

// Works in the order length, free space, save, labels. Each failure returns before the later
// steps, so a rejected folder changes neither the configuration nor the labels.
void SetupPathForm::SetPath(const std::wstring& folder, bool chosen) {
  const std::wstring path = chosen ? InstallFolder::Complete(folder) : folder;
  if (chosen && InstallFolder::IsTooLong(path)) {
    // The folder itself is unusable, whatever its drive has free; the player
    // is told why, not that the game is missing from it.
    ShowNotice(L"STRING_ERROR_PATH_TOO_LONG");
    return;
  }
  uint64_t free_bytes = 0;
  const DiskCheck::FreeSpaceQuery& query =
      store_->freeSpaceQuery ? store_->freeSpaceQuery : DiskCheck::QuerySystemFreeSpace;
  // Only a failed query rejects the folder. The amount found is not compared here; it goes into
  // the text and colour of the free space label.
  if (!query(path, &free_bytes)) {
    ShowNotice(L"STRING_ERROR_INVALID_DISKSPACE");
    return;
  }
  if (chosen) {
    if (!store_->SaveEnvConfigChange([&path](EnvConfig* config) { config->gamePath = path; })) {
      // The window keeps showing the folder that stays in use.
      store_->ShowSettingsSaveError(GetHWND(), nullptr);
      return;
    }
    // The version is loaded again before the main window is told to refresh, so that the refresh
    // doesn't work with the one loaded for the previous folder.
    store_->LoadLocalGameVersion();
    store_->NotifyMainWindow(LauncherMessage::kRefreshState, 0, 0);
  }
  if (path_label_)
    path_label_->SetText(path);
  if (need_label_) {
    need_label_->SetText(
        TextFill::FillOne(ui::LanguageTable::GetInstance()->GetText(L"STRING_INSTALL_NEED_SPACE"),
                          DiskCheck::kRequiredText));
  }
  if (free_label_) {
    free_label_->SetText(
        TextFill::FillOne(ui::LanguageTable::GetInstance()->GetText(L"STRING_INSTALL_FREE_SPACE"),
                          DialogText::SizeText(free_bytes)));
    // The colour comes from the same byte count as the text, so the two can't disagree.
    free_label_->SetStateTextColor(ui::kControlStateNormal,
                                   InstallFolder::FreeSpaceColor(free_bytes));
    free_label_->Invalidate();
  }
}

void SetupPathForm::OnChangeFolder() {
  auto dialog = std::make_unique<FolderDialog>();
  dialog->SetTitle(ui::LanguageTable::GetInstance()->GetText(L"STRING_SELECT_PATH"));
  dialog->SetOwner(GetHWND());
  dialog->SetFlags(FolderDialog::kInstallFolderFlags);
  // A result other than 1 leaves folder, configuration and labels untouched.
  dialog->SetResultCallback(ToWeakCallback([this](int result, const std::wstring& folder) {
    if (result == 1)
      SetPath(folder, true);
  }));
  // Ownership of the dialog passes to the runner here, so title, owner, flags and callback have to
  // be set before this call.
  pux_comp::AsyncModalRunnerManager::GetInstance()->RunModal(std::move(dialog));
}

void SetupPathForm::OnInstall() {
  Answer(1);
}

void SetupPathForm::OnCancel() {
  Answer(0);
}
