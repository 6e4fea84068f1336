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
//
// What one paint resamples is bounded as well (Pass): a skin may draw
// hundreds of pieces at sizes of their own, each costing as much as the
// window's own picture. Past the paint's budget a piece is left to the
// system's stretch, and one the cache will keep is noted as deferred, so
// that the window paints again and resamples it then. Every such paint
// makes at least one piece and keeps what it made, and a paint only defers
// what the cache can keep beside what it drew, so repaints of an unchanged
// window end at the smooth picture (or as much of it as the cache holds).
// The pieces the cache has no room for are the system's halftone's, within
// a budget of their own (TakeHalftone), at rest as well.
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

  // One paint's share of resampling, held on the stack for the paint's
  // length. A pass opened inside another belongs to the outer one. Outside
  // any pass (the tools that draw off screen) nothing is bounded per paint.
  class Pass {
   public:
    Pass();
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // The pixels resampled so far in this paint, counted as the larger of a
    // piece's drawn and source pixels: shrinking reads every source pixel.
    int64_t resampled() const;
    // Whether a piece the cache would keep was left to the system's stretch,
    // or one it will not to the cheapest stretch after new pieces were kept:
    // the paint should be followed by another.
    bool deferred() const;
  };

  // What one paint may resample, in the pixels Pass::resampled counts:
  // three times the main window's background at 200 % (some 0.2 s of work
  // per million pixels shrunk). Past it, a piece is still resampled when it
  // is the first this paint keeps, so every paint that follows a deferral
  // gets further.
  static constexpr int64_t kPixelsPerPaint = 12 * 1024 * 1024;

  // The result of Find.
  enum class Outcome {
    kKept,      // `piece` is the kept or newly kept piece
    kDeferred,  // past the paint's budget: stretch it now, resample it later
    kStandIn,   // the paint's share of the cache is full: the system's
                // stretch draws it, in this paint and the next alike
    kUnkept,    // too large to keep: the caller may resample what shows if
                // TakeUnkept allows
    kFailed,    // could not be made
  };

  // The piece of `bitmap` (whose pixels start at `bits`, a DIB section)
  // from `source`, resized to `width` x `height`: the kept one, else one
  // made with `resample` and kept while the bounds allow. The piece lives
  // until the next call or release.
  Outcome Find(HBITMAP bitmap,
               const void* bits,
               const Rect& source,
               int32_t width,
               int32_t height,
               int64_t source_pixels,
               const Resample& resample,
               const Piece** piece);

  // Whether the paint may resample `pixels` that are not kept; counted when
  // it may. Always true outside a pass.
  bool TakeUnkept(int64_t pixels);

  // Whether this paint may still resample anything at all (a piece's source
  // need not be read when not).
  bool MayResample() const;

  // Whether the system's halftone may stretch `pixels` drawn pixels of a
  // piece not resampled, counted when it may at a share of a resampled
  // pixel (some 6 ms against 0.2 s per million under Wine): a skin may leave
  // hundreds of pieces to the system at every paint. Past the paint's
  // budget the cheapest stretch stands in, and a paint that kept new pieces
  // asks for the one that follows, which spends less and halftones them.
  // Always true outside a pass.
  bool TakeHalftone(int64_t pixels);
  static constexpr int64_t kHalftonePixelsPerResampled = 16;

  // Pixels resampled since the process started, as Pass::resampled counts.
  int64_t resampled_total() const { return resampled_total_; }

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
    // The pass that last drew it, counted once in that pass's share.
    uint64_t pass = 0;
  };

  void Evict(size_t room);
  // Counts a piece of `size` bytes in the open pass's share of the cache.
  void Share(size_t size);
  // Whether a piece of `size` bytes fits beside the pass's share.
  bool Fits(size_t size) const;
  bool InPass() const { return pass_depth_ > 0; }

  std::map<Key, Entry> pieces_;
  // Keys from the most recently drawn to the least.
  std::list<Key> recent_;
  size_t bytes_ = 0;

  int64_t resampled_total_ = 0;
  // The open pass: its nesting, its number, what it resampled and
  // halftoned, the bytes and pieces of the cache it drew or deferred,
  // whether it made a piece the cache keeps and whether it deferred one.
  int pass_depth_ = 0;
  uint64_t pass_serial_ = 0;
  int64_t pass_resampled_ = 0;
  int64_t pass_halftoned_ = 0;
  size_t pass_bytes_ = 0;
  size_t pass_count_ = 0;
  bool pass_made_kept_ = false;
  bool pass_deferred_ = false;
};

}  // namespace ui
