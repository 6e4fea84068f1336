// The install page of the asset area (index 1 of "tab_assets", skin
// "main/tab_asset_setup.xml"), shown while the game is not installed: the
// folder the game goes to and the button that opens the install-folder
// window. Confirming there checks the disk space, creates the folder and
// starts the game phase of the update flow without starting the game.
//
// Binds "text_title" (label, "STRING_SET_PATH"), "text_set_path" (label, the
// configured game folder) and the click of "btn_set_path" (button, not
// cached). Raises no events of its own. The window result is bound to the
// page's weak flag. Thread 0.
#pragma once

#include "forms/main/pages/tab_asset.h"
#include "ui/control/label.h"

namespace MainComponents {

class TabAssetSetup : public TabAsset {
 public:
  using TabAsset::TabAsset;

  static constexpr wchar_t kSkin[] = L"main/tab_asset_setup.xml";

  void InitControls() override;
  void ReleaseControls() override;
  void RefreshTexts() override;

  // The install-folder window's result: 1 installs, 0 does nothing.
  void OnSetupPathResult(int32_t result);

  ui::Label* title_label() const { return title_label_; }
  ui::Label* path_label() const { return path_label_; }

 private:
  bool OnSetPathClick(ui::EventArgs* args);

  ui::Label* title_label_ = nullptr;
  ui::Label* path_label_ = nullptr;
};

}  // namespace MainComponents
