/*
 * Paints through GDI+ into a zeroed straight-alpha buffer, averages the samples down to
 * premultiplied pixels and alpha-blends those onto the target DC. DrawSupersampled checks the
 * area, lets the caller's callback paint, flushes, and only then has DownsamplePremultiplied read
 * the buffer. The averaged pixels go to the target through a DIB selected into a scratch DC. No
 * state outlives a call, and each failing return comes before the blend.
 */
#include "ui/render/supersample.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "ui/render/gdiplus_holder.h"
#include "ui/render/scoped_gdi.h"

namespace ui {

namespace G = Gdiplus::DllExports;

std::vector<uint32_t> DownsamplePremultiplied(const std::vector<uint32_t>& samples,
                                              int width,
                                              int height,
                                              int factor) {
  std::vector<uint32_t> out;
  // Past this check both sizes are at least factor, hence positive, so neither the casts below nor
  // the output size can go wrong on a negative number.
  if (factor < 1 || width < factor || height < factor ||
      samples.size() < static_cast<size_t>(width) * height) {
    return out;
  }
  const int out_width = width / factor;
  const int out_height = height / factor;
  const uint32_t count = static_cast<uint32_t>(factor * factor);
  out.resize(static_cast<size_t>(out_width) * out_height);
  for (int oy = 0; oy < out_height; ++oy) {
    for (int ox = 0; ox < out_width; ++ox) {
      // Sums of alpha and of colour x alpha (premultiplied, times 255).
      uint32_t a = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < factor; ++sy) {
        // Rows are stepped by the full sample width, so leftover columns on the right are skipped.
        // With factor 4 and width 8, block (1, 1) starts its third row at index 6 * 8 + 4 = 52.
        const uint32_t* row = &samples[static_cast<size_t>(oy * factor + sy) * width + ox * factor];
        for (int sx = 0; sx < factor; ++sx) {
          const uint32_t p = row[sx];
          const uint32_t alpha = p >> 24;
          a += alpha;
          r += ((p >> 16) & 0xFF) * alpha;
          g += ((p >> 8) & 0xFF) * alpha;
          b += (p & 0xFF) * alpha;
        }
      }
      // Adding half the divisor rounds to nearest. For factor 2 with two opaque red samples and
      // two empty ones, a is 510 and r is 130050; alpha becomes 512 / 4 = 128 and red 130560 /
      // 1020 = 128, giving 0x80800000.
      const uint32_t scale = count * 255;
      const uint32_t mean_a = (a + count / 2) / count;
      // The cap keeps each colour at or below alpha, which a premultiplied pixel must satisfy for
      // AlphaBlend.
      auto channel = [&](uint32_t sum) {
        return std::min(mean_a, (sum + scale / 2) / scale);
      };
      out[static_cast<size_t>(oy) * out_width + ox] =
          (mean_a << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }
  }
  return out;
}

// The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass. An area of
// exactly 1024 x 1024 is still accepted.
bool FitsSupersampleScratch(const Rect& area) {
  return !area.IsEmpty() &&
         static_cast<int64_t>(area.Width()) * area.Height() <= kMaxSupersampleArea;
}

bool DrawSupersampled(HDC target,
                      const Rect& area,
                      const std::function<void(Gdiplus::GpGraphics*)>& draw,
                      int factor) {
  // The upper bound on factor belongs to the memory limit, because the largest area is reckoned at
  // kSupersampleFactor.
  if (!target || !FitsSupersampleScratch(area) || factor < 1 || factor > kSupersampleFactor)
    return false;
  const int f = factor;
  const int width = area.Width() * f;
  const int height = area.Height() * f;
  // Zero is fully transparent, so samples the callback leaves alone add nothing to a mean. GDI+
  // draws straight into this vector, which must therefore outlive the bitmap and not be resized
  // while it exists.
  std::vector<uint32_t> samples(static_cast<size_t>(width) * height, 0u);
  {
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (G::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB,
                                     reinterpret_cast<BYTE*>(samples.data()),
                                     &bitmap) != Gdiplus::Ok) {
      return false;
    }
    ScopedImage image(bitmap);
    Gdiplus::GpGraphics* graphics_handle = nullptr;
    if (G::GdipGetImageGraphicsContext(bitmap, &graphics_handle) != Gdiplus::Ok)
      return false;
    // Declared after the image so that it is destroyed first; the graphics must not outlive its
    // bitmap.
    ScopedGraphics graphics(graphics_handle);
    const bool smooth = f > 1;
    G::GdipSetSmoothingMode(graphics.get(), smooth ? Gdiplus::SmoothingModeAntiAlias
                                                   : Gdiplus::SmoothingModeNone);
    G::GdipSetTextRenderingHint(graphics.get(), smooth ? Gdiplus::TextRenderingHintAntiAlias
                                                       : Gdiplus::TextRenderingHintSingleBitPerPixel);
    G::GdipSetInterpolationMode(graphics.get(), Gdiplus::InterpolationModeHighQualityBicubic);
    // World (the target's logical units) to scratch: move the area's corner
    // to the origin, then scale.
    G::GdipScaleWorldTransform(graphics.get(), static_cast<Gdiplus::REAL>(f),
                               static_cast<Gdiplus::REAL>(f), Gdiplus::MatrixOrderAppend);
    // Prepending puts the move before the scale. With left 10 and f 4, world x 12 lands on scratch
    // column 8; appended, the move would put it on 38.
    G::GdipTranslateWorldTransform(graphics.get(), static_cast<Gdiplus::REAL>(-area.left),
                                   static_cast<Gdiplus::REAL>(-area.top),
                                   Gdiplus::MatrixOrderPrepend);
    draw(graphics.get());
    // Drawing still queued in GDI+ has to reach the samples before they are averaged.
    G::GdipFlush(graphics.get(), Gdiplus::FlushIntentionSync);
  }
  const std::vector<uint32_t> smooth = DownsamplePremultiplied(samples, width, height, f);
  if (smooth.empty())
    return false;

  ScopedMemoryDc scratch(::CreateCompatibleDC(target));
  if (!scratch)
    return false;
  void* bits = nullptr;
  ScopedGdiBitmap layer = MakeTopDownDib(scratch.get(), area.Width(), area.Height(), &bits);
  if (!layer || !bits)
    return false;
  // One straight copy is enough: 32-bit DIB rows have no padding, both sides run top-down, and the
  // sample sizes are exact multiples of f.
  std::copy(smooth.begin(), smooth.end(), static_cast<uint32_t*>(bits));
  // The old bitmap is selected back after the blend, since GDI does not delete a bitmap that is
  // still selected into a DC.
  HGDIOBJ previous = ::SelectObject(scratch.get(), layer.get());
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(target, area.left, area.top, area.Width(), area.Height(), scratch.get(), 0, 0,
               area.Width(), area.Height(), blend);
  ::SelectObject(scratch.get(), previous);
  return true;
}

}  // namespace ui
