/*
 * Binds one label and gives it the same fixed text at initialisation and on every refresh,
 * whatever the value, and answers state questions with the finished code.
 */
#include "forms/main/pages/tab_predlc_finish.h"

#include "forms/main/pages/predownload_rules.h"
#include "forms/main/widgets/find_in_box.h"

namespace MainComponents {

void TabPreDlcFinish::InitControls() {
  info_label_ = FindInBoxAs<ui::Label>(this, L"text_info");
  RefreshTexts(0);
}

void TabPreDlcFinish::RefreshTexts(int32_t /*value*/) {
  if (info_label_)
    info_label_->SetTextId(L"STRING_PREDLC_FINISH", true);
}

void TabPreDlcFinish::ReplyPreDownloadState() {
  SendCode(kPreDownloadCodeFinished);
}

}  // namespace MainComponents
