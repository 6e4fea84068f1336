// Decoding the fixture images drawn by tools/fixtureimages: sizes, the alpha
// flag from the pixel format and from the pixels themselves, and the frames
// and delays of a two-frame GIF; the frame-delay reader on short items.
#include "ui/core/image_info.h"

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ui/render/gdiplus_session.h"

namespace {

std::wstring Fixture(const wchar_t* name) {
  return std::wstring(TVL_FIXTURE_IMAGE_DIR) + L"\\" + name;
}

std::unique_ptr<ui::ImageInfo> Load(const wchar_t* name) {
  std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(Fixture(name).c_str()));
  auto image = ui::ImageInfo::LoadFromBitmap(bitmap, name);
  if (image) {
    EXPECT_EQ(nullptr, bitmap.get()) << "the image takes the bitmap over";
  }
  return image;
}

// The colour of one pixel of a frame's GDI bitmap, as 0xRRGGBB.
uint32_t GdiPixel(HBITMAP frame, int x, int y) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, frame);
  const COLORREF colour = ::GetPixel(dc, x, y);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

::testing::AssertionResult Near(uint32_t actual, uint32_t expected) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = (actual >> shift) & 0xFF;
    const int e = (expected >> shift) & 0xFF;
    if (a - e > 2 || e - a > 2)
      return ::testing::AssertionFailure() << std::hex << actual << " vs " << expected;
  }
  return ::testing::AssertionSuccess();
}

class ImageInfoTest : public testing::Test {
 protected:
  ui::GdiplusSession gdiplus_;
};

TEST_F(ImageInfoTest, AlphaFlagComesFromTheFormatAndThePixels) {
  ASSERT_TRUE(gdiplus_.started());
  struct Case {
    const wchar_t* file;
    bool alpha;
  } const cases[] = {
      {L"alpha.png", true},            // transparent and translucent pixels
      {L"opaque.png", false},          // an alpha channel, every pixel opaque
      {L"opaque_rgb.png", false},      // no alpha channel
      {L"one_translucent.png", true},  // one pixel at 254
      {L"nine_grid.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto image = Load(c.file);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(c.alpha, image->has_alpha());
    EXPECT_EQ(c.file, image->path());
    EXPECT_EQ(1u, image->frame_count());
    EXPECT_FALSE(image->IsAnimated());
    ASSERT_NE(nullptr, image->GetFrame(0));
    ASSERT_NE(nullptr, image->GetFrameImage(0));
    EXPECT_EQ(nullptr, image->GetFrame(1));
  }
  auto grid = Load(L"nine_grid.png");
  EXPECT_EQ(60, grid->width());
  EXPECT_EQ(30, grid->height());
  // Top-left corner block and the bottom-right one, through both forms.
  EXPECT_TRUE(Near(GdiPixel(grid->GetFrame(0), 2, 2), 0xC80000));
  EXPECT_TRUE(Near(GdiPixel(grid->GetFrame(0), 57, 27), 0x003264));
  Gdiplus::Color colour;
  ASSERT_EQ(Gdiplus::Ok, grid->GetFrameImage(0)->GetPixel(30, 15, &colour));
  EXPECT_TRUE(Near(colour.GetValue(), 0xFF00C8C8));
}

TEST_F(ImageInfoTest, ATwoFrameGifGivesBothFramesAndTheirDelays) {
  auto gif = Load(L"two_frames.gif");
  ASSERT_NE(nullptr, gif);
  EXPECT_EQ(2u, gif->frame_count());
  EXPECT_TRUE(gif->IsAnimated());
  EXPECT_EQ(16, gif->width());
  EXPECT_EQ(16, gif->height());
  // Hundredths of a second, as the file keeps them.
  EXPECT_EQ(10u, gif->GetFrameDelay(0));
  EXPECT_EQ(25u, gif->GetFrameDelay(1));
  EXPECT_EQ(ui::kDefaultFrameDelay, gif->GetFrameDelay(2));
  // Each frame shows its own colour, through the GDI and the GDI+ form.
  EXPECT_TRUE(Near(GdiPixel(gif->GetFrame(0), 8, 8), 0xFF0000));
  EXPECT_TRUE(Near(GdiPixel(gif->GetFrame(1), 8, 8), 0x00FF00));
  Gdiplus::Color colour;
  ASSERT_EQ(Gdiplus::Ok, gif->GetFrameImage(0)->GetPixel(8, 8, &colour));
  EXPECT_TRUE(Near(colour.GetValue(), 0xFFFF0000));
  ASSERT_EQ(Gdiplus::Ok, gif->GetFrameImage(1)->GetPixel(8, 8, &colour));
  EXPECT_TRUE(Near(colour.GetValue(), 0xFF00FF00));
}

TEST_F(ImageInfoTest, AnUndecodableBitmapGivesNoImage) {
  std::unique_ptr<Gdiplus::Bitmap> missing(new Gdiplus::Bitmap(Fixture(L"none.png").c_str()));
  EXPECT_EQ(nullptr, ui::ImageInfo::LoadFromBitmap(missing, L"none.png"));
  std::unique_ptr<Gdiplus::Bitmap> empty;
  EXPECT_EQ(nullptr, ui::ImageInfo::LoadFromBitmap(empty, L""));
}

TEST(FrameDelayTest, ShortItemsGiveTheDelaysPresentAndLongOnesAreCut) {
  const uint32_t value[] = {7, 8, 9};
  struct Case {
    uint32_t length;
    uint32_t frames;
    std::vector<uint32_t> expected;
  } const cases[] = {
      {12, 3, {7, 8, 9}}, {8, 3, {7, 8}}, {11, 3, {7, 8}}, {0, 3, {}}, {12, 2, {7, 8}}, {3, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(c.expected, ui::ReadFrameDelays(value, c.length, c.frames));
  }
  EXPECT_TRUE(ui::ReadFrameDelays(nullptr, 12, 3).empty());
}

}  // namespace
