// What the launcher's own modal forms (the install-folder window, the
// pre-download confirmation) share: the owner held disabled while the form is
// open, one answer per form (1 for yes, 0 for no) posted to the opener's
// callback, Enter for yes, and Escape, the system close and a form destroyed
// without an answer for no.
//
// Made with new by the opener; from ShowModal on the form owns itself and the
// framework deletes it after its final message. The owner stays disabled
// (ModalOwners) until the form begins closing, so the system activates the
// owner and not some other program's window. The answer reaches the
// callback as a task posted to thread 0 after the form began closing.
// Thread 0 only.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <utility>

#include "ui/core/window_impl_base.h"

class ModalForm : public ui::WindowImplBase {
 public:
  using ResultCallback = std::function<void(int32_t result)>;

  ModalForm(const ModalForm&) = delete;
  ModalForm& operator=(const ModalForm&) = delete;

  void SetResultCallback(ResultCallback callback) { callback_ = std::move(callback); }

  // Creates the form owned by `owner`, disables the owner, centres the form
  // and shows it with the focus. False when the window could not be made:
  // the object is then gone and the owner untouched.
  bool ShowModal(HWND owner);

  // ui::WindowImplBase:
  void Close(UINT result = IDOK) override;
  void OnFinalMessage(HWND hwnd) override;
  LRESULT OnSysCommand(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
  LRESULT OnKeyDown(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;

 protected:
  ModalForm() = default;
  ~ModalForm() override = default;

  // Closes the form and posts `result` to the callback; only the first
  // answer counts.
  void Answer(int32_t result);
  bool answered() const { return answered_; }
  // The owner held disabled while the form is open; null once it closes.
  HWND held_owner() const { return held_owner_; }

 private:
  ResultCallback callback_;
  bool answered_ = false;
  // The owner this form holds disabled (ModalOwners), until Close.
  HWND held_owner_ = nullptr;
};
