// Shared pieces of the render-layer tests: a GDI+ session per test, a
// context of a given size, pixel probes with the ±2 per channel that Wine's
// GDI+ needs, a fixture DIB of known pixels, and Tahoma fonts registered in
// the framework's font registry for the text operations.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ui/core/named_fonts.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/render/gdiplus_api.h"
#include "ui/render/gdiplus_holder.h"
#include "ui/render/gdiplus_native.h"
#include "ui/render/shaped_text.h"
#include "ui/render/unicode_bidi.h"
#include "ui/render/gdiplus_session.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/render_factory.h"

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
    void* bits = nullptr;
    bitmap_ = ui::MakeTopDownDib(nullptr, width, height, &bits);
    bits_ = static_cast<uint8_t*>(bits);
  }
  FixtureDib(const FixtureDib&) = delete;
  FixtureDib& operator=(const FixtureDib&) = delete;

  HBITMAP get() const { return bitmap_.get(); }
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
  ui::ScopedGdiBitmap bitmap_;
  uint8_t* bits_ = nullptr;
};

// UTF-8 text (the fixtures' texts) as the wide text the render layer takes,
// and wide text back as UTF-8 for a failure's message.
inline std::wstring Wide(const std::string& utf8) {
  std::wstring wide;
  ui::StringUtil::MultiByteToWide(utf8, &wide, CP_UTF8);
  return wide;
}

inline std::string Narrow(const std::wstring& wide) {
  std::string narrow;
  ui::StringUtil::WideToMultiByte(wide, &narrow, CP_UTF8);
  return narrow;
}

// Every font file (*.ttf) of `folder` (ending in a separator) made
// available to this process only: the launcher's bundled faces.
inline void AddPrivateFonts(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((folder + L"*.ttf").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    ::AddFontResourceExW((folder + found.cFileName).c_str(), FR_PRIVATE, nullptr);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
}

// GDI+ running, a factory, and the framework's registries holding the fonts
// "text" (Tahoma 14 px), "mid" (Tahoma 20 px) and "big" (Tahoma 28 px) and
// the colour "accent" that the render context finds by name.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.started());
    ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"text", L"Tahoma", 14, false, false, false, false));
    ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"mid", L"Tahoma", 20, false, false, false, false));
    ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"big", L"Tahoma", 28, false, false, false, false));
    ui::UiGlobals::AddTextColor(L"accent", 0xFF3366CC);
  }
  void TearDown() override { ui::UiGlobals::RemoveAllNamedResources(); }

  std::unique_ptr<ui::IRenderContext> Context(int width, int height) {
    std::unique_ptr<ui::IRenderContext> context = factory_.CreateRenderContext();
    EXPECT_TRUE(context->Resize(width, height));
    context->Clear();
    return context;
  }

  ui::GdiplusSession session_;
  ui::RenderFactory_GdiPlus factory_;
};

// `line` shaped as a paragraph of its own that reads right to left when
// `rtl`, as a test measures a text apart from any paragraph.
inline ui::ShapedLine ShapeAlone(HDC dc, const std::wstring& line, bool rtl, int32_t spacing) {
  const ui::BidiParagraph paragraph(
      line, rtl ? ui::ParagraphDirection::kRightToLeft : ui::ParagraphDirection::kLeftToRight);
  return *ui::ShapeLine(dc, line, paragraph.VisualRuns(0, line.size()), spacing);
}

}  // namespace render_test
