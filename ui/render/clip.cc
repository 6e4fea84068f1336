/*
 * Intersects a DC's clip region with a rectangle or rounded rectangle, using the DC's own state
 * stack for undoing it. Each clip pushes one state, so every one made needs one ClearClip on the
 * same DC.
 */
#include "ui/render/clip.h"

namespace ui {
namespace {

// Regions are in device coordinates: shift by the negated window origin.
Rect ToDevice(HDC dc, const Rect& rect) {
  // With the origin at (10, 20), a left of 15 becomes 5.
  POINT origin = {};
  GetWindowOrgEx(dc, &origin);
  return Rect(rect.left - origin.x, rect.top - origin.y, rect.right - origin.x,
              rect.bottom - origin.y);
}

void SelectNarrower(HDC dc, HRGN region) {
  SaveDC(dc);
  ExtSelectClipRgn(dc, region, RGN_AND);
  // The DC works with a copy of the region, so ours can go.
  if (region)
    DeleteObject(region);
}

}  // namespace

void GdiClip::CreateClip(HDC dc, const Rect& rect) {
  if (!dc)
    return;
  const RECT device = ToDevice(dc, rect).ToRECT();
  SelectNarrower(dc, CreateRectRgnIndirect(&device));
}

void GdiClip::CreateRoundClip(HDC dc,
                              const Rect& rect,
                              int32_t corner_width,
                              int32_t corner_height) {
  if (!dc)
    return;
  const Rect d = ToDevice(dc, rect);
  SelectNarrower(dc, CreateRoundRectRgn(d.left, d.top, d.right + 1, d.bottom + 1, corner_width,
                                        corner_height));
}

void GdiClip::ClearClip(HDC dc) {
  if (dc)
    RestoreDC(dc, -1);
}

}  // namespace ui
