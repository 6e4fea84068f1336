// The settings window's second page ("setting/tab_page1.xml", tab
// "STRING_TAB_RESOURCE"): the game folder, a button to point the launcher at
// another folder that already holds the game, and repair. Unlike the first
// page its actions reach the store at once, not on Confirm.
//
// Skin controls read: "text_game_path" (label), "btn_find_game" and
// "btn_repair_game" (their clicks), tooltips on "local_tip" and
// "repair_tip". The folder browser runs on the modal runner's thread; its
// result comes back to thread 0 bound to this page's weak flag, so a result
// for a closed window is dropped.
//
// Owned by the form's page list. Thread 0 only.
#pragma once

#include <string>

#include "forms/setting/tab_page.h"
#include "ui/control/button.h"

namespace SettingComponents {

class TabPageResource : public TabPage {
 public:
  void InitPage(const std::wstring& name, SettingForm* form) override;
  void ReleaseControls() override;
  void RefreshState() override;

  void OnFindGame();
  // The browser's answer: 0 cancelled; a folder without the game gets the
  // notice box owned by the settings window and changes nothing.
  void OnGameFolderChosen(int result, const std::wstring& folder);
  void OnRepair();

 private:
  ui::Label* path_ = nullptr;
  ui::Button* find_ = nullptr;
  ui::Button* repair_ = nullptr;
};

}  // namespace SettingComponents
