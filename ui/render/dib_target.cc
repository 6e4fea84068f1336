#include "ui/render/dib_target.h"

#include <stddef.h>
#include <stdint.h>

namespace ui {
namespace {

// Whether the first row of the bits of the 32-bit DIB selected into `dc`
// is the picture's top row. The header GDI reports does not tell (Wine
// gives a top-down DIB's height as positive), so a pixel tells: the first
// one in memory is marked and read back through GDI at the device's top
// left corner, then restored.
bool FirstRowIsTop(HDC dc, uint32_t* bits, uint32_t* last_row) {
  ::GdiFlush();
  const uint32_t saved = bits[0];
  const uint32_t saved_last = last_row[0];
  // Differs from what was there in every channel, and the last row's first
  // pixel differs from it.
  const uint32_t marker = (saved ^ 0x00808080u) & 0x00FFFFFFu;
  if (last_row != bits)
    last_row[0] = marker ^ 0x00FFFFFFu;
  bits[0] = marker;
  const int state = ::SaveDC(dc);
  ::SelectClipRgn(dc, nullptr);
  ::SetMapMode(dc, MM_TEXT);
  ::SetWindowOrgEx(dc, 0, 0, nullptr);
  ::SetViewportOrgEx(dc, 0, 0, nullptr);
  const COLORREF seen = ::GetPixel(dc, 0, 0);
  ::RestoreDC(dc, state);
  bits[0] = saved;
  last_row[0] = saved_last;
  return seen == RGB((marker >> 16) & 0xFF, (marker >> 8) & 0xFF, marker & 0xFF);
}

}  // namespace

bool DibTargetOf(HDC dc, PixelTarget* target, POINT* origin) {
  HBITMAP bitmap = static_cast<HBITMAP>(::GetCurrentObject(dc, OBJ_BITMAP));
  DIBSECTION section = {};
  if (!bitmap || ::GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) ||
      section.dsBm.bmBits == nullptr || section.dsBm.bmBitsPixel != 32 ||
      section.dsBm.bmWidth <= 0 || section.dsBm.bmHeight <= 0)
    return false;
  if (::GetMapMode(dc) != MM_TEXT)
    return false;
  if (::GetGraphicsMode(dc) == GM_ADVANCED) {
    XFORM transform = {};
    if (!::GetWorldTransform(dc, &transform) || transform.eM11 != 1.0f || transform.eM12 != 0.0f ||
        transform.eM21 != 0.0f || transform.eM22 != 1.0f || transform.eDx != 0.0f ||
        transform.eDy != 0.0f)
      return false;
  }
  POINT zero = {0, 0};
  if (!::LPtoDP(dc, &zero, 1))
    return false;
  *origin = zero;
  const ptrdiff_t row = section.dsBm.bmWidthBytes / 4;
  uint32_t* bits = static_cast<uint32_t*>(section.dsBm.bmBits);
  const bool bottom_up =
      !FirstRowIsTop(dc, bits, bits + static_cast<ptrdiff_t>(section.dsBm.bmHeight - 1) * row);
  target->width = section.dsBm.bmWidth;
  target->height = section.dsBm.bmHeight;
  target->top_row = bottom_up ? bits + (target->height - 1) * row : bits;
  target->row_step = bottom_up ? -row : row;
  RECT clip = {};
  const int kind = ::GetClipBox(dc, &clip);
  if (kind == ERROR)
    return false;
  if (kind == NULLREGION) {
    target->clip_left = target->clip_top = target->clip_right = target->clip_bottom = 0;
    return true;
  }
  target->clip_left = clip.left + zero.x;
  target->clip_top = clip.top + zero.y;
  target->clip_right = clip.right + zero.x;
  target->clip_bottom = clip.bottom + zero.y;
  return true;
}

}  // namespace ui
