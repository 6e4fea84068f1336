// The settings window's third page ("setting/tab_page2.xml", tab
// "STRING_TAB_VERSION"): the launcher's and the game's versions, buttons that
// start a launcher update check or a game update at once (both close the
// window), and the user agreement and privacy links (which leave it open).
//
// Skin controls read: "btn_launcher_update", "btn_game_update",
// "label_launcher_version", "label_game_version", "btn_agreement",
// "btn_privacy" (clicks). Owned by the form's page list. Thread 0 only.
#pragma once

#include <string>

#include "forms/setting/tab_page.h"
#include "ui/control/button.h"

namespace SettingComponents {

// "STRING_VERSION_LABEL" with its placeholder replaced by `version` as plain
// text (never used as a format), cut to 259 UTF-16 units.
std::wstring VersionLabelText(const std::wstring& format, const std::string& version);

class TabPageVersion : public TabPage {
 public:
  void InitPage(const std::wstring& name, SettingForm* form) override;
  void ReleaseControls() override;
  void RefreshState() override;

  void OnLauncherUpdate();
  void OnGameUpdate();
  void OnLinkClick(const std::wstring& button_name);

 private:
  ui::Button* launcher_update_ = nullptr;
  ui::Button* game_update_ = nullptr;
  ui::Label* launcher_version_ = nullptr;
  ui::Label* game_version_ = nullptr;
};

}  // namespace SettingComponents
