/*
 * Caches resampled bitmap pieces, dropping the least recently used first, and rations the time one
 * paint spends making them. The outermost Pass resets the paint's counters; Find then looks a
 * piece up or creates its DIB, and MakeSlices fills it as far as the time left allows, going on at
 * a later Find. Outside a Pass no time limit applies. The map, the recency list and the byte total
 * describe the same pieces and have to change together.
 */
#include "ui/render/resized_pieces.h"

#include <algorithm>
#include <utility>

#include "ui/core/image_info.h"

namespace ui {

// Never deleted, so a bitmap released during static destruction still reaches a live cache through
// the listener.
ResizedPieces& ResizedPieces::Get() {
  static ResizedPieces* pieces = [] {
    SetBitmapReleaseListener([](HBITMAP bitmap) { ResizedPieces::Get().Forget(bitmap); });
    return new ResizedPieces();
  }();
  return *pieces;
}

namespace {

ResizedPieces::Clock& TestClock() {
  static ResizedPieces::Clock clock;
  return clock;
}

int64_t SystemMicros() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f = {};
    ::QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? f.QuadPart : 1;
  }();
  LARGE_INTEGER now = {};
  ::QueryPerformanceCounter(&now);
  // Whole seconds and the remainder are converted apart, since counter * 1000000 would overflow 64
  // bits after some ten days at 10 MHz. With that frequency a counter of 25000005 gives 2000000 +
  // 500000 = 2500000.
  return now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency;
}

}  // namespace

// An empty clock brings back the system one. The learned rate is reset too, so slice sizes do not
// depend on what ran before.
void ResizedPieces::SetClockForTesting(Clock clock) {
  TestClock() = std::move(clock);
  Get().micros_per_tap_ = kFirstMicrosPerTap;
}

int64_t ResizedPieces::Now() const {
  return TestClock() ? TestClock()() : SystemMicros();
}

ResizedPieces::Pass::Pass() {
  ResizedPieces& pieces = ResizedPieces::Get();
  // A nested Pass joins the outer one: resetting here would give the same paint a second time
  // budget.
  if (pieces.pass_depth_++ > 0)
    return;
  // A new serial makes the pieces kept from earlier paints count as not yet shared in this one.
  ++pieces.pass_serial_;
  pieces.pass_resampled_ = 0;
  pieces.pass_resample_micros_ = 0;
  pieces.pass_halftone_micros_ = 0;
  pieces.pass_bytes_ = 0;
  pieces.pass_count_ = 0;
  pieces.pass_progress_ = false;
  pieces.pass_deferred_ = false;
  pieces.pass_deferred_area_ = Rect();
}

// Only the depth changes, so the results stay readable until the next outermost Pass begins.
ResizedPieces::Pass::~Pass() {
  --ResizedPieces::Get().pass_depth_;
}

int64_t ResizedPieces::Pass::resampled() const {
  return ResizedPieces::Get().pass_resampled_;
}

int64_t ResizedPieces::Pass::resampling_micros() const {
  return ResizedPieces::Get().pass_resample_micros_;
}

int64_t ResizedPieces::Pass::halftone_micros() const {
  return ResizedPieces::Get().pass_halftone_micros_;
}

bool ResizedPieces::Pass::deferred() const {
  return ResizedPieces::Get().pass_deferred_;
}

Rect ResizedPieces::Pass::deferred_area() const {
  return ResizedPieces::Get().pass_deferred_area_;
}

void ResizedPieces::Share(size_t size) {
  pass_bytes_ += size;
  ++pass_count_;
}

bool ResizedPieces::Fits(size_t size) const {
  return pass_bytes_ + size <= kMaxBytes && pass_count_ + 1 < kMaxPieces;
}

bool ResizedPieces::MayResample() const {
  return !InPass() || pass_resample_micros_ < kResampleMicrosPerPaint;
}

// Asks whether a paint with its full time unspent could make even one pixel at the current rate;
// MayResample looks at the time already spent instead.
bool ResizedPieces::FitsAPaint(const PieceScale& scale, const Rect& area) const {
  return !InPass() ||
         !NextSlice(scale, area, SliceStart(area),
                    WorkWithin(kResampleMicrosPerPaint, micros_per_tap_))
              .IsEmpty();
}

bool ResizedPieces::MayHalftone() const {
  return !InPass() || pass_halftone_micros_ < kHalftoneMicrosPerPaint;
}

void ResizedPieces::Halftoned(int64_t micros) {
  if (InPass())
    pass_halftone_micros_ += std::max<int64_t>(micros, 0);
}

void ResizedPieces::Defer(const Rect& area) {
  if (!InPass() || area.IsEmpty())
    return;
  pass_deferred_ = true;
  pass_deferred_area_ = pass_deferred_area_.Span(area);
}

// True means no slice failed, not that the area is finished: with the time used up it also returns
// true, and `done` tells how far it got. `done` moves only after a slice succeeds.
bool ResizedPieces::MakeSlices(const PieceScale& scale,
                               const Rect& area,
                               SliceProgress* done,
                               const Resample& resample) {
  while (!SlicesComplete(area, *done)) {
    Rect slice;
    if (InPass()) {
      // May be negative after a slice that overran; WorkWithin then gives 0 and the slice comes
      // out empty.
      const int64_t left = kResampleMicrosPerPaint - pass_resample_micros_;
      slice = NextSlice(scale, area, *done, WorkWithin(left, micros_per_tap_));
      if (slice.IsEmpty())
        return true;  // the rest is a later paint's
    } else if (done->column > area.left) {
      // An earlier paint may have stopped inside a row. For a 100 by 50 area at row 10, column 40,
      // this makes columns 40 to 99 of row 10, and the next round makes rows 11 to 49 at once.
      slice = Rect(done->column, done->row, area.right, done->row + 1);
    } else {
      slice = Rect(area.left, done->row, area.right, area.bottom);
    }
    const int64_t started = Now();
    if (!resample(slice))
      return false;
    const int64_t took = std::max<int64_t>(Now() - started, 0);
    // Updated after each slice, so the next one in this loop is already sized by the new rate.
    micros_per_tap_ = UpdatedRate(micros_per_tap_, SliceWork(scale, slice), took,
                                  kFastestMicrosPerTap, kSlowestMicrosPerTap);
    const int64_t pixels = static_cast<int64_t>(slice.Width()) * slice.Height();
    resampled_total_ += pixels;
    if (InPass()) {
      pass_resample_micros_ += took;
      pass_resampled_ += pixels;
      pass_progress_ = true;
    }
    *done = AfterSlice(area, *done, slice);
  }
  return true;
}

// kKept may come with a piece that is only partly made, so the caller has to look at its progress.
// The pointer leads into the map and holds until the piece is dropped, which a later Find may do
// to make room.
ResizedPieces::Outcome ResizedPieces::Find(HBITMAP bitmap,
                                           const void* bits,
                                           const Rect& source,
                                           int32_t width,
                                           int32_t height,
                                           int32_t needed_rows,
                                           const ResampleInto& resample,
                                           const Piece** piece) {
  *piece = nullptr;
  if (!bitmap || !bits || width <= 0 || height <= 0 || source.IsEmpty())
    return Outcome::kFailed;
  const Key key(bitmap, bits, source.left, source.top, source.right, source.bottom, width, height);
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  const PieceScale scale{source.Width(), source.Height(), width, height};
  auto made_further = [&](Piece& made) {
    // Rows below what shows wait for a paint that shows them.
    const Rect needed(0, 0, made.width, std::min(std::max(needed_rows, 1), made.height));
    return MakeSlices(scale, needed, &made.done, [&](const Rect& window) {
      // The stride is that of the whole piece, not of the window. In a piece 100 wide, a window at
      // left 5, top 2 starts at byte 400 * 2 + 5 * 4 = 820.
      const ptrdiff_t stride = static_cast<ptrdiff_t>(made.width) * 4;
      return resample(window, made.bits + stride * window.top + window.left * 4, stride);
    });
  };
  auto found = pieces_.find(key);
  if (found != pieces_.end()) {
    // Splicing moves the list node itself, so the iterator stored in the entry stays valid.
    recent_.splice(recent_.begin(), recent_, found->second.recent);
    // A piece drawn several times in one paint is counted against the limits once.
    if (InPass() && found->second.pass != pass_serial_) {
      found->second.pass = pass_serial_;
      Share(size);
    }
    if (!found->second.piece.complete() && !made_further(found->second.piece)) {
      Drop(found);
      return Outcome::kFailed;
    }
    *piece = &found->second.piece;
    return Outcome::kKept;
  }
  // A piece is kept only beside what this paint drew from the cache, so
  // that it never pushes out a piece the same paint needs: two paints of an
  // unchanged window then find every piece the first one kept.
  if (size > kMaxBytes / 2)
    return Outcome::kUnkept;  // the caller makes what shows, as without a cache
  // Made at every paint, never kept, it would cost each repaint its time.
  if (InPass() && !Fits(size))
    return Outcome::kStandIn;
  if (InPass()) {
    const Rect whole(0, 0, width, height);
    const SliceProgress start = SliceStart(whole);
    // Not one pixel of it within a whole paint: no paint ever makes it.
    if (!FitsAPaint(scale, whole))
      return Outcome::kStandIn;
    // Unlike the test above, this one uses only the time still left, so a piece refused here can
    // be started by a later paint.
    if (NextSlice(scale, whole, start,
                  WorkWithin(kResampleMicrosPerPaint - pass_resample_micros_, micros_per_tap_))
            .IsEmpty()) {
      Share(size);  // held for the paint that follows
      return Outcome::kDeferred;
    }
  }
  void* piece_bits = nullptr;
  // Made before anything is evicted, so a failed allocation leaves the cache as it was.
  ScopedGdiBitmap made = MakeTopDownDib(nullptr, width, height, &piece_bits);
  if (!made || !piece_bits)
    return Outcome::kFailed;
  // Runs before the new key is listed, so the new piece cannot be evicted itself. Pieces this
  // paint used stand at the front of the list, and Fits has checked that they and this one go
  // together.
  Evict(size);
  recent_.push_front(key);
  Entry& entry = pieces_[key];
  entry.piece.bitmap = std::move(made);
  entry.piece.width = width;
  entry.piece.height = height;
  entry.piece.bits = static_cast<uint8_t*>(piece_bits);
  entry.piece.done = SliceStart(entry.piece.whole());
  entry.recent = recent_.begin();
  bytes_ += size;
  if (InPass()) {
    entry.pass = pass_serial_;
    Share(size);
  }
  if (!made_further(entry.piece)) {
    Drop(pieces_.find(key));
    return Outcome::kFailed;
  }
  *piece = &entry.piece;
  return Outcome::kKept;
}

// The size and the list position are read from the entry, so the entry goes last.
void ResizedPieces::Drop(std::map<Key, Entry>::iterator entry) {
  bytes_ -= static_cast<size_t>(entry->second.piece.width) * entry->second.piece.height * 4;
  recent_.erase(entry->second.recent);
  pieces_.erase(entry);
}

// Stops with room for `room` bytes and one more entry, or when the list is empty.
void ResizedPieces::Evict(size_t room) {
  while (!recent_.empty() && (bytes_ + room > kMaxBytes || pieces_.size() >= kMaxPieces)) {
    auto oldest = pieces_.find(recent_.back());
    if (oldest != pieces_.end()) {
      bytes_ -= static_cast<size_t>(oldest->second.piece.width) * oldest->second.piece.height * 4;
      pieces_.erase(oldest);
    }
    recent_.pop_back();
  }
}

// Windows may give a released handle's value to a new bitmap, which could then be drawn with the
// old one's pieces. One bitmap can have several, one for each source rectangle and size, so the
// whole map is walked.
void ResizedPieces::Forget(HBITMAP bitmap) {
  for (auto it = pieces_.begin(); it != pieces_.end();) {
    if (std::get<0>(it->first) == bitmap) {
      // The iterator steps on before its old entry is erased; erasing from a map leaves the others
      // valid.
      Drop(it++);
    } else {
      ++it;
    }
  }
}

// Piece pointers handed out by Find end here; the learned rate and the running paint's counters
// stay.
void ResizedPieces::Clear() {
  pieces_.clear();
  recent_.clear();
  bytes_ = 0;
}

}  // namespace ui
