// Glyphs drawn through the launcher's glyph drawing into real DIBs on the
// prefix's and the bundled faces: a quarter-pixel phase moves the ink by a
// quarter and keeps its rows; the DC's window origin and clip are honoured
// and a bottom-up DIB is drawn the same; a target that is no picture in
// memory still gets its text (through GDI); the kept coverage stays within
// its bound.
#include <windows.h>

#include <stdint.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/render_test_support.h"
#include "ui/render/glyph_raster.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/shaped_text.h"

namespace {

using render_test::ShapeAlone;

// A DC holding a 32-bit DIB of `width` x `height` (top-down or bottom-up)
// cleared to black, with a font of `face` at `pixels` px selected and white
// text.
class Canvas {
 public:
  Canvas(const wchar_t* face, int pixels, int width, int height, bool bottom_up = false)
      : width_(width), height_(height), bottom_up_(bottom_up) {
    dc_.reset(::CreateCompatibleDC(nullptr));
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = bottom_up ? height : -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_.reset(::CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bits_ = static_cast<uint32_t*>(bits);
    bitmap_in_ = std::make_unique<ui::ScopedSelect>(dc_.get(), bitmap_.get());
    LOGFONTW logfont = {};
    logfont.lfHeight = -pixels;
    logfont.lfWeight = FW_NORMAL;
    logfont.lfQuality = ANTIALIASED_QUALITY;
    wcsncpy(logfont.lfFaceName, face, LF_FACESIZE - 1);
    font_.reset(::CreateFontIndirectW(&logfont));
    font_in_ = std::make_unique<ui::ScopedSelect>(dc_.get(), font_.get());
    ::SetTextColor(dc_.get(), RGB(255, 255, 255));
    ::SetBkMode(dc_.get(), TRANSPARENT);
    Clear();
  }
  bool ok() const { return bits_ != nullptr && font_; }
  HDC dc() const { return dc_.get(); }
  void Clear() {
    ::GdiFlush();
    if (bits_)
      std::fill(bits_, bits_ + static_cast<size_t>(width_) * height_, 0u);
  }
  // The coverage at (x, y), counted from the top.
  int At(int x, int y) const {
    ::GdiFlush();
    const int row = bottom_up_ ? height_ - 1 - y : y;
    return static_cast<int>(bits_[static_cast<size_t>(row) * width_ + x] & 0xFF);
  }
  std::vector<int> Picture() const {
    std::vector<int> picture;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        picture.push_back(At(x, y));
    return picture;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  bool bottom_up_;
  ui::ScopedMemoryDc dc_;
  ui::ScopedGdiBitmap bitmap_;
  std::unique_ptr<ui::ScopedSelect> bitmap_in_;
  ui::ScopedGdiFont font_;
  std::unique_ptr<ui::ScopedSelect> font_in_;
  uint32_t* bits_ = nullptr;
};

class GlyphRasterDrawTest : public render_test::RenderTest {
 protected:
  static void SetUpTestSuite() {
    render_test::AddPrivateFonts(std::wstring(TVL_RESOURCE_FONT_DIR) + L"/");
  }
};

// The glyph of `c` in the font selected into `dc`.
uint16_t GlyphOf(HDC dc, wchar_t c) {
  WORD glyph = 0;
  ::GetGlyphIndicesW(dc, &c, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
  return glyph;
}

// The light a coverage stands for: the drawing encodes coverage for the
// screen (gamma 1/2.2), so sums and centres are taken in light.
double Light(int coverage) {
  return 255.0 * std::pow(coverage / 255.0, 2.2);
}

TEST_F(GlyphRasterDrawTest, EachQuarterMovesTheInkAQuarterPixelAndKeepsItsRows) {
  const struct {
    const wchar_t* face;
    int pixels;
    const wchar_t* letters;
  } cases[] = {
      {L"Tarnvale Sans CN Regular", 11, L"nHoe\x4E2D"},
      {L"Tahoma", 11, L"nHoe"},  // no hinting program: fitted up and down only
      {L"Tahoma", 17, L"nHoe"},
      {L"Loma", 13, L"nHo\x0E01"},
  };
  for (const auto& c : cases) {
    Canvas canvas(c.face, c.pixels, 4 * c.pixels, 2 * c.pixels);
    ASSERT_TRUE(canvas.ok());
    for (const wchar_t* letter = c.letters; *letter; ++letter) {
      SCOPED_TRACE(render_test::Narrow(std::wstring(c.face) + L" " + std::to_wstring(c.pixels) +
                                       L" px, \"" + std::wstring(1, *letter) + L"\""));
      const uint16_t id = GlyphOf(canvas.dc(), *letter);
      ASSERT_NE(0xFFFF, id);
      double first_centre = 0;
      std::vector<double> first_rows;
      for (uint8_t quarter = 0; quarter < 4; ++quarter) {
        canvas.Clear();
        ui::ShapedLine line;
        line.glyphs.push_back(ui::ShapedGlyph{id, 0, 0, quarter});
        ui::DrawShapedLine(canvas.dc(), c.pixels, c.pixels / 3, L"", line);
        double sum = 0, moment = 0;
        std::vector<double> rows(canvas.height(), 0.0);
        for (int y = 0; y < canvas.height(); ++y) {
          for (int x = 0; x < canvas.width(); ++x) {
            const double light = Light(canvas.At(x, y));
            sum += light;
            moment += light * (x + 0.5);
            rows[y] += light;
          }
        }
        ASSERT_GT(sum, 255.0);
        const double centre = moment / sum;
        if (quarter == 0) {
          first_centre = centre;
          first_rows = rows;
          continue;
        }
        EXPECT_NEAR(quarter * 0.25, centre - first_centre, 0.08) << "quarter " << int{quarter};
        // The rows keep their ink (hinted up and down the same at every phase).
        for (int y = 0; y < canvas.height(); ++y)
          EXPECT_NEAR(first_rows[y], rows[y], 0.08 * sum / c.pixels + 40) << "row " << y;
      }
    }
  }
}

// The same line drawn through each kind of DC setting lands on the same
// pixels as on a plain DIB, shifted by the window origin and cut by the clip.
TEST_F(GlyphRasterDrawTest, WindowOriginClipAndBottomUpPicturesAreHonoured) {
  const wchar_t* kFace = L"Tarnvale Sans CN Regular";
  Canvas plain(kFace, 12, 80, 24);
  ASSERT_TRUE(plain.ok());
  const std::wstring text =
      L"Lade das n\x00E4"
      L"chste";
  const ui::ShapedLine line = ShapeAlone(plain.dc(), text, false, 0);
  ASSERT_FALSE(line.glyphs.empty());
  ui::DrawShapedLine(plain.dc(), 3, 4, text, line);
  const std::vector<int> expected = plain.Picture();
  int inked = 0;
  for (int v : expected)
    inked += v > 0;
  ASSERT_GT(inked, 40);

  const struct {
    const char* name;
    bool bottom_up;
    POINT origin;  // the window origin
    RECT clip;     // in logical units; empty for none
  } cases[] = {
      {"a bottom-up picture", true, {0, 0}, {}},
      {"a window origin", false, {-9, 5}, {}},
      {"a window origin, bottom-up", true, {17, -2}, {}},
      {"a clip", false, {0, 0}, {10, 6, 40, 14}},
      {"a clip under a window origin", false, {-9, 5}, {1, 1, 30, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(kFace, 12, 80, 24, c.bottom_up);
    ::SetWindowOrgEx(canvas.dc(), c.origin.x, c.origin.y, nullptr);
    const bool clipped = c.clip.right > c.clip.left;
    if (clipped)
      ::IntersectClipRect(canvas.dc(), c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    ui::DrawShapedLine(canvas.dc(), 3 + c.origin.x, 4 + c.origin.y, text, line);
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        const int logical_x = x + c.origin.x, logical_y = y + c.origin.y;
        const bool inside = !clipped || (logical_x >= c.clip.left && logical_x < c.clip.right &&
                                         logical_y >= c.clip.top && logical_y < c.clip.bottom);
        const int want = inside ? expected[static_cast<size_t>(y) * canvas.width() + x] : 0;
        ASSERT_EQ(want, canvas.At(x, y)) << "pixel " << x << "," << y;
      }
    }
  }
}

// A target that is no picture in memory (a bitmap of the display's format)
// still gets its text, drawn by GDI.
TEST_F(GlyphRasterDrawTest, ATargetThatIsNoPictureInMemoryIsDrawnByGdi) {
  Canvas canvas(L"Tahoma", 14, 60, 20);
  ASSERT_TRUE(canvas.ok());
  HDC screen = ::GetDC(nullptr);
  ui::ScopedGdiBitmap device(::CreateCompatibleBitmap(screen, 60, 20));
  ::ReleaseDC(nullptr, screen);
  ASSERT_TRUE(device);
  const std::wstring text = L"Hello";
  const ui::ShapedLine line = ShapeAlone(canvas.dc(), text, false, 0);
  {
    ui::ScopedSelect device_in(canvas.dc(), device.get());
    RECT all = {0, 0, 60, 20};
    ::FillRect(canvas.dc(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ui::DrawShapedLine(canvas.dc(), 2, 2, text, line);
  }
  HDC copy = ::CreateCompatibleDC(nullptr);
  HGDIOBJ previous = ::SelectObject(copy, device.get());
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      lit += (::GetPixel(copy, x, y) & 0xFF) > 128;
  ::SelectObject(copy, previous);
  ::DeleteDC(copy);
  EXPECT_GT(lit, 20);
}

// Every glyph of a face at many sizes and every phase: the kept coverage
// never passes its bound, and a glyph drawn again from it is the same.
TEST_F(GlyphRasterDrawTest, TheKeptCoverageStaysWithinItsBound) {
  constexpr size_t kBound = 4u << 20;
  std::vector<int> first;
  for (int pixels = 10; pixels <= 70; pixels += 6) {
    Canvas canvas(L"Tahoma", pixels, 3 * pixels, 2 * pixels);
    ASSERT_TRUE(canvas.ok());
    for (uint16_t id = 1; id < 400; ++id) {
      ui::ShapedLine line;
      line.glyphs.push_back(ui::ShapedGlyph{id, 0, 0, static_cast<uint8_t>(id % 4)});
      ui::DrawShapedLine(canvas.dc(), pixels / 2, 0, L"", line);
      ASSERT_LE(ui::GlyphRaster::Get().CoverageBytes(), kBound) << pixels << " px, glyph " << id;
    }
    if (pixels == 10)
      first = canvas.Picture();
  }
  EXPECT_GT(ui::GlyphRaster::Get().CoverageBytes(), kBound / 2);
  // Drawn again, long dropped from the kept coverage, the same picture.
  Canvas canvas(L"Tahoma", 10, 30, 20);
  for (uint16_t id = 1; id < 400; ++id) {
    ui::ShapedLine line;
    line.glyphs.push_back(ui::ShapedGlyph{id, 0, 0, static_cast<uint8_t>(id % 4)});
    ui::DrawShapedLine(canvas.dc(), 5, 0, L"", line);
  }
  EXPECT_EQ(first, canvas.Picture());
}

}  // namespace
