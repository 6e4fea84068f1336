// Decorated text (ui::ITextEffect, implemented by ui::TextEffect_GdiPlus):
// the text is laid out and shaped as plain text is (gdi_text.h,
// shaped_text.h), its shaped glyphs' outlines become a GDI+ path, stroked by
// outline pens of decreasing width and then filled with the text colour or a
// linear gradient. Character spacing goes between clusters as the shaper
// adds it (never between joined Arabic letters, never between a mark and its
// letter).
//
// Owned by the label that carries "gradient_text" or "gradient_outline";
// drawn through the render context's DrawTextWithEffect, which lends the
// graphics and the font for the call. UI thread only.
#pragma once

#include <windows.h>

#include <stdint.h>
#include "ui/render/gdiplus_api.h"

#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "ui/render/geometry.h"

namespace ui {

// Outline colours without gradient: the first n / 2 are `a`, the rest `b`;
// entry k is drawn with a pen of width k + 1. None for n <= 0 or above
// kMaxOutlineEntries.
std::vector<uint32_t> SplitOutlineColors(uint32_t a, uint32_t b, int32_t n);
// With gradient: the n pixels of a horizontal linear gradient from `a` to `b`
// painted into an n x 1 bitmap, alpha forced opaque. None for n <= 0 (there
// is no bitmap to paint) or above kMaxOutlineEntries. Needs GDI+ running.
std::vector<uint32_t> GradientOutlineColors(uint32_t a, uint32_t b, int32_t n);

class ITextEffect : public pbase::SupportWeakCallback {
 public:
  ~ITextEffect() override = default;
  virtual void SetGradient(uint32_t color1,
                           uint32_t color2,
                           float width_ratio,
                           float height_ratio) = 0;
  virtual void AddOutline(uint32_t color1, uint32_t color2, int32_t count, bool gradient) = 0;
  virtual void SetCharacterSpacing(int32_t spacing) = 0;
  virtual int32_t GetCharacterSpacing() const = 0;
  // How far the outline reaches beyond the letters, in pixels (0 without).
  virtual int32_t GetOutlineWidth() const = 0;
  // Draws `text` in `rect` laid out by the DT_* flags, in `font` (the GDI
  // font of the text, fallback face already chosen, plain or smooth as the
  // text is measured in), onto `graphics`.
  virtual void DrawText(const Rect& rect,
                        const std::wstring& text,
                        uint32_t color,
                        Gdiplus::GpGraphics* graphics,
                        HFONT font,
                        uint32_t dt_flags,
                        bool line_limit) = 0;
};

class TextEffect_GdiPlus : public ITextEffect {
 public:
  TextEffect_GdiPlus() = default;
  ~TextEffect_GdiPlus() override = default;

  void SetGradient(uint32_t color1,
                   uint32_t color2,
                   float width_ratio,
                   float height_ratio) override;
  void AddOutline(uint32_t color1, uint32_t color2, int32_t count, bool gradient) override;
  void SetCharacterSpacing(int32_t spacing) override { spacing_ = spacing; }
  int32_t GetCharacterSpacing() const override { return spacing_; }
  int32_t GetOutlineWidth() const override {
    return outline_ ? static_cast<int32_t>(outline_colors_.size()) : 0;
  }
  void DrawText(const Rect& rect,
                const std::wstring& text,
                uint32_t color,
                Gdiplus::GpGraphics* graphics,
                HFONT font,
                uint32_t dt_flags,
                bool line_limit) override;

  const std::vector<uint32_t>& outline_colors() const { return outline_colors_; }
  bool has_outline() const { return outline_; }

 private:
  bool outline_ = false;
  std::vector<uint32_t> outline_colors_;
  bool gradient_ = false;
  uint32_t gradient_color1_ = 0;
  uint32_t gradient_color2_ = 0;
  float width_ratio_ = 0.3f;
  float height_ratio_ = 0.3f;
  int32_t spacing_ = 0;
};

}  // namespace ui
