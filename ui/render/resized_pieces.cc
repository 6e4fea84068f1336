#include "ui/render/resized_pieces.h"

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

const ResizedPieces::Piece* ResizedPieces::Find(HBITMAP bitmap,
                                                const void* bits,
                                                const Rect& source,
                                                int32_t width,
                                                int32_t height,
                                                const Resample& resample) {
  if (!bitmap || !bits || width <= 0 || height <= 0)
    return nullptr;
  const Key key(bitmap, bits, source.left, source.top, source.right, source.bottom, width, height);
  auto found = pieces_.find(key);
  if (found != pieces_.end()) {
    recent_.splice(recent_.begin(), recent_, found->second.recent);
    return &found->second.piece;
  }
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  if (size > kMaxBytes / 2)
    return nullptr;  // the caller resamples what shows, as without a cache
  void* piece_bits = nullptr;
  ScopedGdiBitmap made = MakeTopDownDib(nullptr, width, height, &piece_bits);
  if (!made || !piece_bits || !resample(static_cast<uint8_t*>(piece_bits)))
    return nullptr;
  Evict(size);
  recent_.push_front(key);
  Entry& entry = pieces_[key];
  entry.piece.bitmap = std::move(made);
  entry.piece.width = width;
  entry.piece.height = height;
  entry.recent = recent_.begin();
  bytes_ += size;
  return &entry.piece;
}

bool ResizedPieces::Has(HBITMAP bitmap,
                        const void* bits,
                        const Rect& source,
                        int32_t width,
                        int32_t height) const {
  return pieces_.count(
             Key(bitmap, bits, source.left, source.top, source.right, source.bottom, width,
                 height)) != 0;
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
