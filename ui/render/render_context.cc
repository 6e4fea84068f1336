#include "ui/render/render_context.h"

#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/core/dpi_manager.h"
#include "ui/core/named_fonts.h"
#include "ui/core/ui_globals.h"
#include "ui/render/brush.h"
#include "ui/render/color_fade.h"
#include "ui/render/font_fallback.h"
#include "ui/render/gdi_text.h"
#include "ui/render/gdiplus_holder.h"
#include "ui/render/nine_grid.h"
#include "ui/render/path.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/smooth_resample.h"
#include "ui/render/pen.h"
#include "ui/render/resized_pieces.h"
#include "ui/render/supersample.h"
#include "ui/render/text_effect.h"

namespace ui {

namespace G = Gdiplus::DllExports;

namespace {

constexpr Gdiplus::SmoothingMode kAntiAlias = Gdiplus::SmoothingModeAntiAlias;  // 4

ScopedGraphics GraphicsOn(HDC dc) {
  Gdiplus::GpGraphics* graphics = nullptr;
  G::GdipCreateFromHDC(dc, &graphics);
  return ScopedGraphics(graphics);
}

ScopedGraphics AntiAliasedGraphicsOn(HDC dc) {
  ScopedGraphics graphics = GraphicsOn(dc);
  if (graphics)
    G::GdipSetSmoothingMode(graphics.get(), kAntiAlias);
  return graphics;
}

ScopedPen NewPen(uint32_t color, int32_t width) {
  Gdiplus::GpPen* pen = nullptr;
  G::GdipCreatePen1(color, static_cast<Gdiplus::REAL>(width), Gdiplus::UnitWorld, &pen);
  return ScopedPen(pen);
}

ScopedBrush NewSolidBrush(uint32_t color) {
  Gdiplus::GpSolidFill* fill = nullptr;
  G::GdipCreateSolidFill(color, &fill);
  return ScopedBrush(fill);
}

Gdiplus::RectF ToRectF(const Rect& r) {
  return Gdiplus::RectF(static_cast<Gdiplus::REAL>(r.left), static_cast<Gdiplus::REAL>(r.top),
                        static_cast<Gdiplus::REAL>(r.Width()),
                        static_cast<Gdiplus::REAL>(r.Height()));
}

Gdiplus::GpPen* PenOf(const IPen* pen) {
  return pen ? static_cast<const Pen_GdiPlus*>(pen)->GetPen() : nullptr;
}

std::vector<NineGridPiece> NineGridPieces(const Rect& paint,
                                          const Rect& dest,
                                          const Rect& source,
                                          const Rect& corners,
                                          bool tile_x,
                                          bool tile_y) {
  NineGridInput in;
  in.paint = paint;
  in.dest = dest;
  in.source = source;
  in.corners = corners;
  RECT scaled = corners.ToRECT();
  DpiManager::GetInstance()->ScaleRect(&scaled);
  in.scaled_corners = Rect(scaled);
  in.tile_x = tile_x;
  in.tile_y = tile_y;
  return LayoutNineGrid(in);
}

// Rows of an image as the system hands them out (bottom-up, full width),
// `area` being the part of the image they cover.
struct SourceRows {
  std::vector<uint8_t> pixels;
  Rect area;
  int32_t image_width = 0;
};

// The image rows under every piece that changes size, read once for a draw;
// empty when no piece changes size or the system cannot read the bitmap
// (the pieces are then stretched by the system as before).
SourceRows ReadResizedSources(HBITMAP bitmap, const std::vector<NineGridPiece>& pieces) {
  SourceRows rows;
  BITMAP info = {};
  if (::GetObjectW(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
    return rows;
  const Rect image(0, 0, info.bmWidth, info.bmHeight);
  Rect area;
  for (const NineGridPiece& piece : pieces) {
    const Rect& s = piece.source;
    const bool resized = piece.dest.Width() != s.Width() || piece.dest.Height() != s.Height();
    if (resized && !s.IsEmpty() && s.Intersect(image).Width() == s.Width() &&
        s.Intersect(image).Height() == s.Height()) {
      area = area.Span(s);
    }
  }
  if (area.IsEmpty())
    return rows;
  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof(header.bmiHeader);
  header.bmiHeader.biWidth = info.bmWidth;
  header.bmiHeader.biHeight = info.bmHeight;  // bottom-up: its partial reads work everywhere
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> pixels(static_cast<size_t>(info.bmWidth) * area.Height() * 4);
  ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
  if (!dc)
    return rows;
  const int lines = ::GetDIBits(dc.get(), bitmap, static_cast<UINT>(info.bmHeight - area.bottom),
                                static_cast<UINT>(area.Height()), pixels.data(), &header,
                                DIB_RGB_COLORS);
  if (lines != area.Height())
    return rows;
  rows.pixels = std::move(pixels);
  rows.area = area;
  rows.image_width = info.bmWidth;
  return rows;
}

// The pixels of `piece`'s source within `rows`; false when `rows` do not
// hold them.
bool SourcePlane(const SourceRows& rows, const NineGridPiece& piece, PixelPlane* plane) {
  const Rect& s = piece.source;
  if (rows.pixels.empty() || s.IsEmpty() || piece.dest.IsEmpty() || s.left < rows.area.left ||
      s.right > rows.area.right || s.top < rows.area.top || s.bottom > rows.area.bottom) {
    return false;
  }
  // The rows were read bottom-up: image row y is buffer row (bottom - 1 - y).
  const ptrdiff_t stride = static_cast<ptrdiff_t>(rows.image_width) * 4;
  plane->bits = rows.pixels.data() + stride * (rows.area.bottom - 1 - s.top) + s.left * 4;
  plane->stride = -stride;
  plane->width = s.Width();
  plane->height = s.Height();
  return true;
}

// The pixels the resized pieces of one draw are made from. A 32-bit DIB
// section (every decoded skin image is one) is read in place: a skin's image
// may hold tens of millions of pixels, and a paint makes only a slice of one
// of its pieces, so a copy of the image would cost the paint more than the
// slice. Any other bitmap gives the rows under every resized piece, read the
// first time a piece needs them: `holder`, a DC the image is selected into,
// gives it up for the read (the system reads only a bitmap that no DC holds)
// and takes it back after; `released` is what it held before.
class SourcePixels {
 public:
  SourcePixels(HBITMAP bitmap,
               const std::vector<NineGridPiece>& pieces,
               HDC holder,
               HGDIOBJ released)
      : bitmap_(bitmap), pieces_(pieces), holder_(holder), released_(released) {}
  SourcePixels(const SourcePixels&) = delete;
  SourcePixels& operator=(const SourcePixels&) = delete;

  // The pixels of `piece`'s source; false when they cannot be had.
  bool Plane(const NineGridPiece& piece, PixelPlane* plane) {
    if (!looked_) {
      looked_ = true;
      LookInPlace();
    }
    const Rect& s = piece.source;
    if (in_place_) {
      if (s.IsEmpty() || s.left < 0 || s.top < 0 || s.right > width_ || s.bottom > height_)
        return false;
      plane->bits = first_row_ + row_step_ * s.top + s.left * 4;
      plane->stride = row_step_;
      plane->width = s.Width();
      plane->height = s.Height();
      return true;
    }
    if (!read_) {
      read_ = true;
      ::SelectObject(holder_, released_);
      rows_ = ReadResizedSources(bitmap_, pieces_);
      ::SelectObject(holder_, bitmap_);
    }
    return SourcePlane(rows_, piece, plane);
  }

 private:
  void LookInPlace() {
    DIBSECTION section = {};
    if (::GetObjectW(bitmap_, sizeof(section), &section) != sizeof(section))
      return;
    const BITMAP& bm = section.dsBm;
    const BITMAPINFOHEADER& header = section.dsBmih;
    const bool plain_masks = header.biCompression == BI_RGB ||
                             (header.biCompression == BI_BITFIELDS &&
                              section.dsBitfields[0] == 0xFF0000 &&
                              section.dsBitfields[1] == 0xFF00 && section.dsBitfields[2] == 0xFF);
    if (!bm.bmBits || bm.bmBitsPixel != 32 || bm.bmWidth <= 0 || bm.bmHeight <= 0 ||
        bm.bmWidthBytes < bm.bmWidth * 4 || !plain_masks) {
      return;
    }
    // What the system still has to draw into it lands first.
    ::GdiFlush();
    const uint8_t* bits = static_cast<const uint8_t*>(bm.bmBits);
    const ptrdiff_t stride = bm.bmWidthBytes;
    int order = 0;
    {
      // The system reports a top-down section's height as positive, so the
      // order of its rows is told by rows the system reads out itself.
      ::SelectObject(holder_, released_);
      order = RowOrder(bits, stride, bm.bmWidth, bm.bmHeight);
      ::SelectObject(holder_, bitmap_);
    }
    if (order == 0)
      return;
    if (order > 0) {
      first_row_ = bits;
      row_step_ = stride;
    } else {
      first_row_ = bits + stride * (bm.bmHeight - 1);
      row_step_ = -stride;
    }
    width_ = bm.bmWidth;
    height_ = bm.bmHeight;
    in_place_ = true;
  }

  // 1 when the section's memory holds the image's top row first, -1 when
  // its bottom row, 0 when the rows cannot be read. A few rows are compared
  // with the ones the system reads out; rows alike both ways leave it
  // top-down, where either order gives the same pixels for them.
  int RowOrder(const uint8_t* bits, ptrdiff_t stride, int32_t width, int32_t height) {
    ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc)
      return 0;
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = height;  // bottom-up: line n is row height - 1 - n
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    const size_t bytes = row.size();
    const int32_t samples[] = {0, height - 1, height / 3, height / 2, height / 5};
    for (int32_t y : samples) {
      if (::GetDIBits(dc.get(), bitmap_, static_cast<UINT>(height - 1 - y), 1, row.data(),
                      &header, DIB_RGB_COLORS) != 1) {
        return 0;
      }
      const bool as_top_down = memcmp(row.data(), bits + stride * y, bytes) == 0;
      const bool as_bottom_up = memcmp(row.data(), bits + stride * (height - 1 - y), bytes) == 0;
      if (as_top_down != as_bottom_up)
        return as_top_down ? 1 : -1;
      if (!as_top_down)
        return 0;
    }
    return 1;
  }

  HBITMAP bitmap_;
  const std::vector<NineGridPiece>& pieces_;
  HDC holder_;
  HGDIOBJ released_;
  bool looked_ = false;
  bool in_place_ = false;
  const uint8_t* first_row_ = nullptr;
  ptrdiff_t row_step_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool read_ = false;
  SourceRows rows_;
};

// Draws the part of the destination `d` inside `paint` from `pixels`, a
// memory DC holding `d`'s pixels from `origin` on: copied when `copy`,
// else blended with `blend`.
void DrawFrom(HDC dc,
              HDC pixels,
              const Point& origin,
              const Rect& d,
              const Rect& paint,
              bool copy,
              const BLENDFUNCTION& blend) {
  const Rect visible = d.Intersect(paint);
  if (visible.IsEmpty())
    return;
  const int32_t x = origin.x + visible.left - d.left;
  const int32_t y = origin.y + visible.top - d.top;
  if (copy) {
    ::BitBlt(dc, visible.left, visible.top, visible.Width(), visible.Height(), pixels, x, y,
             SRCCOPY);
  } else {
    ::AlphaBlend(dc, visible.left, visible.top, visible.Width(), visible.Height(), pixels, x, y,
                 visible.Width(), visible.Height(), blend);
  }
}

// What became of a resized piece DrawResampled was given.
enum class Resampled {
  kDrawn,   // drawn from smoothly resampled pixels
  kPartly,  // the part `done` drawn so; the rest is the system's stretch's
            // in this paint only: the window paints it again and makes it
  kLater,   // left to the system's stretch in this paint only
  kNot,     // left to the system's stretch, at rest as well
};

struct ResampledDraw {
  Resampled what = Resampled::kNot;
  SlicesDone done;  // with kPartly: what was drawn smooth (destination)
};

// `parts` (in the coordinates of a piece drawn at `d`) moved to the
// destination.
SlicesDone AtDestination(SlicesDone parts, const Rect& d) {
  parts.rows.Offset(d.left, d.top);
  parts.columns.Offset(d.left, d.top);
  return parts;
}

// Draws the made parts `done` (of a piece drawn at `d`, its pixels in
// `pixels` from `origin` on) inside `paint`.
void DrawDone(HDC dc,
              HDC pixels,
              const Point& origin,
              const Rect& d,
              const SlicesDone& done,
              const Rect& paint,
              bool copy,
              const BLENDFUNCTION& blend) {
  for (const Rect& part : {done.rows, done.columns}) {
    if (!part.IsEmpty())
      DrawFrom(dc, pixels, origin, d, paint.Intersect(part), copy, blend);
  }
}

// Draws the part of `piece` inside `paint`, resampled smoothly from
// `source`, as far as the paint's time allows: copied when `copy`, else
// blended with `blend`. A piece is made once and kept (resized_pieces.h)
// while its image lives, in slices over as many paints as it takes; one
// too large to keep is made as far as it shows, in this paint's time. Not
// drawn when the source's pixels cannot be had (the cache neither), the
// scratch pixels cannot be had, the paint's share of the cache has no room
// for it or the paint has spent its time, so the caller lets the system
// stretch the rest instead. `memory` is a memory DC holding no bitmap of its
// own, shared by the pieces of one image: a DC made per piece costs more
// under every repaint than the blend itself.
ResampledDraw DrawResampled(HDC dc,
                            HDC memory,
                            HBITMAP bitmap,
                            const void* bitmap_bits,
                            SourcePixels& source,
                            const NineGridPiece& piece,
                            const Rect& paint,
                            bool copy,
                            const BLENDFUNCTION& blend) {
  ResampledDraw result;
  const Rect& d = piece.dest;
  if (d.IsEmpty() || piece.source.IsEmpty())
    return result;
  const Rect visible = d.Intersect(paint);
  if (visible.IsEmpty()) {
    result.what = Resampled::kDrawn;
    return result;
  }
  PixelPlane plane;
  int have_plane = 0;  // 1 read, -1 cannot be
  auto source_plane = [&] {
    if (have_plane == 0)
      have_plane = source.Plane(piece, &plane) ? 1 : -1;
    return have_plane > 0;
  };
  ResizedPieces& pieces = ResizedPieces::Get();
  const ResizedPieces::Piece* kept = nullptr;
  const ResizedPieces::Outcome outcome = pieces.Find(
      bitmap, bitmap_bits, piece.source, d.Width(), d.Height(), visible.bottom - d.top,
      [&](const Rect& window, uint8_t* out, ptrdiff_t stride) {
        return source_plane() && ResamplePiece(plane, d.Width(), d.Height(), window, out, stride);
      },
      &kept);
  if (outcome == ResizedPieces::Outcome::kDeferred) {
    result.what = Resampled::kLater;
    return result;
  }
  if (!memory || outcome == ResizedPieces::Outcome::kStandIn ||
      outcome == ResizedPieces::Outcome::kFailed) {
    return result;
  }
  if (kept) {
    const ScopedSelect kept_in(memory, kept->bitmap.get());
    if (kept->complete() || kept->done.row >= visible.bottom - d.top) {
      DrawFrom(dc, memory, Point{0, 0}, d, paint, copy, blend);
      result.what = Resampled::kDrawn;
      return result;
    }
    result.what = Resampled::kPartly;
    result.done = AtDestination(DoneParts(kept->whole(), kept->done), d);
    DrawDone(dc, memory, Point{0, 0}, d, result.done, paint, copy, blend);
    return result;
  }
  // Too large to keep: made as far as it shows, within the paint's time.
  const PieceScale scale{piece.source.Width(), piece.source.Height(), d.Width(), d.Height()};
  Rect area = visible;
  area.Offset(-d.left, -d.top);
  if (!pieces.FitsAPaint(scale, area) || !source_plane())
    return result;
  if (!pieces.MayResample()) {
    result.what = Resampled::kLater;
    return result;
  }
  void* bits = nullptr;
  ScopedGdiBitmap scratch = MakeTopDownDib(dc, area.Width(), area.Height(), &bits);
  if (!scratch)
    return result;
  SliceProgress done = SliceStart(area);
  const ptrdiff_t stride = static_cast<ptrdiff_t>(area.Width()) * 4;
  const bool made = pieces.MakeSlices(scale, area, &done, [&](const Rect& window) {
    uint8_t* out = static_cast<uint8_t*>(bits) + stride * (window.top - area.top) +
                   (window.left - area.left) * 4;
    return ResamplePiece(plane, d.Width(), d.Height(), window, out, stride);
  });
  if (!made)
    return result;
  const ScopedSelect scratch_in(memory, scratch.get());
  const Point origin{-area.left, -area.top};
  if (SlicesComplete(area, done)) {
    DrawFrom(dc, memory, origin, d, paint, copy, blend);
    result.what = Resampled::kDrawn;
    return result;
  }
  result.done = AtDestination(DoneParts(area, done), d);
  result.what = result.done.rows.IsEmpty() && result.done.columns.IsEmpty() ? Resampled::kLater
                                                                            : Resampled::kPartly;
  DrawDone(dc, memory, origin, d, result.done, paint, copy, blend);
  return result;
}

// `rect` (logical coordinates of `dc`) in the device's.
Rect ToDevice(HDC dc, const Rect& rect) {
  if (rect.IsEmpty())
    return Rect();
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ::LPtoDP(dc, corners, 2);
  return Rect(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
              std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y));
}

// The part of `visible` still to be made of a piece drawn partly.
Rect RestOf(const Rect& visible, const SlicesDone& done) {
  Rect rest = visible;
  if (!done.columns.IsEmpty())
    rest.top = std::max(rest.top, done.columns.top);
  else if (!done.rows.IsEmpty())
    rest.top = std::max(rest.top, done.rows.bottom);
  return rest.IsEmpty() ? Rect() : rest;
}

// The fonts that draw `text` in the registered font `id`: its own, or the
// same look in a face that has the glyphs its face lacks. Null when the id
// names no font.
TextFonts FindFonts(const std::wstring& id, const std::wstring& text) {
  const FontEntry* entry = UiGlobals::GetFont(id);
  if (!entry || !entry->font)
    return TextFonts{};
  return FontsForText(TextFonts{entry->font}, text);
}

// Lays `argb` (straight alpha) over `rect` of `dc` as AlphaBlend lays a
// pixel of it, premultiplied, stretched over the rectangle: the same pixels
// a GDI+ fill of the colour leaves, through the DC's window origin and clip
// region, without the scratch GDI+ makes and frees for every fill. The
// pixel's DC is kept for the process. False when the system gives none.
bool BlendSolidColor(HDC dc, const Rect& rect, uint32_t argb) {
  struct Pixel {
    Pixel() : dc(::CreateCompatibleDC(nullptr)) {
      void* pixels = nullptr;
      if (dc)
        bitmap = MakeTopDownDib(dc.get(), 1, 1, &pixels);
      if (bitmap && pixels) {
        ::SelectObject(dc.get(), bitmap.get());
        bits = static_cast<uint32_t*>(pixels);
      }
    }
    ScopedGdiBitmap bitmap;  // selected into dc, which goes first
    ScopedMemoryDc dc;
    uint32_t* bits = nullptr;
  };
  static Pixel one;
  Pixel* pixel = &one;
  if (!pixel->bits)
    return false;
  const uint32_t alpha = argb >> 24;
  auto premultiplied = [alpha](uint32_t channel) { return (channel * alpha + 127) / 255; };
  ::GdiFlush();
  *pixel->bits = (alpha << 24) | (premultiplied((argb >> 16) & 0xFF) << 16) |
                 (premultiplied((argb >> 8) & 0xFF) << 8) | premultiplied(argb & 0xFF);
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return ::AlphaBlend(dc, rect.left, rect.top, rect.Width(), rect.Height(), pixel->dc.get(), 0, 0,
                      1, 1, blend) == TRUE;
}

// The font text in `font` is drawn and measured with: smoothed, or plain
// when the process asks for plain text (the command line's text option).
HFONT TextDrawnWith(HFONT font) {
  return g_textAntiAlias ? font : PlainFont(font);
}

}  // namespace

RenderContext_GdiPlus::RenderContext_GdiPlus() {
  HDC screen = ::GetDC(nullptr);
  dc_ = CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
}

RenderContext_GdiPlus::~RenderContext_GdiPlus() {
  if (dc_) {
    if (displaced_)
      SelectObject(dc_, displaced_);
    DeleteDC(dc_);
  }
  // The DIB goes with bitmap_, after the DC no longer holds it.
}

bool RenderContext_GdiPlus::Resize(int32_t width, int32_t height, bool top_down) {
  if (width == bitmap_.GetWidth() && height == bitmap_.GetHeight())
    return false;
  if (displaced_) {
    SelectObject(dc_, displaced_);
    displaced_ = nullptr;
  }
  const bool made = bitmap_.Init(dc_, width, height, top_down);
  if (made)
    displaced_ = SelectObject(dc_, bitmap_.GetBitmap());
  return made;
}

std::unique_ptr<IRenderContext> RenderContext_GdiPlus::Clone() {
  std::unique_ptr<IRenderContext> copy(new RenderContext_GdiPlus());
  copy->Resize(GetWidth(), GetHeight(), true);
  copy->BitBlt(0, 0, GetWidth(), GetHeight(), dc_, 0, 0, SRCCOPY);
  return copy;
}

HBITMAP RenderContext_GdiPlus::DetachBitmap() {
  if (!displaced_)
    return nullptr;
  SelectObject(dc_, displaced_);
  displaced_ = nullptr;
  return bitmap_.DetachBitmap();
}

bool RenderContext_GdiPlus::SetRenderTransparent(bool transparent) {
  const bool previous = render_transparent_;
  render_transparent_ = transparent;
  return previous;
}

int32_t RenderContext_GdiPlus::Save() {
  saved_dc_ = SaveDC(dc_);
  return saved_dc_;
}

void RenderContext_GdiPlus::Restore() {
  RestoreDC(dc_, saved_dc_);
}

Point RenderContext_GdiPlus::OffsetWindowOrg(const Point& offset) {
  const Point previous = GetWindowOrg();
  SetWindowOrgEx(dc_, previous.x + offset.x, previous.y + offset.y, nullptr);
  return previous;
}

Point RenderContext_GdiPlus::SetWindowOrg(const Point& origin) {
  const Point previous = GetWindowOrg();
  SetWindowOrgEx(dc_, origin.x, origin.y, nullptr);
  return previous;
}

Point RenderContext_GdiPlus::GetWindowOrg() const {
  POINT origin = {};
  GetWindowOrgEx(dc_, &origin);
  return Point{origin.x, origin.y};
}

BOOL RenderContext_GdiPlus::BitBlt(int32_t x,
                                   int32_t y,
                                   int32_t width,
                                   int32_t height,
                                   HDC source,
                                   int32_t source_x,
                                   int32_t source_y,
                                   DWORD rop) {
  return ::BitBlt(dc_, x, y, width, height, source, source_x, source_y, rop);
}

bool RenderContext_GdiPlus::AlphaBlend(int32_t x,
                                       int32_t y,
                                       int32_t width,
                                       int32_t height,
                                       HDC source,
                                       int32_t source_x,
                                       int32_t source_y,
                                       int32_t source_width,
                                       int32_t source_height,
                                       uint8_t alpha) {
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  return ::AlphaBlend(dc_, x, y, width, height, source, source_x, source_y, source_width,
                      source_height, blend) == TRUE;
}

void RenderContext_GdiPlus::DrawImage(const Rect& paint,
                                      HBITMAP bitmap,
                                      bool alpha_channel,
                                      const Rect& dest,
                                      const Rect& source,
                                      const Rect& corners,
                                      uint8_t fade,
                                      bool tile_x,
                                      bool tile_y) {
  if (!bitmap || !paint.Intersects(dest))
    return;
  const std::vector<NineGridPiece> pieces =
      NineGridPieces(paint, dest, source, corners, tile_x, tile_y);
  if (pieces.empty())
    return;
  // A DIB section's resized pieces are kept: its pixels' address tells it
  // from a later bitmap under the same handle.
  BITMAP info = {};
  const void* bitmap_bits =
      ::GetObjectW(bitmap, sizeof(info), &info) == sizeof(info) ? info.bmBits : nullptr;
  ResizedPieces& kept = ResizedPieces::Get();
  HDC memory = CreateCompatibleDC(dc_);
  if (!memory)
    return;
  HGDIOBJ previous_bitmap = SelectObject(memory, bitmap);
  SourcePixels source_pixels(bitmap, pieces, memory, previous_bitmap);
  const int previous_mode = SetStretchBltMode(dc_, HALFTONE);
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, fade, AC_SRC_ALPHA};
  // Only an opaque, unfaded piece that changes size is copied; everything
  // else (also an opaque piece at its own size) is blended.
  const bool copy_resized = !render_transparent_ && !alpha_channel && fade == 255;
  const ScopedMemoryDc resized_pieces(CreateCompatibleDC(dc_));
  for (const NineGridPiece& piece : pieces) {
    const Rect& d = piece.dest;
    const Rect& s = piece.source;
    const bool resized = d.Width() != s.Width() || d.Height() != s.Height();
    const ResampledDraw resampled =
        resized ? DrawResampled(dc_, resized_pieces.get(), bitmap, bitmap_bits, source_pixels,
                                piece, paint, copy_resized, blend)
                : ResampledDraw{};
    if (resampled.what == Resampled::kDrawn)
      continue;
    const Rect visible = d.Intersect(paint);
    if (resampled.what == Resampled::kLater)
      kept.Defer(ToDevice(dc_, visible));
    // What was drawn smooth keeps its pixels: the stretch goes around it.
    int saved = 0;
    if (resampled.what == Resampled::kPartly) {
      kept.Defer(ToDevice(dc_, RestOf(visible, resampled.done)));
      saved = ::SaveDC(dc_);
      for (const Rect& part : {resampled.done.rows, resampled.done.columns}) {
        if (!part.IsEmpty())
          ::ExcludeClipRect(dc_, part.left, part.top, part.right, part.bottom);
      }
    }
    if (copy_resized && resized) {
      // A piece not made smooth gets the system's halftone, within the
      // paint's time for it; one a later paint makes, or one past that
      // time, the cheapest stretch meanwhile: under Wine the halftone costs
      // some 6 ms for a piece of a window's width, a dozen times as much,
      // and a skin may leave hundreds to the system.
      bool halftone = false;
      if (resampled.what == Resampled::kNot) {
        halftone = kept.MayHalftone();
        if (!halftone && kept.MadeProgress())
          kept.Defer(ToDevice(dc_, visible));
      }
      SetStretchBltMode(dc_, halftone ? HALFTONE : COLORONCOLOR);
      const int64_t started = halftone ? kept.Now() : 0;
      StretchBlt(dc_, d.left, d.top, d.Width(), d.Height(), memory, s.left, s.top, s.Width(),
                 s.Height(), SRCCOPY);
      if (halftone)
        kept.Halftoned(kept.Now() - started);
    } else {
      ::AlphaBlend(dc_, d.left, d.top, d.Width(), d.Height(), memory, s.left, s.top, s.Width(),
                   s.Height(), blend);
    }
    if (saved)
      ::RestoreDC(dc_, saved);
  }
  SetStretchBltMode(dc_, previous_mode);
  SelectObject(memory, previous_bitmap);
  DeleteDC(memory);
}

void RenderContext_GdiPlus::DrawImage(const Rect& paint,
                                      Gdiplus::GpImage* image,
                                      const Rect& dest,
                                      const Rect& source,
                                      const Rect& corners,
                                      uint8_t fade,
                                      bool tile_x,
                                      bool tile_y) {
  if (!image || !paint.Intersects(dest))
    return;
  const std::vector<NineGridPiece> pieces =
      NineGridPieces(paint, dest, source, corners, tile_x, tile_y);
  if (pieces.empty())
    return;
  ScopedGraphics graphics = GraphicsOn(dc_);
  if (!graphics)
    return;
  G::GdipSetSmoothingMode(graphics.get(), Gdiplus::SmoothingModeHighQuality);
  Gdiplus::GpImageAttributes* attributes_handle = nullptr;
  G::GdipCreateImageAttributes(&attributes_handle);
  ScopedImageAttributes attributes(attributes_handle);
  if (attributes && fade != 255) {
    Gdiplus::ColorMatrix matrix = {};
    for (int i = 0; i < 5; ++i)
      matrix.m[i][i] = 1.0f;
    matrix.m[3][3] = fade / 255.0f;
    G::GdipSetImageAttributesColorMatrix(attributes.get(), Gdiplus::ColorAdjustTypeDefault, TRUE,
                                         &matrix, nullptr, Gdiplus::ColorMatrixFlagsDefault);
  }
  for (const NineGridPiece& piece : pieces) {
    const Rect& d = piece.dest;
    const Rect& s = piece.source;
    G::GdipDrawImageRectRect(
        graphics.get(), image, static_cast<Gdiplus::REAL>(d.left),
        static_cast<Gdiplus::REAL>(d.top), static_cast<Gdiplus::REAL>(d.Width()),
        static_cast<Gdiplus::REAL>(d.Height()), static_cast<Gdiplus::REAL>(s.left),
        static_cast<Gdiplus::REAL>(s.top), static_cast<Gdiplus::REAL>(s.Width()),
        static_cast<Gdiplus::REAL>(s.Height()), Gdiplus::UnitPixel, attributes.get(), nullptr,
        nullptr);
  }
}

void RenderContext_GdiPlus::DrawColor(const Rect& rect,
                                      const std::wstring& color_name,
                                      uint8_t fade) {
  if (color_name.empty())
    return;
  DrawColor(rect, UiGlobals::GetTextColor(color_name), fade);
}

void RenderContext_GdiPlus::DrawColor(const Rect& rect, uint32_t color, uint8_t fade) {
  const uint32_t argb = FadeFillColor(color, fade);
  if (!rect.IsEmpty() && BlendSolidColor(dc_, rect, argb))
    return;
  ScopedGraphics graphics = GraphicsOn(dc_);
  ScopedBrush brush = NewSolidBrush(argb);
  if (!graphics || !brush)
    return;
  const Gdiplus::RectF area = ToRectF(rect);
  G::GdipFillRectangle(graphics.get(), brush.get(), area.X, area.Y, area.Width, area.Height);
}

void RenderContext_GdiPlus::DrawLine(const IPen* pen,
                                     int32_t x1,
                                     int32_t y1,
                                     int32_t x2,
                                     int32_t y2) {
  ScopedGraphics graphics = AntiAliasedGraphicsOn(dc_);
  if (graphics && PenOf(pen))
    G::GdipDrawLineI(graphics.get(), PenOf(pen), x1, y1, x2, y2);
}

void RenderContext_GdiPlus::DrawLine(const Rect& rect, int32_t width, uint32_t color) {
  ScopedGraphics graphics = GraphicsOn(dc_);
  ScopedPen pen = NewPen(color, width);
  if (graphics && pen) {
    G::GdipDrawLineI(graphics.get(), pen.get(), rect.left, rect.top, rect.right, rect.bottom);
  }
}

void RenderContext_GdiPlus::DrawBezier(const IPen* pen,
                                       int32_t x1,
                                       int32_t y1,
                                       int32_t x2,
                                       int32_t y2,
                                       int32_t x3,
                                       int32_t y3,
                                       int32_t x4,
                                       int32_t y4) {
  ScopedGraphics graphics = AntiAliasedGraphicsOn(dc_);
  if (graphics && PenOf(pen)) {
    G::GdipDrawBezierI(graphics.get(), PenOf(pen), x1, y1, x2, y2, x3, y3, x4, y4);
  }
}

void RenderContext_GdiPlus::DrawRect(const Rect& rect, int32_t width, uint32_t color) {
  ScopedGraphics graphics = GraphicsOn(dc_);
  ScopedPen pen = NewPen(color, width);
  if (graphics && pen) {
    G::GdipDrawRectangleI(graphics.get(), pen.get(), rect.left, rect.top, rect.Width(),
                          rect.Height());
  }
}

void RenderContext_GdiPlus::DrawRoundRect(const Rect& r,
                                          const SIZE& corner,
                                          int32_t width,
                                          uint32_t color) {
  ScopedGraphics graphics = AntiAliasedGraphicsOn(dc_);
  ScopedPen pen = NewPen(color, width);
  Gdiplus::GpPath* path_handle = nullptr;
  G::GdipCreatePath(Gdiplus::FillModeAlternate, &path_handle);
  ScopedPath path(path_handle);
  if (!graphics || !pen || !path)
    return;
  const int32_t w = corner.cx, h = corner.cy;
  Gdiplus::GpPath* p = path.get();
  G::GdipAddPathArcI(p, r.left, r.top, w, h, 180, 90);
  G::GdipAddPathLineI(p, r.left + w, r.top, r.right - w, r.top);
  G::GdipAddPathArcI(p, r.right - w, r.top, w, h, 270, 90);
  G::GdipAddPathLineI(p, r.right, r.top + h, r.right, r.bottom - h);
  G::GdipAddPathArcI(p, r.right - w, r.bottom - h, w, h, 0, 90);
  G::GdipAddPathLineI(p, r.right - w, r.bottom, r.left + w, r.bottom);
  G::GdipAddPathArcI(p, r.left, r.bottom - h, w, h, 90, 90);
  G::GdipAddPathLineI(p, r.left, r.bottom - h, r.left, r.top + h);
  G::GdipClosePathFigure(p);
  G::GdipDrawPath(graphics.get(), pen.get(), p);
}

void RenderContext_GdiPlus::DrawText(const Rect& rect,
                                     const std::wstring& text,
                                     uint32_t color,
                                     const std::wstring& font_id,
                                     uint32_t dt_flags,
                                     uint8_t fade,
                                     bool line_limit) {
  if (text.empty())
    return;
  const TextFonts fonts = FindFonts(font_id, text);
  if (fonts.font)
    DrawGdiText(dc_, rect, text, TextDrawnWith(fonts.font), dt_flags, line_limit,
                FadeFillColor(color, fade));
}

void RenderContext_GdiPlus::DrawTextWithEffect(const Rect& rect,
                                               const std::wstring& text,
                                               uint32_t color,
                                               const std::wstring& font_id,
                                               uint32_t dt_flags,
                                               ITextEffect* effect,
                                               bool line_limit) {
  if (text.empty() || !effect)
    return;
  const TextFonts fonts = FindFonts(font_id, text);
  if (!fonts.font)
    return;
  // The font MeasureText measures in: the effect's glyphs step as the
  // label was sized for, plain ones with plain text asked for.
  HFONT font = TextDrawnWith(fonts.font);
  auto draw_directly = [&] {
    ScopedGraphics graphics = GraphicsOn(dc_);
    if (graphics)
      effect->DrawText(rect, text, color, graphics.get(), font, dt_flags, line_limit);
  };
  // Effects are paths, which Wine's GDI+ fills without smoothing: they are
  // drawn supersampled, over the rectangle and the outline's reach, as far
  // as the clip lets anything show; plain text is drawn through the same
  // scratch unsmoothed, every pixel covered or not, as its letters are. An
  // area too large for the scratch is drawn as it is, jagged rather than
  // missing.
  RECT clip_box = {};
  if (::GetClipBox(dc_, &clip_box) == NULLREGION)
    return;
  const int32_t reach = effect->GetOutlineWidth() + 2;
  const Rect area =
      Rect(rect.left - reach, rect.top - reach, rect.right + reach, rect.bottom + reach)
          .Intersect(Rect(clip_box));
  if (area.IsEmpty())
    return;
  const bool drawn = DrawSupersampled(
      dc_, area,
      [&](Gdiplus::GpGraphics* graphics) {
        effect->DrawText(rect, text, color, graphics, font, dt_flags, line_limit);
      },
      g_textAntiAlias ? kSupersampleFactor : 1);
  if (!drawn)
    draw_directly();
}

void RenderContext_GdiPlus::DrawEllipse(const Rect& rect, int32_t width, uint32_t color) {
  ScopedGraphics graphics = AntiAliasedGraphicsOn(dc_);
  ScopedPen pen = NewPen(color, width);
  if (graphics && pen) {
    G::GdipDrawEllipseI(graphics.get(), pen.get(), rect.left, rect.top, rect.Width(),
                        rect.Height());
  }
}

void RenderContext_GdiPlus::FillEllipse(const Rect& rect, uint32_t color) {
  ScopedGraphics graphics = AntiAliasedGraphicsOn(dc_);
  ScopedBrush brush = NewSolidBrush(color);
  if (graphics && brush) {
    G::GdipFillEllipseI(graphics.get(), brush.get(), rect.left, rect.top, rect.Width(),
                        rect.Height());
  }
}

Rect RenderContext_GdiPlus::MeasureText(const std::wstring& text,
                                        const std::wstring& font_id,
                                        uint32_t dt_flags,
                                        int32_t width,
                                        int32_t spacing) {
  // Measured in the font DrawText draws with, so an auto-sized label fits.
  const TextFonts fonts = FindFonts(font_id, text);
  return fonts.font ? MeasureGdiText(text, TextDrawnWith(fonts.font), dt_flags, width, spacing)
                    : Rect(0, 0, 1, 1);
}

void RenderContext_GdiPlus::DrawPath(const IPath* path, const IPen* pen) {
  if (!path || !PenOf(pen))
    return;
  ScopedGraphics graphics = AntiAliasedGraphicsOn(dc_);
  Gdiplus::GpPath* gp_path = static_cast<const Path_Gdiplus*>(path)->GetPath();
  if (graphics && gp_path)
    G::GdipDrawPath(graphics.get(), PenOf(pen), gp_path);
}

void RenderContext_GdiPlus::FillPath(const IPath* path, const IBrush* brush) {
  if (!path || !brush)
    return;
  ScopedGraphics graphics = AntiAliasedGraphicsOn(dc_);
  Gdiplus::GpPath* gp_path = static_cast<const Path_Gdiplus*>(path)->GetPath();
  Gdiplus::GpBrush* gp_brush = static_cast<const Brush_Gdiplus*>(brush)->GetPaintBrush();
  if (graphics && gp_path && gp_brush)
    G::GdipFillPath(graphics.get(), gp_brush, gp_path);
}

}  // namespace ui
