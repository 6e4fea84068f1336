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
// What one paint resamples and halftones is bounded by time on a clock
// (Pass): a skin may draw hundreds of pieces at sizes of their own, and one
// piece may read tens of millions of source pixels, each costing as much as
// the window's own picture; the window's thread must answer its player
// between paints. A piece is made in slices (resample_slices.h) while the
// paint has time for them, the first piece of a paint and a piece too large
// to keep alike; what is not made yet is left to the system's stretch and
// noted as deferred, with where it shows, so that the window paints that
// part again and makes the next slices then. A piece of which not even one
// pixel fits a whole paint's time is the system's stretch for good. A paint
// only defers what the cache can keep beside what it drew, so repaints of an
// unchanged window end at the smooth picture (or as much of it as the cache
// holds). The pieces the cache has no room for are the system's halftone's,
// within a time of their own (MayHalftone), at rest as well.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <list>
#include <map>
#include <tuple>

#include "ui/render/geometry.h"
#include "ui/render/resample_slices.h"
#include "ui/render/scoped_gdi.h"

namespace ui {

class ResizedPieces {
 public:
  // The process's cache; its first use makes it listen for deleted bitmaps.
  static ResizedPieces& Get();

  // A resized piece: a top-down premultiplied 32-bit DIB of the piece's
  // drawn size, made as far as `done` tells (resample_slices.h).
  struct Piece {
    ScopedGdiBitmap bitmap;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* bits = nullptr;  // the DIB's pixels, rows width * 4 bytes apart
    SliceProgress done;
    Rect whole() const { return Rect(0, 0, width, height); }
    bool complete() const { return SlicesComplete(whole(), done); }
  };

  // Makes the part `window` (in the resampled piece's coordinates) of a
  // piece and stores it where the caller keeps that part; false when it
  // cannot.
  using Resample = std::function<bool(const Rect& window)>;
  // Makes the part `window` of a piece into `out`, the window's top left
  // pixel, rows `stride` bytes apart.
  using ResampleInto = std::function<bool(const Rect& window, uint8_t* out, ptrdiff_t stride)>;

  // The clock paints are timed by, in microseconds; null gives back the
  // system's. Setting it also forgets the rate measured so far.
  using Clock = std::function<int64_t()>;
  static void SetClockForTesting(Clock clock);
  int64_t Now() const;

  // One paint's share of resampling, held on the stack for the paint's
  // length. A pass opened inside another belongs to the outer one. Outside
  // any pass (the tools that draw off screen) nothing is bounded per paint.
  class Pass {
   public:
    Pass();
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // The pixels of pieces made so far in this paint.
    int64_t resampled() const;
    // The time spent so far in this paint resampling and halftoning.
    int64_t resampling_micros() const;
    int64_t halftone_micros() const;
    // Whether something was left to the system's stretch that a later paint
    // makes smooth, and where, in the device coordinates of the drawing:
    // the paint should be followed by one of that part.
    bool deferred() const;
    Rect deferred_area() const;
  };

  // What one paint may spend resampling and halftoning: well inside what a
  // player waits for an answer, and a few slices at least.
  static constexpr int64_t kResampleMicrosPerPaint = 30000;
  static constexpr int64_t kHalftoneMicrosPerPaint = 15000;

  // The result of Find.
  enum class Outcome {
    kKept,      // `piece` is the kept or newly kept piece, made as far as
                // its progress tells (within the paint's time)
    kDeferred,  // the paint's time is spent: stretch it now, make it later
    kStandIn,   // the paint's share of the cache is full, or not one pixel
                // of it fits a paint: the system's stretch draws it, in this
                // paint and the next alike
    kUnkept,    // too large to keep: the caller may make what shows with
                // MakeSlices
    kFailed,    // could not be made
  };

  // The piece of `bitmap` (whose pixels start at `bits`, a DIB section)
  // from `source`, resized to `width` x `height`: the kept one, else one
  // kept while the bounds allow; either made further with `resample`, down
  // to row `needed_rows` (what shows), while the paint's time allows. The
  // piece lives until the next call or release.
  Outcome Find(HBITMAP bitmap,
               const void* bits,
               const Rect& source,
               int32_t width,
               int32_t height,
               int32_t needed_rows,
               const ResampleInto& resample,
               const Piece** piece);

  // Makes slices of `area` of a piece of `scale` after `*done` with
  // `resample`, while the paint's time allows (all of it outside a pass);
  // false when one cannot be made.
  bool MakeSlices(const PieceScale& scale,
                  const Rect& area,
                  SliceProgress* done,
                  const Resample& resample);

  // Whether a paint has time for at least one pixel of `area` of a piece of
  // `scale` (always outside a pass): one that has not is never resampled.
  bool FitsAPaint(const PieceScale& scale, const Rect& area) const;

  // Whether this paint may still resample anything at all (a piece's source
  // need not be read when not).
  bool MayResample() const;

  // Whether the system's halftone may stretch a piece not resampled, and
  // the time it took when it did (Halftoned): under Wine some 6 ms for a
  // piece of a window's width, and a skin may leave hundreds of pieces to
  // the system at every paint. Past the paint's time the cheapest stretch
  // stands in; a paint that made pieces further then defers that piece, so
  // the one that follows, which makes less, halftones it. Always true
  // outside a pass.
  bool MayHalftone() const;
  void Halftoned(int64_t micros);

  // Notes that `area` (device coordinates) was left to the system's stretch
  // for a later paint to make smooth.
  void Defer(const Rect& area);

  // Whether this paint made any piece further.
  bool MadeProgress() const { return InPass() && pass_progress_; }

  // Pixels of pieces made since the process started.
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
  void Drop(std::map<Key, Entry>::iterator entry);
  // Counts a piece of `size` bytes in the open pass's share of the cache.
  void Share(size_t size);
  // Whether a piece of `size` bytes fits beside the pass's share.
  bool Fits(size_t size) const;
  bool InPass() const { return pass_depth_ > 0; }

  // The rate assumed before any slice was timed: slow, so that the first
  // slice stays well inside its paint. The rate measured is kept between
  // these bounds.
  static constexpr double kFirstMicrosPerTap = 0.02;
  static constexpr double kFastestMicrosPerTap = 0.0001;
  static constexpr double kSlowestMicrosPerTap = 10.0;

  std::map<Key, Entry> pieces_;
  // Keys from the most recently drawn to the least.
  std::list<Key> recent_;
  size_t bytes_ = 0;

  int64_t resampled_total_ = 0;
  // What a tap of resampling has taken lately, in microseconds.
  double micros_per_tap_ = kFirstMicrosPerTap;
  // The open pass: its nesting, its number, what it made, the time it spent
  // resampling and halftoning, the bytes and pieces of the cache it drew or
  // deferred, whether it made any piece further and what it deferred.
  int pass_depth_ = 0;
  uint64_t pass_serial_ = 0;
  int64_t pass_resampled_ = 0;
  int64_t pass_resample_micros_ = 0;
  int64_t pass_halftone_micros_ = 0;
  size_t pass_bytes_ = 0;
  size_t pass_count_ = 0;
  bool pass_progress_ = false;
  bool pass_deferred_ = false;
  Rect pass_deferred_area_;
};

}  // namespace ui
