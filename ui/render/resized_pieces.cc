#include "ui/render/resized_pieces.h"

#include <algorithm>
#include <utility>

#include "ui/core/image_info.h"

namespace ui {

ResizedPieces& ResizedPieces::Get() {
  static ResizedPieces* pieces = [] {
    SetBitmapReleaseListener([](HBITMAP bitmap) { ResizedPieces::Get().Forget(bitmap); });
    return new ResizedPieces();
  }();
  return *pieces;
}

ResizedPieces::Pass::Pass() {
  ResizedPieces& pieces = ResizedPieces::Get();
  if (pieces.pass_depth_++ > 0)
    return;
  ++pieces.pass_serial_;
  pieces.pass_resampled_ = 0;
  pieces.pass_halftoned_ = 0;
  pieces.pass_bytes_ = 0;
  pieces.pass_count_ = 0;
  pieces.pass_made_kept_ = false;
  pieces.pass_deferred_ = false;
}

ResizedPieces::Pass::~Pass() {
  --ResizedPieces::Get().pass_depth_;
}

int64_t ResizedPieces::Pass::resampled() const {
  return ResizedPieces::Get().pass_resampled_;
}

bool ResizedPieces::Pass::deferred() const {
  return ResizedPieces::Get().pass_deferred_;
}

void ResizedPieces::Share(size_t size) {
  pass_bytes_ += size;
  ++pass_count_;
}

bool ResizedPieces::Fits(size_t size) const {
  return pass_bytes_ + size <= kMaxBytes && pass_count_ + 1 < kMaxPieces;
}

bool ResizedPieces::MayResample() const {
  return !InPass() || pass_resampled_ < kPixelsPerPaint || !pass_made_kept_;
}

bool ResizedPieces::TakeUnkept(int64_t pixels) {
  if (InPass()) {
    if (pass_resampled_ >= kPixelsPerPaint)
      return false;
    pass_resampled_ += pixels;
  }
  resampled_total_ += pixels;
  return true;
}

bool ResizedPieces::TakeHalftone(int64_t pixels) {
  if (!InPass())
    return true;
  if (pass_resampled_ + pass_halftoned_ / kHalftonePixelsPerResampled < kPixelsPerPaint) {
    pass_halftoned_ += pixels;
    return true;
  }
  if (pass_made_kept_)
    pass_deferred_ = true;
  return false;
}

ResizedPieces::Outcome ResizedPieces::Find(HBITMAP bitmap,
                                           const void* bits,
                                           const Rect& source,
                                           int32_t width,
                                           int32_t height,
                                           int64_t source_pixels,
                                           const Resample& resample,
                                           const Piece** piece) {
  *piece = nullptr;
  if (!bitmap || !bits || width <= 0 || height <= 0)
    return Outcome::kFailed;
  const Key key(bitmap, bits, source.left, source.top, source.right, source.bottom, width, height);
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  auto found = pieces_.find(key);
  if (found != pieces_.end()) {
    recent_.splice(recent_.begin(), recent_, found->second.recent);
    if (InPass() && found->second.pass != pass_serial_) {
      found->second.pass = pass_serial_;
      Share(size);
    }
    *piece = &found->second.piece;
    return Outcome::kKept;
  }
  // A piece is kept only beside what this paint drew from the cache, so
  // that it never pushes out a piece the same paint needs: two paints of an
  // unchanged window then find every piece the first one kept.
  if (size > kMaxBytes / 2)
    return Outcome::kUnkept;  // the caller resamples what shows, as without a cache
  // Made at every paint, never kept, it would cost each repaint the budget.
  if (InPass() && !Fits(size))
    return Outcome::kStandIn;
  const int64_t pixels = std::max<int64_t>(static_cast<int64_t>(width) * height, source_pixels);
  if (InPass()) {
    if (pass_made_kept_ && pass_resampled_ >= kPixelsPerPaint) {
      pass_deferred_ = true;
      Share(size);  // held for the paint that follows
      return Outcome::kDeferred;
    }
  }
  void* piece_bits = nullptr;
  ScopedGdiBitmap made = MakeTopDownDib(nullptr, width, height, &piece_bits);
  if (!made || !piece_bits || !resample(static_cast<uint8_t*>(piece_bits)))
    return Outcome::kFailed;
  resampled_total_ += pixels;
  Evict(size);
  recent_.push_front(key);
  Entry& entry = pieces_[key];
  entry.piece.bitmap = std::move(made);
  entry.piece.width = width;
  entry.piece.height = height;
  entry.recent = recent_.begin();
  bytes_ += size;
  if (InPass()) {
    pass_resampled_ += pixels;
    pass_made_kept_ = true;
    entry.pass = pass_serial_;
    Share(size);
  }
  *piece = &entry.piece;
  return Outcome::kKept;
}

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

void ResizedPieces::Forget(HBITMAP bitmap) {
  for (auto it = pieces_.begin(); it != pieces_.end();) {
    if (std::get<0>(it->first) == bitmap) {
      bytes_ -= static_cast<size_t>(it->second.piece.width) * it->second.piece.height * 4;
      recent_.erase(it->second.recent);
      it = pieces_.erase(it);
    } else {
      ++it;
    }
  }
}

void ResizedPieces::Clear() {
  pieces_.clear();
  recent_.clear();
  bytes_ = 0;
}

}  // namespace ui
