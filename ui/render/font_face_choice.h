// Which face draws a text: the font's own face when it has a glyph for every
// character, else the first face of a fallback list that has them all, else
// the one that has the most. Windows' GDI and GDI+ fall back like this by
// themselves; Wine's do not, and a face that lacks a script (the CJK face
// the launcher prefers has no Arabic or Thai) draws empty boxes.
//
// Plain functions over a glyph oracle, so the choice is tested without a
// device context; font_fallback.h asks the real fonts. Any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {

// Whether the face named first has a glyph for the character (a UTF-16 code
// unit of the Basic Multilingual Plane).
using GlyphOracle = std::function<bool(const std::wstring& face, wchar_t c)>;

// Whether `c` needs a glyph of its own: not line breaks, tabs and other
// control characters, nor the invisible direction and joining marks, nor
// half of a surrogate pair (faces are not asked about the planes above).
bool NeedsGlyph(wchar_t c);

// Whether a text can need another face than the one it is named in at all:
// a text of ASCII only never does (every face the skins name has it), and
// it costs no more than a look at each character.
bool MayNeedFallback(const std::wstring& text);

// The faces tried for a font of `face`, in order: `face` itself, then
// "Tahoma" (Latin Extended, Greek, Cyrillic, Arabic, Hebrew), "Loma" (Thai),
// "Tarnvale Sans CN Regular" (CJK), then a few broad faces; none twice.
std::vector<std::wstring> FallbackFaces(const std::wstring& face);

// The face of `faces` to draw `text` with: the first with a glyph for every
// character that needs one; without such, the one with the most (the
// earlier on a tie). Empty for an empty list.
std::wstring ChooseTextFace(const std::wstring& text,
                            const std::vector<std::wstring>& faces,
                            const GlyphOracle& has_glyph);

}  // namespace ui
