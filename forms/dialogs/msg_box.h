// The launcher's message box: a small skinned window ("msgbox/skin.xml")
// modal to its owner, with a title, a content text, a detail text and up to
// two buttons, "btn_yes" and "btn_no". It answers 1 for "btn_yes" and 0 for
// "btn_no", "btn_close" (when a skin has one), Escape and the system close,
// through a result callback posted to thread 0 after the box has begun to
// close, never from inside the click.
//
// Texts are language text ids (looked up when painted, so a language switch
// needs no rebuild) or literal texts; a button without caption is hidden.
// Language texts are shown as they are, never used as formats.
//
// A ModalForm: made with new by the box presenter; from ShowModal on the box
// owns itself and is deleted by the framework after its final message (or at
// once when its window cannot be made). The owner is disabled through
// ModalOwners while the box is open, and a box destroyed unanswered answers
// 0. Unlike the other modal forms, Enter is left to the focused button.
// Thread 0 only. Skin controls read: "title",
// "content", "detail" (labels), "btn_yes", "btn_no" (buttons); events
// handled: click (bubbled to the root).
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>

#include "app/msgbox_request.h"
#include "forms/dialogs/modal_form.h"
#include "ui/control/button.h"
#include "ui/control/label.h"

class MsgBox : public ModalForm {
 public:
  MsgBox();
  ~MsgBox() override;
  MsgBox(const MsgBox&) = delete;
  MsgBox& operator=(const MsgBox&) = delete;

  void SetTitle(const BoxText& title) { title_ = title; }
  void SetContent(const BoxText& content) { content_ = content; }
  void SetDetail(const BoxText& detail) { detail_ = detail; }
  // Both captions as literal texts, or both as text ids.
  void SetButtonTexts(const std::wstring& no, const std::wstring& yes);
  void SetButtonTextIds(const std::wstring& no, const std::wstring& yes);

  // Creates the box owned by `owner`, disables the owner, centres the box on
  // it and shows it with the focus. With `swap_looks` the two buttons trade
  // their pictures and text colours (the "no" button then looks like the
  // confirming one). False when the window could not be made: the box is
  // then gone, the owner untouched and `callback` never runs.
  bool ShowModal(HWND owner, BoxResultCallback callback, bool swap_looks);

  // Answer 1 or 0: the box closes, then the callback gets the answer.
  void Confirm();
  void Cancel();

  // ModalForm:
  std::wstring GetWindowClassName() const override { return L"MsgBox"; }
  void InitWindow() override;
  LRESULT OnKeyDown(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
  std::wstring GetSkinFolder() override { return L"msgbox"; }
  std::wstring GetSkinFile() override { return L"skin.xml"; }

 private:
  bool OnClicked(ui::EventArgs* args);
  void SwapButtonLooks();

  BoxText title_;
  BoxText content_;
  BoxText detail_;
  bool buttons_are_ids_ = false;
  std::wstring no_caption_;
  std::wstring yes_caption_;
  ui::Button* btn_no_ = nullptr;
  ui::Button* btn_yes_ = nullptr;
};
