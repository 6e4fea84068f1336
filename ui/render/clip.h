// Narrows a DC's clip region (ui::IClip, implemented by ui::GdiClip).
// Clips nest like brackets: each CreateClip or CreateRoundClip saves the DC
// state before narrowing, and ClearClip restores the last saved state.
// Rectangles are in logical coordinates (the DC's window origin applies).
#pragma once

#include <windows.h>

#include "base/weak_callback.h"
#include "ui/render/geometry.h"

namespace ui {

class IClip : public pbase::SupportWeakCallback {
 public:
  ~IClip() override = default;
  virtual void CreateClip(HDC dc, const Rect& rect) = 0;
  virtual void CreateRoundClip(HDC dc,
                               const Rect& rect,
                               int32_t corner_width,
                               int32_t corner_height) = 0;
  virtual void ClearClip(HDC dc) = 0;
};

class GdiClip : public IClip {
 public:
  void CreateClip(HDC dc, const Rect& rect) override;
  void CreateRoundClip(HDC dc,
                       const Rect& rect,
                       int32_t corner_width,
                       int32_t corner_height) override;
  void ClearClip(HDC dc) override;
};

}  // namespace ui
