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

#include "forms/dialogs/modal_form.h"
#include "ui/control/label.h"

class LauncherStore;

class PreDlcForm : public ModalForm {
 public:
  // The language index whose rows read right to left.
  static constexpr int32_t kArabicLanguageType = 13;

  explicit PreDlcForm(LauncherStore* store);
  ~PreDlcForm() override;

  void OnConfirm();
  void OnCancel();

  // ui::WindowImplBase:
  std::wstring GetWindowClassName() const override { return L"PreDlcForm"; }
  void InitWindow() override;
  std::wstring GetSkinFolder() override { return L"predlc"; }
  std::wstring GetSkinFile() override { return L"skin.xml"; }

 private:
  bool OnClicked(ui::EventArgs* args);
  // Arabic: the row right-aligned and its value before its title.
  void MirrorRow(const wchar_t* row, const wchar_t* value, const wchar_t* title);

  LauncherStore* store_;
  ui::Label* size_label_ = nullptr;
  ui::Label* space_label_ = nullptr;
};
