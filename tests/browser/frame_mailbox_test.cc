// The frame hand-over: each frame keeps its own bytes and size, a newer frame
// of the same view replaces a waiting one without overtaking anything posted
// after it, views do not mix, and a steady frame size reuses the delivered
// buffer.
#include "browser/frame_mailbox.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

struct Meta {
  std::vector<std::string> dirty;
};
using Mailbox = pux_comp::FrameMailbox<Meta>;

std::vector<uint8_t> Bytes(size_t n, uint8_t value) {
  return std::vector<uint8_t>(n, value);
}

auto Merge = [](Meta& waiting, Meta& newer) {
  newer.dirty.insert(newer.dirty.end(), waiting.dirty.begin(), waiting.dirty.end());
};

// Thread 0's queue as the mailbox's posts fill it: a frame delivery (key and
// ticket) or another notification.
struct Queue {
  struct Post {
    Mailbox::Key key;
    uint64_t ticket = 0;  // 0: a notification
  };
  std::vector<Post> posts;

  // Puts a frame; true when it took a post of its own.
  bool Put(Mailbox& mailbox, Mailbox::Key key, Meta meta, const std::vector<uint8_t>& bytes,
           int width, int height) {
    const size_t before = posts.size();
    mailbox.Put(key, std::move(meta), bytes.data(), bytes.size(), width, height, Merge,
                [&](uint64_t ticket) {
                  posts.push_back({key, ticket});
                  return true;
                });
    return posts.size() != before;
  }
  void Notify(Mailbox& mailbox) {
    mailbox.PostInOrder([&] {
      posts.push_back({{0, 0}, 0});
      return true;
    });
  }
  // Runs the queue as thread 0 would: "n" for a notification, the first
  // dirty entry of each delivered frame, nothing for a delivery that finds
  // no frame.
  std::vector<std::string> Run(Mailbox& mailbox) {
    std::vector<std::string> seen;
    for (const Post& post : posts) {
      if (post.ticket == 0) {
        seen.push_back("n");
      } else if (auto frame = mailbox.Take(post.key, post.ticket)) {
        seen.push_back(frame->meta.dirty.front());
      }
    }
    posts.clear();
    return seen;
  }
};

TEST(FrameMailbox, ALargerFrameReplacesAWaitingSmallerOneWholeAndSized) {
  Mailbox mailbox;
  Queue queue;
  const Mailbox::Key view(1, 0);
  const auto small = Bytes(20 * 10 * 4, 0x11);
  const auto large = Bytes(80 * 60 * 4, 0x22);
  EXPECT_TRUE(queue.Put(mailbox, view, Meta{{"a"}}, small, 20, 10));
  EXPECT_FALSE(queue.Put(mailbox, view, Meta{{"b"}}, large, 80, 60));
  ASSERT_EQ(1u, queue.posts.size());

  auto frame = mailbox.Take(view, queue.posts[0].ticket);
  ASSERT_TRUE(frame);
  EXPECT_EQ(80, frame->width);
  EXPECT_EQ(60, frame->height);
  EXPECT_EQ(large, frame->pixels);
  EXPECT_EQ((std::vector<std::string>{"b", "a"}), frame->meta.dirty);
  EXPECT_FALSE(mailbox.Take(view, queue.posts[0].ticket));
  // With nothing waiting, the next frame needs a delivery of its own.
  EXPECT_TRUE(queue.Put(mailbox, view, Meta{}, small, 20, 10));
}

// Thread 0 sees frames and notifications in the order they were raised: a
// newer view frame never overtakes a popup frame or a notification posted
// after the view frame it replaces, and still only one frame per view waits.
TEST(FrameMailbox, ANewerFrameNeverOvertakesWhatWasPostedAfterTheOneItReplaces) {
  Mailbox mailbox;
  Queue queue;
  const Mailbox::Key view(1, 0), popup(1, 1);
  const auto bytes = Bytes(16, 0x33);
  queue.Put(mailbox, view, Meta{{"v1"}}, bytes, 2, 2);
  queue.Put(mailbox, popup, Meta{{"p1"}}, bytes, 2, 2);
  queue.Notify(mailbox);
  queue.Put(mailbox, view, Meta{{"v2"}}, bytes, 2, 2);
  queue.Put(mailbox, view, Meta{{"v3"}}, bytes, 2, 2);  // joins v2's post
  EXPECT_EQ(2u, mailbox.pending_count());
  EXPECT_EQ((std::vector<std::string>{"p1", "n", "v3"}), queue.Run(mailbox));

  // Back to back, frames of one view share one post.
  queue.Put(mailbox, view, Meta{{"v4"}}, bytes, 2, 2);
  queue.Put(mailbox, view, Meta{{"v5"}}, bytes, 2, 2);
  queue.Notify(mailbox);
  EXPECT_EQ(2u, queue.posts.size());
  EXPECT_EQ((std::vector<std::string>{"v5", "n"}), queue.Run(mailbox));

  // A post that fails drops its frame, and the next frame posts again.
  mailbox.Put(view, Meta{{"lost"}}, bytes.data(), bytes.size(), 2, 2, Merge,
              [](uint64_t) { return false; });
  EXPECT_EQ(0u, mailbox.pending_count());
  EXPECT_TRUE(queue.Put(mailbox, view, Meta{{"v6"}}, bytes, 2, 2));
  EXPECT_EQ((std::vector<std::string>{"v6"}), queue.Run(mailbox));
}

TEST(FrameMailbox, ViewsOfOtherBrowsersAndElementsWaitApart) {
  Mailbox mailbox;
  Queue queue;
  const auto a = Bytes(4, 1), b = Bytes(8, 2), c = Bytes(12, 3);
  EXPECT_TRUE(queue.Put(mailbox, {1, 0}, Meta{}, a, 1, 1));
  EXPECT_TRUE(queue.Put(mailbox, {1, 1}, Meta{}, b, 2, 1));
  EXPECT_TRUE(queue.Put(mailbox, {2, 0}, Meta{}, c, 3, 1));
  EXPECT_EQ(3u, mailbox.pending_count());
  EXPECT_EQ(b, mailbox.Take({1, 1}, queue.posts[1].ticket)->pixels);
  EXPECT_EQ(a, mailbox.Take({1, 0}, queue.posts[0].ticket)->pixels);
  EXPECT_EQ(c, mailbox.Take({2, 0}, queue.posts[2].ticket)->pixels);
}

TEST(FrameMailbox, ADeliveredFrameHeldByThreadZeroIsNeverWrittenAgain) {
  Mailbox mailbox;
  Queue queue;
  const Mailbox::Key view(1, 0);
  const auto first = Bytes(64, 0xAA), second = Bytes(64, 0xBB);
  queue.Put(mailbox, view, Meta{}, first, 4, 4);
  auto delivered = mailbox.Take(view, queue.posts.back().ticket);
  queue.Put(mailbox, view, Meta{}, second, 4, 4);
  EXPECT_EQ(first, delivered->pixels);  // Still the frame that was handed out.

  // Once given back, its buffer serves the next frame of that size.
  const uint8_t* storage = delivered->pixels.data();
  mailbox.Recycle(std::move(delivered));
  auto waiting = mailbox.Take(view, queue.posts.back().ticket);
  queue.Put(mailbox, view, Meta{}, first, 4, 4);
  auto next = mailbox.Take(view, queue.posts.back().ticket);
  EXPECT_EQ(storage, next->pixels.data());
  EXPECT_EQ(first, next->pixels);
  EXPECT_EQ(second, waiting->pixels);
}

}  // namespace
