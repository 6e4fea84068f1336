// Letters of plain Latin text stand where GDI's own layout puts them. GDI
// draws each glyph as a bitmap hinted for its own whole-pixel advance at
// that size, so a line placed by the face's unhinted advances, which
// HarfBuzz shapes with, leaves one gap a pixel too wide and the next a pixel
// too narrow ("D ownload" at 11 or 12 px), and a bold face GDI emboldens
// draws its letters wider than those advances allow. Where no shaping rule
// applies (no ligature, no mark) the launcher's shaped line must match
// ExtTextOutW of the same characters in the same font: the reference is the
// system's layout, not the launcher's.
//
// Each letter's place is read from pixels alone: the first column where
// drawing the text up to and including the letter adds solid ink to the
// picture of the text before it, in both draws.
#include <windows.h>

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/render_test_support.h"
#include "ui/core/ui_globals.h"
#include "ui/render/scoped_gdi.h"

namespace {

using render_test::PixelAt;
using render_test::RenderTest;
using ui::Rect;

constexpr int kWidth = 220;
constexpr int kHeight = 40;
constexpr int kLeft = 10;
// Coverage a letter's own ink reaches; a pixel that had less than kClear
// before the letter was drawn is the letter's, not the smoothing of the
// letter before it.
constexpr int kSolid = 96;
constexpr int kClear = 32;

// One picture's coverage (0..255), row by row.
using Coverage = std::vector<uint8_t>;

// The first column where `after` has solid ink that `before` did not have
// at all; -1 when it adds none.
int FirstNewInkColumn(const Coverage& before, const Coverage& after) {
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < kHeight; ++y) {
      const size_t i = static_cast<size_t>(y) * kWidth + x;
      if (after[i] >= kSolid && before[i] < kClear)
        return x;
    }
  }
  return -1;
}

class LetterPositionsTest : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    render_test::AddPrivateFonts(std::wstring(TVL_RESOURCE_FONT_DIR) + L"/");
  }

  // `text` drawn by the launcher's render context in the named font `id`.
  Coverage DrawnByLauncher(const std::wstring& text, const wchar_t* id) {
    std::unique_ptr<ui::IRenderContext> context = Context(kWidth, kHeight);
    Coverage coverage(static_cast<size_t>(kWidth) * kHeight, 0);
    if (text.empty())
      return coverage;
    context->DrawText(Rect(kLeft, 0, kWidth, kHeight), text, 0xFF000000, id,
                      DT_SINGLELINE | DT_NOCLIP, 255, false);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        coverage[static_cast<size_t>(y) * kWidth + x] =
            static_cast<uint8_t>(PixelAt(context.get(), x, y).a);
    }
    return coverage;
  }

  // `text` drawn by GDI's own layout (ExtTextOutW of the characters, no
  // advances given) in the named font `id`, smoothed as the launcher
  // smooths it, white on black.
  Coverage DrawnByGdi(const std::wstring& text, const wchar_t* id) {
    Coverage coverage(static_cast<size_t>(kWidth) * kHeight, 0);
    LOGFONTW logfont = {};
    EXPECT_EQ(static_cast<int>(sizeof(logfont)),
              ::GetObjectW(ui::UiGlobals::GetFont(id)->font, sizeof(logfont), &logfont));
    logfont.lfQuality = ANTIALIASED_QUALITY;
    ui::ScopedGdiFont font(::CreateFontIndirectW(&logfont));
    ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    ui::ScopedGdiBitmap bitmap = ui::MakeTopDownDib(dc.get(), kWidth, kHeight, &bits);
    EXPECT_TRUE(font && dc && bits);
    if (!font || !dc || !bits)
      return coverage;
    uint32_t* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + kWidth * kHeight, 0u);
    const ui::ScopedSelect bitmap_in(dc.get(), bitmap.get());
    const ui::ScopedSelect font_in(dc.get(), font.get());
    ::SetTextColor(dc.get(), RGB(255, 255, 255));
    ::SetBkMode(dc.get(), TRANSPARENT);
    ::ExtTextOutW(dc.get(), kLeft, 0, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()),
                  nullptr);
    ::GdiFlush();
    for (size_t i = 0; i < coverage.size(); ++i) {
      const uint32_t p = pixels[i];
      coverage[i] = static_cast<uint8_t>(
          std::max(std::max(p & 0xFF, (p >> 8) & 0xFF), (p >> 16) & 0xFF));
    }
    return coverage;
  }

  // The left edge of each letter's ink (spaces skipped), drawn by `draw`.
  template <typename Draw>
  std::vector<int> LetterEdges(const std::wstring& text, Draw draw) {
    std::vector<int> edges;
    Coverage before = draw(std::wstring());
    for (size_t i = 0; i < text.size(); ++i) {
      Coverage after = draw(text.substr(0, i + 1));
      if (text[i] != L' ')
        edges.push_back(FirstNewInkColumn(before, after));
      before.swap(after);
    }
    return edges;
  }
};

// The faces' and texts' names here are ASCII.
std::string Ascii(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

std::string Joined(const std::vector<int>& values) {
  std::string out;
  for (int value : values)
    out += (out.empty() ? "" : " ") + std::to_string(value);
  return out;
}

TEST_F(LetterPositionsTest, PlainLatinLettersStandWhereGdiLaysThemOut) {
  struct Face {
    const wchar_t* face;
    bool bold;
  } const faces[] = {
      {L"Tarnvale Sans CN Regular", false},
      {L"Tarnvale Sans CN Bold", true},
      {L"Tahoma", false},
      {L"Tahoma", true},
  };
  const wchar_t* const texts[] = {L"Download", L"update", L"Check for Updates"};
  int font_number = 0;
  for (const Face& face : faces) {
    for (int size : {11, 12, 13, 15, 16}) {
      const std::wstring id = L"letters" + std::to_wstring(font_number++);
      ASSERT_NE(nullptr,
                ui::UiGlobals::AddFont(id, face.face, size, face.bold, false, false, false));
      for (const wchar_t* text : texts) {
        SCOPED_TRACE(Ascii(face.face) + (face.bold ? " bold " : " ") + std::to_string(size) +
                     " px: " + Ascii(text));
        const std::vector<int> by_gdi = LetterEdges(
            text, [&](const std::wstring& part) { return DrawnByGdi(part, id.c_str()); });
        const std::vector<int> by_launcher = LetterEdges(
            text, [&](const std::wstring& part) { return DrawnByLauncher(part, id.c_str()); });
        ASSERT_EQ(by_gdi.size(), by_launcher.size());
        bool agree = true;
        for (size_t i = 0; i < by_gdi.size(); ++i) {
          ASSERT_GE(by_gdi[i], 0) << "letter " << i << " drew no ink";
          agree = agree && abs(by_gdi[i] - by_launcher[i]) <= 1;
        }
        EXPECT_TRUE(agree) << "letters' left edges\n  GDI      " << Joined(by_gdi)
                           << "\n  launcher " << Joined(by_launcher);
      }
    }
  }
}

}  // namespace
