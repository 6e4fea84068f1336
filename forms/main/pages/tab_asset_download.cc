/*
 * Shows a running download from figures kept in members. SetSpeed and SetProgress store a report,
 * then call the Update methods, which build each text from the stored figures alone; that lets
 * RefreshTexts rebuild them without a new report. InitControls must run first: until then the
 * control pointers are null and the methods change nothing on screen.
 */
#include "forms/main/pages/tab_asset_download.h"

#include "app/launcher_store.h"
#include "app/pipeline_hooks.h"
#include "forms/main/pages/progress_texts.h"
#include "forms/main/widgets/find_in_box.h"
#include "ui/core/language_table.h"

namespace MainComponents {
namespace {

std::wstring LanguageText(const wchar_t* id) {
  return ui::LanguageTable::GetInstance()->GetText(id);
}

// Gives `button` another style class without letting the class move it: the
// fixed size it had is put back exactly (both shipped classes say "auto").
void SetButtonClass(ui::Button* button, const wchar_t* style_class) {
  const int32_t width = button->GetFixedWidth();
  const int32_t height = button->GetFixedHeight();
  button->SetClass(style_class);
  button->SetFixedWidth(width, true, false);
  button->SetFixedHeight(height, false);
}

}  // namespace

void TabAssetDownload::InitControls() {
  // A total of 0 keeps UpdateInfoText from writing until a byte report with a total above 0
  // arrives.
  total_bytes_ = 0;
  done_bytes_ = 0;
  speed_ = 0;
  remaining_seconds_ = 0;
  info_label_ = FindInBoxAs<ui::Label>(this, L"text_download_info");
  time_label_ = FindInBoxAs<ui::Label>(this, L"text_download_time");
  speed_label_ = FindInBoxAs<ui::Label>(this, L"text_download_speed");
  for (ui::Label* label : {info_label_, time_label_, speed_label_}) {
    if (label)
      label->SetText(L"");
  }
  progress_ = FindInBoxAs<ui::Progress>(this, L"progress");
  if (progress_) {
    progress_->SetValue(0);
    progress_->Invalidate();
  }
  pause_button_ = FindInBoxAs<ui::Button>(this, L"btn_download_ctrl");
  if (pause_button_)
    pause_button_->AttachEvent(ui::kEvClick,
                               [this](ui::EventArgs* args) { return OnPauseClick(args); });
}

void TabAssetDownload::ReleaseControls() {
  info_label_ = nullptr;
  time_label_ = nullptr;
  speed_label_ = nullptr;
  progress_ = nullptr;
  pause_button_ = nullptr;
  total_bytes_ = 0;
  done_bytes_ = 0;
  speed_ = 0;
  remaining_seconds_ = 0;
}

void TabAssetDownload::RefreshTexts() {
  if (info_label_)
    info_label_->SetText(L" ");
  if (speed_label_)
    speed_label_->SetText(L"");
  if (time_label_)
    time_label_->SetTextId(L"STRING_RESOURCE_WAITING", true);
  if (pause_button_)
    pause_button_->SetVisible(true);
  // No progress comes while paused: show the last figures instead of the
  // waiting text.
  if (PipelineHooks::DownloadsPaused()) {
    UpdateInfoText();
    UpdateSpeedText();
    UpdateTimeText();
  }
}

void TabAssetDownload::TakeStoreState() {
  // Going through SetPaused also enables the button, which a click before the page was hidden may
  // have left disabled.
  SetPaused(PipelineHooks::DownloadsPaused());
}

void TabAssetDownload::SetSpeed(int32_t remaining_seconds, double bytes_per_second) {
  remaining_seconds_ = remaining_seconds;
  speed_ = bytes_per_second;
  UpdateInfoText();
  UpdateSpeedText();
  UpdateTimeText();
}

void TabAssetDownload::SetProgress(int64_t total, int64_t done) {
  // A report such as 5 done of 4 is dropped whole: figures, text and bar keep their last values.
  // Equal counts pass and fill the bar.
  if (total < done)
    return;
  total_bytes_ = total;
  done_bytes_ = done;
  UpdateInfoText();
  // Nothing left to fetch reads as complete: a total of 0 fills the bar.
  if (progress_) {
    // 50 of 200 sets the bar to 25.
    progress_->SetValue(total > 0 ? static_cast<double>(static_cast<float>(done) /
                                                        static_cast<float>(total) * 100.0f)
                                  : 100.0);
  }
}

void TabAssetDownload::UpdateInfoText() {
  // FormatPercentPart divides by the total, so it must not be reached with 0. The label then keeps
  // the text it has.
  if (!info_label_ || total_bytes_ <= 0)
    return;
  const std::wstring percent =
      FormatPercentPart(done_bytes_, total_bytes_, store()->GetEnvConfig().languageType);
  // The state is read at each rebuild, so the template follows a change of phase with the next
  // report.
  const PublishedStateInfo state = store()->GetStateSnapshot();
  info_label_->SetText(FillLabelText(
      LanguageText(DownloadTemplateId(state.currentType, state.currentPhase)), percent));
}

void TabAssetDownload::UpdateSpeedText() {
  if (!speed_label_)
    return;
  // Converting a negative double such as -5.0 to an unsigned type is undefined, so a speed of zero
  // or below becomes 0 first.
  const uint64_t bytes = speed_ > 0 ? static_cast<uint64_t>(speed_) : 0;
  speed_label_->SetText(
      FillLabelText(LanguageText(L"STRING_DOWNLOAD_SPEED"), FormatSizeText(bytes)));
}

void TabAssetDownload::UpdateTimeText() {
  if (!time_label_)
    return;
  time_label_->SetText(
      FillLabelText(LanguageText(L"STRING_DOWNLOAD_TIME"), FormatTimeText(remaining_seconds_)));
}

void TabAssetDownload::SetPaused(bool paused) {
  if (!pause_button_)
    return;
  pause_button_->SetEnabled(true);
  if (paused) {
    SetButtonClass(pause_button_, L"btn_continue");
    // The zero goes to the label only. speed_ keeps the last reported speed, which the next
    // UpdateSpeedText shows again.
    if (speed_label_)
      speed_label_->SetText(FillLabelText(LanguageText(L"STRING_DOWNLOAD_SPEED"), L"0.00KB"));
  } else {
    SetButtonClass(pause_button_, L"btn_pause");
  }
}

bool TabAssetDownload::OnPauseClick(ui::EventArgs* args) {
  // The last test matters when the sender and pause_button_ are both null: they compare equal, and
  // the call below would go through a null pointer.
  if (!args || args->sender != pause_button_ || !pause_button_)
    return true;
  // Disabled before the store is asked: in the other order, a SetPaused arriving during the call
  // would be undone and the button would stay disabled.
  pause_button_->SetEnabled(false);
  store()->TogglePauseDownload();
  return true;
}

}  // namespace MainComponents
