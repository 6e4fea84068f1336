// Font fallback for the render context: the fonts to draw and measure a text
// with when the named font's face lacks glyphs for it. The whole text goes
// to one face (the choice is font_face_choice.h's), with the named font's
// size, weight, italic and underline, so drawing and measuring agree.
//
// Which glyphs a face has is asked of GDI (GetGlyphIndicesW on a memory DC)
// once per face and block of 256 characters and kept for the process. The
// fallback fonts are made on first use and owned by a cache kept per font
// description; the returned handles stay
// valid until the cache drops them, which it only does while making another
// (so never during one draw). Thread 0 only.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

struct TextFonts {
  HFONT font = nullptr;
};

// The fonts that draw `text` named in `named` (the registered font's GDI
// font): `named` itself when its face has every glyph the text
// needs (always for ASCII text, without asking any font), else the same
// look in the chosen fallback face.
TextFonts FontsForText(const TextFonts& named, const std::wstring& text);

// Whether the installed face `face` has a glyph for `c`; false for a face
// that is not installed (GDI would draw another in its place).
bool FaceHasGlyph(const std::wstring& face, wchar_t c);

}  // namespace ui
