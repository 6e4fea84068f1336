#include "forms/main/pages/tab_predlc_before.h"

#include "app/launcher_store.h"
#include "forms/main/pages/page_windows.h"
#include "forms/main/pages/predownload_rules.h"
#include "forms/main/pages/predownload_store.h"
#include "forms/main/widgets/find_in_box.h"

namespace MainComponents {

void TabPreDlcBefore::InitControls() {
  info_label_ = FindInBoxAs<ui::Label>(this, L"text_info");
  start_button_ = FindInBoxAs<ui::Button>(this, L"btn_download_ctrl");
  if (start_button_)
    start_button_->AttachEvent(ui::kEvClick,
                               [this](ui::EventArgs* args) { return OnStartClick(args); });
  hint_box_ = FindInBoxAs<ui::Box>(this, L"box_hint");
  // The title lies inside the hint box, so its events climb to it. The
  // offer's sentence is too long for the box and stands beside it; its
  // clicks count as the hint's all the same.
  if (hint_box_) {
    hint_box_->AttachBubbledEvent(
        ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) { return OnHintClick(args); }));
    if (info_label_ && !IsInside(info_label_, hint_box_))
      info_label_->AttachEvent(
          ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) { return OnHintClick(args); }));
  }
  RefreshTexts(0);
}

void TabPreDlcBefore::ReleaseControls() {
  info_label_ = nullptr;
  start_button_ = nullptr;
  hint_box_ = nullptr;
}

void TabPreDlcBefore::RefreshTexts(int32_t /*value*/) {
  if (!info_label_ || !start_button_)
    return;
  start_button_->SetEnabled(true);
  const int32_t width = start_button_->GetFixedWidth();
  const int32_t height = start_button_->GetFixedHeight();
  if (PreDownloadInProgress(store())) {
    start_button_->SetClass(L"btn_continue_predlc");
    info_label_->SetTextId(L"STRING_PREDLC_CONTINUE", true);
  } else {
    start_button_->SetClass(L"btn_download_predlc");
    info_label_->SetTextId(L"STRING_PREDLC_BEFORE", true);
  }
  start_button_->SetFixedWidth(width, true, false);
  start_button_->SetFixedHeight(height, false);
}

void TabPreDlcBefore::ReplyPreDownloadState() {
  SendCode(kPreDownloadCodeOffered);
}

bool TabPreDlcBefore::OnStartClick(ui::EventArgs* args) {
  if (!args || !start_button_ || args->sender != start_button_)
    return true;
  if (FlowIsBusy()) {
    ShowBusyBox();
    return true;
  }
  if (PreDownloadInProgress(store())) {
    // A partly done pre-download was agreed to before: no second question.
    Start();
    return true;
  }
  const PageWindows& windows = GetPageWindows();
  if (windows.open_predownload_confirm)
    windows.open_predownload_confirm(
        store()->GetMainWindow(),
        ToWeakCallback([this](int32_t result) { OnConfirmResult(result); }));
  return true;
}

void TabPreDlcBefore::OnConfirmResult(int32_t result) {
  if (result != 1)
    return;
  // The flow may have started while the window was open.
  if (FlowIsBusy()) {
    ShowBusyBox();
    return;
  }
  Start();
  store()->ReportLauncherEvent("", "", "", "", "pre_install", false);
}

void TabPreDlcBefore::Start() {
  if (!RequestPreDownload()) {
    // The button stays usable: nothing will report back before the flow
    // comes to rest.
    if (info_label_)
      info_label_->SetTextId(kPreDownloadWaitingTextId, true);
    return;
  }
  if (start_button_)
    start_button_->SetEnabled(false);
}

bool TabPreDlcBefore::OnHintClick(ui::EventArgs* args) {
  if (!args || !start_button_ ||
      !(IsInside(args->sender, hint_box_) || (hint_box_ && args->sender == info_label_)))
    return false;
  const ui::Rect page = GetPos();
  const ui::Point at = args->mouse_point;
  if (at.x >= page.left && at.x < page.right && at.y >= page.top && at.y < page.bottom &&
      start_button_->CanActivate())
    start_button_->Activate();
  return false;
}

}  // namespace MainComponents
