// The check box template's behaviour, instantiated here for its two bases.
#include "ui/control/check_box.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "ui/control/label_format.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace ui {
namespace {

// Tools and tests read the check state from the seam's tree.
void RegisterCheckBoxDescriber() {
  static const bool registered = [] {
    TestSeam::AddDescriber([](Control* control, SeamFields* fields) {
      bool selected = false;
      if (IsCheckBoxSelected(control, &selected))
        fields->AddBool("selected", selected);
    });
    return true;
  }();
  (void)registered;
}

}  // namespace

bool IsCheckBoxSelected(Control* control, bool* selected) {
  if (auto* check = dynamic_cast<CheckBox*>(control)) {
    *selected = check->IsSelected();
    return true;
  }
  if (auto* check = dynamic_cast<CheckBoxBox*>(control)) {
    *selected = check->IsSelected();
    return true;
  }
  return false;
}

template <typename B>
CheckBoxTemplate<B>::CheckBoxTemplate() {
  RegisterCheckBoxDescriber();
}

template <typename B>
CheckBoxTemplate<B>::~CheckBoxTemplate() = default;

template <typename B>
void CheckBoxTemplate<B>::Activate() {
  if (this->CanActivate())
    SetSelected(!selected_, true);
}

template <typename B>
Image* CheckBoxTemplate<B>::GetMeasureImage() {
  if (!this->background_image_.descriptor.file.empty())
    return &this->background_image_;
  if (Image* image = this->state_images_.GetEstimateImage(kStateImageBackground))
    return image;
  // A check box whose only picture is a selected one still sizes by it.
  return this->state_images_.GetEstimateImage(kStateImageSelectedBackground);
}

template <typename B>
bool CheckBoxTemplate<B>::HasHotAppearance() {
  if (!selected_state_colors_[kControlStateHot].empty())
    return true;
  return LabelTemplate<B>::HasHotAppearance();
}

template <typename B>
void CheckBoxTemplate<B>::SetAttribute(const std::wstring& name, const std::wstring& value) {
  static const struct {
    const wchar_t* name;
    StateImageType type;
    ControlState state;
  } kImages[] = {
      {L"selectednormalimage", kStateImageSelectedBackground, kControlStateNormal},
      {L"selectedhotimage", kStateImageSelectedBackground, kControlStateHot},
      {L"selectedpushedimage", kStateImageSelectedBackground, kControlStatePushed},
      {L"selecteddisabledimage", kStateImageSelectedBackground, kControlStateDisabled},
      {L"selectedforenormalimage", kStateImageSelectedForeground, kControlStateNormal},
      {L"selectedforehotimage", kStateImageSelectedForeground, kControlStateHot},
      {L"selectedforepushedimage", kStateImageSelectedForeground, kControlStatePushed},
      {L"selectedforedisabledimage", kStateImageSelectedForeground, kControlStateDisabled},
  };
  static const struct {
    const wchar_t* name;
    ControlState state;
  } kColors[] = {
      {L"selectednormalcolor", kControlStateNormal},
      {L"selectedhotcolor", kControlStateHot},
      {L"selectedpushedcolor", kControlStatePushed},
      {L"selecteddisabledcolor", kControlStateDisabled},
  };
  if (name == L"selected") {
    SetSelected(value == L"true", true);
    return;
  }
  if (name == L"selectedtextcolor") {
    SetSelectedTextColor(value);
    return;
  }
  for (const auto& image : kImages) {
    if (name == image.name) {
      this->SetStateImage(image.type, image.state, value);
      this->RelayoutOrInvalidate();
      return;
    }
  }
  for (const auto& color : kColors) {
    if (name == color.name) {
      SetSelectedStateColor(color.state, value);
      return;
    }
  }
  ButtonTemplate<B>::SetAttribute(name, value);
}

template <typename B>
void CheckBoxTemplate<B>::PaintStateColor(IRenderContext* context) {
  if (!selected_) {
    B::PaintStateColor(context);
    return;
  }
  const Rect rect = this->GetPaintRect();
  selected_state_colors_.PaintStatusColor(
      this->GetState(), this->GetHotFade(), [context, rect](const std::wstring& name, int alpha) {
        if (name.empty())
          return;
        const uint32_t color = UiGlobals::GetTextColor(name);
        if (color != 0)
          context->DrawColor(rect, color, static_cast<uint8_t>(std::max(0, std::min(255, alpha))));
      });
}

template <typename B>
void CheckBoxTemplate<B>::PaintStateImage(IRenderContext* context) {
  if (!selected_) {
    B::PaintStateImage(context);
    return;
  }
  // The ordinary pictures stay hidden while selected.
  for (StateImageType type : {kStateImageSelectedBackground, kStateImageSelectedForeground}) {
    if (StateImage* set = this->state_images_.Get(type))
      set->PaintStatusImage(context, this->GetState(), std::wstring());
  }
}

template <typename B>
void CheckBoxTemplate<B>::PaintText(IRenderContext* context) {
  if (!selected_) {
    LabelTemplate<B>::PaintText(context);
    return;
  }
  const std::wstring text = this->GetText();
  if (text.empty())
    return;
  std::wstring color = selected_text_color_.empty() ? this->GetStateTextColor(kControlStateNormal)
                                                    : selected_text_color_;
  if (!this->IsEnabled())
    color = ChooseTextColor(this->text_colors_, kControlStateDisabled);
  // Selected text is plain: no effect, no hot or pushed colour, no fade.
  context->DrawText(this->GetTextRect(), text, UiGlobals::GetTextColor(color), this->font_id_,
                    this->text_style_, 255, false);
}

template <typename B>
void CheckBoxTemplate<B>::SetSelected(bool selected, bool trigger_event) {
  if (selected == selected_)
    return;
  selected_ = selected;
  if (this->window_ != nullptr && trigger_event && !SendSelectEvent(selected_))
    return;
  this->Invalidate();
}

template <typename B>
void CheckBoxTemplate<B>::SetSelectedStateColor(ControlState state, const std::wstring& color) {
  selected_state_colors_[state] = color;
  this->Invalidate();
}

template <typename B>
void CheckBoxTemplate<B>::SetSelectedTextColor(const std::wstring& color) {
  if (color.empty())
    return;
  selected_text_color_ = color;
  this->Invalidate();
}

template <typename B>
bool CheckBoxTemplate<B>::SendSelectEvent(bool selected) {
  std::weak_ptr<pbase::WeakFlag> alive = this->GetWeakFlag();
  const Point point = this->window_ ? this->window_->GetLastMousePos() : Point();
  this->SendEvent(selected ? kEvSelect : kEvUnselect, 0, 0, 0, point);
  return !alive.expired();
}

template class CheckBoxTemplate<Control>;
template class CheckBoxTemplate<Box>;

}  // namespace ui
