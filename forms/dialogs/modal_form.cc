#include "forms/dialogs/modal_form.h"

#include <memory>

#include "base/thread_registry.h"
#include "forms/dialogs/modal_owners.h"

namespace {

// WS_CAPTION, WS_SYSMENU, WS_THICKFRAME and WS_MINIMIZEBOX: the system menu's
// close command and Alt+F4 work; the framework removes the caption again.
constexpr DWORD kFormStyle = 0x00CE0000;

}  // namespace

bool ModalForm::ShowModal(HWND owner) {
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  HWND hwnd = Create(owner, GetWindowClassName(), kFormStyle, 0, true, ui::Rect{});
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

void ModalForm::Answer(int32_t result) {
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

void ModalForm::Close(UINT result) {
  // The owner comes back before this form goes, so the system activates the
  // owner and not some other program's window.
  if (held_owner_) {
    HWND owner = held_owner_;
    held_owner_ = nullptr;
    ModalOwners::Release(owner);
  }
  ui::WindowImplBase::Close(result);
}

void ModalForm::OnFinalMessage(HWND hwnd) {
  // Destroyed without an answer (its owner went): the owner is given back and
  // the opener hears a cancel, so nobody waits for a form that has gone.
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

LRESULT ModalForm::OnSysCommand(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  if ((wparam & 0xFFF0) == SC_CLOSE) {
    handled = true;
    Answer(0);
    return 0;
  }
  return ui::WindowImplBase::OnSysCommand(message, wparam, lparam, handled);
}

LRESULT ModalForm::OnKeyDown(UINT message, WPARAM wparam, LPARAM, bool& handled) {
  if (message == WM_KEYDOWN) {
    if (wparam == VK_ESCAPE)
      Answer(0);
    else if (wparam == VK_RETURN)
      Answer(1);
  }
  handled = false;
  return 0;
}
