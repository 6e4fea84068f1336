// Text shaped by HarfBuzz in the face GDI has selected, laid out by the
// font's own design: each glyph stands where the sum of the face's
// unrounded advances at the size puts it (hinted_font.h), and is drawn at
// that position rounded to the quarter pixel from FreeType's coverage of the
// same face file, hinted up and down only (glyph_raster.h); GDI draws it at
// the nearest whole pixel where FreeType cannot read the face. Every text the render context draws or measures, plain
// or decorated, goes this way, so Arabic joins and Thai and Arabic marks
// sit where the face's own tables put them on every system (Wine's GDI and
// GDI+ skip the faces' mark attachment), and words keep the spaces the
// font gives them at every size.
//
// A line comes as runs of one embedding level in visual order, from the
// levels of its whole paragraph (unicode_bidi.h); each is cut further into
// runs of one script, each shaped whole with the line around it as
// context, right-to-left ones (whose brackets HarfBuzz mirrors) from their
// end. The face's tables come from GDI
// (GetFontData) through the DC of the line being shaped, one HarfBuzz face
// per face, weight, slant and face file (face_file.h) kept for the process.
// A line once shaped is kept for its font (that same file), runs and
// spacing (shape_cache.h): measuring, wrapping and drawing it again take
// the same glyphs. UI thread only.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/render/shaped_line.h"
#include "ui/render/unicode_bidi.h"

namespace ui {

// Shapes one line (no line feed) in the font selected into `dc`, drawn as
// `runs` (offsets into `line`, in visual order, covering it; a line without
// runs reads as a paragraph of its own in its first letter's direction).
// `spacing` pixels go between clusters, except between two letters of a joining script (Arabic), whose
// connection spacing would tear: there the word stays whole. An empty line
// (or a face GDI gives no tables for) shapes to nothing. The line comes
// shared with the shaper's cache, never copied and never null: it stays
// whole while held, whatever the cache drops meanwhile.
std::shared_ptr<const ShapedLine> ShapeLine(HDC dc,
                                            const std::wstring& line,
                                            const std::vector<BidiRun>& runs,
                                            int32_t spacing);

// The pixels to the em of the font selected into `dc`, as GDI draws its
// glyphs and as they are shaped; 0 without a font.
int32_t SelectedEmPixels(HDC dc);

// How many lines HarfBuzz has shaped in this process. A line shaped before
// in the same font, with the same runs and spacing, is taken from the
// shaper's cache (shape_cache.h) and not counted: a repaint of an unchanged
// window adds nothing.
uint64_t ShapedLineCount();

// How many whole pixels the ink of a line reaches above the ascent and
// below the descent of the face it is drawn in: the dots of a final yeh hang
// below the descent of the bundled faces. Both 0 for ink inside the face.
struct InkOverhang {
  int32_t above = 0;
  int32_t below = 0;
};

// The overhang of `line`, shaped in the font selected into `dc`, measured
// from its glyphs' outlines at their shaped positions (glyph_outline.h).
InkOverhang LineInkOverhang(HDC dc, const ShapedLine& line);

// Draws a shaped line's glyphs by index into `dc` (its selected font, text
// colour and mode) with the line's left edge at `x` and its top at `top`:
// into a 32-bit DIB the DC holds, FreeType's coverage at each glyph's
// quarter pixel, each channel keeping the larger of the picture's and the
// coverage's (white on black, the coverage itself), within the DC's clip box
// and under its window origin; into anything else, GDI's glyphs at whole
// pixels.
// A glyph reaching beyond the face's ascent or descent, which GDI would cut
// there, is filled from its outline instead (glyph_outline.h), smoothed.
// An underlined font's underline runs under the whole line's width, drawn
// once: the glyphs go in the font's twin without one.
void DrawShapedLine(HDC dc, int32_t x, int32_t top, const std::wstring& text, const ShapedLine& line);

// Tells the glyph recorder (if any) of a line drawn in the font selected
// into `dc`; DrawShapedLine does it itself, outline drawing calls it.
void NoteDrawnGlyphs(HDC dc, const std::wstring& text, const ShapedLine& line);

// A listener told of every line DrawShapedLine draws: the text, the face
// it is drawn in and the glyph ids in visual order. For tests that compare
// the drawn glyphs with a reference shaper; none is set in the launcher.
using GlyphRecorder = std::function<void(const std::wstring& text,
                                         const std::wstring& face,
                                         const std::vector<uint16_t>& glyphs)>;
void SetGlyphRecorder(GlyphRecorder recorder);

// Whether a glyph recorder is listening: text is then drawn afresh each
// time, never from kept ink, so that it hears of every line.
bool HasGlyphRecorder();

// Everything the glyphs of the font selected into `dc` depend on, as bytes
// for a cache key: its description under the face GDI chose and that face
// file's identity (face_file.h). Empty without a font.
std::string SelectedFontKey(HDC dc);

}  // namespace ui
