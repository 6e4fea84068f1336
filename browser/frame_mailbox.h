// The hand-over of offscreen frames from the runtime's UI thread to thread 0.
//
// Each frame is copied into a buffer of its own, together with its size, so
// thread 0 always reads bytes and size that belong together: a larger frame
// arriving while a smaller one waits can never be read through a buffer sized
// for the other. While a frame of one view (a key: browser and paint element)
// still waits for thread 0, a newer frame of that view replaces it instead of
// queueing behind it; the control draws whole frames, so nothing is lost but
// a picture nobody would have seen, and a busy thread 0 holds at most one
// frame per view. One delivered buffer is kept back for reuse, so frames of a
// steady size cost a copy and no allocation.
//
// Shared (std::shared_ptr) by the handler and the delivery tasks it posts, so
// a delivery outlives the handler safely. Put runs on the runtime's UI thread,
// Take and Recycle on thread 0; one lock guards the lot.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace pux_comp {

template <typename Meta>
class FrameMailbox {
 public:
  // (browser id, paint element type)
  using Key = std::pair<int, int>;

  struct Frame {
    Meta meta;
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
  };

  // Copies `bytes` bytes of `pixels` as the newest frame of `key`. A frame of
  // `key` still waiting is replaced; `merge(waiting_meta, meta)` lets the new
  // meta take over what the replaced one carried. Answers true when no
  // delivery of `key` is pending, so the caller must post one (that calls
  // Take). A frame whose copy cannot be allocated is dropped.
  template <typename Merge>
  bool
  Put(Key key, Meta meta, const void* pixels, size_t bytes, int width, int height, Merge merge) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      std::unique_ptr<Frame>& slot = pending_[key];
      const bool post = !slot;
      if (!slot)
        slot = spare_ ? std::move(spare_) : std::make_unique<Frame>();
      else
        merge(slot->meta, meta);
      slot->pixels.resize(bytes);
      if (bytes)
        std::memcpy(slot->pixels.data(), pixels, bytes);
      slot->meta = std::move(meta);
      slot->width = width;
      slot->height = height;
      return post;
    } catch (const std::bad_alloc&) {
      // Nothing half-copied may reach thread 0: forget the view's frame; a
      // delivery already posted then finds nothing.
      pending_.erase(key);
      return false;
    }
  }

  // The waiting frame of `key`, or null when there is none.
  std::unique_ptr<Frame> Take(Key key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pending_.find(key);
    if (it == pending_.end())
      return nullptr;
    std::unique_ptr<Frame> frame = std::move(it->second);
    pending_.erase(it);
    return frame;
  }

  // Keeps the buffer of a delivered frame for the next Put (the larger one,
  // when one is kept already).
  void Recycle(std::unique_ptr<Frame> frame) {
    if (!frame)
      return;
    frame->meta = Meta();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_ || spare_->pixels.capacity() < frame->pixels.capacity())
      spare_ = std::move(frame);
  }

  size_t pending_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<Key, std::unique_ptr<Frame>> pending_;
  std::unique_ptr<Frame> spare_;
};

}  // namespace pux_comp
