// The progress page of the pre-download area (index 2 of "tab_predlc", skin
// "main/tab_predlc_download.xml"): the running (or held) pre-download with
// its title, percent and bar, a pause and continue toggle, and a popup with
// sizes, remaining time and speed while the pointer rests on the hint box.
//
// Status: -1 paused or interrupted, 0 checking files, other values
// downloading; the status before a pause is saved and restored on resume
// (predownload_rules.h). The title gains one more dot every tick (500 ms)
// while the pre-download runs.
//
// Binds "text_title" and "text_info" (labels), "progress" (progress bar),
// "btn_download_ctrl" (button, class "btn_pause_predlc" or
// "btn_continue_predlc") and "box_hint" (vertical box holding the labels and
// the bar: click acts as the toggle, mouse enter opens the popup, mouse
// leave closes it). Owns the popup while it is open. Handlers on the hint box
// are bound to the page's weak flag. Thread 0.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "forms/main/pages/page_windows.h"
#include "forms/main/pages/predownload_rules.h"
#include "forms/main/pages/tab_predlc.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"

namespace MainComponents {

class TabPreDlcDownload : public TabPreDlc {
 public:
  explicit TabPreDlcDownload(LauncherStore* store);
  ~TabPreDlcDownload() override;

  static constexpr wchar_t kSkin[] = L"main/tab_predlc_download.xml";

  void InitControls() override;
  void ReleaseControls() override;
  void RefreshTexts(int32_t value) override;
  void ReplyPreDownloadState() override;

  // The paused message (1 paused, 0 resumed).
  void SetPaused(int32_t paused);
  // A byte report; a report with more done than total is stored but shown
  // nowhere.
  void SetSizes(int64_t total, int64_t done);
  // A speed report: the time and speed texts, passed on to an open popup.
  void SetRate(int32_t remaining_seconds, int32_t bytes_per_second);
  void UpdatePercentText();
  // The 500 ms tick while the page is shown.
  void Tick();
  void ResetRateTexts();
  // Closes an open popup (result 1) and forgets it.
  void ClosePopup();

  int32_t status() const { return state_.status; }
  int32_t saved_status() const { return state_.saved; }
  int64_t total_bytes() const { return total_bytes_; }
  int64_t done_bytes() const { return done_bytes_; }
  int32_t remaining_seconds() const { return remaining_seconds_; }
  int32_t speed() const { return speed_; }
  const std::wstring& size_text() const { return size_text_; }
  const std::wstring& time_text() const { return time_text_; }
  const std::wstring& speed_text() const { return speed_text_; }
  bool popup_open() const { return popup_ != nullptr; }
  ui::Label* title_label() const { return title_label_; }
  ui::Label* percent_label() const { return percent_label_; }
  ui::Progress* progress() const { return progress_; }
  ui::Button* pause_button() const { return pause_button_; }
  ui::Box* hint_box() const { return hint_box_; }

 private:
  bool OnPauseClick(ui::EventArgs* args);
  bool OnHintClick(ui::EventArgs* args);
  bool OnHintEnter(ui::EventArgs* args);
  bool OnHintLeave(ui::EventArgs* args);
  bool Held() const;
  void SetTitle(const wchar_t* id);
  // A title whose dots grow by one each tick (`dots` of them now).
  void SetAnimatedTitle(const wchar_t* id, int32_t dots);
  void SetButtonClass(const wchar_t* style_class);

  PreDownloadStatus state_;
  ui::Label* title_label_ = nullptr;
  ui::Label* percent_label_ = nullptr;
  ui::Progress* progress_ = nullptr;
  ui::Button* pause_button_ = nullptr;
  ui::Box* hint_box_ = nullptr;
  std::unique_ptr<PreDownloadPopup> popup_;
  int32_t dots_ = 0;
  // The animated title, and the label width, its reserved height was
  // measured for.
  std::wstring reserved_title_;
  int32_t reserved_width_ = 0;
  std::wstring size_text_;
  std::wstring time_text_;
  std::wstring speed_text_;
  int64_t total_bytes_ = 0;
  int64_t done_bytes_ = 0;
  int32_t remaining_seconds_ = 0;
  int32_t speed_ = 0;
};

}  // namespace MainComponents
