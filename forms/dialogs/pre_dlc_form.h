// The pre-download confirmation ("predlc/skin.xml"): asks the player to
// confirm the first start of a pre-download, with the size to fetch and the
// space free on the drive of the pre-download folder in view. The window
// compares nothing; the player decides.
//
// Made with new by the pre-download start page; from ShowModal on the window
// owns itself and the framework deletes it after its final message. The owner
// (the main window) stays disabled (ModalOwners) while it is open. The answer,
// 1 confirm or 0 cancel, reaches the opener's callback as a task posted to
// thread 0 after the window began closing. Thread 0 only.
//
// Skin controls: "text_size_value", "text_space_value" (labels filled here);
// "size_box", "space_box" (rows) with "text_size_title", "text_space_title",
// which trade places with their values in Arabic so the figure stands first;
// clicks on "btn_confirm" (confirm), "btn_cancel" and "btn_close" (cancel)
// bubble to the root. Keys: Enter confirms, Escape cancels; the system close
// cancels.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <string>

#include "ui/control/label.h"
#include "ui/core/window_impl_base.h"

class LauncherStore;

class PreDlcForm : public ui::WindowImplBase {
 public:
  using ResultCallback = std::function<void(int32_t result)>;

  // The language index whose rows read right to left.
  static constexpr int32_t kArabicLanguageType = 13;

  explicit PreDlcForm(LauncherStore* store);
  ~PreDlcForm() override;
  PreDlcForm(const PreDlcForm&) = delete;
  PreDlcForm& operator=(const PreDlcForm&) = delete;

  void SetResultCallback(ResultCallback callback) { callback_ = std::move(callback); }

  // Creates the window owned by `owner`, disables the owner, centres the
  // window and shows it with the focus. False when the window could not be
  // made: the object is then gone and the owner untouched.
  bool ShowModal(HWND owner);

  void OnConfirm();
  void OnCancel();

  // ui::WindowImplBase:
  std::wstring GetWindowClassName() const override { return L"PreDlcForm"; }
  void Close(UINT result = IDOK) override;
  void InitWindow() override;
  void OnFinalMessage(HWND hwnd) override;
  LRESULT OnSysCommand(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
  LRESULT OnKeyDown(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
  std::wstring GetSkinFolder() override { return L"predlc"; }
  std::wstring GetSkinFile() override { return L"skin.xml"; }

 private:
  bool OnClicked(ui::EventArgs* args);
  void Answer(int32_t result);
  // Arabic: the row right-aligned and its value before its title.
  void MirrorRow(const wchar_t* row, const wchar_t* value, const wchar_t* title);

  LauncherStore* store_;
  ui::Label* size_label_ = nullptr;
  ui::Label* space_label_ = nullptr;
  ResultCallback callback_;
  bool answered_ = false;
  HWND held_owner_ = nullptr;
};
