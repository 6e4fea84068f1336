/*
 * Makes the font in two steps: GDI+ resolves the LOGFONT on the DC, then the family it found is
 * used for a second font sized in pixels, with the first as the fallback if a later step fails.
 */
#include "ui/render/gdiplus_font_twin.h"

namespace ui {

INT GdiplusStyleOf(const LOGFONTW& logfont) {
  INT style = Gdiplus::FontStyleRegular;
  if (logfont.lfWeight >= FW_SEMIBOLD)
    style |= Gdiplus::FontStyleBold;
  if (logfont.lfItalic)
    style |= Gdiplus::FontStyleItalic;
  if (logfont.lfUnderline)
    style |= Gdiplus::FontStyleUnderline;
  if (logfont.lfStrikeOut)
    style |= Gdiplus::FontStyleStrikeout;
  return style;
}

std::unique_ptr<Gdiplus::Font> MakeGdiplusTwin(HDC dc, const LOGFONTW& logfont) {
  std::unique_ptr<Gdiplus::Font> resolved(new Gdiplus::Font(dc, &logfont));
  if (resolved->GetLastStatus() != Gdiplus::Ok)
    return nullptr;
  // Only a negative lfHeight states an em height; zero or a cell height gives no em to pass on
  // below.
  if (logfont.lfHeight >= 0)
    return resolved;
  Gdiplus::FontFamily family;
  if (resolved->GetFamily(&family) != Gdiplus::Ok)
    return resolved;
  // An lfHeight of -16 becomes an em of 16 pixels; the family carries no style, so the style is
  // worked out again from the LOGFONT.
  std::unique_ptr<Gdiplus::Font> exact(
      new Gdiplus::Font(&family, static_cast<Gdiplus::REAL>(-logfont.lfHeight),
                        GdiplusStyleOf(logfont), Gdiplus::UnitPixel));
  if (exact->GetLastStatus() != Gdiplus::Ok)
    return resolved;
  return exact;
}

}  // namespace ui
