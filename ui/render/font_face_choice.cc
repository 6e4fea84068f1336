/*
 * Picks one face for a whole text by counting, face by face, the characters that need a glyph and
 * those the oracle finds. NeedsGlyph keeps controls, surrogates and invisible marks out of both
 * counts, and the order of FallbackFaces decides between equals.
 */
#include "ui/render/font_face_choice.h"

#include <wchar.h>

#include <algorithm>

namespace ui {

bool NeedsGlyph(wchar_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0))
    return false;  // controls: line feeds, tabs
  if (c >= 0xD800 && c <= 0xDFFF)
    return false;
  // Zero-width space and joiners, direction marks and embeddings, isolates,
  // word joiner, byte order mark: no face needs to draw them.
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
      (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF) {
    return false;
  }
  return true;
}

bool MayNeedFallback(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0x80; });
}

std::vector<std::wstring> FallbackFaces(const std::wstring& face) {
  static const wchar_t* const kFallbacks[] = {
      L"Tahoma",      L"Loma",      L"Tarnvale Sans CN Regular", L"Microsoft Sans Serif",
      L"DejaVu Sans", L"Noto Sans",
  };
  std::vector<std::wstring> faces;
  faces.push_back(face);
  for (const wchar_t* fallback : kFallbacks) {
    if (_wcsicmp(fallback, face.c_str()) != 0)
      faces.push_back(fallback);
  }
  return faces;
}

std::wstring ChooseTextFace(const std::wstring& text,
                            const std::vector<std::wstring>& faces,
                            const GlyphOracle& has_glyph) {
  const std::wstring* best = nullptr;
  size_t best_found = 0;
  for (const std::wstring& face : faces) {
    size_t found = 0;
    size_t needed = 0;
    for (wchar_t c : text) {
      if (!NeedsGlyph(c))
        continue;
      ++needed;
      if (has_glyph(face, c))
        ++found;
    }
    // Also true at 0 of 0, so a text that needs no glyphs keeps the first face.
    if (found == needed)
      return face;
    // Strictly more, so with 3, 5 and 5 found of 6 the second face stays best; the null test lets
    // a face with 0 found be taken.
    if (!best || found > best_found) {
      best = &face;
      best_found = found;
    }
  }
  return best ? *best : std::wstring();
}

}  // namespace ui
