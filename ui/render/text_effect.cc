#include "ui/render/text_effect.h"

#include <algorithm>
#include <cmath>

#include "ui/core/skin_limits.h"
#include "ui/render/bidi_text.h"
#include "ui/render/gdiplus_holder.h"
#include "ui/render/text_runs.h"

namespace ui {

namespace G = Gdiplus::DllExports;

std::vector<uint32_t> SplitOutlineColors(uint32_t a, uint32_t b, int32_t n) {
  std::vector<uint32_t> colors;
  if (n <= 0 || n > kMaxOutlineEntries)
    return colors;
  colors.assign(n / 2, a);
  colors.insert(colors.end(), n - n / 2, b);
  return colors;
}

std::vector<uint32_t> GradientOutlineColors(uint32_t a, uint32_t b, int32_t n) {
  std::vector<uint32_t> colors;
  if (n <= 0 || n > kMaxOutlineEntries)
    return colors;
  Gdiplus::GpBitmap* bitmap = nullptr;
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
  for (int32_t x = 0; x < n; ++x) {
    Gdiplus::ARGB pixel = 0;
    G::GdipBitmapGetPixel(bitmap, x, 0, &pixel);
    colors.push_back(pixel | 0xFF000000u);
  }
  return colors;
}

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

void TextEffect_GdiPlus::AddOutline(uint32_t color1,
                                    uint32_t color2,
                                    int32_t count,
                                    bool gradient) {
  outline_ = true;
  outline_colors_ = gradient ? GradientOutlineColors(color1, color2, count)
                             : SplitOutlineColors(color1, color2, count);
}

namespace {

Gdiplus::RectF MeasureString(Gdiplus::GpGraphics* graphics,
                             const std::wstring& text,
                             Gdiplus::GpFont* font,
                             Gdiplus::GpStringFormat* format) {
  const Gdiplus::RectF unbounded(0, 0, 0, 0);
  Gdiplus::RectF bounds(0, 0, 0, 0);
  G::GdipMeasureString(graphics, text.c_str(), static_cast<INT>(text.size()), font, &unbounded,
                       format, &bounds, nullptr, nullptr);
  return bounds;
}

// The width of the outline GDI+ makes of `text`; 0 when it makes none.
float PathWidth(const std::wstring& text, Gdiplus::GpFontFamily* family, Gdiplus::REAL em_size) {
  Gdiplus::GpPath* handle = nullptr;
  G::GdipCreatePath(Gdiplus::FillModeAlternate, &handle);
  ScopedPath path(handle);
  if (!path)
    return 0;
  // Wine refuses a path string without a format.
  Gdiplus::GpStringFormat* format_handle = nullptr;
  G::GdipCreateStringFormat(0, LANG_NEUTRAL, &format_handle);
  ScopedStringFormat format(format_handle);
  const Gdiplus::RectF origin(0, 0, 0, 0);
  G::GdipAddPathString(path.get(), text.c_str(), static_cast<INT>(text.size()), family,
                       Gdiplus::FontStyleBold, em_size, &origin, format.get());
  Gdiplus::RectF bounds(0, 0, 0, 0);
  G::GdipGetPathWorldBounds(path.get(), &bounds, nullptr, nullptr);
  return bounds.Width;
}

}  // namespace

bool PathTextIsShaped(Gdiplus::GpFontFamily* family) {
  // Asked once per process: the answer belongs to the platform's GDI+, not
  // to a font. Two behs joined are narrower than two standing alone; a GDI+
  // that shapes draws "\u0628\u0628" like its joined forms, one that does
  // not like the isolated pair. A font without the glyphs cannot tell, and
  // then the platform is trusted.
  static int shaped = -1;
  if (shaped == -1 && family) {
    const Gdiplus::REAL em = 40;
    const float logical = PathWidth(L"\u0628\u0628", family, em);
    const float joined = PathWidth(L"\uFE90\uFE91", family, em);
    const float isolated = PathWidth(L"\uFE8F\uFE8F", family, em);
    if (logical <= 0 || std::abs(joined - isolated) < 1.0f)
      return true;  // undecided: ask again with the next font
    shaped = std::abs(logical - joined) <= std::abs(logical - isolated) ? 1 : 0;
  }
  return shaped != 0;
}

void TextEffect_GdiPlus::AddSpacedText(const Rect& rect,
                                       Gdiplus::GpGraphics* graphics,
                                       Gdiplus::GpFont* font,
                                       Gdiplus::GpStringFormat* format,
                                       Gdiplus::GpFontFamily* family,
                                       Gdiplus::REAL em_size,
                                       Gdiplus::GpPath* path) {
  Gdiplus::StringAlignment alignment = Gdiplus::StringAlignmentNear;
  G::GdipGetStringFormatAlign(format, &alignment);
  const bool right_to_left = alignment == Gdiplus::StringAlignmentFar;
  // A GDI+ that does not shape gets each joining run joined and in seen
  // order.
  const bool shape_runs = !PathTextIsShaped(family);
  float tallest = 0;
  float top = static_cast<float>(rect.top);
  bool first_line = true;
  for (const std::vector<std::wstring>& clusters : lines_) {
    if (!first_line)
      top += static_cast<float>(static_cast<int32_t>(tallest));
    first_line = false;
    int32_t x = right_to_left ? rect.right : rect.left;
    const int32_t step_sign = right_to_left ? -1 : 1;
    for (size_t n = 0; n < clusters.size(); ++n) {
      const std::wstring& cluster = right_to_left ? clusters[clusters.size() - 1 - n] : clusters[n];
      if (cluster == L" ") {
        x += step_sign * (space_width_ + spacing_);
        continue;
      }
      const std::wstring drawn =
          shape_runs && ContainsArabic(cluster) ? ShapedVisualText(cluster) : cluster;
      const Gdiplus::RectF size = MeasureString(graphics, drawn, font, format);
      tallest = std::max(tallest, size.Height);
      const Gdiplus::RectF at(static_cast<Gdiplus::REAL>(x), top, 0, 0);
      G::GdipAddPathString(path, drawn.c_str(), static_cast<INT>(drawn.size()), family,
                           Gdiplus::FontStyleBold, em_size, &at, format);
      x += step_sign * (static_cast<int32_t>(size.Width) + spacing_);
    }
  }
}

void TextEffect_GdiPlus::DrawText(const Rect& rect,
                                  const std::wstring& text,
                                  uint32_t color,
                                  Gdiplus::GpGraphics* graphics,
                                  Gdiplus::GpFont* font,
                                  Gdiplus::GpStringFormat* format) {
  if (!graphics || !font)
    return;
  Gdiplus::GpFontFamily* family_handle = nullptr;
  G::GdipGetFamily(font, &family_handle);
  ScopedFontFamily family(family_handle);
  Gdiplus::GpPath* path_handle = nullptr;
  G::GdipCreatePath(Gdiplus::FillModeAlternate, &path_handle);
  ScopedPath path(path_handle);
  if (!path)
    return;
  Gdiplus::REAL em_size = 0;
  G::GdipGetFontSize(font, &em_size);

  if (spacing_ <= 0) {
    const Gdiplus::RectF layout(
        static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
        static_cast<Gdiplus::REAL>(rect.Width()), static_cast<Gdiplus::REAL>(rect.Height()));
    // A GDI+ that does not shape (Wine's) gets the letters joined and in
    // the order they are seen.
    const std::wstring shown = ContainsRightToLeft(text) && !PathTextIsShaped(family.get())
                                   ? ShapedVisualText(text)
                                   : text;
    G::GdipAddPathString(path.get(), shown.c_str(), static_cast<INT>(shown.size()), family.get(),
                         Gdiplus::FontStyleBold, em_size, &layout, format);
  } else {
    if (space_width_ == -1) {
      const float spaced = MeasureString(graphics, L"a a", font, format).Width;
      const float joined = MeasureString(graphics, L"aa", font, format).Width;
      space_width_ = static_cast<int32_t>(std::max(spaced - joined, 1.0f));
    }
    if (text != cached_text_) {
      lines_ = SplitIntoClusterLines(text);
      // Only a right-to-left split is worth keeping: the others are cheap.
      cached_text_ = ContainsArabic(text) ? text : std::wstring();
    }
    AddSpacedText(rect, graphics, font, format, family.get(), em_size, path.get());
  }

  if (outline_) {
    for (size_t k = outline_colors_.size(); k >= 1; --k) {
      Gdiplus::GpPen* pen_handle = nullptr;
      G::GdipCreatePen1(outline_colors_[k - 1], static_cast<Gdiplus::REAL>(k), Gdiplus::UnitWorld,
                        &pen_handle);
      ScopedPen pen(pen_handle);
      if (!pen)
        continue;
      G::GdipSetPenLineJoin(pen.get(), Gdiplus::LineJoinRound);
      G::GdipDrawPath(graphics, pen.get(), path.get());
    }
  }

  ScopedBrush brush;
  if (gradient_) {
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
