#include "forms/setting/setting_form.h"

#include <memory>
#include <utility>

#include "app/launcher_store.h"
#include "base/thread_registry.h"
#include "forms/dialogs/modal_owners.h"
#include "forms/setting/setting_rules.h"
#include "forms/setting/tab_page.h"
#include "forms/setting/tab_page_normal.h"
#include "forms/setting/tab_page_resource.h"
#include "forms/setting/tab_page_version.h"
#include "ui/box/box.h"
#include "ui/box/list_box.h"
#include "ui/core/language_table.h"
#include "ui/core/ui_globals.h"

namespace {

const wchar_t* const kTabTextIds[SettingForm::kPageCount] = {
    L"STRING_TAB_NORMAL", L"STRING_TAB_RESOURCE", L"STRING_TAB_VERSION"};

// Only this field keeps Enter and Esc for itself; the pre-download field
// lets them confirm and cancel the window.
constexpr wchar_t kSpeedFieldName[] = L"text_speed";

}  // namespace

SettingForm::SettingForm(LauncherStore* store) : store_(store) {}

SettingForm::~SettingForm() = default;

SettingForm* SettingForm::FindOpen() {
  for (ui::Window* window : ui::UiGlobals::GetWindows()) {
    if (auto* form = dynamic_cast<SettingForm*>(window)) {
      if (form->GetHWND() && ::IsWindow(form->GetHWND()))
        return form;
    }
  }
  return nullptr;
}

void SettingForm::InitWindow() {
  settings_ = store_->GetEnvConfig();
  BindSkinControls();
  SwitchPage(0);
}

void SettingForm::ReleaseSkinControls() {
  page_before_rebuild_ = current_page_;
  for (int32_t i = 0; i < kPageCount; ++i) {
    if (SettingComponents::TabPage* page = PageAt(i)) {
      page->CloseDropDown();
      page->ReleaseControls();
    }
  }
  tabs_ = nullptr;
  pages_ = nullptr;
}

void SettingForm::OnSkinRebuilt() {
  // The player's edits so far are kept: the pages show the window's copy.
  BindSkinControls();
  SwitchPage(page_before_rebuild_ < 0 ? 0 : page_before_rebuild_);
}

void SettingForm::BindSkinControls() {
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AttachBubbledEvent(
        ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) { return OnClicked(args); }));
  }
  tabs_ = dynamic_cast<ui::ListBox*>(FindControlByName(L"setting_btns"));
  if (tabs_) {
    tabs_->AttachEvent(ui::kEvSelect,
                       ToWeakCallback([this](ui::EventArgs* args) { return OnTabSelected(args); }));
  }
  pages_ = dynamic_cast<ui::ListBox*>(FindControlByName(L"setting_pages"));
  if (pages_) {
    pages_->SetKeyboardEnabled(false);
    pages_->AttachEvent(ui::kEvScrollChange, ToWeakCallback([this](ui::EventArgs* args) {
                          return OnPagesScrolled(args);
                        }));
  }
  current_page_ = -1;
  for (int32_t i = 0; i < kPageCount; ++i) {
    const std::wstring name = std::to_wstring(i);
    if (tabs_) {
      auto* tab = new SettingComponents::TabLabel();
      ui::UiGlobals::FillBoxWithCache(tab, L"setting/tab_label.xml", nullptr);
      // Named before it joins the list, so the window registers the name.
      tab->SetName(name);
      tabs_->InsertElementAt(tab, static_cast<size_t>(i));
      tab->BindLabel();
      if (tab->label())
        tab->label()->SetText(ui::LanguageTable::GetInstance()->GetText(kTabTextIds[i]));
    }
    if (pages_) {
      SettingComponents::TabPage* page = nullptr;
      if (i == 0)
        page = new SettingComponents::TabPageNormal();
      else if (i == 1)
        page = new SettingComponents::TabPageResource();
      else
        page = new SettingComponents::TabPageVersion();
      ui::UiGlobals::FillBox(page, L"setting/tab_page" + name + L".xml", nullptr);
      page->SetName(name);
      pages_->InsertElementAt(page, static_cast<size_t>(i));
      page->InitPage(name, this);
    }
  }
  if (tabs_)
    tabs_->SelectItem(0, false, false);
  if (pages_)
    pages_->SelectItem(0, false, false);
  ApplyFadeAlpha(255);
  if (GetRoot())
    GetRoot()->Invalidate();
}

bool SettingForm::OnClicked(ui::EventArgs* args) {
  if (!args || !args->sender)
    return true;
  const std::wstring& name = args->sender->GetName();
  if (name == L"btn_confirm")
    Confirm();
  else if (name == L"btn_cancel" || name == L"btn_close")
    Cancel();
  return true;
}

SettingComponents::TabPage* SettingForm::PageAt(int32_t index) const {
  if (!pages_ || index < 0)
    return nullptr;
  return dynamic_cast<SettingComponents::TabPage*>(pages_->GetItemAt(static_cast<size_t>(index)));
}

void SettingForm::MarkTabs(int32_t index) {
  if (!tabs_)
    return;
  for (int32_t i = 0; i < kPageCount; ++i) {
    auto* tab =
        dynamic_cast<SettingComponents::TabLabel*>(tabs_->GetItemAt(static_cast<size_t>(i)));
    if (!tab)
      continue;
    tab->SetSelected(i == index, false);
    // The selected tab draws its name in the disabled colour.
    if (tab->label())
      tab->label()->SetEnabled(i != index);
  }
}

void SettingForm::SwitchPage(int32_t index) {
  if (index < 0 || index >= kPageCount)
    return;
  MarkTabs(index);
  if (pages_) {
    const int32_t target = SettingRules::PageOffset(pages_->GetChildScrollOffsets(), index);
    const int32_t now = pages_->GetScrollPos().height;
    if (target > now)
      pages_->LineDown(target - now, true);
    else if (target < now)
      pages_->LineUp(now - target, true);
  }
  current_page_ = index;
}

void SettingForm::RefreshPages() {
  for (int32_t i = 0; i < kPageCount; ++i) {
    if (SettingComponents::TabPage* page = PageAt(i))
      page->RefreshState();
  }
}

bool SettingForm::OnTabSelected(ui::EventArgs* args) {
  if (!args || args->sender != tabs_)
    return true;
  // The scroll about to start must not move the tab selection back; the
  // list clears the flag when its line animation completes.
  if (pages_)
    pages_->scroll_notify_muted = true;
  const int32_t selected = tabs_->GetCurSel();
  if (selected >= 0 && tabs_->GetItemAt(static_cast<size_t>(selected)))
    SwitchPage(selected);
  return false;
}

bool SettingForm::OnPagesScrolled(ui::EventArgs* args) {
  if (!args || args->sender != pages_)
    return true;
  if (SettingComponents::TabPage* page = PageAt(pages_->GetCurSel()))
    page->CloseDropDown();
  const int32_t page =
      SettingRules::PageAtScroll(pages_->GetChildScrollOffsets(), pages_->GetScrollPos().height);
  if (page != current_page_) {
    current_page_ = page;
    MarkTabs(page);
  }
  return false;
}

void SettingForm::Confirm() {
  if (answered())
    return;
  const SettingsChange change = store_->ApplySettings(settings_);
  HWND owner = held_owner();
  // Nothing was taken over from a change that could not be saved: the opener
  // hears what a cancel tells it.
  Answer(change.saveFailed ? 0 : 1);
  if (change.saveFailed) {
    // The launcher goes on with its old settings, which is what the file it
    // kept holds; the player learns the change did not stick.
    store_->ShowSettingsSaveError(owner, nullptr);
  }
}

void SettingForm::Cancel() {
  Answer(0);
}

void SettingForm::Close(UINT result) {
  for (int32_t i = 0; i < kPageCount; ++i) {
    if (SettingComponents::TabPage* page = PageAt(i))
      page->CloseDropDown();
  }
  ModalForm::Close(result);
}

void SettingForm::OnFinalMessage(HWND hwnd) {
  for (int32_t i = 0; i < kPageCount; ++i) {
    if (SettingComponents::TabPage* page = PageAt(i))
      page->ReleaseControls();
  }
  // Destroyed without an answer, the owner is given back and the opener
  // hears a cancel.
  ModalForm::OnFinalMessage(hwnd);
}

LRESULT SettingForm::OnKeyDown(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  if (message != WM_KEYDOWN)
    return 0;
  ui::Control* focus = GetFocusControl();
  const bool in_speed_field = focus && focus->GetName() == kSpeedFieldName;
  if (wparam == VK_ESCAPE) {
    if (focus) {
      SetFocusControl(nullptr);
      if (in_speed_field) {
        SetKeyControl(nullptr);
        handled = true;
        return 0;
      }
    }
    Cancel();
  } else if (wparam == VK_RETURN) {
    if (in_speed_field) {
      // The field commits its value on "return"; the window stays open, so
      // a second Enter (no focus left) confirms.
      std::weak_ptr<pbase::WeakFlag> field_alive = focus->GetWeakFlag();
      SetKeyControl(focus);
      focus->SendEvent(ui::kEvKeyDown, VK_RETURN, lparam, VK_RETURN);
      if (!field_alive.expired() && GetFocusControl() == focus)
        SetFocusControl(nullptr);
      handled = true;
      return 0;
    }
    // Taking the focus away first stores what a focused field holds.
    if (focus)
      SetFocusControl(nullptr);
    Confirm();
  }
  return 0;
}
