// A drawing target of the UI framework (ui::IRenderContext) and its one
// implementation, ui::RenderContext_GdiPlus: GDI and GDI+ drawing into a
// memory DC that holds a 32-bit DIB (ui::GdiBitmap).
//
// Every window owns one render context; controls make more as off-screen
// caches. The context owns its DC, its DIB and its clip object; it is empty
// until the first Resize. GDI+ drawing wraps the DC in a graphics object for
// one call only, so GDI and GDI+ calls can be mixed freely. Colours are
// 0xAARRGGBB, a fade is a byte applied on top of alpha (255: unchanged),
// text flags are Windows DT_* values. Every text is shaped, drawn and
// measured through GDI (gdi_text.h, shaped_text.h); effect text takes its
// outlines from the same shaped glyphs. A text whose named face lacks some of its glyphs is drawn and
// measured alike in a fallback face (font_fallback.h). UI thread only; no
// lock.
#pragma once

#include <windows.h>

#include <stdint.h>
#include "ui/render/gdiplus_api.h"

#include <memory>
#include <string>

#include "base/weak_callback.h"
#include "ui/render/bitmap.h"
#include "ui/render/clip.h"
#include "ui/render/geometry.h"

namespace ui {

class IPen;
class IPath;
class IBrush;
class ITextEffect;

class IRenderContext : public pbase::SupportWeakCallback {
 public:
  ~IRenderContext() override = default;

  virtual HDC GetDC() = 0;
  virtual bool Resize(int32_t width, int32_t height, bool top_down = true) = 0;
  virtual void Clear() = 0;
  virtual std::unique_ptr<IRenderContext> Clone() = 0;
  virtual HBITMAP DetachBitmap() = 0;
  virtual uint8_t* GetBits() = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  virtual void ClearAlpha(const Rect& rect, uint8_t alpha) = 0;
  virtual void RestoreAlpha(const Rect& rect, const Rect& padding, uint8_t marker) = 0;
  virtual bool IsRenderTransparent() const = 0;
  virtual bool SetRenderTransparent(bool transparent) = 0;
  virtual int32_t Save() = 0;
  virtual void Restore() = 0;
  virtual Point OffsetWindowOrg(const Point& offset) = 0;
  virtual Point SetWindowOrg(const Point& origin) = 0;
  virtual Point GetWindowOrg() const = 0;
  virtual void SetClip(const Rect& rect) = 0;
  virtual void SetRoundClip(const Rect& rect, int32_t corner_width, int32_t corner_height) = 0;
  virtual void ClearClip() = 0;
  virtual BOOL BitBlt(int32_t x,
                      int32_t y,
                      int32_t width,
                      int32_t height,
                      HDC source,
                      int32_t source_x,
                      int32_t source_y,
                      DWORD rop) = 0;
  virtual bool AlphaBlend(int32_t x,
                          int32_t y,
                          int32_t width,
                          int32_t height,
                          HDC source,
                          int32_t source_x,
                          int32_t source_y,
                          int32_t source_width,
                          int32_t source_height,
                          uint8_t alpha) = 0;
  // Nine-grid drawing of a bitmap through GDI; `alpha_channel` says the
  // bitmap's pixels carry (premultiplied) alpha.
  virtual void DrawImage(const Rect& paint,
                         HBITMAP bitmap,
                         bool alpha_channel,
                         const Rect& dest,
                         const Rect& source,
                         const Rect& corners,
                         uint8_t fade,
                         bool tile_x,
                         bool tile_y) = 0;
  // The same through GDI+ for a GDI+ image (a frame of an animated one).
  virtual void DrawImage(const Rect& paint,
                         Gdiplus::GpImage* image,
                         const Rect& dest,
                         const Rect& source,
                         const Rect& corners,
                         uint8_t fade,
                         bool tile_x,
                         bool tile_y) = 0;
  virtual void DrawColor(const Rect& rect, const std::wstring& color_name, uint8_t fade) = 0;
  virtual void DrawColor(const Rect& rect, uint32_t color, uint8_t fade) = 0;
  virtual void DrawLine(const IPen* pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void DrawLine(const Rect& rect, int32_t width, uint32_t color) = 0;
  virtual void DrawBezier(const IPen* pen,
                          int32_t x1,
                          int32_t y1,
                          int32_t x2,
                          int32_t y2,
                          int32_t x3,
                          int32_t y3,
                          int32_t x4,
                          int32_t y4) = 0;
  virtual void DrawRect(const Rect& rect, int32_t width, uint32_t color) = 0;
  virtual void DrawRoundRect(const Rect& rect,
                             const SIZE& corner,
                             int32_t width,
                             uint32_t color) = 0;
  virtual void DrawText(const Rect& rect,
                        const std::wstring& text,
                        uint32_t color,
                        const std::wstring& font_id,
                        uint32_t dt_flags,
                        uint8_t fade,
                        bool line_limit) = 0;
  virtual void DrawTextWithEffect(const Rect& rect,
                                  const std::wstring& text,
                                  uint32_t color,
                                  const std::wstring& font_id,
                                  uint32_t dt_flags,
                                  ITextEffect* effect,
                                  bool line_limit) = 0;
  virtual void DrawEllipse(const Rect& rect, int32_t width, uint32_t color) = 0;
  virtual void FillEllipse(const Rect& rect, uint32_t color) = 0;
  // `spacing` pixels go between clusters, as a text effect's character
  // spacing draws them (text_effect.h).
  virtual Rect MeasureText(const std::wstring& text,
                           const std::wstring& font_id,
                           uint32_t dt_flags,
                           int32_t width,
                           int32_t spacing = 0) = 0;
  virtual void DrawPath(const IPath* path, const IPen* pen) = 0;
  virtual void FillPath(const IPath* path, const IBrush* brush) = 0;
};

class RenderContext_GdiPlus : public IRenderContext {
 public:
  RenderContext_GdiPlus();
  ~RenderContext_GdiPlus() override;
  RenderContext_GdiPlus(const RenderContext_GdiPlus&) = delete;
  RenderContext_GdiPlus& operator=(const RenderContext_GdiPlus&) = delete;

  HDC GetDC() override { return dc_; }
  // False when the size is the DIB's already (the pixels stay), or when the
  // new DIB cannot be made (the context is then without one).
  bool Resize(int32_t width, int32_t height, bool top_down = true) override;
  void Clear() override { bitmap_.Clear(); }
  std::unique_ptr<IRenderContext> Clone() override;
  HBITMAP DetachBitmap() override;
  uint8_t* GetBits() override { return bitmap_.GetBits(); }
  int32_t GetWidth() override { return bitmap_.GetWidth(); }
  int32_t GetHeight() override { return bitmap_.GetHeight(); }
  void ClearAlpha(const Rect& rect, uint8_t alpha) override { bitmap_.ClearAlpha(rect, alpha); }
  void RestoreAlpha(const Rect& rect, const Rect& padding, uint8_t marker) override {
    bitmap_.RestoreAlpha(rect, padding, marker);
  }
  bool IsRenderTransparent() const override { return render_transparent_; }
  bool SetRenderTransparent(bool transparent) override;
  int32_t Save() override;
  void Restore() override;
  Point OffsetWindowOrg(const Point& offset) override;
  Point SetWindowOrg(const Point& origin) override;
  Point GetWindowOrg() const override;
  void SetClip(const Rect& rect) override { clip_.CreateClip(dc_, rect); }
  void SetRoundClip(const Rect& rect, int32_t corner_width, int32_t corner_height) override {
    clip_.CreateRoundClip(dc_, rect, corner_width, corner_height);
  }
  void ClearClip() override { clip_.ClearClip(dc_); }
  BOOL BitBlt(int32_t x,
              int32_t y,
              int32_t width,
              int32_t height,
              HDC source,
              int32_t source_x,
              int32_t source_y,
              DWORD rop) override;
  bool AlphaBlend(int32_t x,
                  int32_t y,
                  int32_t width,
                  int32_t height,
                  HDC source,
                  int32_t source_x,
                  int32_t source_y,
                  int32_t source_width,
                  int32_t source_height,
                  uint8_t alpha) override;
  void DrawImage(const Rect& paint,
                 HBITMAP bitmap,
                 bool alpha_channel,
                 const Rect& dest,
                 const Rect& source,
                 const Rect& corners,
                 uint8_t fade,
                 bool tile_x,
                 bool tile_y) override;
  void DrawImage(const Rect& paint,
                 Gdiplus::GpImage* image,
                 const Rect& dest,
                 const Rect& source,
                 const Rect& corners,
                 uint8_t fade,
                 bool tile_x,
                 bool tile_y) override;
  void DrawColor(const Rect& rect, const std::wstring& color_name, uint8_t fade) override;
  void DrawColor(const Rect& rect, uint32_t color, uint8_t fade) override;
  void DrawLine(const IPen* pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void DrawLine(const Rect& rect, int32_t width, uint32_t color) override;
  void DrawBezier(const IPen* pen,
                  int32_t x1,
                  int32_t y1,
                  int32_t x2,
                  int32_t y2,
                  int32_t x3,
                  int32_t y3,
                  int32_t x4,
                  int32_t y4) override;
  void DrawRect(const Rect& rect, int32_t width, uint32_t color) override;
  void DrawRoundRect(const Rect& rect, const SIZE& corner, int32_t width, uint32_t color) override;
  void DrawText(const Rect& rect,
                const std::wstring& text,
                uint32_t color,
                const std::wstring& font_id,
                uint32_t dt_flags,
                uint8_t fade,
                bool line_limit) override;
  void DrawTextWithEffect(const Rect& rect,
                          const std::wstring& text,
                          uint32_t color,
                          const std::wstring& font_id,
                          uint32_t dt_flags,
                          ITextEffect* effect,
                          bool line_limit) override;
  void DrawEllipse(const Rect& rect, int32_t width, uint32_t color) override;
  void FillEllipse(const Rect& rect, uint32_t color) override;
  // Bounds (trunc(x), trunc(y), trunc(x + w + 1), trunc(y + h + 1)) of the
  // measured text; width -1 measures unbounded. (0, 0, 1, 1) without a font.
  Rect MeasureText(const std::wstring& text,
                   const std::wstring& font_id,
                   uint32_t dt_flags,
                   int32_t width,
                   int32_t spacing = 0) override;
  void DrawPath(const IPath* path, const IPen* pen) override;
  void FillPath(const IPath* path, const IBrush* brush) override;

 private:
  HDC dc_ = nullptr;
  int32_t saved_dc_ = 0;
  HGDIOBJ displaced_ = nullptr;
  bool render_transparent_ = false;
  GdiClip clip_;
  GdiBitmap bitmap_;
};

}  // namespace ui
