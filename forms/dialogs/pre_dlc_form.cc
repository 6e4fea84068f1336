#include "forms/dialogs/pre_dlc_form.h"

#include <memory>
#include <utility>

#include "app/disk_check.h"
#include "app/launcher_store.h"
#include "app/util/launcher_path.h"
#include "app/util/utf8_path.h"
#include "base/thread_registry.h"
#include "forms/dialogs/modal_owners.h"
#include "forms/dialogs/size_text.h"
#include "ui/box/box.h"

namespace {

// WS_CAPTION, WS_SYSMENU, WS_THICKFRAME and WS_MINIMIZEBOX: the system menu's
// close command and Alt+F4 work; the framework removes the caption again.
constexpr DWORD kFormStyle = 0x00CE0000;

}  // namespace

PreDlcForm::PreDlcForm(LauncherStore* store) : store_(store) {}

PreDlcForm::~PreDlcForm() = default;

bool PreDlcForm::ShowModal(HWND owner) {
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  HWND hwnd = Create(owner, L"PreDlcForm", kFormStyle, 0, true, ui::Rect{});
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

void PreDlcForm::InitWindow() {
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(
        ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) { return OnClicked(args); }));
  }
  size_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_size_value"));
  if (size_label_)
    size_label_->SetText(std::wstring());
  space_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_space_value"));
  if (space_label_)
    space_label_->SetText(std::wstring());

  if (store_->GetEnvConfig().languageType == kArabicLanguageType) {
    MirrorRow(L"size_box", L"text_size_value", L"text_size_title");
    MirrorRow(L"space_box", L"text_space_value", L"text_space_title");
  }

  if (size_label_)
    size_label_->SetText(DialogText::SizeText(store_->preDownloadTotalBytes.load()));
  // The store's drive query (the system's, or a test's), on the drive that
  // will hold the pre-download.
  std::wstring folder;
  uint64_t free_bytes = 0;
  const DiskCheck::FreeSpaceQuery& query =
      store_->freeSpaceQuery ? store_->freeSpaceQuery : DiskCheck::QuerySystemFreeSpace;
  if (space_label_ && FileUtil::Utf8ToWidePath(LauncherPath::PreDownloadDir(), &folder) &&
      query(folder, &free_bytes)) {
    space_label_->SetText(DialogText::SizeText(free_bytes));
  }
}

void PreDlcForm::MirrorRow(const wchar_t* row, const wchar_t* value, const wchar_t* title) {
  auto* box = dynamic_cast<ui::Box*>(FindControlByName(row));
  if (!box)
    return;
  // Set before the first layout pass, so none is asked for here.
  box->SetHorAlignType(ui::kHorAlignRight);
  ui::Control* value_label = FindControlByName(value);
  ui::Control* title_label = FindControlByName(title);
  if (value_label && title_label)
    box->SwapItems(value_label, title_label);
}

bool PreDlcForm::OnClicked(ui::EventArgs* args) {
  if (!args || !args->sender)
    return true;
  const std::wstring& name = args->sender->GetName();
  if (name == L"btn_confirm")
    OnConfirm();
  else if (name == L"btn_cancel" || name == L"btn_close")
    OnCancel();
  return true;
}

void PreDlcForm::OnConfirm() {
  Answer(1);
}

void PreDlcForm::OnCancel() {
  Answer(0);
}

void PreDlcForm::Answer(int32_t result) {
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

void PreDlcForm::Close(UINT result) {
  // The owner comes back before this window goes, so the system activates
  // the owner and not some other program's window.
  if (held_owner_) {
    HWND owner = held_owner_;
    held_owner_ = nullptr;
    ModalOwners::Release(owner);
  }
  ui::WindowImplBase::Close(result);
}

void PreDlcForm::OnFinalMessage(HWND hwnd) {
  // Destroyed without an answer (its owner went): the owner is given back and
  // the opener hears a cancel.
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

LRESULT PreDlcForm::OnSysCommand(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  if ((wparam & 0xFFF0) == SC_CLOSE) {
    handled = true;
    OnCancel();
    return 0;
  }
  return ui::WindowImplBase::OnSysCommand(message, wparam, lparam, handled);
}

LRESULT PreDlcForm::OnKeyDown(UINT message, WPARAM wparam, LPARAM, bool& handled) {
  if (message == WM_KEYDOWN) {
    if (wparam == VK_ESCAPE)
      OnCancel();
    else if (wparam == VK_RETURN)
      OnConfirm();
  }
  handled = false;
  return 0;
}
