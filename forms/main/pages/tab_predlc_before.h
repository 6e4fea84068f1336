// The start page of the pre-download area (index 1 of "tab_predlc", skin
// "main/tab_predlc_before.xml"), shown when a pre-download is offered: its
// button starts it, through the confirmation window the first time and at
// once when a partly done pre-download can be continued. While the update
// flow is busy it only explains that the pre-download waits.
//
// Binds "text_info" (label), "btn_download_ctrl" (button, class
// "btn_download_predlc" or "btn_continue_predlc") and "box_hint" (vertical
// box holding "text_title"; a click anywhere on it, or on "text_info" where
// the skin puts the label outside it, acts as the button). The confirmation
// result and the hint handlers are bound to the page's weak flag. Thread 0.
#pragma once

#include "forms/main/pages/tab_predlc.h"
#include "ui/control/button.h"
#include "ui/control/label.h"

namespace MainComponents {

class TabPreDlcBefore : public TabPreDlc {
 public:
  using TabPreDlc::TabPreDlc;

  static constexpr wchar_t kSkin[] = L"main/tab_predlc_before.xml";

  void InitControls() override;
  void ReleaseControls() override;
  void RefreshTexts(int32_t value) override;
  void ReplyPreDownloadState() override;

  // The confirmation window's result: 1 starts (busy checked again).
  void OnConfirmResult(int32_t result);

  ui::Label* info_label() const { return info_label_; }
  ui::Button* start_button() const { return start_button_; }
  ui::Box* hint_box() const { return hint_box_; }

 private:
  bool OnStartClick(ui::EventArgs* args);
  bool OnHintClick(ui::EventArgs* args);
  void Start();

  ui::Label* info_label_ = nullptr;
  ui::Button* start_button_ = nullptr;
  ui::Box* hint_box_ = nullptr;
};

}  // namespace MainComponents
