// Shared pieces of the render-layer tests: a GDI+ session per test, a
// context of a given size, pixel probes with the ±2 per channel that Wine's
// GDI+ needs, a fixture DIB of known pixels, and a Tahoma font registered
// under an id for the text operations.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ui/render/gdiplus_api.h"
#include "ui/render/gdiplus_holder.h"
#include "ui/render/gdiplus_session.h"
#include "ui/render/render_factory.h"
#include "ui/render/render_names.h"

namespace render_test {

struct Bgra {
  int b, g, r, a;
};

// The pixel at (x, y) of a top-down context.
inline Bgra PixelAt(ui::IRenderContext* context, int x, int y) {
  const uint8_t* p = context->GetBits() + (static_cast<size_t>(y) * context->GetWidth() + x) * 4;
  return Bgra{p[0], p[1], p[2], p[3]};
}

inline ::testing::AssertionResult Near(const Bgra& actual,
                                       const Bgra& expected,
                                       int tolerance = 2) {
  if (std::abs(actual.b - expected.b) <= tolerance &&
      std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.r - expected.r) <= tolerance &&
      std::abs(actual.a - expected.a) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "pixel b,g,r,a " << actual.b << "," << actual.g << "," << actual.r << "," << actual.a
         << " expected " << expected.b << "," << expected.g << "," << expected.r << ","
         << expected.a;
}

// A top-down 32-bit DIB whose pixels the test writes, selected into nothing.
class FixtureDib {
 public:
  FixtureDib(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint8_t*>(bits);
  }
  ~FixtureDib() {
    if (bitmap_)
      DeleteObject(bitmap_);
  }
  FixtureDib(const FixtureDib&) = delete;
  FixtureDib& operator=(const FixtureDib&) = delete;

  HBITMAP get() const { return bitmap_; }
  void Set(int x, int y, Bgra p) {
    uint8_t* q = bits_ + (static_cast<size_t>(y) * width_ + x) * 4;
    q[0] = static_cast<uint8_t>(p.b);
    q[1] = static_cast<uint8_t>(p.g);
    q[2] = static_cast<uint8_t>(p.r);
    q[3] = static_cast<uint8_t>(p.a);
  }
  void Fill(const ui::Rect& r, Bgra p) {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x)
        Set(x, y, p);
    }
  }

 private:
  int width_, height_;
  HBITMAP bitmap_ = nullptr;
  uint8_t* bits_ = nullptr;
};

// The GDI+ font of a face at a pixel size, made as the named-font registry
// makes its fonts (from a LOGFONTW on a memory DC).
inline ui::ScopedFont MakeFont(const wchar_t* face, int pixels, bool bold = false) {
  LOGFONTW lf = {};
  lf.lfHeight = -pixels;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  HDC dc = CreateCompatibleDC(nullptr);
  Gdiplus::GpFont* font = nullptr;
  Gdiplus::DllExports::GdipCreateFontFromLogfontW(dc, &lf, &font);
  DeleteDC(dc);
  return ui::ScopedFont(font);
}

// The family name GDI+ resolved a font to.
inline std::wstring FamilyName(Gdiplus::GpFont* font) {
  Gdiplus::GpFontFamily* family = nullptr;
  if (!font || Gdiplus::DllExports::GdipGetFamily(font, &family) != Gdiplus::Ok)
    return L"";
  ui::ScopedFontFamily owned(family);
  WCHAR name[LF_FACESIZE] = {};
  Gdiplus::DllExports::GdipGetFamilyName(family, name, LANG_NEUTRAL);
  return name;
}

// GDI+ running, a factory, and a font "text" (Tahoma 14 px) and colour
// "accent" that the render context finds by name.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.started());
    font_ = MakeFont(L"Tahoma", 14);
    ASSERT_TRUE(font_);
    // Read at every lookup: a test may replace the font.
    ui::SetRenderNameLookups(
        [this](const std::wstring& id) { return id == L"text" ? font_.get() : nullptr; },
        [](const std::wstring& name) -> uint32_t { return name == L"accent" ? 0xFF3366CC : 0; });
  }
  void TearDown() override {
    ui::SetRenderNameLookups(nullptr, nullptr);
    font_.reset();
  }

  std::unique_ptr<ui::IRenderContext> Context(int width, int height) {
    std::unique_ptr<ui::IRenderContext> context = factory_.CreateRenderContext();
    EXPECT_TRUE(context->Resize(width, height));
    context->Clear();
    return context;
  }

  ui::GdiplusSession session_;
  ui::RenderFactory_GdiPlus factory_;
  ui::ScopedFont font_;
};

}  // namespace render_test
