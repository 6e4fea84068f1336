/*
 * Turns image files or memory blocks into one GDI bitmap per frame, refusing oversized images
 * before GDI+ is asked to decode them. A file is read whole into a global block, the block's
 * header is checked against the size limits and the shared pixel budget, and only then does GDI+
 * decode it from a stream. LoadFromBitmap checks the decoded result again, copies its frames out,
 * works out delays, alpha and repeated frames, and drops the GDI+ source. GDI+ views over the
 * frames are built later, on demand. Frame handles are freed through a deleter that first tells
 * one process-wide listener.
 */
#include "ui/core/image_info.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "base/scoped_win_handle.h"
#include "ui/core/image_header.h"
#include "ui/core/skin_limits.h"

namespace ui {

namespace {
// Read whenever a ScopedHBitmap frees its handle. There is no lock around it, so setting it and
// freeing bitmaps belong on the same thread.
BitmapReleaseListener g_bitmap_release_listener = nullptr;
}  // namespace

void SetBitmapReleaseListener(BitmapReleaseListener listener) {
  g_bitmap_release_listener = listener;
}

// GdiObjectDeleter calls this before DeleteObject, so the handle is still valid while the listener
// runs.
void NoteBitmapReleased(HBITMAP bitmap) {
  if (g_bitmap_release_listener)
    g_bitmap_release_listener(bitmap);
}

namespace {

constexpr PROPID kPropertyTagFrameDelay = 0x5100;
// The time dimension of animated images.
const GUID kFrameDimensionTime = {0x6aedbd6d,
                                  0x3fb5,
                                  0x418a,
                                  {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};

// The first two are single bits tested with a mask; the third is a whole format compared for
// equality. 0x0026200A contains the 0x00040000 bit but not the 0x00010000 bit, so such an image
// starts out as having alpha and skips the palette check.
constexpr Gdiplus::PixelFormat kFormatAlpha = 0x00040000;
constexpr Gdiplus::PixelFormat kFormatIndexed = 0x00010000;
constexpr Gdiplus::PixelFormat kFormat32bppArgb = 0x0026200A;

// Every failure, and a count of zero, becomes 1, so a still image passes through the same frame
// loop as an animated one. Only the first frame dimension is counted.
uint32_t FrameCount(Gdiplus::Bitmap* bitmap) {
  const UINT dimensions = bitmap->GetFrameDimensionsCount();
  if (dimensions == 0)
    return 1;
  std::vector<GUID> list(dimensions);
  if (bitmap->GetFrameDimensionsList(list.data(), dimensions) != Gdiplus::Ok)
    return 1;
  const UINT count = bitmap->GetFrameCount(&list[0]);
  return count == 0 ? 1 : count;
}

// The palette's own has-alpha flag; `fallback` when it cannot be read.
bool PaletteHasAlpha(Gdiplus::Bitmap* bitmap, bool fallback) {
  const INT size = bitmap->GetPaletteSize();
  if (size <= 0)
    return fallback;
  // A ColorPalette is a header followed by a variable number of entries, so the byte size GDI+
  // reports sets the buffer, not sizeof.
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(buffer.data());
  if (bitmap->GetPalette(palette, size) != Gdiplus::Ok)
    return fallback;
  return (palette->Flags & Gdiplus::PaletteFlagsHasAlpha) != 0;
}

// Reads the frame a strip of rows at a time, so the scratch buffer stays
// small whatever the image's size; a buffer that cannot be had counts as
// opaque rather than throwing out of a paint.
bool FrameHasTranslucentPixel(HBITMAP frame) {
  BITMAP info = {};
  if (::GetObjectW(frame, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
    return false;
  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof(header.bmiHeader);
  header.bmiHeader.biWidth = info.bmWidth;
  // Bottom-up, the form whose partial reads every GDI agrees on; the order
  // of the rows does not matter here.
  header.bmiHeader.biHeight = info.bmHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  const size_t width = static_cast<size_t>(info.bmWidth);
  constexpr size_t kStripPixels = 1 << 16;
  // Whole rows that fit in 65536 pixels, but at least one. A width of 1000 gives 65 rows and a
  // 260,000-byte buffer; a width above 65536 would divide to 0, and the loop would never advance.
  const UINT rows = static_cast<UINT>(std::max<size_t>(1, kStripPixels / width));
  std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[width * rows * 4]);
  if (!bits)
    return false;
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (dc == nullptr)
    return false;
  bool translucent = false;
  const UINT height = static_cast<UINT>(info.bmHeight);
  for (UINT top = 0; top < height && !translucent; top += rows) {
    // The last strip may be shorter: with 65 rows a strip and a height of 100, the second strip
    // reads 35.
    const UINT count = std::min(rows, height - top);
    const int lines = ::GetDIBits(dc, frame, top, count, bits.get(), &header, DIB_RGB_COLORS);
    // A short read ends the scan, and the frame then counts as opaque, since no earlier strip held
    // a translucent pixel.
    if (lines != static_cast<int>(count))
      break;
    // Rows of 32-bit pixels need no padding, so the strip can be scanned as one continuous run.
    translucent = HasTranslucentPixel(bits.get(), width * count);
  }
  ::DeleteDC(dc);
  return translucent;
}

// The first factor is widened so that the product is computed in 64 bits; two sides of 65536 would
// already overflow 32.
uint64_t ImagePixels(uint32_t width, uint32_t height, uint32_t frames) {
  return static_cast<uint64_t>(width) * height * frames;
}

}  // namespace

// The block is consumed on every path. Until a stream exists it is freed here by hand; afterwards
// the stream owns it (the TRUE argument) and frees it with its last reference. Callers must not
// touch the block again.
std::unique_ptr<Gdiplus::Bitmap> DecodeImageBlock(HGLOBAL block,
                                                  size_t length,
                                                  PixelReservation* hold) {
  if (block == nullptr)
    return nullptr;
  ImageHeader claimed;
  bool fits = false;
  // A movable block has to be locked to get an address. If the lock fails, `fits` stays false and
  // the image is refused.
  if (const auto* bytes = static_cast<const uint8_t*>(::GlobalLock(block))) {
    fits = ReadImageHeader(bytes, length, &claimed) &&
           ImageWithinLimits(claimed.width, claimed.height, claimed.frames);
    ::GlobalUnlock(block);
  }
  if (fits) {
    const uint64_t pixels = ImagePixels(claimed.width, claimed.height, claimed.frames);
    // With `hold` the pixels are really reserved; without it the budget is only asked, and the
    // reservation is left to the ImageInfo made later.
    fits = hold != nullptr ? hold->Take(pixels) : PixelReservation::WouldFit(pixels);
  }
  IStream* stream = nullptr;
  if (!fits || FAILED(::CreateStreamOnHGlobal(block, TRUE, &stream)) || stream == nullptr) {
    ::GlobalFree(block);
    return nullptr;
  }
  ULARGE_INTEGER size;
  // The global block may be larger than the file in it, and the stream starts with the block's
  // size. Cutting it to `length` keeps the decoder from reading the surplus as image data.
  size.QuadPart = length;
  stream->SetSize(size);
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream));
  stream->Release();
  // FromStream can return an object that carries an error status, so a non-null pointer alone does
  // not mean success.
  if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok)
    bitmap.reset();
  return bitmap;
}

std::unique_ptr<Gdiplus::Bitmap> DecodeImageFile(const std::wstring& path,
                                                 PixelReservation* hold) {
  pbase::ScopedWinHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  // Empty and oversized files are turned away before any memory is allocated for them.
  if (!file.IsValid() || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
      size.QuadPart > kMaxImageFileSize) {
    return nullptr;
  }
  const DWORD length = static_cast<DWORD>(size.QuadPart);
  // CreateStreamOnHGlobal requires a movable block, so this cannot be fixed memory.
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, length);
  if (block == nullptr)
    return nullptr;
  DWORD read = 0;
  void* bytes = ::GlobalLock(block);
  // A read that stops short counts as failure, so a partly filled block is never decoded.
  const bool whole = bytes && ::ReadFile(file.Get(), bytes, length, &read, nullptr) && read == length;
  if (bytes)
    ::GlobalUnlock(block);
  if (!whole) {
    ::GlobalFree(block);
    return nullptr;
  }
  return DecodeImageBlock(block, length, hold);
}

std::vector<uint32_t> ReadFrameDelays(const void* value, uint32_t length, uint32_t frame_count) {
  std::vector<uint32_t> delays;
  if (value == nullptr)
    return delays;
  // Whole 4-byte entries only: 10 bytes for 3 frames give 2 delays, and 40 bytes for 3 frames give
  // 3. GetFrameDelay supplies the default for frames left without one.
  const uint32_t entries = std::min(length / 4, frame_count);
  delays.resize(entries);
  if (entries > 0)
    std::memcpy(delays.data(), value, entries * sizeof(uint32_t));
  return delays;
}

namespace {

// Two frames of one image (DIB sections of the same size) hold the same
// bytes; false when either cannot be read.
bool SamePixels(HBITMAP a, HBITMAP b) {
  // GetObjectW fills a full DIBSECTION only for a DIB section; for other bitmaps it returns a
  // smaller size, which the comparison below rejects.
  DIBSECTION first = {};
  DIBSECTION second = {};
  if (::GetObjectW(a, sizeof(first), &first) != sizeof(first) ||
      ::GetObjectW(b, sizeof(second), &second) != sizeof(second) || !first.dsBm.bmBits ||
      !second.dsBm.bmBits || first.dsBm.bmWidthBytes != second.dsBm.bmWidthBytes ||
      first.dsBm.bmHeight != second.dsBm.bmHeight)
    return false;
  const size_t bytes =
      static_cast<size_t>(first.dsBm.bmWidthBytes) * static_cast<size_t>(first.dsBm.bmHeight);
  return std::memcmp(first.dsBm.bmBits, second.dsBm.bmBits, bytes) == 0;
}

}  // namespace

bool HasTranslucentPixel(const uint8_t* pixels, size_t pixel_count) {
  for (size_t i = 0; i < pixel_count; ++i) {
    // Alpha is the fourth byte of each BGRA pixel. The scan stops at the first hit, and an empty
    // range gives false.
    if (pixels[i * 4 + 3] != 0xFF)
      return true;
  }
  return false;
}

std::unique_ptr<ImageInfo> ImageInfo::LoadFromBitmap(std::unique_ptr<Gdiplus::Bitmap>& bitmap,
                                                     const std::wstring& path) {
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
    return nullptr;
  Gdiplus::Bitmap* source = bitmap.get();
  const uint32_t frames = FrameCount(source);
  // The limits are applied again to what GDI+ decoded, because the earlier check saw only the
  // header's claim and `bitmap` may come from elsewhere.
  if (!ImageWithinLimits(source->GetWidth(), source->GetHeight(), frames))
    return nullptr;
  std::unique_ptr<ImageInfo> image(new (std::nothrow) ImageInfo());
  // The share is taken before any frame is made. On a later failure the half-built image is
  // destroyed, which frees its frames and returns the share, while `bitmap` stays with the caller.
  if (!image || !image->pixels_.Take(ImagePixels(source->GetWidth(), source->GetHeight(), frames)))
    return nullptr;

  if (frames > 1) {
    const UINT size = source->GetPropertyItemSize(kPropertyTagFrameDelay);
    if (size < sizeof(Gdiplus::PropertyItem))
      return nullptr;
    // The property's value lies in the same buffer behind the PropertyItem struct, so `buffer`
    // must outlive the reading of the delays.
    std::vector<uint8_t> buffer(size);
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
    if (source->GetPropertyItem(kPropertyTagFrameDelay, size, item) != Gdiplus::Ok)
      return nullptr;
    // The item's length is the file's word; never read beyond what arrived.
    const uint32_t available = static_cast<uint32_t>(size - sizeof(Gdiplus::PropertyItem));
    image->frame_delays_ =
        ReadFrameDelays(item->value, std::min<uint32_t>(item->length, available), frames);
  }

  for (uint32_t k = 0; k < frames; ++k) {
    // A still image may have no time dimension, so a failed selection matters only when there are
    // several frames.
    if (source->SelectActiveFrame(&kFrameDimensionTime, k) != Gdiplus::Ok && frames > 1)
      return nullptr;
    HBITMAP frame = nullptr;
    if (source->GetHBITMAP(Gdiplus::Color(0xFF000000), &frame) != Gdiplus::Ok || frame == nullptr)
      return nullptr;
    // The raw handle gets its owner here, so a later early return frees it.
    image->frames_.emplace_back(frame);
  }

  image->width_ = static_cast<int>(source->GetWidth());
  image->height_ = static_cast<int>(source->GetHeight());
  image->path_ = path;

  const Gdiplus::PixelFormat format = source->GetPixelFormat();
  image->alpha_channel_ = (format & kFormatAlpha) != 0;
  // For indexed formats the palette decides, with the format's alpha bit as the answer when the
  // palette cannot be read.
  if ((format & kFormatIndexed) != 0)
    image->alpha_channel_ = PaletteHasAlpha(source, image->alpha_channel_);

  // This format only says that pixels can be translucent. The frames are scanned to find out
  // whether one is, so a fully opaque image reports no alpha.
  if (format == kFormat32bppArgb) {
    bool translucent = false;
    for (const ScopedHBitmap& frame : image->frames_) {
      if (FrameHasTranslucentPixel(frame.get())) {
        translucent = true;
        break;
      }
    }
    image->alpha_channel_ = translucent;
  }

  if (image->frames_.size() > 1) {
    const size_t count = image->frames_.size();
    image->frame_repeats_.resize(count);
    for (size_t k = 0; k < count; ++k) {
      // Adding `count` before subtracting keeps the unsigned index from wrapping at 0. With 4
      // frames, frame 0 is compared with (0 + 3) % 4 = 3, and frame 2 with 5 % 4 = 1.
      image->frame_repeats_[k] =
          SamePixels(image->frames_[k].get(), image->frames_[(k + count - 1) % count].get());
    }
  }

  // The frames hold every pixel now: the decoder and its copies go.
  bitmap.reset();
  // One empty slot per frame, so GetFrameImage can index by frame without growing the vector.
  image->frame_images_.resize(image->frames_.size());
  return image;
}

// Fills a mutable slot without a lock, so it must stay on the drawing thread. A failed attempt
// leaves the slot empty and the next call tries again. Being declared after `frames_`, the views
// are destroyed before the pixels they point into.
Gdiplus::Bitmap* ImageInfo::GetFrameImage(size_t index) const {
  if (index >= frames_.size())
    return nullptr;
  if (!frame_images_[index]) {
    DIBSECTION section = {};
    if (::GetObjectW(frames_[index].get(), sizeof(section), &section) != sizeof(section) ||
        section.dsBm.bmBits == nullptr || section.dsBm.bmBitsPixel != 32)
      return nullptr;
    const INT width = section.dsBm.bmWidth;
    const INT height = section.dsBm.bmHeight;
    const INT stride = section.dsBm.bmWidthBytes;
    auto* bits = static_cast<BYTE*>(section.dsBm.bmBits);
    // A bottom-up section starts with its last row.
    const bool bottom_up = section.dsBmih.biHeight > 0;
    // GDI+ wants the address of the top row and a stride leading to the next one down. For 3
    // bottom-up rows of 400 bytes that is `bits` + 800 with a stride of -400.
    BYTE* first_row = bottom_up ? bits + static_cast<size_t>(height - 1) * stride : bits;
    // GDI+ objects come from GdipAlloc, which gives null rather than throw.
    std::unique_ptr<Gdiplus::Bitmap> view(new Gdiplus::Bitmap(
        width, height, bottom_up ? -stride : stride, PixelFormat32bppPARGB, first_row));
    if (!view || view->GetLastStatus() != Gdiplus::Ok)
      return nullptr;
    frame_images_[index] = std::move(view);
  }
  return frame_images_[index].get();
}

}  // namespace ui
