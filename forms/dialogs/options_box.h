// The options box: a small skinned window ("optionsbox/skin.xml") modal to
// its owner that asks the player to pick one of several options, shown as
// radio buttons of one group, and answers the chosen index through a result
// callback posted to thread 0 after the box has begun to close. "btn_ok" and
// the system close (Alt+F4, the system menu) answer the selected option;
// Escape and a "btn_close" (when a skin has one) close it without an answer.
// The launcher asks its first-run close choice (tray or exit) with it.
//
// Made with new by the box presenter; from ShowModal on the box owns itself
// and is deleted by the framework after its final message (or at once when
// its window cannot be made). The owner is disabled through ModalOwners
// while the box is open. Thread 0 only. Skin controls read: "content"
// (label), "option_vlist" (vertical box receiving one option of style class
// "btn_radio" per option text), "btn_ok" (button); events handled: click
// (bubbled to the root) and each option's select.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "app/msgbox_request.h"
#include "ui/core/window_impl_base.h"

class OptionsBox : public ui::WindowImplBase {
 public:
  OptionsBox();
  ~OptionsBox() override;
  OptionsBox(const OptionsBox&) = delete;
  OptionsBox& operator=(const OptionsBox&) = delete;

  void SetContent(const BoxText& content) { content_ = content; }
  // The group every option joins; options of one group in one window
  // exclude each other.
  void SetGroup(const std::wstring& group) { group_ = group; }
  // The option texts, all text ids or all literal texts.
  void SetOptions(const std::vector<std::wstring>& options, bool are_ids);
  // The option selected at start (answered when the player changes nothing).
  void SetSelectedIndex(int32_t index) { selected_index_ = index; }
  void SetOkText(const BoxText& ok) { ok_ = ok; }
  int32_t selected_index() const { return selected_index_; }

  // Creates the box owned by `owner`, disables the owner, centres the box on
  // it and shows it with the focus. False when the window could not be
  // made: the box is then gone, the owner untouched and `callback` never
  // runs.
  bool ShowModal(HWND owner, BoxResultCallback callback);

  // Answers the selected index: the box closes, then the callback runs.
  void Confirm();

  // ui::WindowImplBase:
  std::wstring GetWindowClassName() const override { return L"OptionsBox"; }
  void Close(UINT result = IDOK) override;
  void InitWindow() override;
  void OnFinalMessage(HWND hwnd) override;
  LRESULT OnSysCommand(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
  LRESULT OnKeyDown(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
  std::wstring GetSkinFolder() override { return L"optionsbox"; }
  std::wstring GetSkinFile() override { return L"skin.xml"; }

 private:
  bool OnClicked(ui::EventArgs* args);
  bool OnOptionSelected(ui::EventArgs* args);

  BoxText content_;
  std::wstring group_;
  bool options_are_ids_ = false;
  std::vector<std::wstring> options_;
  int32_t selected_index_ = 0;
  BoxText ok_;
  BoxResultCallback callback_;
  HWND held_owner_ = nullptr;
  bool closing_ = false;
};
