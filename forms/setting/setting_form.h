// The settings window ("setting/skin.xml", class "SettingForm"): three tabs on
// the left, the three pages one below the other in a scrolling list on the
// right. Choosing a tab scrolls to its page; scrolling the pages selects the
// matching tab. The pages edit the window's own copy of the player's
// settings; Confirm hands the copy to the store (which applies and saves what
// changed), Cancel drops it. A few page actions (game folder, repair,
// updates) act on the store at once.
//
// A ModalForm: made with new by its opener, it owns itself from ShowModal on;
// the owner stays disabled until the window begins closing, and the result
// (1 confirm, 0 cancel) reaches the opener's callback as a task posted to
// thread 0 after that. Thread 0 only.
//
// Skin controls: "setting_btns" and "setting_pages" (vertical lists), clicks
// on "btn_confirm", "btn_cancel" and "btn_close" bubble to the root. Keys:
// Esc cancels, Enter confirms, except in the download speed field
// "text_speed", where Enter commits the field and Esc only takes the focus
// away; the system close cancels.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <string>

#include "app/env_config.h"
#include "forms/dialogs/modal_form.h"
#include "ui/core/window_impl_base.h"

class LauncherStore;

namespace ui {
class ListBox;
}

namespace SettingComponents {
class TabPage;
}

class SettingForm : public ModalForm {
 public:
  static constexpr int32_t kPageCount = 3;

  explicit SettingForm(LauncherStore* store);
  ~SettingForm() override;
  SettingForm(const SettingForm&) = delete;
  SettingForm& operator=(const SettingForm&) = delete;

  // Hands the copy to the store and closes with 1; a change the store could
  // not save is shown to the player in a message box over the owner.
  void Confirm();
  // Closes with 0; nothing is applied.
  void Cancel();
  // Selects tab `index` and scrolls the pages to it; nothing outside 0 ... 2.
  void SwitchPage(int32_t index);
  // RefreshState on every page (the main window calls it on a state change).
  void RefreshPages();

  LauncherStore* store() const { return store_; }
  EnvConfig& settings() { return settings_; }
  int32_t current_page() const { return current_page_; }

  // The open settings window, found in the framework's window list; null
  // when none is open.
  static SettingForm* FindOpen();

  // ModalForm:
  std::wstring GetWindowClassName() const override { return L"SettingForm"; }
  void Close(UINT result = IDOK) override;
  void InitWindow() override;
  // Built again from another skin: the same page, the edits kept.
  void ReleaseSkinControls() override;
  void OnSkinRebuilt() override;
  void OnFinalMessage(HWND hwnd) override;
  LRESULT OnKeyDown(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
  std::wstring GetSkinFolder() override { return L"setting"; }
  std::wstring GetSkinFile() override { return L"skin.xml"; }

 private:
  // The tabs, the pages and their controls, filled from the window's copy.
  void BindSkinControls();
  bool OnClicked(ui::EventArgs* args);
  bool OnTabSelected(ui::EventArgs* args);
  bool OnPagesScrolled(ui::EventArgs* args);
  // Tab i selected exactly for `index`, its name enabled exactly otherwise.
  void MarkTabs(int32_t index);
  SettingComponents::TabPage* PageAt(int32_t index) const;

  LauncherStore* store_;
  EnvConfig settings_;
  ui::ListBox* tabs_ = nullptr;
  ui::ListBox* pages_ = nullptr;
  int32_t current_page_ = -1;
  int32_t page_before_rebuild_ = -1;
};
