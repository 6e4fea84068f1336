/*
 * Shows a pre-download while it runs or is held, from what the main form passes on. After
 * InitControls has bound the skin's controls, byte and speed reports arrive in SetSizes and
 * SetRate, pause messages in SetPaused and status values in RefreshTexts. Figures and their texts
 * are kept even with no popup open, so that one opened later starts with the latest. Held brings
 * flow, pause flag and status together and decides between the fixed pause title and the animated
 * one.
 */
#include "forms/main/pages/tab_predlc_download.h"

#include "app/launcher_store.h"
#include "app/pipeline_hooks.h"
#include "forms/main/pages/progress_texts.h"
#include "forms/main/widgets/find_in_box.h"
#include "ui/box/tab_box.h"
#include "ui/core/language_table.h"

namespace MainComponents {
namespace {

constexpr wchar_t kNoSizes[] = L"(--/--)";
constexpr wchar_t kNoTime[] = L"--:--:--";
constexpr wchar_t kNoSpeed[] = L"0KB/S";

std::wstring LanguageText(const wchar_t* id) {
  return ui::LanguageTable::GetInstance()->GetText(id);
}

}  // namespace

TabPreDlcDownload::TabPreDlcDownload(LauncherStore* store)
    : TabPreDlc(store), size_text_(kNoSizes), time_text_(kNoTime), speed_text_(kNoSpeed) {}

TabPreDlcDownload::~TabPreDlcDownload() {
  // Calls Close explicitly; the smart pointer by itself would only delete the popup.
  ClosePopup();
}

void TabPreDlcDownload::InitControls() {
  title_label_ = FindInBoxAs<ui::Label>(this, L"text_title");
  if (title_label_)
    title_label_->SetText(LanguageText(L"STRING_CHECK_ASSET"));
  percent_label_ = FindInBoxAs<ui::Label>(this, L"text_info");
  if (percent_label_)
    percent_label_->SetText(L"");
  progress_ = FindInBoxAs<ui::Progress>(this, L"progress");
  if (progress_) {
    progress_->SetValue(0);
    progress_->Invalidate();
  }
  pause_button_ = FindInBoxAs<ui::Button>(this, L"btn_download_ctrl");
  if (pause_button_)
    pause_button_->AttachEvent(ui::kEvClick,
                               [this](ui::EventArgs* args) { return OnPauseClick(args); });
  hint_box_ = FindInBoxAs<ui::Box>(this, L"box_hint");
  // The labels and the bar lie inside the hint box, so their events climb
  // to it.
  if (hint_box_) {
    hint_box_->AttachBubbledEvent(
        ui::kEvClick, ToWeakCallback([this](ui::EventArgs* args) { return OnHintClick(args); }));
    hint_box_->AttachBubbledEvent(ui::kEvMouseEnter, ToWeakCallback([this](ui::EventArgs* args) {
                                    return OnHintEnter(args);
                                  }));
    hint_box_->AttachBubbledEvent(ui::kEvMouseLeave, ToWeakCallback([this](ui::EventArgs* args) {
                                    return OnHintLeave(args);
                                  }));
  }
}

// Byte figures and rate survive this call; the status, the dots and the reserved title do not.
void TabPreDlcDownload::ReleaseControls() {
  ClosePopup();
  state_ = PreDownloadStatus();
  title_label_ = nullptr;
  percent_label_ = nullptr;
  progress_ = nullptr;
  pause_button_ = nullptr;
  hint_box_ = nullptr;
  dots_ = 0;
  // A label bound later has no reserved height yet, so the next animated title must be measured
  // again even if its text and width are unchanged.
  reserved_title_.clear();
}

// One reason is enough: status -1 holds the page even with the pause flag clear, while status 0
// with a free flow and no pause counts as running.
bool TabPreDlcDownload::Held() const {
  return FlowIsBusy() || PipelineHooks::DownloadsPaused() || state_.status < 0;
}

void TabPreDlcDownload::SetTitle(const wchar_t* id) {
  if (!title_label_)
    return;
  // A fixed title needs no room for dots. Clearing the reserved title as well makes the next
  // animated one measure its height again.
  title_label_->SetMinHeight(0);
  reserved_title_.clear();
  title_label_->SetText(LanguageText(id));
}

void TabPreDlcDownload::SetAnimatedTitle(const wchar_t* id, int32_t dots) {
  if (!title_label_)
    return;
  // The count indexes this table directly, so it must stay within 0 to 3; Tick's modulo and the
  // callers passing 0 see to that.
  static constexpr const wchar_t* kDots[] = {L"", L".", L"..", L"..."};
  const std::wstring text = LanguageText(id);
  // A title that wraps where its last word meets the dots would take a
  // line more or less from one tick to the next, and the panel would grow
  // and shrink with it: the label keeps the height of the longest dots,
  // measured again only for another title or width.
  const int32_t width = title_label_->GetPos().Width();
  if (text != reserved_title_ || width != reserved_width_) {
    title_label_->SetText(text + kDots[3]);
    // The label holds the three-dot text only for this measurement. With no width yet the text is
    // measured as unbounded; once a real width is there, the comparison above fails and the height
    // is taken again.
    title_label_->SetMinHeight(
        title_label_->MeasureText(ui::Size{width > 0 ? width : INT32_MAX, INT32_MAX}, true).height);
    reserved_title_ = text;
    reserved_width_ = width;
  }
  title_label_->SetText(text + kDots[dots]);
}

// Uses the button unchecked: the caller must have made sure that it is bound.
void TabPreDlcDownload::SetButtonClass(const wchar_t* style_class) {
  // The class must not move the button: its fixed size is put back exactly.
  const int32_t width = pause_button_->GetFixedWidth();
  const int32_t height = pause_button_->GetFixedHeight();
  pause_button_->SetClass(style_class);
  pause_button_->SetFixedWidth(width, true, false);
  pause_button_->SetFixedHeight(height, false);
}

// kRefreshTextsOnly redraws the texts and leaves status and button state alone. Any other value
// passes through AfterRefresh into the status, which must happen before Held reads it.
void TabPreDlcDownload::RefreshTexts(int32_t value) {
  if (!pause_button_)
    return;
  if (value == kRefreshTextsOnly) {
    UpdatePercentText();
  } else {
    if (value == -1)
      ResetRateTexts();
    state_ = AfterRefresh(state_, value);
    // Ends the wait that OnPauseClick began by disabling the button.
    pause_button_->SetEnabled(true);
  }
  if (Held()) {
    SetButtonClass(L"btn_continue_predlc");
    SetTitle(L"STRING_PREDLC_PAUSE");
  } else {
    SetButtonClass(L"btn_pause_predlc");
    SetAnimatedTitle(ProgressTitleId(state_.status), 0);
  }
}

void TabPreDlcDownload::ReplyPreDownloadState() {
  SendCode(ProgressPageCode(FlowIsBusy(), PipelineHooks::DownloadsPaused(), state_.status));
}

bool TabPreDlcDownload::OnPauseClick(ui::EventArgs* args) {
  if (!args || !pause_button_ || args->sender != pause_button_)
    return true;
  // Asked first, so that a busy flow neither toggles the pause nor gets a new request.
  if (FlowIsBusy()) {
    ShowBusyBox();
    return true;
  }
  const PublishedStateInfo state = store()->GetStateSnapshot();
  if (state.preDownloadExists && state.preDownloadStep == 5) {
    // Disabled until SetPaused or RefreshTexts enables it, so a second click cannot toggle back
    // before the first is answered.
    pause_button_->SetEnabled(false);
    store()->TogglePauseDownload();
    return true;
  }
  // Nothing is downloading to resume: the pre-download starts again, or,
  // beside a flow not at rest, once it is (the button stays usable).
  if (RequestPreDownload())
    pause_button_->SetEnabled(false);
  else
    SetTitle(kPreDownloadWaitingTextId);
  return true;
}

// Any value but 1 counts as resumed. The title is chosen after AfterPause, because it depends on
// the new status: a pause while checking (0) gives -1, and resuming brings 0 back.
void TabPreDlcDownload::SetPaused(int32_t paused) {
  if (!pause_button_)
    return;
  pause_button_->SetEnabled(true);
  const int32_t width = pause_button_->GetFixedWidth();
  const int32_t height = pause_button_->GetFixedHeight();
  int32_t code;
  if (paused == 1) {
    pause_button_->SetClass(L"btn_continue_predlc");
    state_ = AfterPause(state_, true);
    SetTitle(L"STRING_PREDLC_PAUSE");
    ResetRateTexts();
    code = kPreDownloadCodeHeld;
  } else {
    pause_button_->SetClass(L"btn_pause_predlc");
    state_ = AfterPause(state_, false);
    SetAnimatedTitle(ProgressTitleId(state_.status), 0);
    code = kPreDownloadCodeRunning;
  }
  SendCode(code);
  pause_button_->SetFixedWidth(width, true, false);
  pause_button_->SetFixedHeight(height, false);
}

void TabPreDlcDownload::SetSizes(int64_t total, int64_t done) {
  total_bytes_ = total;
  done_bytes_ = done;
  // Equal values pass, so a complete download is still drawn; a total of 100 with 120 done stops
  // here.
  if (total < done)
    return;
  const std::wstring done_text = FormatSizeText(static_cast<uint64_t>(done));
  const std::wstring total_text = FormatSizeText(static_cast<uint64_t>(total));
  UpdatePercentText();
  if (progress_) {
    progress_->SetValue(PreDownloadBarValue(done, total));
    progress_->Invalidate();
  }
  // Kept without a popup too, since OnHintEnter hands it to the next one.
  size_text_ = (L"(" + done_text + L"/" + total_text + L")").substr(0, 63);
  if (popup_)
    popup_->SetSizeText(size_text_);
}

void TabPreDlcDownload::SetRate(int32_t remaining_seconds, int32_t bytes_per_second) {
  remaining_seconds_ = remaining_seconds;
  speed_ = bytes_per_second;
  time_text_ = FormatTimeText(remaining_seconds);
  // A negative rate is shown as zero; cast directly, -1 would become 18446744073709551615 bytes.
  // The number in speed_ stays as reported.
  const uint64_t bytes = bytes_per_second > 0 ? static_cast<uint64_t>(bytes_per_second) : 0;
  speed_text_ = (FormatSizeText(bytes) + L"/S").substr(0, 63);
  if (popup_)
    popup_->SetTimeAndSpeed(time_text_, speed_text_);
}

void TabPreDlcDownload::UpdatePercentText() {
  // Until a positive total is known the label keeps its text, and no percentage of zero is asked
  // for.
  if (!percent_label_ || total_bytes_ <= 0)
    return;
  percent_label_->SetText(
      FormatPreDownloadPercent(done_bytes_, total_bytes_, store()->GetEnvConfig().languageType));
}

void TabPreDlcDownload::Tick() {
  if (Held())
    return;
  // Runs 0, 1, 2, 3 and back to 0. A hold leaves the count where it is.
  dots_ = (dots_ + 1) % 4;
  SetAnimatedTitle(ProgressTitleId(state_.status), dots_);
}

// Resets only the texts. The numbers keep the last report, so their readers must check for a hold
// themselves, as MainForm::ReplyGameSpeed does.
void TabPreDlcDownload::ResetRateTexts() {
  speed_text_ = kNoSpeed;
  time_text_ = kNoTime;
  if (popup_)
    popup_->SetTimeAndSpeed(time_text_, speed_text_);
}

void TabPreDlcDownload::ClosePopup() {
  if (!popup_)
    return;
  // The member is emptied before Close runs, so a call back into this page finds no popup to close
  // twice. The local deletes it on return.
  std::unique_ptr<PreDownloadPopup> popup = std::move(popup_);
  popup->Close(1);
}

bool TabPreDlcDownload::OnHintClick(ui::EventArgs* args) {
  // Goes through the button instead of calling OnPauseClick, so that CanActivate can refuse the
  // click.
  if (args && pause_button_ && IsInside(args->sender, hint_box_) && pause_button_->CanActivate())
    pause_button_->Activate();
  return false;
}

bool TabPreDlcDownload::OnHintEnter(ui::EventArgs* args) {
  // Enter events also climb from the labels and the bar, so an open popup must not be replaced by
  // a second one.
  if (!args || popup_ || !IsInside(args->sender, hint_box_))
    return false;
  const PageWindows& windows = GetPageWindows();
  if (!windows.make_popup)
    return false;
  popup_ = windows.make_popup();
  if (!popup_)
    return false;
  // Placed by the whole tab box where there is one, otherwise by this page.
  const ui::Rect area = owner_tab_box() ? owner_tab_box()->GetPos(false) : GetPos(false);
  popup_->ShowAt(store()->GetMainWindow(), area, size_text_, time_text_, speed_text_);
  return false;
}

bool TabPreDlcDownload::OnHintLeave(ui::EventArgs* args) {
  if (args && popup_ && IsInside(args->sender, hint_box_))
    ClosePopup();
  return false;
}

}  // namespace MainComponents
