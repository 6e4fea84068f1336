// The control gallery (tools/gallery) run as scripts/demo runs it, into a
// fresh folder: every page in every language is written, and the pages show
// what they claim, probed by colour (±2 per channel) in the PNGs: a tab box
// caught between two pages, a list with its selected and hot elements, and
// progress bars filled to 0, 42 and 100 %.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "ui/render/gdiplus_api.h"
#include "ui/render/gdiplus_session.h"

namespace {

// Colours of tools/gallery/skin/global.xml.
constexpr uint32_t kPageOne = 0xFF3D7BD9;
constexpr uint32_t kPageTwo = 0xFF2E9E63;
constexpr uint32_t kItemSelected = 0xFFD6E8FB;
constexpr uint32_t kItemHot = 0xFFEEF3F9;
constexpr uint32_t kAccent = 0xFF006DD9;

// A decoded PNG's pixels, 32-bit BGRA rows.
struct Picture {
  int width = 0;
  int height = 0;
  std::string bgra;

  bool Near(int x, int y, uint32_t argb) const {
    const auto* p =
        reinterpret_cast<const uint8_t*>(&bgra[(static_cast<size_t>(y) * width + x) * 4]);
    return std::abs(p[0] - static_cast<int>(argb & 0xFF)) <= 2 &&
           std::abs(p[1] - static_cast<int>((argb >> 8) & 0xFF)) <= 2 &&
           std::abs(p[2] - static_cast<int>((argb >> 16) & 0xFF)) <= 2;
  }
  int Count(uint32_t argb) const {
    int count = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        count += Near(x, y, argb) ? 1 : 0;
    }
    return count;
  }
};

bool LoadPicture(const std::wstring& path, Picture* picture) {
  Gdiplus::Bitmap bitmap(path.c_str());
  if (bitmap.GetLastStatus() != Gdiplus::Ok)
    return false;
  picture->width = static_cast<int>(bitmap.GetWidth());
  picture->height = static_cast<int>(bitmap.GetHeight());
  Gdiplus::Rect all(0, 0, picture->width, picture->height);
  Gdiplus::BitmapData data = {};
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) !=
      Gdiplus::Ok) {
    return false;
  }
  picture->bgra.resize(static_cast<size_t>(picture->width) * picture->height * 4);
  for (int y = 0; y < picture->height; ++y) {
    memcpy(&picture->bgra[static_cast<size_t>(y) * picture->width * 4],
           static_cast<const uint8_t*>(data.Scan0) + static_cast<size_t>(y) * data.Stride,
           static_cast<size_t>(picture->width) * 4);
  }
  bitmap.UnlockBits(&data);
  return true;
}

// Runs the gallery into `out`; its exit status, or -1 when it hung.
int RunGallery(const std::wstring& out) {
  std::wstring command = std::wstring(L"\"") + TVL_CONTROL_GALLERY + L"\" \"" +
                         TVL_GALLERY_SKIN_DIR + L"\" \"" + TVL_THEME_DIR + L"\" \"" + TVL_FONT_DIR +
                         L"\" \"" + out + L"\"";
  return test::RunProcess(command, 120000);
}

TEST(ControlGalleryTest, WritesEveryPageShowingTheStatesItClaims) {
  ui::GdiplusSession gdiplus;
  test::TempDir out;
  ASSERT_EQ(0, RunGallery(out.path()));

  for (const wchar_t* name : {L"controls-en", L"controls-th", L"controls-ar", L"controls-zh",
                              L"containers-en", L"containers-ar", L"containers-zh"}) {
    SCOPED_TRACE(name);
    Picture page;
    ASSERT_TRUE(LoadPicture(out.path() + L"\\" + name + L".png", &page));
    if (std::wstring(name).find(L"containers") == 0) {
      // Mid-slide both pages share the box, each over a good part of it.
      EXPECT_GT(page.Count(kPageOne), 4000);
      EXPECT_GT(page.Count(kPageTwo), 4000);
      // One selected and one hot element, each a full row of the list.
      EXPECT_GT(page.Count(kItemSelected), 3000);
      EXPECT_GT(page.Count(kItemHot), 3000);
    } else {
      // The progress fills, 0, 42 and 100 % of 220 x 24, are most of the
      // accent colour; captions and hot texts add under 3000 pixels (the
      // bold Arabic captions, shaped by GDI, about 2700). A bar that lost
      // its value, or showed it full (3072 more), falls outside.
      const int fill = page.Count(kAccent);
      EXPECT_GT(fill, (92 + 220) * 24 * 9 / 10);
      EXPECT_LT(fill, (92 + 220) * 24 + 3000);
    }
  }
  // The range controls and lists page
  // The tile box lays out its seven cells, two of each page colour, about
  // 68 x 28 each; a grid that lost its columns or rows falls short.
  Picture ranges;
  ASSERT_TRUE(LoadPicture(out.path() + L"\\ranges-en.png", &ranges));
  EXPECT_GT(ranges.Count(kPageOne), 2 * 60 * 25);
  EXPECT_GT(ranges.Count(kPageTwo), 2 * 60 * 25);
}

// Combo page
TEST(ControlGalleryTest, TheComboPagesShowTheChoiceClosedAndOpen) {
  ui::GdiplusSession gdiplus;
  test::TempDir out;
  ASSERT_EQ(0, RunGallery(out.path()));
  for (const wchar_t* suffix : {L"en", L"ar"}) {
    SCOPED_TRACE(suffix);
    Picture page, open;
    ASSERT_TRUE(LoadPicture(out.path() + L"\\combo-" + suffix + L".png", &page));
    ASSERT_TRUE(LoadPicture(out.path() + L"\\combo-open-" + suffix + L".png", &open));
    // Closed, the combos show their choice and no list row.
    EXPECT_EQ(0, page.Count(kItemSelected));
    // Open, the drop-down is the combo's 220 wide and 150 high (seven rows of
    // 32 overflow it), with the chosen row marked across its width.
    EXPECT_EQ(220, open.width);
    EXPECT_EQ(150, open.height);
    EXPECT_GT(open.Count(kItemSelected), 200 * 32 * 7 / 10);
  }
}

}  // namespace
