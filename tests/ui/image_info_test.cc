// Decoding the fixture images drawn by tools/fixtureimages: sizes, the alpha
// flag from the pixel format and from the pixels themselves, and the frames
// and delays of a two-frame GIF; the frame-delay reader on short items; the
// size an image file claims and the bounds it is judged by before decoding.
#include "ui/core/image_info.h"

#include <stdint.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/hostile_images.h"
#include "ui/core/image_budget.h"
#include "ui/core/image_header.h"
#include "ui/core/skin_limits.h"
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
  // Blue at alpha 128: premultiplied in the GDI bitmap, straight again through
  // the GDI+ form made over the same pixels.
  auto alpha = Load(L"alpha.png");
  EXPECT_TRUE(Near(GdiPixel(alpha->GetFrame(0), 24, 20), 0x000080));
  ASSERT_EQ(Gdiplus::Ok, alpha->GetFrameImage(0)->GetPixel(24, 20, &colour));
  EXPECT_TRUE(Near(colour.GetValue(), 0x800000FF));
  EXPECT_EQ(nullptr, alpha->GetFrameImage(1));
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

// A frame showing what the frame before it showed (the last before the
// first) is marked, so an animation steps onto it without painting.
TEST_F(ImageInfoTest, FramesRepeatingTheOneBeforeAreMarked) {
  auto distinct = Load(L"two_frames.gif");
  ASSERT_NE(nullptr, distinct);
  EXPECT_FALSE(distinct->RepeatsPreviousFrame(0));
  EXPECT_FALSE(distinct->RepeatsPreviousFrame(1));
  test::TempDir dir;
  dir.WriteFile(L"same.gif", test::GifFile(3, 1, 1, 0));
  std::unique_ptr<Gdiplus::Bitmap> bitmap = ui::DecodeImageFile(dir.Join(L"same.gif"));
  ASSERT_NE(nullptr, bitmap);
  std::unique_ptr<ui::ImageInfo> same = ui::ImageInfo::LoadFromBitmap(bitmap, L"same.gif");
  ASSERT_NE(nullptr, same);
  ASSERT_EQ(3u, same->frame_count());
  for (size_t k = 0; k < 3; ++k)
    EXPECT_TRUE(same->RepeatsPreviousFrame(k)) << k;
  EXPECT_FALSE(same->RepeatsPreviousFrame(3));
}

TEST_F(ImageInfoTest, AnUndecodableBitmapGivesNoImage) {
  std::unique_ptr<Gdiplus::Bitmap> missing(new Gdiplus::Bitmap(Fixture(L"none.png").c_str()));
  EXPECT_EQ(nullptr, ui::ImageInfo::LoadFromBitmap(missing, L"none.png"));
  std::unique_ptr<Gdiplus::Bitmap> empty;
  EXPECT_EQ(nullptr, ui::ImageInfo::LoadFromBitmap(empty, L""));
}

// What a file claims is judged before any decoder sees it: each bound
// exactly (accepted) and one past it (refused), and files whose size cannot
// be read at all.
TEST(ImageHeaderTest, ClaimedSizesAreReadAndJudgedAgainstTheBounds) {
  struct Case {
    const char* name;
    std::string bytes;
    bool readable;
    uint32_t width, height, frames;
    bool within;
  } const cases[] = {
      {"png", test::PngFile(20, 10, true), true, 20, 10, 1, true},
      {"png header only, huge", test::PngFile(100000, 100000, false), true, 100000, 100000, 1,
       false},
      {"png side at the bound", test::PngFile(ui::kMaxImageSide, 1, false), true,
       ui::kMaxImageSide, 1, 1, true},
      {"png side past the bound", test::PngFile(1, ui::kMaxImageSide + 1, false), true, 1,
       ui::kMaxImageSide + 1, 1, false},
      {"png pixels at the bound", test::PngFile(8192, 8192, false), true, 8192, 8192, 1, true},
      {"png pixels past the bound", test::PngFile(8192, 8193, false), true, 8192, 8193, 1, false},
      {"png of no pixels", test::PngFile(0, 5, false), true, 0, 5, 1, false},
      {"gif frames at the bound", test::GifFile(ui::kMaxImageFrames), true, 1, 1,
       ui::kMaxImageFrames, true},
      {"gif frames past the bound", test::GifFile(ui::kMaxImageFrames + 1), true, 1, 1,
       ui::kMaxImageFrames + 1, false},
      {"gif of 100,000 frames, counted no further", test::GifFile(100000), true, 1, 1,
       ui::kMaxImageFrames + 1, false},
      {"gif frames times pixels past the bound", test::GifFile(2, 8192, 4097), true, 8192, 4097,
       2, false},
      {"gif screen claiming a huge size", test::GifFile(1, 65535, 65535), true, 65535, 65535, 1,
       false},
      {"bmp", std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0(\0\0\0\x10\0\0\0\xF0\xFF\xFF\xFF", 26),
       true, 16, 16, 1, true},
      {"jpeg", std::string("\xFF\xD8\xFF\xE0\0\x04\0\0\xFF\xC0\0\x0B\x08\x40\x00\x00\x80", 17),
       true, 128, 16384, 1, true},
      {"jpeg frame behind a restart marker", test::JpegFrameBehindLoneMarker(0xD0), true, 20000, 20000, 1,
       false},
      {"jpeg frame behind a TEM marker", test::JpegFrameBehindLoneMarker(0x01), true, 20000, 20000, 1,
       false},
      {"jpeg frame behind a second start of image", test::JpegFrameBehindLoneMarker(0xD8), true, 20000,
       20000, 1, false},
      {"jpeg ending before its frame",
       std::string("\xFF\xD8\xFF\xD9\x00\x04\x00\x00\xFF\xC0\x00\x0B\x08\x00\x10\x00\x10", 17),
       false, 0, 0, 0, false},
      {"text", "<Window/>", false, 0, 0, 0, false},
      {"empty", "", false, 0, 0, 0, false},
      {"cut png", test::PngFile(20, 10, true).substr(0, 20), false, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    ui::ImageHeader header;
    const bool readable = ui::ReadImageHeader(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                              c.bytes.size(), &header);
    EXPECT_EQ(c.readable, readable) << c.name;
    if (!readable)
      continue;
    EXPECT_EQ(c.width, header.width) << c.name;
    EXPECT_EQ(c.height, header.height) << c.name;
    EXPECT_EQ(c.frames, header.frames) << c.name;
    EXPECT_EQ(c.within, ui::ImageWithinLimits(header.width, header.height, header.frames))
        << c.name;
  }
}

// Files past a bound are unreadable, whatever GDI+ could have made of them;
// those within it decode as before.
TEST_F(ImageInfoTest, FilesPastTheBoundsAreUnreadable) {
  test::TempDir dir;
  struct Case {
    const wchar_t* name;
    std::string bytes;
    bool decodes;
    uint32_t frames;
  } const cases[] = {
      {L"wide.png", test::PngFile(ui::kMaxImageSide, 1, true), true, 1},
      {L"too_wide.png", test::PngFile(ui::kMaxImageSide + 1, 1, true), false, 0},
      {L"claims.png", test::PngFile(60000, 60000, false), false, 0},
      {L"frames.gif", test::GifFile(300), true, 300},
      {L"too_many_frames.gif", test::GifFile(ui::kMaxImageFrames + 1), false, 0},
      {L"hundred_thousand.gif", test::GifFile(100000), false, 0},
      {L"huge_screen.gif", test::GifFile(3, 40000, 40000), false, 0},
  };
  for (const Case& c : cases) {
    dir.WriteFile(c.name, c.bytes);
    std::unique_ptr<Gdiplus::Bitmap> bitmap = ui::DecodeImageFile(dir.Join(c.name));
    std::unique_ptr<ui::ImageInfo> image =
        bitmap ? ui::ImageInfo::LoadFromBitmap(bitmap, c.name) : nullptr;
    ASSERT_EQ(c.decodes, image != nullptr) << std::string(c.name, c.name + wcslen(c.name));
    if (image)
      EXPECT_EQ(c.frames, image->frame_count());
  }
  // A bitmap made some other way is judged after decoding.
  std::unique_ptr<Gdiplus::Bitmap> wide(
      new Gdiplus::Bitmap(static_cast<INT>(ui::kMaxImageSide + 1), 1, PixelFormat32bppARGB));
  EXPECT_EQ(nullptr, ui::ImageInfo::LoadFromBitmap(wide, L"made"));
}

// The pixels of all images alive at once: an image whose pixels would pass
// them is refused before any decoder sees it (a decoded bitmap after it is
// made), whatever the bounds of one image allow; the pixels come back when
// the image goes. Unbounded, eight images within every bound of one image
// held gigabytes.
TEST_F(ImageInfoTest, ImagesPastThePixelsOfAllImagesWaitUntilOthersGo) {
  ASSERT_TRUE(gdiplus_.started());
  ASSERT_EQ(0u, ui::PixelReservation::InUse());
  test::TempDir dir;
  const uint32_t height = static_cast<uint32_t>(ui::kMaxLiveImagePixels / 4096);
  dir.WriteFile(L"all.png", test::PngFile(4096, height, true));
  dir.WriteFile(L"small.png", test::PngFile(20, 10, true));
  auto load = [&](const wchar_t* name) -> std::unique_ptr<ui::ImageInfo> {
    std::unique_ptr<Gdiplus::Bitmap> bitmap = ui::DecodeImageFile(dir.Join(name));
    return bitmap ? ui::ImageInfo::LoadFromBitmap(bitmap, name) : nullptr;
  };
  std::unique_ptr<ui::ImageInfo> all = load(L"all.png");
  ASSERT_NE(nullptr, all);
  EXPECT_EQ(ui::kMaxLiveImagePixels, ui::PixelReservation::InUse());
  EXPECT_EQ(nullptr, load(L"small.png"));
  EXPECT_EQ(nullptr, ui::DecodeImageFile(dir.Join(L"small.png"))) << "not even decoded";
  std::unique_ptr<Gdiplus::Bitmap> made(new Gdiplus::Bitmap(2, 2, PixelFormat32bppARGB));
  EXPECT_EQ(nullptr, ui::ImageInfo::LoadFromBitmap(made, L"made"));

  all.reset();
  EXPECT_EQ(0u, ui::PixelReservation::InUse());
  std::unique_ptr<ui::ImageInfo> small = load(L"small.png");
  ASSERT_NE(nullptr, small);
  EXPECT_EQ(200u, ui::PixelReservation::InUse());
  small.reset();
  EXPECT_EQ(0u, ui::PixelReservation::InUse());
}

TEST(ImageBudgetTest, PixelsFitOnlyBesideWhatIsHeld) {
  struct Case {
    uint64_t in_use, asked, budget;
    bool fits;
  } const cases[] = {
      {0, 100, 100, true},
      {40, 60, 100, true},
      {41, 60, 100, false},
      {0, 101, 100, false},
      {101, 0, 100, false},
      {1, UINT64_MAX, 100, false},
      {UINT64_MAX - 1, 5, UINT64_MAX, false},
      {5, UINT64_MAX - 5, UINT64_MAX, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fits, ui::PixelsFitBudget(c.in_use, c.asked, c.budget))
        << c.in_use << " + " << c.asked << " of " << c.budget;
  }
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
