// One GDI font's face at its size as the shaper sees it: the HarfBuzz font
// to shape with, whose advances are the face's own, unrounded (the font's
// design: GDI's whole-pixel advances, each rounded glyph by glyph, ran
// words together at 11 px where a 2.46 px space and the letter before it
// both rounded down), and each glyph's ink as GDI draws it at that size
// (its hinted bitmap at a whole-pixel origin), which keeps the words of a
// line apart where a letter's ink reaches into a word space when the glyphs
// are drawn by GDI (a face FreeType cannot read, glyph_raster.h).
//
// Positions are in 1/kUnitsPerPixel pixel. The ink is read through the DC
// the text is shaped for, which holds the GDI font, and kept per glyph. The
// HintedFont owns its HarfBuzz font and holds a reference to the face's
// font at the size it is made from. UI thread only.
#pragma once

#include <windows.h>

#include <hb.h>

#include <stdint.h>

#include <unordered_map>

namespace ui {

// The unit of the shaper's positions, per pixel: fine enough that a line's
// sum of advances stays the font's own to a hundredth of a pixel.
constexpr int32_t kUnitsPerPixel = 1024;

class HintedFont {
 public:
  // A font over `unhinted` (the face at the size, in kUnitsPerPixel, its
  // ppem set), which it keeps a reference to.
  explicit HintedFont(hb_font_t* unhinted);
  ~HintedFont();
  HintedFont(const HintedFont&) = delete;
  HintedFont& operator=(const HintedFont&) = delete;

  // Where glyph `glyph`'s ink, as GDI draws it at this size, begins and
  // ends, in 1/kUnitsPerPixel pixel from its origin; false for a glyph
  // without ink (a space) or one GDI gives no metrics for. Only while a
  // Binding lasts.
  bool InkSpan(hb_codepoint_t glyph, hb_position_t* left, hb_position_t* right);

  // The font to shape with while the GDI font it stands for is selected
  // into `dc`, for as long as the Binding lasts.
  class Binding {
   public:
    Binding(HintedFont* font, HDC dc) : font_(font) { font_->dc_ = dc; }
    ~Binding() { font_->dc_ = nullptr; }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    hb_font_t* get() const { return font_->font_; }

   private:
    HintedFont* font_;
  };

 private:
  // Whether GDI draws this font's glyphs black and white (no smoothing),
  // hinted across as well as up and down. Only while a Binding lasts.
  bool DrawnBlackAndWhite();

  // What GDI gives for `glyph` in the format it draws in, read once.
  struct Drawn {
    bool ink = false;
    hb_position_t ink_left = 0;
    hb_position_t ink_right = 0;
  };
  const Drawn& DrawnGlyph(hb_codepoint_t glyph);

  hb_font_t* font_ = nullptr;
  HDC dc_ = nullptr;
  // The GetGlyphOutline format of the bitmaps GDI draws this font's glyphs
  // in; 0 until known.
  UINT format_ = 0;
  std::unordered_map<hb_codepoint_t, Drawn> drawn_;
};

}  // namespace ui
