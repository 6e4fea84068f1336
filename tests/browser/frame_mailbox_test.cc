// The frame hand-over: each frame keeps its own bytes and size, a newer frame
// of the same view replaces a waiting one, views do not mix, and a steady
// frame size reuses the delivered buffer.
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

TEST(FrameMailbox, ALargerFrameReplacesAWaitingSmallerOneWholeAndSized) {
  Mailbox mailbox;
  const Mailbox::Key view(1, 0);
  const auto small = Bytes(20 * 10 * 4, 0x11);
  const auto large = Bytes(80 * 60 * 4, 0x22);
  EXPECT_TRUE(mailbox.Put(view, Meta{{"a"}}, small.data(), small.size(), 20, 10, Merge));
  EXPECT_FALSE(mailbox.Put(view, Meta{{"b"}}, large.data(), large.size(), 80, 60, Merge));

  auto frame = mailbox.Take(view);
  ASSERT_TRUE(frame);
  EXPECT_EQ(80, frame->width);
  EXPECT_EQ(60, frame->height);
  EXPECT_EQ(large, frame->pixels);
  EXPECT_EQ((std::vector<std::string>{"b", "a"}), frame->meta.dirty);
  EXPECT_FALSE(mailbox.Take(view));
  // With nothing waiting, the next frame needs a delivery of its own.
  EXPECT_TRUE(mailbox.Put(view, Meta{}, small.data(), small.size(), 20, 10, Merge));
}

TEST(FrameMailbox, ViewsOfOtherBrowsersAndElementsWaitApart) {
  Mailbox mailbox;
  const auto a = Bytes(4, 1), b = Bytes(8, 2), c = Bytes(12, 3);
  EXPECT_TRUE(mailbox.Put({1, 0}, Meta{}, a.data(), a.size(), 1, 1, Merge));
  EXPECT_TRUE(mailbox.Put({1, 1}, Meta{}, b.data(), b.size(), 2, 1, Merge));
  EXPECT_TRUE(mailbox.Put({2, 0}, Meta{}, c.data(), c.size(), 3, 1, Merge));
  EXPECT_EQ(3u, mailbox.pending_count());
  EXPECT_EQ(b, mailbox.Take({1, 1})->pixels);
  EXPECT_EQ(a, mailbox.Take({1, 0})->pixels);
  EXPECT_EQ(c, mailbox.Take({2, 0})->pixels);
}

TEST(FrameMailbox, ADeliveredFrameHeldByThreadZeroIsNeverWrittenAgain) {
  Mailbox mailbox;
  const Mailbox::Key view(1, 0);
  const auto first = Bytes(64, 0xAA), second = Bytes(64, 0xBB);
  mailbox.Put(view, Meta{}, first.data(), first.size(), 4, 4, Merge);
  auto delivered = mailbox.Take(view);
  mailbox.Put(view, Meta{}, second.data(), second.size(), 4, 4, Merge);
  EXPECT_EQ(first, delivered->pixels);  // Still the frame that was handed out.

  // Once given back, its buffer serves the next frame of that size.
  const uint8_t* storage = delivered->pixels.data();
  mailbox.Recycle(std::move(delivered));
  auto waiting = mailbox.Take(view);
  mailbox.Put(view, Meta{}, first.data(), first.size(), 4, 4, Merge);
  auto next = mailbox.Take(view);
  EXPECT_EQ(storage, next->pixels.data());
  EXPECT_EQ(first, next->pixels);
  EXPECT_EQ(second, waiting->pixels);
}

}  // namespace
