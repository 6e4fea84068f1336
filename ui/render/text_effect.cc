/*
 * Paints shaped text as a single GDI+ path: the glyph outlines of all laid-out lines are
 * collected, stroked from the widest pen to the narrowest, then filled with a solid colour or a
 * diagonal gradient. SetGradient and AddOutline only prepare state that DrawText reads, so they
 * must precede the draw they are meant to affect, in either order. A private memory DC holding the
 * smooth font serves shaping, metrics and outlines, while the caller's graphics receives just the
 * strokes and the fill.
 */
#include "ui/render/text_effect.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/core/skin_limits.h"
#include "ui/render/gdi_text.h"
#include "ui/render/gdiplus_holder.h"
#include "ui/render/glyph_outline.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/shaped_text.h"

namespace ui {

namespace G = Gdiplus::DllExports;

std::vector<uint32_t> SplitOutlineColors(uint32_t a, uint32_t b, int32_t n) {
  std::vector<uint32_t> colors;
  if (n <= 0 || n > kMaxOutlineEntries)
    return colors;
  // For n = 5 the integer halves give two entries of a and three of b, so pens 1 and 2 use a and
  // pens 3 to 5 use b.
  colors.assign(n / 2, a);
  colors.insert(colors.end(), n - n / 2, b);
  return colors;
}

std::vector<uint32_t> GradientOutlineColors(uint32_t a, uint32_t b, int32_t n) {
  std::vector<uint32_t> colors;
  if (n <= 0 || n > kMaxOutlineEntries)
    return colors;
  Gdiplus::GpBitmap* bitmap = nullptr;
  // With a null buffer GDI+ allocates and owns the pixels, and the stride of 0 is not used.
  if (G::GdipCreateBitmapFromScan0(n, 1, 0, PixelFormat32bppARGB, nullptr, &bitmap) !=
      Gdiplus::Ok) {
    return colors;
  }
  ScopedImage image(bitmap);
  Gdiplus::GpGraphics* graphics = nullptr;
  if (G::GdipGetImageGraphicsContext(bitmap, &graphics) == Gdiplus::Ok) {
    ScopedGraphics owned(graphics);
    const Gdiplus::RectF area(0, 0, static_cast<Gdiplus::REAL>(n), 1);
    Gdiplus::GpLineGradient* gradient = nullptr;
    G::GdipCreateLineBrushFromRect(&area, a, b, Gdiplus::LinearGradientModeHorizontal,
                                   Gdiplus::WrapModeTile, &gradient);
    ScopedBrush brush(gradient);
    if (brush)
      G::GdipFillRectangleI(graphics, brush.get(), 0, 0, n, 1);
  }
  colors.reserve(n);
  // Runs whether or not the fill succeeded, so once the bitmap exists the list has n entries and
  // the outline keeps its width.
  for (int32_t x = 0; x < n; ++x) {
    Gdiplus::ARGB pixel = 0;
    G::GdipBitmapGetPixel(bitmap, x, 0, &pixel);
    colors.push_back(pixel | 0xFF000000u);
  }
  return colors;
}

// The ratios are kept as fractions and multiplied by the text rectangle at draw time, so the
// gradient follows the size of whatever rectangle is passed.
void TextEffect_GdiPlus::SetGradient(uint32_t color1,
                                     uint32_t color2,
                                     float width_ratio,
                                     float height_ratio) {
  gradient_ = true;
  gradient_color1_ = color1;
  gradient_color2_ = color2;
  width_ratio_ = width_ratio;
  height_ratio_ = height_ratio;
}

// Replaces any earlier outline. A count out of range leaves an empty list: nothing is stroked and
// GetOutlineWidth gives 0. The gradient variant paints a bitmap here, so GDI+ must already be
// running at this call, not just at the draw.
void TextEffect_GdiPlus::AddOutline(uint32_t color1,
                                    uint32_t color2,
                                    int32_t count,
                                    bool gradient) {
  outline_ = true;
  outline_colors_ = gradient ? GradientOutlineColors(color1, color2, count)
                             : SplitOutlineColors(color1, color2, count);
}

void TextEffect_GdiPlus::DrawText(const Rect& rect,
                                  const std::wstring& text,
                                  uint32_t color,
                                  Gdiplus::GpGraphics* graphics,
                                  HFONT font,
                                  uint32_t dt_flags,
                                  bool line_limit) {
  if (!graphics || !font)
    return;
  HFONT smooth = SmoothFont(font);
  Gdiplus::GpPath* path_handle = nullptr;
  G::GdipCreatePath(Gdiplus::FillModeWinding, &path_handle);
  ScopedPath path(path_handle);
  ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
  if (!smooth || !path || !dc)
    return;
  int32_t line_height = 0;
  // Layout gets the same font and spacing as the shaping below; if they differed, the placed lines
  // would not match the glyphs put on them.
  const std::vector<PlacedLine> lines =
      LayoutShapedText(text, smooth, rect, dt_flags, line_limit, spacing_, &line_height);
  HGDIOBJ previous = ::SelectObject(dc.get(), smooth);
  TEXTMETRICW metrics = {};
  ::GetTextMetricsW(dc.get(), &metrics);
  for (const PlacedLine& line : lines) {
    const std::shared_ptr<const ShapedLine> shaped =
        ShapeLine(dc.get(), line.text, line.runs, spacing_);
    NoteDrawnGlyphs(dc.get(), line.text, *shaped);
    // Glyph outlines are placed from the baseline while line.y is the top of the line: y 10 with
    // an ascent of 12 gives 22.
    const float baseline = static_cast<float>(line.y + metrics.tmAscent);
    for (const ShapedGlyph& glyph : shaped->glyphs) {
      // All glyphs go into the path before anything is painted, so one letter's outline cannot
      // cover a neighbour's fill.
      AddGlyphOutline(dc.get(), glyph.id, static_cast<float>(line.x) + glyph.DrawnX(),
                      baseline + static_cast<float>(glyph.y), path.get());
    }
  }
  ::SelectObject(dc.get(), previous);

  if (outline_) {
    // Widest first, so that each narrower stroke leaves a ring of the one beneath. A pen is
    // centred on the path: with three colours, the width 3 stroke reaches 1.5 units outwards and
    // shows only beyond the 1 unit covered by width 2. The fill later hides the inner halves.
    // Counting from size down to 1 keeps the unsigned k from wrapping and skips an empty list.
    for (size_t k = outline_colors_.size(); k >= 1; --k) {
      Gdiplus::GpPen* pen_handle = nullptr;
      G::GdipCreatePen1(outline_colors_[k - 1], static_cast<Gdiplus::REAL>(k), Gdiplus::UnitWorld,
                        &pen_handle);
      ScopedPen pen(pen_handle);
      if (!pen)
        continue;
      // Mitred joins would throw spikes out of sharp glyph corners at the larger widths.
      G::GdipSetPenLineJoin(pen.get(), Gdiplus::LineJoinRound);
      G::GdipDrawPath(graphics, pen.get(), path.get());
    }
  }

  ScopedBrush brush;
  if (gradient_) {
    // With the default ratios a 200 x 50 rectangle gives a 60 x 15 tile, which WrapModeTile
    // repeats across the text.
    const Gdiplus::RectF area(static_cast<Gdiplus::REAL>(rect.left),
                              static_cast<Gdiplus::REAL>(rect.top), rect.Width() * width_ratio_,
                              rect.Height() * height_ratio_);
    Gdiplus::GpLineGradient* gradient = nullptr;
    G::GdipCreateLineBrushFromRect(&area, gradient_color1_, gradient_color2_,
                                   Gdiplus::LinearGradientModeForwardDiagonal,
                                   Gdiplus::WrapModeTile, &gradient);
    brush.reset(gradient);
  } else {
    Gdiplus::GpSolidFill* fill = nullptr;
    G::GdipCreateSolidFill(color, &fill);
    brush.reset(fill);
  }
  if (brush)
    G::GdipFillPath(graphics, brush.get(), path.get());
}

}  // namespace ui
