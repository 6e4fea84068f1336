// A HarfBuzz font at one size of one GDI font whose glyph advances are the
// whole pixels GDI steps by when it draws each glyph at that size (the
// advance of the hinted bitmap it draws), while glyph choice, kerning and
// mark offsets stay the face's tables' own. GDI draws every glyph as a
// bitmap hinted for its own advance; placed by the face's unhinted advances
// instead, the gaps between the letters of a small text came out a pixel
// too wide here and too narrow there, and a face GDI emboldens crowded its
// letters.
//
// The advances are read through the DC the text is shaped for, which holds
// the GDI font, and kept per glyph; a glyph GDI gives no metrics for, and a
// mark (no advance in the face), keep the face's. The HintedFont owns its
// HarfBuzz font and holds a reference to the unhinted one it is made from.
// UI thread only.
#pragma once

#include <windows.h>

#include <hb.h>

#include <unordered_map>

namespace ui {

class HintedFont {
 public:
  // A font over `unhinted` (the face at the size, in 1/64 px, its ppem
  // set), which it keeps a reference to.
  explicit HintedFont(hb_font_t* unhinted);
  ~HintedFont();
  HintedFont(const HintedFont&) = delete;
  HintedFont& operator=(const HintedFont&) = delete;

  // Where glyph `glyph`'s ink, as GDI draws it at this size, begins and
  // ends, in 1/64 pixel from its origin; false for a glyph without ink (a
  // space) or one GDI gives no metrics for. Only while a Binding lasts.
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
  static hb_font_funcs_t* Funcs();
  static void Advances(hb_font_t* font,
                       void* font_data,
                       unsigned count,
                       const hb_codepoint_t* first_glyph,
                       unsigned glyph_stride,
                       hb_position_t* first_advance,
                       unsigned advance_stride,
                       void* user_data);
  hb_position_t AdvanceOf(hb_codepoint_t glyph);
  // What GDI gives for `glyph` in the format it draws in, read once.
  struct Drawn {
    bool known = false;  // GDI gave metrics
    hb_position_t advance = 0;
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
