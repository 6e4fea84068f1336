// The hand-over of offscreen frames, and the order of everything a handler
// posts to thread 0.
//
// Each frame is copied into a buffer of its own, together with its size, so
// thread 0 always reads bytes and size that belong together: a larger frame
// arriving while a smaller one waits can never be read through a buffer sized
// for the other. While a frame of one view (a key: browser and paint element)
// still waits for thread 0, a newer frame of that view replaces it; the
// control draws whole frames, so nothing is lost but a picture nobody would
// have seen, and a busy thread 0 holds at most one frame per view. One
// delivered buffer is kept back for reuse, so frames of a steady size cost a
// copy and no allocation.
//
// Thread 0 must see frames and notifications in the order they were raised.
// Every post of the handler goes through PostInOrder or Put, which number
// the posts under the lock; a waiting frame is delivered by the post that
// carries its ticket. A newer frame takes over the waiting one's post only
// when nothing was posted after it; otherwise it takes a new ticket and a
// post of its own, behind what came between, and the older post finds
// nothing to deliver.
//
// Shared (std::shared_ptr) by the handler and the delivery tasks it posts, so
// a delivery outlives the handler safely. Put and PostInOrder run on the
// runtime's threads, Take and Recycle on thread 0; one lock guards the lot.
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
    // The post that delivers this frame; 0 while none.
    uint64_t ticket = 0;
  };

  // Runs `post` (which posts one task to thread 0) numbered among the
  // handler's posts; answers what `post` answered.
  template <typename Post>
  bool PostInOrder(Post post) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++last_ticket_;
    return post();
  }

  // Copies `bytes` bytes of `pixels` as the newest frame of `key`. A frame of
  // `key` still waiting is replaced; `merge(waiting_meta, meta)` lets the new
  // meta take over what the replaced one carried. When the frame needs a
  // delivery of its own, `post(ticket)` is called to post one (that calls
  // Take with the ticket); a failed post drops the frame. A frame whose copy
  // cannot be allocated is dropped.
  template <typename Merge, typename Post>
  void Put(Key key,
           Meta meta,
           const void* pixels,
           size_t bytes,
           int width,
           int height,
           Merge merge,
           Post post) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      std::unique_ptr<Frame>& slot = pending_[key];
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
      // The waiting frame's post is still the last one: it delivers this
      // frame in the same place.
      if (slot->ticket != 0 && slot->ticket == last_ticket_)
        return;
      slot->ticket = ++last_ticket_;
      if (!post(slot->ticket))
        pending_.erase(key);
    } catch (const std::bad_alloc&) {
      // Nothing half-copied may reach thread 0: forget the view's frame; a
      // delivery already posted then finds nothing.
      pending_.erase(key);
    }
  }

  // The waiting frame of `key` if `ticket` is the post that delivers it, or
  // null.
  std::unique_ptr<Frame> Take(Key key, uint64_t ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pending_.find(key);
    if (it == pending_.end() || !it->second || it->second->ticket != ticket)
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
    frame->ticket = 0;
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
  // The number of the handler's last post to thread 0.
  uint64_t last_ticket_ = 0;
};

}  // namespace pux_comp
