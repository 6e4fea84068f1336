// Text laid out and drawn through GDI: every line shaped by HarfBuzz in the
// face GDI selects (shaped_text.h), so measuring and drawing agree, and its
// glyphs drawn by index. Lines are laid out here (WrapTextLines,
// LayoutTextLines) on the shaped widths, each line shaped with the runs of
// its whole paragraph as it is drawn; the paragraph reads right to left
// when its first letter is right-to-left.
//
// GDI text writes no alpha, so the text is drawn white on black into a
// scratch 32-bit DIB covering the visible part of the layout rectangle, with
// a grayscale anti-aliased twin of the named font (no ClearType fringes),
// or a plain one when the caller hands a plain font (PlainFont).
// That coverage mask becomes premultiplied ink of the text colour, which
// AlphaBlend lays onto the target through the target's own window origin and
// clip region. That ink is kept by what it depends on (text_ink_cache.h),
// so an unchanged text is blended again from it, through a DIB kept for
// the process. The scratch DC and DIB the glyphs are drawn in live for one
// call; the anti-aliased fonts are kept per LOGFONT for the process. UI
// thread only.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/render/geometry.h"
#include "ui/render/shaped_text.h"
#include "ui/render/unicode_bidi.h"

namespace ui {

// One line of laid-out text: its text and its runs in the order they are
// drawn (BidiLine, from the levels of the whole paragraph), where it starts
// (left, top, in the layout rectangle's coordinates), its width as
// measured with those runs, and whether its paragraph reads right to left.
struct PlacedLine : BidiLine {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  bool rtl = false;
};

// A line's width in pixels, as the drawing will take it: shaped with the
// line's runs, which are the paragraph's (BidiParagraph::Line), as the
// drawing shapes it.
using LineMeasure = std::function<int32_t(const BidiLine&)>;

// The advance of each code unit of a line shaped whole, in 1/64 pixel, as
// ShapedLine::advances holds them: wrapping sums those of a paragraph to
// weigh the lines it may cut, and measures only the lines it chooses
// between. Shared, not copied: the shaped line holds them.
using LineAdvances =
    std::function<std::shared_ptr<const std::vector<int32_t>>(const BidiLine&)>;

// How far a line's ink reaches beyond its line box, as the drawing will
// draw it.
using LineInk = std::function<InkOverhang(const BidiLine&)>;

// How far the ink of `lines`, stacked `line_height` apart, reaches above
// the first line's top and below the last line's bottom (a line's overhang
// that stays inside a neighbour's box counts for nothing). Nothing without
// `ink`.
InkOverhang BlockInkOverhang(const std::vector<BidiLine>& lines,
                             int32_t line_height,
                             const LineInk& ink);

// The lines of `text`: cut at line feeds (a "\r" before one dropped); unless
// `single_line` and while `width` is not -1, wrapped greedily to `width`
// where the line breaking rules allow (line_breaks.h: at spaces, between
// Chinese and Japanese characters, between Thai words), a piece wider than
// that cut where it no longer fits (at least one character a line). Cuts fall between clusters only (cluster_breaks.h): a
// letter keeps its marks, a surrogate pair stays whole, and `measure` is
// never handed a piece of a cluster; it is handed the lines it decides
// between with the runs of their whole paragraph (whose direction
// LayoutTextLines resolves), as each is drawn. Where a line may end is
// found by summing its clusters' `advances` (each paragraph's, shaped
// whole), and `measure` confirms it: a couple of lines measured a line,
// however many places it may break at. Spaces at a wrap are dropped. A cut
// never leaves closing punctuation at the start of a line
// (ClosesLineBefore): the character before the marks goes down with them,
// or, when it is the line's only one, the marks stay up and overhang.
// A paragraph longer than kMaxLanguageTextSize UTF-8 bytes (only a text
// given at run time can be) is laid out as pieces within that bound, each
// a paragraph of its own; on a single line only its first piece shows.
std::vector<std::wstring> WrapTextLines(const std::wstring& text,
                                        int32_t width,
                                        bool single_line,
                                        const LineMeasure& measure,
                                        const LineAdvances& advances);

// Whether `c` may not begin a line: closing brackets and quotes, the stops,
// commas, colons and marks of Chinese and Japanese (full and half width),
// their iteration marks, the prolonged sound mark and small kana.
bool ClosesLineBefore(wchar_t c);

// The lines of `text` placed in `rect` the way the GDI+ format mapped from
// the same DT_* flags places them: wrapped unless DT_SINGLELINE, each line
// `line_height` tall and aligned on its own (DT_CENTER before DT_RIGHT),
// the block aligned vertically (AlignedTextTop); with DT_END_ELLIPSIS a line
// wider than the rectangle keeps its longest fitting start and "\u2026";
// with `line_limit` only the lines that fit whole are kept (at least one).
// Each paragraph (cut at line feeds) reads right to left when its first
// letter does (a paragraph without letters reads as the text's first
// letter); its levels are resolved whole before it is cut into lines. A
// right-to-left paragraph's lines are flush with its start, the right:
// aligned left, its block goes to the left edge as wide as its widest line
// and each line ends at the block's right. Ink reaching beyond
// the lines (`ink`, BlockInkOverhang) belongs to the block that is aligned,
// the lines inside it: a rectangle as tall as the text measures holds the
// ink, and text whose ink stays inside its lines is placed as without it.
// Lines are found as WrapTextLines finds them, with `advances`.
std::vector<PlacedLine> LayoutTextLines(const std::wstring& text,
                                        const Rect& rect,
                                        uint32_t dt_flags,
                                        bool line_limit,
                                        int32_t line_height,
                                        const LineMeasure& measure,
                                        const LineAdvances& advances,
                                        const LineInk& ink = nullptr);

// Where the block of wrapped lines, `text_height` tall, starts in `rect`:
// DrawTextW aligns vertically only single lines, GDI+ aligns every block.
// Centred rounds towards the top, bottom sits on the bottom, else the top.
int32_t AlignedTextTop(const Rect& rect, int32_t text_height, uint32_t dt_flags);

// The coverage of a mask pixel drawn white on black: its brightest channel.
inline uint8_t MaskCoverage(uint8_t b, uint8_t g, uint8_t r) {
  return b > g ? (b > r ? b : r) : (g > r ? g : r);
}

// The premultiplied ink (0xAARRGGBB) that text of colour `argb` (alpha
// already faded) leaves at `coverage`: alpha = round(A * coverage / 255),
// each colour channel = round(C * alpha / 255).
uint32_t TextInkPixel(uint8_t coverage, uint32_t argb);

// Draws `text` in `rect` (logical coordinates of `target`) with the font
// `font`, in `argb` (its alpha already faded), respecting the target's clip
// region and window origin. Nothing for empty text, a null font or a
// transparent colour. The ink is kept (text_ink_cache.h): the same text in
// the same font, colour, flags and size of rectangle, drawn over the same
// part of it, is blended again without being laid out or drawn.
void DrawGdiText(HDC target,
                 const Rect& rect,
                 const std::wstring& text,
                 HFONT font,
                 uint32_t dt_flags,
                 bool line_limit,
                 uint32_t argb);

// How many texts DrawGdiText has laid out and drawn in this process. A text
// taken from the kept ink is not counted: a repaint of an unchanged window
// adds nothing.
uint64_t FreshlyDrawnTextCount();

// The size DrawGdiText takes for `text`: unbounded with `width` -1 or 0 (as
// GDI+ measuring takes a zero width), else
// wrapped (unless DT_SINGLELINE) to `width`: the widest line and the lines'
// height with the room their ink takes beyond them (BlockInkOverhang), as
// (0, 0, w + 1, h + 1) in the way GDI+ measuring reports its bounds, whose
// extra row holds a pixel of that ink; (0, 0, 1, 1) without a font.
// `spacing` pixels go between clusters as ShapeLine adds them.
Rect MeasureGdiText(const std::wstring& text,
                    HFONT font,
                    uint32_t dt_flags,
                    int32_t width,
                    int32_t spacing = 0);

// The grayscale anti-aliased twin of `font` that text is drawn with (kept
// for the process), or null for a null font. A plain font (PlainFont)
// stays plain.
HFONT SmoothFont(HFONT font);

// The twin of `font` drawn without smoothing, every pixel inked or not
// (kept for the process); DrawGdiText and MeasureGdiText given it draw and
// measure plain text. Null for a null font.
HFONT PlainFont(HFONT font);

// The lines DrawGdiText lays out for `text` in `rect` with `smooth` (a
// SmoothFont), `spacing` pixels between clusters, and the lines' height.
std::vector<PlacedLine> LayoutShapedText(const std::wstring& text,
                                         HFONT smooth,
                                         const Rect& rect,
                                         uint32_t dt_flags,
                                         bool line_limit,
                                         int32_t spacing,
                                         int32_t* line_height);

}  // namespace ui
