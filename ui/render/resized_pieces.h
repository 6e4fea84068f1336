// Pieces of skin images resampled to the size they are drawn at, kept so a
// repaint draws them again without resampling: at any scale but 100 % every
// image piece is resized, and resampling each at every paint cost more than
// the rest of the paint.
//
// A piece is found by its bitmap (handle and pixel address), the part
// of it and the size it was resized to; it is dropped when its bitmap is
// deleted (image_info.h's release listener: a skin reload or a released
// image), so a handle the system reuses never finds another image's
// pixels. The pieces' bytes and their number are bounded (each is a GDI
// object, of which a process has 10,000 at most); the piece drawn longest
// ago goes first. The cache owns its DIBs. One for the process; UI thread
// only.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <list>
#include <map>
#include <tuple>

#include "ui/render/geometry.h"
#include "ui/render/scoped_gdi.h"

namespace ui {

class ResizedPieces {
 public:
  // The process's cache; its first use makes it listen for deleted bitmaps.
  static ResizedPieces& Get();

  // A resized piece: a top-down premultiplied 32-bit DIB of the piece's
  // drawn size.
  struct Piece {
    ScopedGdiBitmap bitmap;
    int32_t width = 0;
    int32_t height = 0;
  };

  // Fills the `width` x `height` pixels of a new piece (rows width * 4 bytes
  // apart, top-down); false when it cannot.
  using Resample = std::function<bool(uint8_t* bits)>;

  // The piece of `bitmap` (whose pixels start at `bits`, a DIB section)
  // from `source`, resized to `width` x `height`: the kept one, else one
  // made with `resample` and kept while the bound allows. Null when it
  // cannot be made. The piece lives until the next call or release.
  const Piece* Find(HBITMAP bitmap,
                    const void* bits,
                    const Rect& source,
                    int32_t width,
                    int32_t height,
                    const Resample& resample);

  // Whether that piece is kept.
  bool Has(HBITMAP bitmap,
           const void* bits,
           const Rect& source,
           int32_t width,
           int32_t height) const;

  // Drops every piece made from `bitmap`.
  void Forget(HBITMAP bitmap);

  // Drops every piece.
  void Clear();

  size_t bytes() const { return bytes_; }
  size_t count() const { return pieces_.size(); }

  // The most the pieces may take together.
  // The main window's background alone is 4 MB at its full size.
  static constexpr size_t kMaxBytes = 24u * 1024 * 1024;
  // The most pieces kept: a bar that fills pixel by pixel makes a piece at
  // every width, small enough that the bytes alone would keep thousands.
  static constexpr size_t kMaxPieces = 2048;

 private:
  ResizedPieces() = default;

  using Key = std::tuple<HBITMAP, const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>;
  struct Entry {
    Piece piece;
    std::list<Key>::iterator recent;
  };

  void Evict(size_t room);

  std::map<Key, Entry> pieces_;
  // Keys from the most recently drawn to the least.
  std::list<Key> recent_;
  size_t bytes_ = 0;
};

}  // namespace ui
