// The label family's first member: a text drawn in a control's rectangle.
// LabelTemplate<B> adds to its base (Control, tag "Label"; Box, tag
// "LabelBox", whose text is drawn behind its children) the text and its
// language id, the font, the DT_* text style with alignment, ellipsis,
// single line and line limit, the text padding, one text colour per control
// state and an optional text effect (gradient fill, outline, character
// spacing). The button, check box and option templates build on it, and so
// do the progress bar and list items.
//
// A text id is looked up at every GetText, so a change of the interface
// language shows at the next paint or measure with no rebuild. Over Control
// the label sizes itself to its text (auto width and height); over Box it
// stretches.
//
// Skin attributes: "align", "endellipsis", "linelimit", "singleline",
// "text", "textid", "font", "normaltextcolor", "hottextcolor",
// "pushedtextcolor", "disabledtextcolor", "textpadding", "gradient_text",
// "gradient_outline"; the rest go to the base. Events raised: click (41)
// from Activate.
//
// The label owns its text effect (made on the first gradient or outline
// request). Thread 0 only.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "ui/box/box.h"
#include "ui/control/control.h"

namespace ui {

class ITextEffect;

template <typename B>
class LabelTemplate : public B {
 public:
  LabelTemplate();
  ~LabelTemplate() override;

  // Overrides of the base
  void Activate() override;
  Size MeasureText(Size available, bool needs_measure) override;
  bool HasHotAppearance() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintText(IRenderContext* context) override;
  void FollowScaleChange(const ScaleChange& change) override;

  // The label's own virtual operations, in their fixed order
  // The text, or the current language's string of the text id when the
  // text is empty.
  virtual std::wstring GetText() const;
  virtual std::string GetUTF8Text() const;
  virtual void SetText(const std::wstring& text);
  virtual void SetUTF8Text(const std::string& text);
  // An unchanged id with `clear_text` false does nothing; so does the same
  // id again when there is no literal text to clear and the id reads as it
  // did when it was set (a language change since then does relayout).
  virtual void SetTextId(const std::wstring& id, bool clear_text = false);
  virtual std::wstring GetTextId() const { return text_id_; }
  virtual void SetUTF8TextId(const std::string& id, bool clear_text = false);
  // Colour names; no repaint. An outline of width 0 or less is ignored.
  virtual void SetTextOutline(const std::wstring& color1,
                              const std::wstring& color2,
                              int32_t width,
                              bool gradient);
  virtual void SetTextGradient(const std::wstring& color1,
                               const std::wstring& color2,
                               float width_factor,
                               float height_factor);
  // Pixels after each character; only with a text effect.
  virtual void SetTextEffectOption(int32_t value);

  // Plain operations
  // An empty name is ignored; a hot colour also switches the hot fade on.
  void SetStateTextColor(ControlState state, const std::wstring& color);
  std::wstring GetStateTextColor(ControlState state) const;
  const std::wstring& GetFont() const { return font_id_; }
  void SetFont(const std::wstring& font_id);
  uint32_t GetTextStyle() const { return text_style_; }
  void SetTextStyle(uint32_t style);
  // Pixels; scaled for DPI when `scale_dpi`.
  Rect GetTextPadding() const { return text_padding_; }
  void SetTextPadding(Rect padding, bool scale_dpi = true);
  bool IsSingleLine() const { return single_line_; }
  void SetSingleLine(bool single_line);
  bool IsLineLimit() const { return line_limit_; }
  void SetLineLimit(bool line_limit);
  ITextEffect* GetTextEffect() const { return text_effect_.get(); }
  // The size the text takes laid out by this label's rules, untrimmed: one
  // line when single-line, else wrapped at the text rectangle's width.
  // Empty without text or a window. The text fits when it is no larger
  // than GetTextRect.
  Size GetTextExtent();
  // The text rectangle: the position less the padding.
  Rect GetTextRect() const;
  // Whether the skin itself asked for an ellipsis ("endellipsis"), where a
  // cut text is intended rather than a fault of a translation.
  bool IsEllipsisAsked() const { return ellipsis_asked_; }

 protected:
  // After a change of the text: a relayout when the label sizes itself, a
  // repaint otherwise.
  void RelayoutOrInvalidate();
  // One pass of the text in the colour named `color`.
  void DrawLabelText(IRenderContext* context,
                     const Rect& rect,
                     const std::wstring& text,
                     const std::wstring& color,
                     int opacity);
  ITextEffect* EnsureTextEffect();
  // The pixels the text effect puts between clusters; 0 without one. The
  // text is measured with them, as it is drawn.
  int32_t CharacterSpacing() const;

  std::wstring font_id_;
  uint32_t text_style_;
  bool single_line_ = true;
  bool line_limit_ = false;
  bool ellipsis_asked_ = false;
  Rect text_padding_;
  std::wstring text_;
  std::wstring text_id_;
  // What text_id_ read in the language table when it was set.
  std::wstring text_id_read_;
  std::map<ControlState, std::wstring> text_colors_;
  std::unique_ptr<ITextEffect> text_effect_;
};

extern template class LabelTemplate<Control>;
extern template class LabelTemplate<Box>;

using Label = LabelTemplate<Control>;
using LabelBox = LabelTemplate<Box>;

}  // namespace ui
