// The label template's behaviour, instantiated here for its two bases.
#include "ui/control/label.h"

#include <windows.h>

#include <algorithm>
#include <type_traits>

#include "ui/control/label_format.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/language_table.h"
#include "ui/core/string_util.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"
#include "ui/render/text_effect.h"

namespace ui {
namespace {

// The cast also accepts classes derived from L, so buttons and other controls built on the same
// template are described too. A control of another kind returns false before a field is added,
// which lets the caller try the next type.
template <typename L>
bool DescribeAs(Control* control, SeamFields* fields) {
  auto* label = dynamic_cast<L*>(control);
  if (!label)
    return false;
  fields->Add("text", label->GetText());
  fields->Add("textid", label->GetTextId());
  // What a check of cut texts needs: the text's laid-out size beside the
  // rectangle it is drawn in (moved as the control's "rect" is).
  const Size extent = label->GetTextExtent();
  fields->AddInts("textextent", {extent.width, extent.height});
  Rect box = label->GetTextRect();
  const Point scroll = label->GetScrollOffset();
  // The scroll offset is taken off so that the box is in the same coordinates as the control's own
  // rectangle: a text top of 300 under a scroll of 120 is reported as 180.
  box.Offset(-scroll.x, -scroll.y);
  fields->AddInts("textbox", {box.left, box.top, box.right, box.bottom});
  fields->AddBool("ellipsis", label->IsEllipsisAsked());
  fields->Add("fixedwidth", label->GetFixedWidth());
  // Where a line narrower than the box stands in it, so a check can tell
  // which part of the box the text covers.
  const uint32_t style = label->GetTextStyle();
  // The centre bit is tested first, so a style set directly with both bits reads as "center".
  fields->Add("textalign", (style & kTextCenter) ? L"center" : (style & kTextRight) ? L"right"
                                                                                    : L"left");
  return true;
}

// Tools and tests read a label's text and text id from the seam's tree.
void RegisterLabelDescriber() {
  // Each label's constructor comes through here, but the initializer of a function-local static
  // runs once per process. Both template instantiations share this plain function, so the
  // describer is added a single time.
  static const bool registered = [] {
    TestSeam::AddDescriber([](Control* control, SeamFields* fields) {
      // The second cast is tried when the first one fails; a control that is neither kind leaves
      // the fields as they were.
      DescribeAs<Label>(control, fields) || DescribeAs<LabelBox>(control, fields);
    });
    return true;
  }();
  (void)registered;
}

}  // namespace

template <typename B>
LabelTemplate<B>::LabelTemplate() : text_style_(kLabelTextStyle) {
  RegisterLabelDescriber();
  // Only these two states start with a colour. Hot and pushed stay unset, so ChooseTextColor falls
  // back to the normal colour for them and the label itself claims no hot appearance.
  text_colors_[kControlStateNormal] = UiGlobals::GetDefaultTextColor();
  text_colors_[kControlStateDisabled] = UiGlobals::GetDefaultDisabledTextColor();
  // A plain label takes the size of its text; a box instance stretches.
  if (std::is_same<B, Control>::value) {
    this->fixed_width_ = kSizeAuto;
    this->fixed_height_ = kSizeAuto;
  }
}

// Defined here because the header only forward-declares ITextEffect, and destroying the unique_ptr
// needs the complete type from text_effect.h.
template <typename B>
LabelTemplate<B>::~LabelTemplate() = default;

template <typename B>
void LabelTemplate<B>::Activate() {
  // The window is needed for the mouse position sent with the click, so a label outside a window
  // raises no event.
  if (!this->CanActivate() || this->window_ == nullptr)
    return;
  this->SendEvent(kEvClick, 0, 0, 0, this->window_->GetLastMousePos());
}

// Gathers the label's state into a LabelMeasure and leaves the arithmetic to MeasureLabelSize,
// which calls back for each text measurement it needs.
template <typename B>
Size LabelTemplate<B>::MeasureText(Size available, bool) {
  // single_line_ decides, whatever the style bit says. An "align" of "right" clears the bit, for
  // example, and it is put back here while the flag is true.
  text_style_ = WithSingleLine(text_style_, single_line_);
  LabelMeasure label;
  label.text = GetText();
  label.single_line = single_line_;
  label.fixed_width = this->fixed_width_;
  label.fixed_height = this->fixed_height_;
  label.max_width = this->max_width_;
  label.padding = text_padding_;
  IRenderContext* context = this->window_ ? this->window_->GetRenderContext() : nullptr;
  // The lambda captures locals by reference, so it must not outlive this call. Without a window
  // the text measures as empty, and a label of auto size then gets its padding alone.
  const TextMeasurer measure = [&](int32_t limit) {
    if (context == nullptr)
      return Size();
    const Rect bounds =
        context->MeasureText(label.text, font_id_, text_style_, limit, CharacterSpacing());
    return Size{bounds.Width(), bounds.Height()};
  };
  bool measure_again = false;
  const Size size = MeasureLabelSize(label, available, measure, &measure_again);
  // Leaves the node marked for measuring, because a wrapped height holds only for the width that
  // was available this time.
  if (measure_again)
    this->needs_measure_ = true;
  return size;
}

template <typename B>
Size LabelTemplate<B>::GetTextExtent() {
  const std::wstring text = GetText();
  IRenderContext* context = this->window_ ? this->window_->GetRenderContext() : nullptr;
  if (text.empty() || context == nullptr)
    return Size();
  // A label not laid out yet (or squeezed to nothing) has no lines to
  // measure: wrapped at a width of one pixel, a right-to-left text would be
  // shaped a single character at a time.
  if (!single_line_ && GetTextRect().Width() <= 0)
    return Size();
  // The ellipsis bit is removed so that the whole text is measured, not a version cut to the
  // rectangle. text_style_ itself keeps the bit for painting.
  const uint32_t style = WithSingleLine(text_style_, single_line_) & ~kTextEndEllipsis;
  const int32_t limit = single_line_ ? -1 : GetTextRect().Width();
  const Rect bounds = context->MeasureText(text, font_id_, style, limit, CharacterSpacing());
  // Wrapped lines keep to the box; the measure's rounding may add a pixel.
  return Size{single_line_ ? bounds.Width() : std::min(bounds.Width(), limit), bounds.Height()};
}

template <typename B>
void LabelTemplate<B>::FollowScaleChange(const ScaleChange& change) {
  // The base call already marks the node for a new measure and arrange, so the padding can be
  // changed here without asking for a relayout.
  B::FollowScaleChange(change);
  text_padding_ = change.Edges(text_padding_);
}

template <typename B>
bool LabelTemplate<B>::HasHotAppearance() {
  if (!GetStateTextColor(kControlStateHot).empty())
    return true;
  return B::HasHotAppearance();
}

template <typename B>
void LabelTemplate<B>::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"align") {
    text_style_ = ApplyTextAlign(text_style_, value);
  } else if (name == L"endellipsis") {
    // Remembered apart from the style bit, since kLabelTextStyle starts with the ellipsis on and
    // the bit alone cannot tell whether the skin asked for it. Here and in the other switches only
    // the exact word "true" turns the option on; "1" turns it off.
    ellipsis_asked_ = value == L"true";
    if (value == L"true")
      text_style_ |= kTextEndEllipsis;
    else
      text_style_ &= ~kTextEndEllipsis;
  } else if (name == L"linelimit") {
    SetLineLimit(value == L"true");
  } else if (name == L"singleline") {
    SetSingleLine(value == L"true");
  } else if (name == L"text") {
    SetText(value);
  } else if (name == L"textid") {
    // The literal text is kept, so if the skin also gives a non-empty "text", that one is shown
    // whichever attribute comes first.
    SetTextId(value, false);
  } else if (name == L"font") {
    SetFont(value);
  } else if (name == L"normaltextcolor") {
    SetStateTextColor(kControlStateNormal, value);
  } else if (name == L"hottextcolor") {
    SetStateTextColor(kControlStateHot, value);
  } else if (name == L"pushedtextcolor") {
    SetStateTextColor(kControlStatePushed, value);
  } else if (name == L"disabledtextcolor") {
    SetStateTextColor(kControlStateDisabled, value);
  } else if (name == L"textpadding") {
    SetTextPadding(ParseTextPadding(value), true);
  } else if (name == L"gradient_text") {
    TextGradientSpec spec;
    if (!ParseTextGradient(value, &spec))
      return;
    // The gradient must come before the spacing: this call creates the text effect, and
    // SetTextEffectOption does nothing while there is none.
    SetTextGradient(spec.color1, spec.color2, spec.width_factor, spec.height_factor);
    if (spec.has_spacing)
      SetTextEffectOption(spec.spacing);
  } else if (name == L"gradient_outline") {
    TextOutlineSpec spec;
    if (ParseTextOutline(value, &spec))
      SetTextOutline(spec.color1, spec.color2, spec.width, spec.gradient);
  } else {
    B::SetAttribute(name, value);
  }
}

template <typename B>
void LabelTemplate<B>::PaintText(IRenderContext* context) {
  const std::wstring text = GetText();
  if (text.empty())
    return;
  const Rect rect = GetTextRect();
  const ControlState state = this->GetState();
  text_style_ = WithSingleLine(text_style_, single_line_);
  const std::wstring hot = GetStateTextColor(kControlStateHot);
  // Only normal and hot take part in the fade; pushed and disabled go straight to ChooseTextColor
  // below. At a hot alpha of 128 the normal colour is drawn at 255 and the hot one over it at 128;
  // at 0 the second pass is skipped.
  if (this->animator().HasHotFade() &&
      (state == kControlStateNormal || state == kControlStateHot) && !hot.empty()) {
    // The hot colour fades in over the normal one.
    const std::wstring normal = GetStateTextColor(kControlStateNormal);
    if (!normal.empty())
      DrawLabelText(context, rect, text, normal, 255);
    if (this->GetHotAlpha() > 0)
      DrawLabelText(context, rect, text, hot, std::min(255, this->GetHotAlpha()));
    return;
  }
  DrawLabelText(context, rect, text, ChooseTextColor(text_colors_, state), 255);
}

template <typename B>
std::wstring LabelTemplate<B>::GetText() const {
  // A literal text hides the id without forgetting it: once the text is cleared, the id's string
  // shows again.
  if (text_.empty() && !text_id_.empty())
    return LanguageTable::GetInstance()->GetText(text_id_);
  return text_;
}

template <typename B>
std::string LabelTemplate<B>::GetUTF8Text() const {
  std::string utf8;
  // Passed as a C string, so the conversion ends at the first null character.
  StringUtil::WideToUtf8(GetText().c_str(), &utf8);
  return utf8;
}

template <typename B>
void LabelTemplate<B>::SetText(const std::wstring& text) {
  // Compared with the literal text, not with what GetText shows. Setting an empty text on a label
  // that shows its id's string therefore changes nothing.
  if (text == text_)
    return;
  text_ = text;
  RelayoutOrInvalidate();
}

template <typename B>
void LabelTemplate<B>::SetUTF8Text(const std::string& text) {
  std::wstring wide;
  StringUtil::Utf8ToWide(text.c_str(), &wide);
  SetText(wide);
}

template <typename B>
void LabelTemplate<B>::SetTextId(const std::wstring& id, bool clear_text) {
  if (id == text_id_ && !clear_text)
    return;
  // Callers refresh their labels on every state change; the same words again
  // must not relayout the label's box and repaint it.
  std::wstring read = LanguageTable::GetInstance()->GetText(id);
  // The string is compared as well as the id, so after a language change the same id passes this
  // test and the label is laid out for the new words.
  if (id == text_id_ && text_.empty() && read == text_id_read_)
    return;
  text_id_ = id;
  text_id_read_ = std::move(read);
  if (clear_text)
    text_.clear();
  RelayoutOrInvalidate();
}

template <typename B>
void LabelTemplate<B>::SetUTF8TextId(const std::string& id, bool clear_text) {
  std::wstring wide;
  StringUtil::Utf8ToWide(id.c_str(), &wide);
  SetTextId(wide, clear_text);
}

template <typename B>
void LabelTemplate<B>::SetTextOutline(const std::wstring& color1,
                                      const std::wstring& color2,
                                      int32_t width,
                                      bool gradient) {
  // No outline to stroke: a width of 0 or less leaves the label as it is.
  if (width <= 0)
    return;
  if (ITextEffect* effect = EnsureTextEffect())
    effect->AddOutline(UiGlobals::GetTextColor(color1), UiGlobals::GetTextColor(color2), width,
                       gradient);
}

template <typename B>
void LabelTemplate<B>::SetTextGradient(const std::wstring& color1,
                                       const std::wstring& color2,
                                       float width_factor,
                                       float height_factor) {
  // The colour names are resolved once, here, whereas state colours are looked up at each draw.
  // Without a render factory there is no effect and the request is dropped.
  if (ITextEffect* effect = EnsureTextEffect())
    effect->SetGradient(UiGlobals::GetTextColor(color1), UiGlobals::GetTextColor(color2),
                        width_factor, height_factor);
}

template <typename B>
void LabelTemplate<B>::SetTextEffectOption(int32_t value) {
  // The label keeps no copy of the spacing, so a value given before the effect exists is not
  // applied later.
  if (text_effect_)
    text_effect_->SetCharacterSpacing(value);
}

template <typename B>
void LabelTemplate<B>::SetStateTextColor(ControlState state, const std::wstring& color) {
  // An empty value would make the text invisible rather than unstyled.
  if (color.empty())
    return;
  // The fade is what leads PaintText to its two-pass branch, where the hot colour is blended in by
  // the hot alpha.
  if (state == kControlStateHot)
    this->animator().SetFadeHot(true);
  text_colors_[state] = color;
  this->Invalidate();
}

template <typename B>
std::wstring LabelTemplate<B>::GetStateTextColor(ControlState state) const {
  // Uses find because operator[] would insert an entry and cannot be called on a const map. An
  // empty result means the state has no colour of its own.
  auto found = text_colors_.find(state);
  return found == text_colors_.end() ? std::wstring() : found->second;
}

template <typename B>
void LabelTemplate<B>::SetFont(const std::wstring& font_id) {
  font_id_ = font_id;
  this->Invalidate();
}

template <typename B>
void LabelTemplate<B>::SetTextStyle(uint32_t style) {
  // The single-line bit given here lasts only until the next measure or paint, which sets it again
  // from single_line_; use SetSingleLine to change that.
  text_style_ = style;
  this->Invalidate();
}

template <typename B>
void LabelTemplate<B>::SetTextPadding(Rect padding, bool scale_dpi) {
  if (scale_dpi) {
    // Pass scale_dpi as false for values already in device pixels, or they are scaled twice. The
    // round trip through RECT is for the DPI manager, which works on that type.
    RECT scaled = padding.ToRECT();
    DpiManager::GetInstance()->ScaleRect(&scaled);
    padding = Rect(scaled);
  }
  text_padding_ = padding;
  RelayoutOrInvalidate();
}

template <typename B>
void LabelTemplate<B>::SetSingleLine(bool single_line) {
  if (single_line == single_line_)
    return;
  single_line_ = single_line;
  this->Invalidate();
}

template <typename B>
void LabelTemplate<B>::SetLineLimit(bool line_limit) {
  if (line_limit == line_limit_)
    return;
  line_limit_ = line_limit;
  this->Invalidate();
}

template <typename B>
void LabelTemplate<B>::RelayoutOrInvalidate() {
  // With auto on either axis the text decides the label's size, so its surroundings must be laid
  // out again. With both axes fixed or stretched the box stays put and a repaint is enough.
  if (this->fixed_width_ == kSizeAuto || this->fixed_height_ == kSizeAuto)
    this->RelayoutAncestor();
  else
    this->Invalidate();
}

template <typename B>
Rect LabelTemplate<B>::GetTextRect() const {
  // Nothing is clamped: a box 20 wide with paddings of 15 and 10 gives a width of -5. Callers that
  // need room for text must test for it, as GetTextExtent does.
  Rect rect = this->pos_;
  rect.left += text_padding_.left;
  rect.top += text_padding_.top;
  rect.right -= text_padding_.right;
  rect.bottom -= text_padding_.bottom;
  return rect;
}

template <typename B>
void LabelTemplate<B>::DrawLabelText(IRenderContext* context,
                                     const Rect& rect,
                                     const std::wstring& text,
                                     const std::wstring& color,
                                     int opacity) {
  const uint32_t argb = UiGlobals::GetTextColor(color);
  if (text_effect_) {
    // The effect draws opaque: both passes of a hot fade then show fully.
    context->DrawTextWithEffect(rect, text, argb, font_id_, text_style_, text_effect_.get(),
                                line_limit_);
    return;
  }
  // Clamped before the cast, because a value such as 300 would otherwise wrap to 44 in eight bits.
  context->DrawText(rect, text, argb, font_id_, text_style_,
                    static_cast<uint8_t>(std::max(0, std::min(255, opacity))), line_limit_);
}

template <typename B>
int32_t LabelTemplate<B>::CharacterSpacing() const {
  return text_effect_ ? text_effect_->GetCharacterSpacing() : 0;
}

template <typename B>
ITextEffect* LabelTemplate<B>::EnsureTextEffect() {
  // Callers must test the result for null. A failed attempt stores nothing, so a later call tries
  // again; once made, the effect is used by each DrawLabelText.
  if (!text_effect_)
    if (IRenderFactory* factory = UiGlobals::GetRenderFactory())
      text_effect_ = factory->CreateTextEffect();
  return text_effect_.get();
}

// The member bodies are in this source file, so another base needs an instantiation here and a
// matching extern declaration in the header.
template class LabelTemplate<Control>;
template class LabelTemplate<Box>;

}  // namespace ui
