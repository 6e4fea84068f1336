// The GDI+ font that draws and measures like a GDI font description: the
// family GDI+ resolves for the LOGFONT, with its weight, slant, underline
// and strike-out, at exactly the LOGFONT's em height in pixels.
//
// GDI+ made straight from a LOGFONT (GdipCreateFontFromLogfontW) takes its
// em from the face's rounded metrics under Wine: 16 px came out 17 and 15 px
// 14, so a text at 95 % was drawn at 82 % of its size at 100 % and one of
// 17 px did not shrink at all. Any thread that may use GDI+; the caller owns
// the font.
#pragma once

#include <windows.h>

#include <memory>

#include "ui/render/gdiplus_api.h"

namespace ui {

// FontStyle bits of `logfont`: bold from a weight of 600 up, italic,
// underline, strike-out.
INT GdiplusStyleOf(const LOGFONTW& logfont);

// The twin made on `dc` (which the LOGFONT's family is resolved on); null
// when GDI+ makes no font for the description. A LOGFONT that gives a cell
// height (lfHeight >= 0) keeps what GDI+ made from it.
std::unique_ptr<Gdiplus::Font> MakeGdiplusTwin(HDC dc, const LOGFONTW& logfont);

}  // namespace ui
