// How the Windows DT_* text flags that controls pass to the render context
// become a GDI+ string format: trimming, format flags and the two alignments.
// Plain values here; the render context applies them to a clone of the
// generic typographic format.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

namespace ui {

struct StringFormatSpec {
  bool ellipsis = false;       // trimming := ellipsis character (3)
  int32_t flags = 0;           // replaces the format's flags
  int32_t alignment = 0;       // horizontal: 0 near, 1 centre, 2 far
  int32_t line_alignment = 0;  // vertical, the same values
};

// GDI+ string format flags used by the mapping.
constexpr int32_t kFormatFlagsNoWrap = 0x1000;
constexpr int32_t kFormatFlagsLineLimit = 0x2000;
constexpr int32_t kFormatFlagsNoClip = 0x4000;

// DT_END_ELLIPSIS -> ellipsis; DT_NOCLIP -> no-clip, DT_SINGLELINE -> no-wrap,
// `line_limit` -> line-limit; DT_CENTER, else DT_RIGHT, else near; DT_VCENTER,
// else DT_BOTTOM, else top.
StringFormatSpec MapTextFlags(uint32_t dt_flags, bool line_limit);

// The flags of a measuring format: no-wrap for DT_SINGLELINE, else none.
int32_t MeasureFormatFlags(uint32_t dt_flags);

// The text a single line with an end ellipsis shows in `width` pixels: the
// text itself when it fits, else its longest prefix of whole clusters (see
// cluster_breaks.h) that fits with "\u2026" after it (just the ellipsis when
// no letter fits). `measure` gives a text's
// width in pixels and must grow with the text. The render context trims the
// line itself because not every GDI+ honours the ellipsis trimming of a
// no-wrap format; where it does, the result looks the same.
std::wstring FitWithEndEllipsis(const std::wstring& text,
                                double width,
                                const std::function<double(const std::wstring&)>& measure);

}  // namespace ui
