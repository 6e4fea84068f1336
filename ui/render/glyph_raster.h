// Glyphs rasterised by FreeType from the very font file GDI has selected,
// at a quarter-pixel phase across: GDI draws a glyph only at a whole
// pixel, which at 11-13 px took up to a pixel from a word space or added
// one between two letters. Hinted up and down as GDI hints them (the
// face's own program where it has one, else the autohinter's vertical fit,
// never moved across), smoothed in grey unless the font asks for plain
// text, emboldened or slanted where GDI would make a face of the weight or
// slant asked for. Coverage is kept per face, size, style, mode, glyph and
// phase, bounded in bytes.
//
// One process-wide instance owns the FreeType library, each face's file
// bytes and its FreeType face; the coverage handed out holds until the next
// call. UI thread only.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/render/glyph_coverage.h"

namespace ui {

// How a face is hinted and smoothed at a size.
struct RasterMode {
  bool light = false;  // hinted up and down only (a face without a program of its own)
  bool mono = false;   // black and white

  bool operator==(const RasterMode& other) const {
    return light == other.light && mono == other.mono;
  }
};

// The mode for a face with or without a hinting program of its own, in a
// font asking for plain (unsmoothed) text or not.
RasterMode ChooseRasterMode(bool has_hinting_program, bool asked_plain);

class GlyphRaster {
 public:
  static GlyphRaster& Get();

  // Whether FreeType takes `bytes` as a face: a font file it cannot read
  // (truncated, damaged, a collection, not a font at all) is left to GDI.
  static bool AcceptsFaceFile(const std::vector<uint8_t>& bytes);

  // Takes the font selected into `dc` for the glyphs that follow; false
  // where FreeType cannot load its face (the caller draws them with GDI).
  bool Select(HDC dc);

  // The coverage of `glyph` of the selected font with its origin
  // `quarter` quarters of a pixel right of a whole pixel; null when there is
  // none (no outline, or no font selected).
  const GlyphCoverage* Coverage(uint16_t glyph, uint8_t quarter);

  // The bytes the kept coverage takes.
  size_t CoverageBytes() const;

  GlyphRaster(const GlyphRaster&) = delete;
  GlyphRaster& operator=(const GlyphRaster&) = delete;
  ~GlyphRaster();

 private:
  GlyphRaster();
  struct Library;
  struct Face;
  struct Selection;
  std::unique_ptr<Library> library_;
  std::unique_ptr<Selection> selected_;
};

}  // namespace ui
