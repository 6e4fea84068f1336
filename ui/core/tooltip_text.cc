/*
 * Subclasses a tooltip window so that the texts DrawsTipText picks are painted and sized here,
 * while other texts and messages go on to the control's own procedure. TipProc answers the
 * painting messages itself, but for a size change it only rewrites the proposed box and lets the
 * control carry on. Measuring, painting and LayOutTipText share TipDrawFont and TipTextFlags; with
 * a different font or flags in one of them, the lines would no longer fit the box.
 */
#include "ui/core/tooltip_text.h"

#include <commctrl.h>

#include "ui/render/font_fallback.h"
#include "ui/render/unicode_bidi.h"

namespace ui {

namespace {

// The room the tooltip control keeps between its edge and its margins, on
// each side.
constexpr int32_t kTipEdge = 2;
constexpr UINT_PTR kSubclassId = 0x7469;  // "ti"

std::wstring TipText(HWND tip) {
  // The reported length leaves out the terminator, hence the extra character in the buffer; the
  // final resize keeps just what was copied. A length of 5 gives a buffer of 6 and a string of 5.
  const int length = ::GetWindowTextLengthW(tip);
  if (length <= 0)
    return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(tip, &text[0], length + 1)));
  return text;
}

HFONT TipFont(HWND tip) {
  return reinterpret_cast<HFONT>(::SendMessageW(tip, WM_GETFONT, 0, 0));
}

RECT TipMargins(HWND tip) {
  RECT margins = {};
  ::SendMessageW(tip, TTM_GETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
  return margins;
}

// The window size for a tip whose text takes `text_size`, with its margins,
// edge and frame.
SIZE TipWindowSize(HWND tip, const SIZE& text_size) {
  const RECT margins = TipMargins(tip);
  // Text of 100 x 20 with no margins needs a client box of 104 x 24, to which AdjustWindowRectEx
  // adds the frame. That call can move left and top below zero, so the size is the difference of
  // the edges.
  RECT box = {0, 0, text_size.cx + 2 * kTipEdge + margins.left + margins.right,
              text_size.cy + 2 * kTipEdge + margins.top + margins.bottom};
  ::AdjustWindowRectEx(&box, static_cast<DWORD>(::GetWindowLongW(tip, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongW(tip, GWL_EXSTYLE)));
  return SIZE{box.right - box.left, box.bottom - box.top};
}

void PaintTip(HWND tip, HDC dc, const std::wstring& text) {
  RECT client = {};
  ::GetClientRect(tip, &client);
  const COLORREF back = static_cast<COLORREF>(::SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0));
  const COLORREF ink = static_cast<COLORREF>(::SendMessageW(tip, TTM_GETTIPTEXTCOLOR, 0, 0));
  HBRUSH brush = ::CreateSolidBrush(back);
  ::FillRect(dc, &client, brush);
  ::DeleteObject(brush);
  // A COLORREF holds red in its low byte; the text path takes red above green and blue, with an
  // opaque alpha: 0x000080FF becomes 0xFFFF8000.
  const uint32_t argb = 0xFF000000u | (static_cast<uint32_t>(GetRValue(ink)) << 16) |
                        (static_cast<uint32_t>(GetGValue(ink)) << 8) | GetBValue(ink);
  DrawGdiText(dc, TipTextRect(tip), text, TipDrawFont(TipFont(tip), text), TipTextFlags(text),
              false, argb);
}

LRESULT CALLBACK
TipProc(HWND tip, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_PAINT: {
      const std::wstring text = TipText(tip);
      // Decided before BeginPaint, which validates the update region and would leave the control
      // nothing to paint.
      if (!DrawsTipText(text))
        break;
      PAINTSTRUCT paint = {};
      HDC dc = ::BeginPaint(tip, &paint);
      if (dc)
        PaintTip(tip, dc, text);
      ::EndPaint(tip, &paint);
      return 0;
    }
    case WM_PRINTCLIENT: {
      const std::wstring text = TipText(tip);
      if (!DrawsTipText(text) || !wparam)
        break;
      PaintTip(tip, reinterpret_cast<HDC>(wparam), text);
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      // The control sizes its box for the lines it would wrap itself; the
      // launcher's lines may wrap elsewhere.
      auto* place = reinterpret_cast<WINDOWPOS*>(lparam);
      const std::wstring text = TipText(tip);
      if (!place || (place->flags & SWP_NOSIZE) || !DrawsTipText(text))
        break;
      const int32_t max_width = static_cast<int32_t>(::SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0));
      const Rect measured = MeasureGdiText(text, TipDrawFont(TipFont(tip), text),
                                           TipTextFlags(text), max_width > 0 ? max_width : -1);
      const SIZE size = TipWindowSize(tip, SIZE{measured.Width(), measured.Height()});
      // Written into the message's own WINDOWPOS, which then goes on to the control with the new
      // size.
      place->cx = size.cx;
      place->cy = size.cy;
      if (!(place->flags & SWP_NOMOVE)) {
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof(monitor);
        if (::GetMonitorInfoW(::MonitorFromPoint(POINT{place->x, place->y},
                                                 MONITOR_DEFAULTTONEAREST),
                              &monitor)) {
          // The control keeps its own box inside the screen, but the
          // launcher's box may be wider or taller than the one it placed.
          const Point inside = PlaceInside(Point{place->x, place->y},
                                           Size{size.cx, size.cy}, Rect(monitor.rcWork));
          place->x = inside.x;
          place->y = inside.y;
        }
      }
      break;
    }
    // A subclass has to be removed before its window is gone; the message still reaches the
    // control for its own clean-up.
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(tip, TipProc, kSubclassId);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(tip, message, wparam, lparam);
}

}  // namespace

HFONT TipDrawFont(HFONT font, const std::wstring& text) {
  return FontsForText(TextFonts{font}, text).font;
}

bool TipReadsRightToLeft(const std::wstring& text) {
  return FirstStrongIsRightToLeft(text);
}

bool TipWrapsByDictionary(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c >= 0x0E00 && c <= 0x0E7F)  // Thai
      return true;
  }
  return false;
}

bool DrawsTipText(const std::wstring& text) {
  return TipReadsRightToLeft(text) || TipWrapsByDictionary(text);
}

uint32_t TipTextFlags(const std::wstring& text) {
  // Without DT_NOPREFIX an ampersand in the text would be taken as a mnemonic mark.
  return DT_WORDBREAK | DT_NOPREFIX | (TipReadsRightToLeft(text) ? DT_RIGHT : DT_LEFT);
}

std::vector<PlacedLine> LayOutTipText(const std::wstring& text,
                                      HFONT font,
                                      const Rect& text_rect,
                                      int32_t* line_height) {
  return LayoutShapedText(text, SmoothFont(TipDrawFont(font, text)), text_rect, TipTextFlags(text),
                          false, 0, line_height);
}

Rect TipTextRect(HWND tip) {
  RECT client = {};
  ::GetClientRect(tip, &client);
  // The reverse of TipWindowSize: a client area 104 wide with no margins leaves 2 to 102, the 100
  // the text measured.
  const RECT margins = TipMargins(tip);
  return Rect(client.left + kTipEdge + margins.left, client.top + kTipEdge + margins.top,
              client.right - kTipEdge - margins.right, client.bottom - kTipEdge - margins.bottom);
}

// Calling it again for the same tip adds no second layer, as the procedure and id match. It has to
// run on the tip's own thread, because SetWindowSubclass does not work across threads.
bool DrawTipTextInReadingOrder(HWND tip) {
  return tip && ::SetWindowSubclass(tip, TipProc, kSubclassId, 0) != FALSE;
}

}  // namespace ui
