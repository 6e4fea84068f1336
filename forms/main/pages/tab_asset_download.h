// The download page of the asset area (index 2 of "tab_assets", skin
// "main/tab_asset_download.xml"): percentage, done and total sizes, speed and
// remaining time of the running download, its progress bar and the pause and
// continue toggle. The main window stores the figures the pipeline reports
// and asks the page to rebuild its texts (MainForm::ShowAssetSpeed and
// ShowAssetProgress); during the apply step the main window drives the bar
// and hides the toggle.
//
// Binds "text_download_info", "text_download_time", "text_download_speed"
// (labels), "progress" (progress bar) and "btn_download_ctrl" (button; its
// look is the style class "btn_pause" or "btn_continue"). A click on the
// toggle disables it and asks the store to pause or resume; the paused
// message (SetPaused) enables it again, so a toggle under way cannot be
// repeated. Raises no events of its own. Thread 0.
#pragma once

#include <stdint.h>

#include "forms/main/pages/tab_asset.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"

namespace MainComponents {

class TabAssetDownload : public TabAsset {
 public:
  using TabAsset::TabAsset;

  static constexpr wchar_t kSkin[] = L"main/tab_asset_download.xml";

  void InitControls() override;
  void ReleaseControls() override;
  void RefreshTexts() override;
  // The pause button as the downloads stand: a pause or resume report that
  // came while another page was shown left it disabled with the old look.
  void TakeStoreState() override;

  // Stores a speed report and rebuilds the three texts.
  void SetSpeed(int32_t remaining_seconds, double bytes_per_second);
  // Stores a byte report (the caller drops one with more done than total),
  // rebuilds the info text and sets the bar.
  void SetProgress(int64_t total, int64_t done);

  void UpdateInfoText();
  void UpdateSpeedText();
  void UpdateTimeText();
  // The paused message: lParam 1 paused, 0 resumed.
  void SetPaused(bool paused);

  ui::Label* info_label() const { return info_label_; }
  ui::Label* time_label() const { return time_label_; }
  ui::Label* speed_label() const { return speed_label_; }
  ui::Progress* progress() const { return progress_; }
  ui::Button* pause_button() const { return pause_button_; }
  int64_t total_bytes() const { return total_bytes_; }
  int64_t done_bytes() const { return done_bytes_; }

 private:
  bool OnPauseClick(ui::EventArgs* args);

  ui::Label* info_label_ = nullptr;
  ui::Label* time_label_ = nullptr;
  ui::Label* speed_label_ = nullptr;
  ui::Progress* progress_ = nullptr;
  ui::Button* pause_button_ = nullptr;
  int64_t total_bytes_ = 0;
  int64_t done_bytes_ = 0;
  double speed_ = 0;
  int32_t remaining_seconds_ = 0;
};

}  // namespace MainComponents
