/*
 * Swaps a font for one of the same description in another face when its own lacks glyphs for the
 * text. FontsForText reads the font's LOGFONTW, has ChooseTextFace pick a face through
 * FaceHasGlyph, and takes the font from MakeFallback. Both the glyph bitsets and the fonts live in
 * function-local statics without a lock, so calls must stay on one thread.
 */
#include "ui/render/font_fallback.h"

#include <wchar.h>

#include <bitset>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "ui/render/font_face_choice.h"
#include "ui/render/scoped_gdi.h"

namespace ui {

namespace {

constexpr size_t kBlock = 256;
using BlockGlyphs = std::bitset<kBlock>;

// The memory DC faces are asked on; kept for the process.
HDC QueryDc() {
  static HDC dc = ::CreateCompatibleDC(nullptr);
  return dc;
}

// Lower case, so that spellings differing only in case share one entry in FaceHasGlyph's map.
std::wstring FoldedFace(const std::wstring& face) {
  std::wstring folded = face;
  for (wchar_t& c : folded)
    c = towlower(c);
  return folded;
}

// Which characters of block `block` (c / 256) the face has. A face GDI does
// not find is replaced by another one when asked for: it has none.
BlockGlyphs AskBlock(const std::wstring& face, unsigned block) {
  BlockGlyphs glyphs;
  LOGFONTW logfont = {};
  logfont.lfHeight = -16;
  logfont.lfCharSet = DEFAULT_CHARSET;
  // At most 31 characters are copied; the zeroed struct supplies the terminator.
  face.copy(logfont.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
  ScopedGdiFont font(::CreateFontIndirectW(&logfont));
  if (!font)
    return glyphs;
  HDC dc = QueryDc();
  HGDIOBJ previous = ::SelectObject(dc, font.get());
  wchar_t found_face[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, found_face);
  if (_wcsicmp(found_face, logfont.lfFaceName) == 0) {
    wchar_t characters[kBlock];
    WORD indices[kBlock] = {};
    for (size_t i = 0; i < kBlock; ++i)
      characters[i] = static_cast<wchar_t>(block * kBlock + i);
    if (::GetGlyphIndicesW(dc, characters, kBlock, indices, GGI_MARK_NONEXISTING_GLYPHS) !=
        GDI_ERROR) {
      // 0xFFFF is GDI's mark for a missing glyph and index 0 is the font's missing-glyph shape, so
      // neither counts.
      for (size_t i = 0; i < kBlock; ++i)
        glyphs[i] = indices[i] != 0xFFFF && indices[i] != 0;
    }
  }
  ::SelectObject(dc, previous);
  return glyphs;
}

// Keyed by the whole description of the fallback font.
std::map<std::string, ScopedGdiFont>& FallbackCache() {
  static std::map<std::string, ScopedGdiFont> fonts;
  return fonts;
}

TextFonts MakeFallback(LOGFONTW logfont) {
  const std::string key(reinterpret_cast<const char*>(&logfont), sizeof(logfont));
  std::map<std::string, ScopedGdiFont>& fonts = FallbackCache();
  auto found = fonts.find(key);
  if (found != fonts.end())
    return TextFonts{found->second.get()};
  // Skins reloaded with new sizes must not grow this for ever; all are
  // made again on demand.
  if (fonts.size() >= 64)
    fonts.clear();
  ScopedGdiFont made(::CreateFontIndirectW(&logfont));
  if (!made)
    return TextFonts{};
  // The handle is read before the move empties `made`; the map owns the font from then on.
  TextFonts fallback{made.get()};
  fonts.emplace(key, std::move(made));
  return fallback;
}

}  // namespace

bool FaceHasGlyph(const std::wstring& face, wchar_t c) {
  static std::map<std::pair<std::wstring, unsigned>, BlockGlyphs> known;
  // U+0E01 is 3585, so block 14, bit 1.
  const unsigned block = static_cast<unsigned>(c) / kBlock;
  auto key = std::make_pair(FoldedFace(face), block);
  auto found = known.find(key);
  // A face that is not installed is stored too, as all false, and so is not asked again.
  if (found == known.end())
    found = known.emplace(key, AskBlock(face, block)).first;
  return found->second[static_cast<unsigned>(c) % kBlock];
}

TextFonts FontsForText(const TextFonts& named, const std::wstring& text) {
  if (!named.font || !MayNeedFallback(text))
    return named;
  LOGFONTW logfont = {};
  if (::GetObjectW(named.font, sizeof(logfont), &logfont) != sizeof(logfont))
    return named;
  const std::wstring own = logfont.lfFaceName;
  const std::wstring face = ChooseTextFace(text, FallbackFaces(own), FaceHasGlyph);
  if (face.empty() || face == own)
    return named;
  // Clears the whole old name: copy writes no terminator, and MakeFallback's key takes in every
  // byte of the struct.
  std::fill(std::begin(logfont.lfFaceName), std::end(logfont.lfFaceName), L'\0');
  face.copy(logfont.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
  const TextFonts fallback = MakeFallback(logfont);
  return fallback.font ? fallback : named;
}

}  // namespace ui
