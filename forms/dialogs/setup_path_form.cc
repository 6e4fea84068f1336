#include "forms/dialogs/setup_path_form.h"

#include <memory>
#include <utility>

#include "app/disk_check.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/util/text_fill.h"
#include "base/thread_registry.h"
#include "browser/async_modal_runner_manager.h"
#include "forms/dialogs/folder_dialog.h"
#include "forms/dialogs/install_folder_rules.h"
#include "forms/dialogs/modal_owners.h"
#include "forms/dialogs/size_text.h"
#include "ui/box/box.h"
#include "ui/core/language_table.h"

namespace {

// WS_CAPTION, WS_SYSMENU, WS_THICKFRAME and WS_MINIMIZEBOX: the system menu's
// close command and Alt+F4 work; the framework removes the caption again.
constexpr DWORD kFormStyle = 0x00CE0000;

}  // namespace

SetupPathForm::SetupPathForm(LauncherStore* store) : store_(store) {}

SetupPathForm::~SetupPathForm() = default;

bool SetupPathForm::ShowModal(HWND owner) {
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  HWND hwnd = Create(owner, L"SetupPathForm", kFormStyle, 0, true, ui::Rect{});
  if (!hwnd) {
    if (!alive.expired())
      delete this;
    return false;
  }
  held_owner_ = owner;
  ModalOwners::Acquire(owner);
  CenterWindow();
  ShowWindow(true, true);
  return true;
}

void SetupPathForm::InitWindow() {
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(
        ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) { return OnClicked(args); }));
  }
  path_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_set_path"));
  need_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"lable_need_space"));
  free_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"lable_free_space"));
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

void SetupPathForm::ShowNotice() {
  store_->ShowMsgBox(GetHWND(), L"STRING_ERROR_NOTICE", L"STRING_ERROR_INVALID_DISKSPACE", L"",
                     L"STRING_CONFIRM", nullptr, false);
}

void SetupPathForm::SetPath(const std::wstring& folder, bool chosen) {
  const std::wstring path = chosen ? InstallFolder::Complete(folder) : folder;
  if (chosen && InstallFolder::IsTooLong(path)) {
    ShowNotice();
    return;
  }
  uint64_t free_bytes = 0;
  const DiskCheck::FreeSpaceQuery& query =
      store_->freeSpaceQuery ? store_->freeSpaceQuery : DiskCheck::QuerySystemFreeSpace;
  if (!query(path, &free_bytes)) {
    ShowNotice();
    return;
  }
  if (chosen) {
    {
      pbase::AutoLock hold(store_->lock);
      store_->envConfig.gamePath = path;
    }
    store_->SaveEnvConfig();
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
  dialog->SetResultCallback(ToWeakCallback([this](int result, const std::wstring& folder) {
    if (result == 1)
      SetPath(folder, true);
  }));
  pux_comp::AsyncModalRunnerManager::GetInstance()->RunModal(std::move(dialog));
}

void SetupPathForm::OnInstall() {
  Answer(1);
}

void SetupPathForm::OnCancel() {
  Answer(0);
}

void SetupPathForm::Answer(int32_t result) {
  if (answered_)
    return;
  answered_ = true;
  Close(0);
  if (callback_) {
    ResultCallback callback = std::move(callback_);
    callback_ = nullptr;
    pbase::ThreadRegistry::PostTask(0, [callback, result] { callback(result); });
  }
}

void SetupPathForm::Close(UINT result) {
  // The owner comes back before this window goes, so the system activates
  // the owner and not some other program's window.
  if (held_owner_) {
    HWND owner = held_owner_;
    held_owner_ = nullptr;
    ModalOwners::Release(owner);
  }
  ui::WindowImplBase::Close(result);
}

void SetupPathForm::OnFinalMessage(HWND hwnd) {
  // Destroyed without an answer (its owner went): the owner is given back and
  // the opener hears a cancel, so nobody waits for a window that has gone.
  if (held_owner_) {
    ModalOwners::Release(held_owner_, false);
    held_owner_ = nullptr;
  }
  if (!answered_ && callback_) {
    answered_ = true;
    ResultCallback callback = std::move(callback_);
    pbase::ThreadRegistry::PostTask(0, [callback] { callback(0); });
  }
  ui::WindowImplBase::OnFinalMessage(hwnd);
}

LRESULT SetupPathForm::OnSysCommand(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  if ((wparam & 0xFFF0) == SC_CLOSE) {
    handled = true;
    OnCancel();
    return 0;
  }
  return ui::WindowImplBase::OnSysCommand(message, wparam, lparam, handled);
}

LRESULT SetupPathForm::OnKeyDown(UINT message, WPARAM wparam, LPARAM, bool& handled) {
  if (message == WM_KEYDOWN) {
    if (wparam == VK_ESCAPE)
      OnCancel();
    else if (wparam == VK_RETURN)
      OnInstall();
  }
  handled = false;
  return 0;
}
