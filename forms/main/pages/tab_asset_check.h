// The check page of the asset area (index 3 of "tab_assets", skin
// "main/tab_asset_check.xml"): the file count of the check beside the fixed "STRING_CHECK_ASSET"
// label, and its progress. The main window writes both (MainForm::OnCheckProgress).
//
// Binds "text_check_asset" (label) and "progress" (progress bar). Raises no
// events. Thread 0.
#pragma once

#include "forms/main/pages/tab_asset.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"

namespace MainComponents {

class TabAssetCheck : public TabAsset {
 public:
  using TabAsset::TabAsset;

  static constexpr wchar_t kSkin[] = L"main/tab_asset_check.xml";

  void InitControls() override;
  void ReleaseControls() override;

  ui::Label* check_label() const { return check_label_; }
  ui::Progress* progress() const { return progress_; }

 private:
  ui::Label* check_label_ = nullptr;
  ui::Progress* progress_ = nullptr;
};

}  // namespace MainComponents
