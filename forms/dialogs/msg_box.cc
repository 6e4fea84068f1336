/*
 * Fills a skinned window with stored texts and turns clicks and Escape into an answer of 1 or 0.
 * The setters only store, and InitWindow copies the texts to the controls once, so they must be
 * called before ShowModal. Clicks from the whole window arrive at OnClicked, which picks Confirm
 * or Cancel by the sender's name.
 */
#include "forms/dialogs/msg_box.h"

#include <utility>

#include "ui/box/box.h"
#include "ui/core/state_image.h"

namespace {

// A null label is skipped, so a skin may leave out any of the three texts.
void ApplyText(ui::Label* label, const BoxText& text) {
  if (!label)
    return;
  if (text.isId)
    label->SetTextId(text.text);
  else
    label->SetText(text.text);
}

// Needs a button that exists; InitWindow checks both before calling.
void ApplyCaption(ui::Button* button, const std::wstring& caption, bool is_id) {
  if (is_id)
    button->SetTextId(caption);
  else
    button->SetText(caption);
}

}  // namespace

MsgBox::MsgBox() = default;

MsgBox::~MsgBox() = default;

void MsgBox::SetButtonTexts(const std::wstring& no, const std::wstring& yes) {
  buttons_are_ids_ = false;
  no_caption_ = no;
  yes_caption_ = yes;
}

void MsgBox::SetButtonTextIds(const std::wstring& no, const std::wstring& yes) {
  buttons_are_ids_ = true;
  no_caption_ = no;
  yes_caption_ = yes;
}

bool MsgBox::ShowModal(HWND owner, BoxResultCallback callback, bool swap_looks) {
  // Once the box is shown: a box that cannot be made is already gone and
  // never answers.
  if (!ModalForm::ShowModal(owner))
    return false;
  SetResultCallback(std::move(callback));
  // Has to follow the base call: the swap works on the button pointers that InitWindow stores, and
  // does nothing while either is null.
  if (swap_looks)
    SwapButtonLooks();
  return true;
}

void MsgBox::InitWindow() {
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(
        ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) { return OnClicked(args); }));
  }
  ApplyText(dynamic_cast<ui::Label*>(FindControlByName(L"title")), title_);
  ApplyText(dynamic_cast<ui::Label*>(FindControlByName(L"content")), content_);
  ApplyText(dynamic_cast<ui::Label*>(FindControlByName(L"detail")), detail_);

  btn_yes_ = dynamic_cast<ui::Button*>(FindControlByName(L"btn_yes"));
  btn_no_ = dynamic_cast<ui::Button*>(FindControlByName(L"btn_no"));
  // The buttons are handled as a pair: if the skin lacks one, the other gets no caption,
  // visibility or focus here.
  if (!btn_yes_ || !btn_no_)
    return;
  ApplyCaption(btn_yes_, yes_caption_, buttons_are_ids_);
  ApplyCaption(btn_no_, no_caption_, buttons_are_ids_);
  btn_yes_->SetVisibleAnimated(!yes_caption_.empty());
  btn_no_->SetVisibleAnimated(!no_caption_.empty());
  // Enter acts on the focused button, so the focus decides the default answer: "btn_yes" when it
  // has a caption, otherwise "btn_no".
  if (!yes_caption_.empty())
    btn_yes_->SetFocus();
  else
    btn_no_->SetFocus();
}

// Trades background picture and text colour state by state; captions, names and therefore answers
// stay with their buttons. Calling it a second time would trade the looks back.
void MsgBox::SwapButtonLooks() {
  if (!btn_yes_ || !btn_no_)
    return;
  for (ui::ControlState state : {ui::kControlStateNormal, ui::kControlStateHot,
                                 ui::kControlStatePushed, ui::kControlStateDisabled}) {
    if (state == ui::kControlStateHot) {
      btn_yes_->animator().SetFadeHot(true);
      btn_no_->animator().SetFadeHot(true);
    }
    // A state without a picture gives an empty string, which is then handed to the other button
    // like any picture.
    auto picture = [state](ui::Button* button) {
      ui::StateImage* images = button->GetStateImages().Get(ui::kStateImageBackground);
      ui::Image* image = images ? images->Find(state) : nullptr;
      return image ? image->descriptor.descriptor : std::wstring();
    };
    // All four values are copied before the first is set. Setting one button earlier would make
    // the other read back its own look, and both would end up alike.
    const std::wstring yes_picture = picture(btn_yes_);
    const std::wstring no_picture = picture(btn_no_);
    const std::wstring yes_color = btn_yes_->GetStateTextColor(state);
    const std::wstring no_color = btn_no_->GetStateTextColor(state);
    btn_yes_->SetStateImage(ui::kStateImageBackground, state, no_picture);
    btn_no_->SetStateImage(ui::kStateImageBackground, state, yes_picture);
    btn_yes_->SetStateTextColor(state, no_color);
    btn_no_->SetStateTextColor(state, yes_color);
  }
  // Fixed-size buttons: a repaint shows the new looks.
  btn_yes_->Invalidate();
  btn_no_->Invalidate();
}

// Clicks on other controls bubble up here too; a name not listed below changes nothing.
bool MsgBox::OnClicked(ui::EventArgs* args) {
  if (!args || !args->sender)
    return true;
  const std::wstring& name = args->sender->GetName();
  if (name == L"btn_yes")
    Confirm();
  else if (name == L"btn_no" || name == L"btn_close")
    Cancel();
  return true;
}

void MsgBox::Confirm() {
  Answer(1);
}

void MsgBox::Cancel() {
  Answer(0);
}

LRESULT MsgBox::OnKeyDown(UINT message, WPARAM wparam, LPARAM, bool& handled) {
  if (message == WM_KEYDOWN && wparam == VK_ESCAPE)
    Cancel();
  // Left false for every key, so that Enter still reaches the focused button.
  handled = false;
  return 0;
}
