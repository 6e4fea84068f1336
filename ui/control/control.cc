// Construction and destruction of a control, its tooltip and data, and the
// flag setters that decide whether it shows, takes input and takes focus.
#include "ui/control/control.h"

#include <utility>

#include "ui/box/box.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/image_info.h"
#include "ui/core/language_table.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace ui {

Control::Control() : animator_(this) {
  state_images_.SetControl(this);
}

bool Control::DrawStateImage(IRenderContext* context,
                             Image& image,
                             const std::wstring& modifier,
                             int fade) {
  return DrawImage(context, image, modifier, fade);
}

Control::~Control() {
  // The window must not keep a pointer to a control that is going.
  if (window_ != nullptr)
    window_->ForgetControl(this);
  // Cancels the GIF timer's callbacks so that none reaches the destroyed control.
  gif_timer_flag_.Cancel();
}

// Literal text wins over the id. The id is looked up on each call, so nothing translated is stored
// here.
std::wstring Control::GetToolTipText() const {
  if (tooltip_text_.empty() && !tooltip_text_id_.empty())
    return LanguageTable::GetInstance()->GetText(tooltip_text_id_);
  return tooltip_text_;
}

std::string Control::GetUTF8ToolTipText() const {
  std::string utf8;
  StringUtil::WideToUtf8(GetToolTipText().c_str(), &utf8);
  return utf8;
}

void Control::SetToolTipText(const std::wstring& text) {
  std::wstring copy = text;
  // The mark "<n>" stands for a line break: "a<n>b" is stored as two lines.
  StringUtil::ReplaceAll(L"<n>", L"\r\n", copy);
  tooltip_text_ = std::move(copy);
  Invalidate();
}

void Control::SetUTF8ToolTipText(const std::string& text) {
  std::wstring wide;
  StringUtil::Utf8ToWide(text.c_str(), &wide);
  if (wide.empty()) {
    tooltip_text_.clear();
    Invalidate();
    return;
  }
  // Compared with the stored form, where marks are already line breaks, so text containing "<n>"
  // is set again each time.
  if (wide == tooltip_text_)
    return;
  SetToolTipText(wide);
}

void Control::SetToolTipTextId(const std::wstring& id) {
  if (id == tooltip_text_id_)
    return;
  tooltip_text_id_ = id;
  Invalidate();
}

void Control::SetUTF8ToolTipTextId(const std::string& id) {
  std::wstring wide;
  StringUtil::Utf8ToWide(id.c_str(), &wide);
  SetToolTipTextId(wide);
}

void Control::SetToolTipWidth(int32_t width) {
  // Scaled when set, so callers pass the unscaled width.
  tooltip_width_ = DpiManager::GetInstance()->ScaleInt(width);
}

std::string Control::GetUTF8DataId() const {
  std::string utf8;
  StringUtil::WideToUtf8(data_id_.c_str(), &utf8);
  return utf8;
}

void Control::SetUTF8DataId(const std::string& id) {
  std::wstring wide;
  StringUtil::Utf8ToWide(id.c_str(), &wide);
  data_id_ = wide;
}

void Control::SetVisibleAnimated(bool visible) {
  if (visible)
    animator_.Appear();
  else
    animator_.Disappear();
}

// Does nothing for still images. Otherwise both the playing flag and the timer are stopped, so a
// hidden control causes no animation repaints.
void Control::StopGifOnHide() {
  if (background_image_.image && background_image_.image->IsAnimated()) {
    background_image_.playing = false;
    gif_timer_flag_.Cancel();
    Invalidate();
  }
}

void Control::SetVisible(bool visible) {
  if (visible == visible_)
    return;
  // Taken before the flag changes: ancestors are laid out again only if the effective visibility
  // differs, not merely this control's own flag.
  const bool was_visible = IsVisible();
  visible_ = visible;
  // Cleared when showing as well as hiding, so a control that reappears does not regain focus by
  // itself.
  focused_ = false;
  // The window keeps its own focus pointer, which must not stay on a hidden control.
  if (!visible && window_ != nullptr && window_->GetFocusControl() == this)
    window_->SetFocusControl(nullptr);
  if (IsVisible() != was_visible)
    RelayoutAncestor();
  if (!IsVisible())
    StopGifOnHide();
}

// Leaves the control's own flag alone, so its own setting survives an ancestor being hidden and
// shown. No relayout is requested here.
void Control::SetInheritedVisible(bool visible) {
  inherited_visible_ = visible;
  if (!visible && window_ != nullptr && window_->GetFocusControl() == this)
    window_->SetFocusControl(nullptr);
  if (IsVisible())
    return;
  StopGifOnHide();
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  if (enabled) {
    // Enabling starts from a plain look: any earlier hover or press state and its fade value are
    // dropped.
    state_ = kControlStateNormal;
    hot_alpha_ = 0;
  } else {
    state_ = kControlStateDisabled;
  }
  Invalidate();
}

void Control::SetFocus() {
  if (no_focus_)
    return;
  if (window_ != nullptr)
    window_->SetFocusControl(this);
}

// Takes names separated by spaces and compares whole names, case-sensitively. With "beta" current,
// "alpha beta" matches but "alphabeta" does not. An empty list matches nothing and hides the
// control; a match does not show one that is already hidden.
void Control::SetChannel(const std::wstring& channels) {
  channel_ = channels;
  const std::wstring& current = UiGlobals::GetChannel();
  bool listed = false;
  for (const std::wstring& name : StringUtil::Split(channels, L" ")) {
    if (!name.empty() && name == current) {
      listed = true;
      break;
    }
  }
  if (!listed)
    SetVisibleAnimated(false);
  Invalidate();
}

// Changes only the drawn state; the enabled flag is separate and stays as it was.
void Control::SetState(ControlState state) {
  state_ = state;
  Invalidate();
}

void Control::SetAlpha(int32_t alpha) {
  alpha_ = alpha;
  Invalidate();
}

void Control::SetHotAlpha(int32_t alpha) {
  hot_alpha_ = alpha;
  Invalidate();
}

void Control::SetRenderOffset(Point offset) {
  render_offset_ = offset;
  Invalidate();
}

void Control::SetRenderOffsetX(int32_t x) {
  render_offset_.x = x;
  Invalidate();
}

void Control::SetRenderOffsetY(int32_t y) {
  render_offset_.y = y;
  Invalidate();
}

// Leading spaces and control characters are dropped, so "  white" is stored as "white"; trailing
// ones stay. A string of blanks alone becomes empty.
void Control::SetBkColor(const std::wstring& color) {
  size_t skip = 0;
  while (skip < color.size() && color[skip] <= L' ')
    ++skip;
  std::wstring value = color.substr(skip);
  if (value == bk_color_)
    return;
  bk_color_ = std::move(value);
  Invalidate();
}

void Control::SetStateColor(ControlState state, const std::wstring& color) {
  // Runs before the equality test, so naming a hot colour turns the hover fade on even when the
  // colour is unchanged.
  if (state == kControlStateHot)
    animator_.SetFadeHot(true);
  if (state_colors_[state] == color)
    return;
  state_colors_[state] = color;
  Invalidate();
}

void Control::SetBorderColor(const std::wstring& color) {
  if (color == border_color_)
    return;
  border_color_ = color;
  Invalidate();
}

void Control::SetBorderSize(int32_t size) {
  if (size != border_size_) {
    border_size_ = size;
    Invalidate();
  }
  // One uniform size replaces any per-side sizes, even when the number itself has not changed.
  side_border_sizes_ = Rect();
}

// Stored as given, without DPI scaling, unlike the corner rounding below.
void Control::SetBorderSizes(Rect sizes) {
  side_border_sizes_ = sizes;
  Invalidate();
}

void Control::SetBorderRound(Size round) {
  // Goes through a POINT because the scaler works on one in place. At 150 %, a rounding of 4 by 4
  // becomes 6 by 6.
  POINT scaled{round.width, round.height};
  DpiManager::GetInstance()->ScaleSize(&scaled);
  border_round_ = Size{scaled.x, scaled.y};
  Invalidate();
}

// The hot colour is tested first, then the hot image of each listed kind. An image entry without a
// file name does not count.
bool Control::HasHotAppearance() {
  if (!state_colors_[kControlStateHot].empty())
    return true;
  for (StateImageType type : {kStateImageBackground, kStateImageForeground,
                              kStateImageSelectedBackground, kStateImageSelectedForeground}) {
    StateImage* set = state_images_.Get(type);
    if (set != nullptr) {
      Image* hot = set->Find(kControlStateHot);
      if (hot != nullptr && !hot->descriptor.file.empty())
        return true;
    }
  }
  return false;
}

// Returns a copy of the fade's current values, so later hover changes do not alter it.
HotFade Control::GetHotFade() const {
  HotFade fade;
  fade.active = animator_.HasHotFade();
  fade.alpha = hot_alpha_;
  return fade;
}

}  // namespace ui
