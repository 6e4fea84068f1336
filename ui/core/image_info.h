// A decoded image: one 32-bit GDI bitmap per frame (premultiplied alpha), the
// frame delays of an animated image, its size and whether it has transparent
// or translucent pixels. Controls draw the GDI bitmaps; the image cache shares
// one decoded image between every control that shows its path.
//
// Only the GDI bitmaps hold pixels. The decoder's GDI+ bitmap (with the
// decoder's own copy of the pixels behind it) is dropped once the frames are
// made, so a large skin image costs its pixels once while it is shown. A GDI+
// form of a frame is made on request over the frame's own pixels, without a
// copy, and kept until the image goes.
//
// An ImageInfo owns its GDI bitmaps, the GDI+ forms asked for and its delays.
// Thread 0 only, like every drawing object; GDI+ must be started.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/core/image_budget.h"
#include "ui/render/gdiplus_api.h"

namespace ui {

// Delay of a frame that the file gives none for, in hundredths of a second.
constexpr uint32_t kDefaultFrameDelay = 10;

// The delays (hundredths of a second) held by a frame-delay property value of
// `length` bytes: one 32-bit entry per frame. A value shorter than the frame
// count gives the entries it has; entries beyond the frame count are dropped.
std::vector<uint32_t> ReadFrameDelays(const void* value, uint32_t length, uint32_t frame_count);

// True when any pixel of the 32-bit top-down `pixels` (BGRA) has an alpha
// byte other than 0xFF.
bool HasTranslucentPixel(const uint8_t* pixels, size_t pixel_count);

// Decodes the image file held in `block` (`length` bytes; the block may be
// longer), taking the block over. Null when the header does not show a size
// within the image bounds (ImageWithinLimits), the pixels it claims do not
// fit what is left of the pixels of all images (image_budget.h), or GDI+
// cannot decode it; the decoder never sees an image it would have to
// allocate beyond the bounds. With `hold`, the claimed pixels are taken into
// it for a caller that keeps the decoded bitmap itself; an ImageInfo made
// from the bitmap takes its own.
std::unique_ptr<Gdiplus::Bitmap> DecodeImageBlock(HGLOBAL block,
                                                  size_t length,
                                                  PixelReservation* hold = nullptr);
// The same for a file on disk; files above kMaxImageFileSize are not read.
std::unique_ptr<Gdiplus::Bitmap> DecodeImageFile(const std::wstring& path,
                                                 PixelReservation* hold = nullptr);

// Told of every bitmap an ImageInfo (or any ScopedHBitmap) is about to
// delete, so a drawing layer keeping copies made from it (resized pieces)
// drops them before the system can hand the handle to another bitmap. One
// listener for the process, null for none; UI thread.
using BitmapReleaseListener = void (*)(HBITMAP bitmap);
void SetBitmapReleaseListener(BitmapReleaseListener listener);
void NoteBitmapReleased(HBITMAP bitmap);

struct GdiObjectDeleter {
  void operator()(HBITMAP bitmap) const {
    if (bitmap != nullptr) {
      NoteBitmapReleased(bitmap);
      ::DeleteObject(bitmap);
    }
  }
};
using ScopedHBitmap = std::unique_ptr<std::remove_pointer<HBITMAP>::type, GdiObjectDeleter>;

class ImageInfo {
 public:
  ImageInfo() = default;
  ImageInfo(const ImageInfo&) = delete;
  ImageInfo& operator=(const ImageInfo&) = delete;

  // Decodes every frame of `bitmap`. On success the image takes the bitmap
  // over and frees it (`bitmap` is emptied); null when GDI+ reports a failure for the
  // bitmap, a frame or its delays, the image is beyond the bounds of
  // ImageWithinLimits, or its frames do not fit what is left of the pixels
  // of all images. The image holds its pixels' share until it goes. Never
  // throws: it runs inside paints.
  static std::unique_ptr<ImageInfo> LoadFromBitmap(std::unique_ptr<Gdiplus::Bitmap>& bitmap,
                                                   const std::wstring& path);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::wstring& path() const { return path_; }
  bool has_alpha() const { return alpha_channel_; }
  bool cached() const { return cached_; }
  void set_cached(bool cached) { cached_ = cached; }

  size_t frame_count() const { return frames_.size(); }
  bool IsAnimated() const { return frames_.size() > 1; }
  HBITMAP GetFrame(size_t index) const {
    return index < frames_.size() ? frames_[index].get() : nullptr;
  }
  // A GDI+ bitmap (premultiplied ARGB) over frame `index`'s pixels, made at
  // the first request; null past the last frame or when GDI+ refuses it. It
  // shares the frame's memory, so it lives no longer than the image.
  Gdiplus::Bitmap* GetFrameImage(size_t index) const;
  // Whether frame `index` shows the same pixels as the frame before it (the
  // last one before the first): stepping onto it changes nothing on the
  // screen, so an animation need not paint it.
  bool RepeatsPreviousFrame(size_t index) const {
    return index < frame_repeats_.size() && frame_repeats_[index];
  }
  // Hundredths of a second; kDefaultFrameDelay where the file has none.
  uint32_t GetFrameDelay(size_t index) const {
    return index < frame_delays_.size() ? frame_delays_[index] : kDefaultFrameDelay;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::wstring path_;
  bool alpha_channel_ = false;
  bool cached_ = false;
  std::vector<uint32_t> frame_delays_;
  std::vector<bool> frame_repeats_;
  // The share of all images' pixels the frames hold; declared before the
  // frames so that it is given back after they are freed.
  PixelReservation pixels_;
  std::vector<ScopedHBitmap> frames_;
  // Made on request by GetFrameImage, one slot per frame.
  mutable std::vector<std::unique_ptr<Gdiplus::Bitmap>> frame_images_;
};

}  // namespace ui
