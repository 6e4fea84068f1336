// The 32-bit DIB behind every render context (ui::IBitmap, implemented by
// ui::GdiBitmap): pixels 4 bytes each in B, G, R, A order, rows top-down when
// asked. Owns its bitmap handle until DetachBitmap hands it to the caller.
// Made by the render factory or the render context; UI thread only.
//
// ClearAlpha and RestoreAlpha are the two passes around GDI drawing, which
// leaves alpha bytes undefined: ClearAlpha writes a marker into every byte of
// an area before, RestoreAlpha makes the area opaque again after, except
// where the marker survived (nothing was drawn there) and the window wants it
// transparent.
#pragma once

#include <windows.h>

#include <stdint.h>

#include "base/weak_callback.h"
#include "ui/render/geometry.h"

namespace ui {

class IBitmap : public pbase::SupportWeakCallback {
 public:
  ~IBitmap() override = default;
  virtual bool Init(HDC dc, int32_t width, int32_t height, bool top_down) = 0;
  virtual void Clear() = 0;
  virtual HBITMAP DetachBitmap() = 0;
  virtual HBITMAP GetBitmap() const = 0;
  virtual uint8_t* GetBits() const = 0;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  virtual void ClearAlpha(const Rect& rect, uint8_t value) = 0;
  virtual void RestoreAlpha(const Rect& rect, const Rect& padding, uint8_t marker) = 0;
};

class GdiBitmap : public IBitmap {
 public:
  GdiBitmap() = default;
  ~GdiBitmap() override;
  GdiBitmap(const GdiBitmap&) = delete;
  GdiBitmap& operator=(const GdiBitmap&) = delete;

  // Discards the current bitmap first, also when the new one cannot be made;
  // false for a null DC or a width or height below 1.
  bool Init(HDC dc, int32_t width, int32_t height, bool top_down) override;
  // Every byte := 0.
  void Clear() override;
  // The caller owns the handle; this bitmap is empty afterwards.
  HBITMAP DetachBitmap() override;
  HBITMAP GetBitmap() const override { return bitmap_; }
  uint8_t* GetBits() const override { return bits_; }
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  // Every byte (colour and alpha) of the pixels in `rect`, cut to the bitmap,
  // := value.
  void ClearAlpha(const Rect& rect, uint8_t value) override;
  // In `rect` (cut to the bitmap), for pixels in the cross that `padding`
  // leaves (x in [padding.left, width - padding.right) or y in
  // [padding.top, height - padding.bottom)): alpha := 0 where a non-zero
  // marker survived, else 255. Colour bytes never change.
  void RestoreAlpha(const Rect& rect, const Rect& padding, uint8_t marker) override;

 private:
  void Reset();
  Rect ClipToBitmap(const Rect& rect) const;

  HBITMAP bitmap_ = nullptr;
  uint8_t* bits_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace ui
