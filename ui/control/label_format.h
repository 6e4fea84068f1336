// The arithmetic of the label family, kept apart from any window so that it
// can be checked on its own: the "align" keywords as DT_* text flags, the
// parsing of "textpadding", "gradient_text" and "gradient_outline", which
// colour name a state paints its text with, and how a label's size follows
// from the measured text and its padding.
//
// Plain functions and values; any thread, though only thread 0 uses them.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <string>

#include "ui/core/state_image.h"
#include "ui/render/geometry.h"

namespace ui {

// DT_* bits the label family uses (the values of the Windows text API).
constexpr uint32_t kTextCenter = 0x1;
constexpr uint32_t kTextRight = 0x2;
constexpr uint32_t kTextVCenter = 0x4;
constexpr uint32_t kTextBottom = 0x8;
constexpr uint32_t kTextSingleLine = 0x20;
constexpr uint32_t kTextNoClip = 0x100;
constexpr uint32_t kTextEndEllipsis = 0x8000;

// A label's style: one line, left and top, ellipsis at the end.
constexpr uint32_t kLabelTextStyle = kTextEndEllipsis | kTextNoClip | kTextSingleLine;
// A button's: the same, centred both ways.
constexpr uint32_t kButtonTextStyle = kLabelTextStyle | kTextVCenter | kTextCenter;

// The text style after the "align" value: each of "left", "center",
// "right", "top", "vcenter", "bottom" found anywhere in the value (in that
// order) changes the alignment bits. "vcenter" contains "center" and also
// sets DT_CENTER itself, so it always centres horizontally too.
uint32_t ApplyTextAlign(uint32_t style, const std::wstring& value);

// The single-line bit of `style` set from the label's flag.
inline uint32_t WithSingleLine(uint32_t style, bool single_line) {
  return single_line ? (style | kTextSingleLine) : (style & ~kTextSingleLine);
}

// "textpadding": left, top, right, bottom, unscaled; numbers the value
// lacks are 0.
Rect ParseTextPadding(const std::wstring& value);

// "gradient_text": colour1,colour2,widthFactor,heightFactor[,spacing].
struct TextGradientSpec {
  std::wstring color1;
  std::wstring color2;
  float width_factor = 0.3f;
  float height_factor = 0.3f;
  bool has_spacing = false;
  int32_t spacing = 0;
};
// False (and the attribute ignored) with fewer than four items.
bool ParseTextGradient(const std::wstring& value, TextGradientSpec* spec);

// "gradient_outline": colour1,colour2,width[,gradient].
struct TextOutlineSpec {
  std::wstring color1;
  std::wstring color2;
  int32_t width = 0;
  bool gradient = true;
};
// False (and the attribute ignored) with fewer than three items or a width
// of 0 or less (there is no outline to stroke) or above kMaxOutlineEntries.
bool ParseTextOutline(const std::wstring& value, TextOutlineSpec* spec);

// The colour name the text of a control in `state` is painted with: pushed
// falls back to hot, then normal; hot and disabled to normal.
std::wstring ChooseTextColor(const std::map<ControlState, std::wstring>& colors,
                             ControlState state);

// What a label knows when it measures itself.
struct LabelMeasure {
  std::wstring text;  // what GetText gives
  bool single_line = true;
  int32_t fixed_width = 0;
  int32_t fixed_height = 0;
  int32_t max_width = 0;
  Rect padding;
};

// The text's size within a width limit (0: none), from the render context,
// character spacing included: it is shaped as it is drawn, the spacing only
// between clusters (text_effect.h), so no count of characters gives it.
using TextMeasurer = std::function<Size(int32_t width_limit)>;

// The label's text size for an auto width or height: (0, 0) for an empty
// text (the padding counts only round a text); a multi-line label of auto
// width and no maximum width (a negative one, "stretch") wraps at the available width minus its
// padding and sets `measure_again`, since its height depends on the width
// the layout gives it.
Size MeasureLabelSize(const LabelMeasure& label,
                      Size available,
                      const TextMeasurer& measure,
                      bool* measure_again);

}  // namespace ui
