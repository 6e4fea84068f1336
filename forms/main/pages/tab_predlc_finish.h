// The finished page of the pre-download area (index 3 of "tab_predlc", skin
// "main/tab_predlc_finish.xml"): the next version is fetched and waits for
// its release. Binds "text_info" (label, "STRING_PREDLC_FINISH"); tells the
// game state code 4. Raises no events. Thread 0.
#pragma once

#include "forms/main/pages/tab_predlc.h"
#include "ui/control/label.h"

namespace MainComponents {

class TabPreDlcFinish : public TabPreDlc {
 public:
  using TabPreDlc::TabPreDlc;

  static constexpr wchar_t kSkin[] = L"main/tab_predlc_finish.xml";

  void InitControls() override;
  void RefreshTexts(int32_t value) override;
  void ReplyPreDownloadState() override;

  ui::Label* info_label() const { return info_label_; }

 private:
  ui::Label* info_label_ = nullptr;
};

}  // namespace MainComponents
