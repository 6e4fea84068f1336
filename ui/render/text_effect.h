// Decorated text (ui::ITextEffect, implemented by ui::TextEffect_GdiPlus):
// the text becomes a GDI+ path, stroked by outline pens of decreasing width
// and then filled with the text colour or a linear gradient. With a positive
// character spacing the text is laid out cluster by cluster (Thai marks kept
// on their consonant, Arabic in joining runs, right to left when the format
// aligns far). Where GDI+ does not shape path text (Wine), Arabic is handed
// to it in joined presentation forms and visual order.
//
// Owned by the label that carries "gradient_text" or "gradient_outline";
// drawn through the render context's DrawTextWithEffect, which lends the
// graphics, font and format for the call. UI thread only.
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

// Whether this process's GDI+ shapes and orders Arabic in path text
// (Windows does, Wine 8 does not): measured once with `family` by comparing
// a joined pair of letters with its presentation forms; true while no font
// with Arabic glyphs has told. Needs GDI+ running.
bool PathTextIsShaped(Gdiplus::GpFontFamily* family);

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
  virtual void DrawText(const Rect& rect,
                        const std::wstring& text,
                        uint32_t color,
                        Gdiplus::GpGraphics* graphics,
                        Gdiplus::GpFont* font,
                        Gdiplus::GpStringFormat* format) = 0;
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
                Gdiplus::GpFont* font,
                Gdiplus::GpStringFormat* format) override;

  const std::vector<uint32_t>& outline_colors() const { return outline_colors_; }
  bool has_outline() const { return outline_; }
  // The lines of clusters of the last spaced draw.
  const std::vector<std::vector<std::wstring>>& lines() const { return lines_; }

 private:
  // Adds the clusters of `lines_` to `path` from the rectangle's edge.
  void AddSpacedText(const Rect& rect,
                     Gdiplus::GpGraphics* graphics,
                     Gdiplus::GpFont* font,
                     Gdiplus::GpStringFormat* format,
                     Gdiplus::GpFontFamily* family,
                     Gdiplus::REAL em_size,
                     Gdiplus::GpPath* path);

  bool outline_ = false;
  std::vector<uint32_t> outline_colors_;
  bool gradient_ = false;
  uint32_t gradient_color1_ = 0;
  uint32_t gradient_color2_ = 0;
  float width_ratio_ = 0.3f;
  float height_ratio_ = 0.3f;
  int32_t space_width_ = -1;
  int32_t spacing_ = 0;
  std::wstring cached_text_;
  std::vector<std::vector<std::wstring>> lines_;
};

}  // namespace ui
