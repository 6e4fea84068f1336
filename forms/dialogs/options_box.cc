#include "forms/dialogs/options_box.h"

#include <stdlib.h>

#include <algorithm>
#include <utility>

#include "base/thread_registry.h"
#include "forms/dialogs/modal_owners.h"
#include "ui/box/box.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/label_format.h"
#include "ui/control/option.h"
#include "ui/core/dpi_manager.h"

namespace {

constexpr DWORD kBoxStyle = 0x00CE0000;
// The radio pictures' size in "btn_radio".
constexpr int32_t kRadioSize = 24;
constexpr int32_t kMeasureLimit = 9999;

void ApplyText(ui::Label* label, const std::wstring& text, bool is_id) {
  if (!label)
    return;
  if (is_id)
    label->SetTextId(text);
  else
    label->SetText(text);
}

// The option's index from its data id; anything but a plain decimal number
// reads as 0.
int32_t ParseIndex(const std::string& text) {
  if (text.empty() || text.size() > 9)
    return 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return 0;
  }
  return static_cast<int32_t>(strtol(text.c_str(), nullptr, 10));
}

// The radio pictures of the class "btn_radio" carry a complete dest, and a
// control measured by such a picture takes its 24 x 24 for good: the text
// beside the radio would get no room. An option therefore stretches across
// the list and is as high as its text line, at least as high as the radio.
// Its text starts beside the radio, not centred as a push button's.
void FitOptionToItsText(ui::Option* option) {
  const uint32_t style = option->GetTextStyle() & ~(ui::kTextCenter | ui::kTextRight);
  option->SetTextStyle(style | ui::kTextVCenter | ui::kTextSingleLine);
  option->SetFixedWidth(ui::kSizeStretch, true, false);
  const ui::Size text = option->MeasureText(ui::Size{kMeasureLimit, kMeasureLimit}, true);
  const int32_t radio = ui::DpiManager::GetInstance()->ScaleInt(kRadioSize);
  option->SetFixedHeight(std::max(radio, text.height), false);
}

}  // namespace

OptionsBox::OptionsBox() = default;

OptionsBox::~OptionsBox() = default;

void OptionsBox::SetOptions(const std::vector<std::wstring>& options, bool are_ids) {
  options_ = options;
  options_are_ids_ = are_ids;
}

bool OptionsBox::ShowModal(HWND owner, BoxResultCallback callback) {
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  HWND hwnd = Create(owner, L"OptionsBox", kBoxStyle, 0, true, ui::Rect{});
  if (!hwnd) {
    if (!alive.expired())
      delete this;
    return false;
  }
  callback_ = std::move(callback);
  held_owner_ = owner;
  ModalOwners::Acquire(owner);
  CenterWindow();
  ShowWindow(true, true);
  return true;
}

void OptionsBox::InitWindow() {
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(
        ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) { return OnClicked(args); }));
  }
  ApplyText(dynamic_cast<ui::Label*>(FindControlByName(L"content")), content_.text, content_.isId);
  if (auto* list = dynamic_cast<ui::Box*>(FindControlByName(L"option_vlist"))) {
    for (size_t i = 0; i < options_.size(); ++i) {
      auto* option = new ui::Option();
      option->SetClass(L"btn_radio");
      option->SetGroup(group_);
      ApplyText(option, options_[i], options_are_ids_);
      list->AddAt(option, i);
      FitOptionToItsText(option);
      option->SetSelected(static_cast<int32_t>(i) == selected_index_, false);
      option->SetUTF8DataId(std::to_string(i));
      option->AttachEvent(ui::kEvSelect, ToWeakCallback([this](ui::EventArgs* args) {
                            return OnOptionSelected(args);
                          }));
    }
  }
  if (auto* ok = dynamic_cast<ui::Button*>(FindControlByName(L"btn_ok"))) {
    ApplyText(ok, ok_.text, ok_.isId);
    ok->SetFocus();
  }
}

bool OptionsBox::OnOptionSelected(ui::EventArgs* args) {
  if (args && args->sender)
    selected_index_ = ParseIndex(args->sender->GetUTF8DataId());
  return true;
}

bool OptionsBox::OnClicked(ui::EventArgs* args) {
  if (!args || !args->sender)
    return true;
  const std::wstring& name = args->sender->GetName();
  if (name == L"btn_ok")
    Confirm();
  else if (name == L"btn_close")
    Close(0);
  return true;
}

void OptionsBox::Confirm() {
  if (closing_)
    return;
  BoxResultCallback callback = std::move(callback_);
  callback_ = nullptr;
  Close(0);
  if (callback) {
    const int32_t result = selected_index_;
    pbase::ThreadRegistry::PostTask(pbase::ThreadRegistry::CurrentManagedThreadId(),
                                    [callback, result] { callback(result); });
  }
}

void OptionsBox::Close(UINT result) {
  closing_ = true;
  // Closing without an answer (Escape, "btn_close") drops the callback.
  callback_ = nullptr;
  if (held_owner_) {
    HWND owner = held_owner_;
    held_owner_ = nullptr;
    ModalOwners::Release(owner);
  }
  ui::WindowImplBase::Close(result);
}

void OptionsBox::OnFinalMessage(HWND hwnd) {
  // Destroyed from outside (its owner went): the owner's count is given
  // back; like Escape, no answer.
  if (held_owner_) {
    ModalOwners::Release(held_owner_, false);
    held_owner_ = nullptr;
  }
  ui::WindowImplBase::OnFinalMessage(hwnd);
}

LRESULT OptionsBox::OnSysCommand(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  if ((wparam & 0xFFF0) == SC_CLOSE) {
    handled = true;
    Confirm();
    return 0;
  }
  return ui::WindowImplBase::OnSysCommand(message, wparam, lparam, handled);
}

LRESULT OptionsBox::OnKeyDown(UINT message, WPARAM wparam, LPARAM, bool& handled) {
  if (message == WM_KEYDOWN && wparam == VK_ESCAPE) {
    handled = true;
    Close(0);
    return 0;
  }
  handled = false;
  return 0;
}
