// The settings window's first page ("setting/tab_page0.xml", tab
// "STRING_TAB_NORMAL"): interface language, start with Windows, what the
// close button does, automatic updates and the two speed limits. Every
// change goes to the form's copy of the settings only; the store takes it
// on Confirm.
//
// Skin controls read: "vbox_set_language", "combo_set_language" (its list's
// "select"), "checkbox_start", "option_trayicon"/"option_exit",
// "option_on"/"option_off", "speed_tip", "predlc_speed_tip", and per speed
// group the no-limit and limit options with their field ("text_speed",
// "predlc_text_speed": text change, kill focus and "return"). A group or a
// pair is bound only when all its controls exist.
//
// Owned by the form's page list. The handlers are bound to the page's weak
// flag and reach the copy through the form pointer, which ReleaseControls
// clears. Thread 0 only.
#pragma once

#include <stdint.h>

#include <string>

#include "forms/setting/tab_page.h"

namespace ui {
class Combo;
class RichEdit;
template <typename T>
class CheckBoxTemplate;
template <typename T>
class OptionTemplate;
}  // namespace ui

namespace SettingComponents {

class TabPageNormal : public TabPage {
 public:
  void InitPage(const std::wstring& name, SettingForm* form) override;
  void ReleaseControls() override;
  void CloseDropDown() override;

  // The field's text as the player types: above the range it becomes
  // "10240" at once, leading zeros go. Rewriting the text does not run this
  // again.
  void OnSpeedTextChange(ui::RichEdit* field);
  // The field's value clamped to 100 ... 10240 (100 when empty), shown and
  // stored into `speed`.
  void OnSpeedCommit(ui::RichEdit* field, bool predownload);

 private:
  void BindLanguage();
  void BindSpeedGroup(const std::wstring& nolimit_name,
                      const std::wstring& limit_name,
                      const std::wstring& field_name,
                      bool predownload);

  ui::Combo* language_ = nullptr;
  ui::CheckBoxTemplate<ui::Control>* start_ = nullptr;
  ui::OptionTemplate<ui::Control>* tray_ = nullptr;
  ui::OptionTemplate<ui::Control>* exit_ = nullptr;
  ui::OptionTemplate<ui::Control>* auto_on_ = nullptr;
  ui::OptionTemplate<ui::Control>* auto_off_ = nullptr;
  // Set while a handler rewrites a field's text, so that the text change
  // that the rewrite raises is not handled again.
  bool rewriting_ = false;
};

}  // namespace SettingComponents
