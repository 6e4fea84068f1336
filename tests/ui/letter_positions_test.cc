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

#include <set>
#include <regex>

#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "tests/ui/render_test_support.h"
#include "tests/ui/skin_font_sizes.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/language_table.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/render/gdi_text.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/shaped_text.h"

namespace {

using render_test::PixelAt;
using render_test::RenderTest;
using render_test::ShapeAlone;
using ui::Rect;

constexpr int kLeft = 10;
// Coverage a letter's own ink reaches; a pixel that had less than kClear
// before the letter was drawn is the letter's, not the smoothing of the
// letter before it.
constexpr int kSolid = 96;
constexpr int kClear = 32;

// One picture's coverage (0..255), row by row, and its size.
struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  Coverage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The first column where `after` has solid ink that `before` did not have
// at all; -1 when it adds none.
int FirstNewInkColumn(const Coverage& before, const Coverage& after) {
  for (int x = 0; x < after.width; ++x) {
    for (int y = 0; y < after.height; ++y) {
      const size_t i = static_cast<size_t>(y) * after.width + x;
      if (after.pixels[i] >= kSolid && before.pixels[i] < kClear)
        return x;
    }
  }
  return -1;
}

// The faces' and texts' names here are ASCII.
std::string Ascii(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

std::string Narrow(const std::wstring& wide) {
  std::string narrow;
  ui::StringUtil::WideToMultiByte(wide, &narrow, CP_UTF8);
  return narrow;
}

std::string Joined(const std::vector<int>& values) {
  std::string out;
  for (int value : values)
    out += (out.empty() ? "" : " ") + std::to_string(value);
  return out;
}

class LetterPositionsTest : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    render_test::AddPrivateFonts(std::wstring(TVL_RESOURCE_FONT_DIR) + L"/");
  }

  // `text` drawn by the launcher's render context in the named font `id`.
  Coverage DrawnByLauncher(const std::wstring& text, const wchar_t* id) {
    Coverage coverage(width_, height_);
    if (text.empty())
      return coverage;
    std::unique_ptr<ui::IRenderContext> context = Context(width_, height_);
    context->DrawText(Rect(kLeft, 0, width_, height_), text, 0xFF000000, id,
                      DT_SINGLELINE | DT_NOCLIP, 255, false);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x)
        coverage.at(x, y) = static_cast<uint8_t>(PixelAt(context.get(), x, y).a);
    }
    return coverage;
  }

  // `text` drawn by GDI's own layout (ExtTextOutW of the characters, no
  // advances given) in the named font `id`, smoothed as the launcher
  // smooths it, white on black.
  Coverage DrawnByGdi(const std::wstring& text, const wchar_t* id) {
    Coverage coverage(width_, height_);
    LOGFONTW logfont = {};
    EXPECT_EQ(static_cast<int>(sizeof(logfont)),
              ::GetObjectW(ui::UiGlobals::GetFont(id)->font, sizeof(logfont), &logfont));
    logfont.lfQuality = ANTIALIASED_QUALITY;
    ui::ScopedGdiFont font(::CreateFontIndirectW(&logfont));
    ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    ui::ScopedGdiBitmap bitmap = ui::MakeTopDownDib(dc.get(), width_, height_, &bits);
    EXPECT_TRUE(font && dc && bits);
    if (!font || !dc || !bits)
      return coverage;
    uint32_t* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + width_ * height_, 0u);
    const ui::ScopedSelect bitmap_in(dc.get(), bitmap.get());
    const ui::ScopedSelect font_in(dc.get(), font.get());
    ::SetTextColor(dc.get(), RGB(255, 255, 255));
    ::SetBkMode(dc.get(), TRANSPARENT);
    ::ExtTextOutW(dc.get(), kLeft, 0, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()),
                  nullptr);
    ::GdiFlush();
    for (size_t i = 0; i < coverage.pixels.size(); ++i) {
      const uint32_t p = pixels[i];
      coverage.pixels[i] = static_cast<uint8_t>(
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
      std::swap(before, after);
    }
    return edges;
  }

  // Whether the launcher's letters of `text` in the named font `id` stand
  // within 1 px of GDI's; a failure says where each stands.
  ::testing::AssertionResult LettersAgree(const std::wstring& text, const std::wstring& id) {
    const std::vector<int> by_gdi = LetterEdges(
        text, [&](const std::wstring& part) { return DrawnByGdi(part, id.c_str()); });
    const std::vector<int> by_launcher = LetterEdges(
        text, [&](const std::wstring& part) { return DrawnByLauncher(part, id.c_str()); });
    if (by_gdi.size() != by_launcher.size())
      return ::testing::AssertionFailure() << "letters counted differently";
    bool agree = true;
    for (size_t i = 0; i < by_gdi.size(); ++i) {
      if (by_gdi[i] < 0)
        return ::testing::AssertionFailure() << "letter " << i << " drew no ink";
      agree = agree && abs(by_gdi[i] - by_launcher[i]) <= 1;
    }
    if (agree)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "letters' left edges\n  GDI      " << Joined(by_gdi)
                                         << "\n  launcher " << Joined(by_launcher);
  }

  // The picture's size, room for a few words at the font's size.
  int width_ = 220;
  int height_ = 40;
};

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
        EXPECT_TRUE(LettersAgree(text, id));
      }
    }
  }
}

using render_test::NamedSize;

std::set<NamedSize> NamedFontSizesAtEveryScale() {
  return render_test::NamedFontSizesAtEveryScale(TVL_GLOBAL_XML);
}

// Texts of the language files, a few words each, that no shaping rule
// changes from GDI's own layout: Latin letters without ligatures.
std::vector<std::wstring> LatinSamples() {
  struct Sample {
    const wchar_t* language;
    const char* key;
  } const samples[] = {
      {L"en", "STRING_PREDLC_BEFORE"},  {L"de", "STRING_PREDLC_WAITING"},
      {L"pl", "STRING_PREDLC_BEFORE"},  {L"fr", "STRING_PREDLC_BEFORE"},
      {L"tr", "STRING_PREDLC_BEFORE"},  {L"es", "STRING_PREDLC_BEFORE"},
      {L"it", "STRING_PREDLC_BEFORE"},  {L"pt_BR", "STRING_PREDLC_BEFORE"},
      {L"id", "STRING_PREDLC_BEFORE"},  {L"ms", "STRING_PREDLC_BEFORE"},
  };
  std::vector<std::wstring> texts;
  for (const Sample& sample : samples) {
    ui::LanguageTable table;
    EXPECT_TRUE(table.LoadFromFile(std::wstring(TVL_LANGUAGE_DIR) + L"/" + sample.language + L".ini"))
        << Narrow(sample.language);
    std::wstring text = table.GetText(std::wstring(sample.key, sample.key + strlen(sample.key)));
    EXPECT_FALSE(text.empty()) << Narrow(sample.language);
    texts.push_back(text);
  }
  return texts;
}

// Every size the named fonts take at every scale, regular and bold in the
// bundled faces the skin's "system" and "button" stand for: the letters of
// the words the pictures showed uneven ("D ownload", "releas ed", "as it"
// drawn "asit" at 95 %) and a few words of each Latin language file stand
// where GDI lays them out, so every word space is there.
TEST_F(LetterPositionsTest, EveryNamedFontAtEveryScaleSpacesLettersAsGdiDoes) {
  const std::set<NamedSize> sizes = NamedFontSizesAtEveryScale();
  ASSERT_GT(sizes.size(), 20u);
  std::vector<std::wstring> samples;
  for (const std::wstring& text : LatinSamples()) {
    // Its first three words.
    size_t end = 0;
    for (int word = 0; word < 3 && end != std::wstring::npos; ++word)
      end = text.find(L' ', end + 1);
    samples.push_back(text.substr(0, end));
  }
  int font_number = 0;
  size_t next_sample = 0;
  int last_pixels = 0;
  for (const NamedSize& size : sizes) {
    if (size.pixels == last_pixels)
      continue;
    last_pixels = size.pixels;
    // Both weights at every size: underlined and button fonts share them.
    for (bool bold : {false, true}) {
      const std::wstring id = L"named" + std::to_wstring(font_number++);
      ASSERT_NE(nullptr, ui::UiGlobals::AddFont(id, bold ? L"Tarnvale Sans CN Bold"
                                                         : L"Tarnvale Sans CN Regular",
                                                size.pixels, bold, false, false, false));
      const std::wstring& sample = samples[next_sample++ % samples.size()];
      for (const std::wstring& text :
           {std::wstring(L"Download"), std::wstring(L"released as it"), sample}) {
        width_ = kLeft * 2 + size.pixels * static_cast<int>(text.size());
        height_ = size.pixels * 2;
        SCOPED_TRACE((bold ? "bold " : "regular ") + std::to_string(size.pixels) + " px: " +
                     Narrow(text));
        EXPECT_TRUE(LettersAgree(text, id));
      }
    }
  }
}

// The lines of every text of every language file, by language.
std::vector<std::pair<std::string, std::vector<std::wstring>>> LanguageLines() {
  std::vector<std::pair<std::string, std::vector<std::wstring>>> languages;
  WIN32_FIND_DATAW found;
  const std::wstring folder = std::wstring(TVL_LANGUAGE_DIR) + L"/";
  HANDLE find = ::FindFirstFileW((folder + L"*.ini").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE)
    return languages;
  do {
    const std::string bytes = test::ReadFileContent(folder + found.cFileName);
    std::wstring wide;
    ui::StringUtil::MultiByteToWide(bytes, &wide, CP_UTF8);
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < wide.size()) {
      size_t end = wide.find(L'\n', start);
      if (end == std::wstring::npos)
        end = wide.size();
      std::wstring line = wide.substr(start, end - start);
      start = end + 1;
      const size_t equals = line.find(L'=');
      if (equals == std::wstring::npos || line.empty() || line[0] == L';' || line[0] == L'[')
        continue;
      line = line.substr(equals + 1);
      while (!line.empty() && (line.back() == L'\r' || line.back() == L' '))
        line.pop_back();
      // A text's own line breaks, written as "\n", part it into lines.
      size_t piece = 0;
      while (piece <= line.size()) {
        size_t next = line.find(L"\\n", piece);
        if (next == std::wstring::npos)
          next = line.size();
        if (next > piece)
          lines.push_back(line.substr(piece, next - piece));
        piece = next + 2;
      }
    }
    languages.emplace_back(Narrow(found.cFileName), lines);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  return languages;
}

// The columns holding solid ink (coverage from kSolid) of `glyphs` drawn by the
// launcher's own glyph drawing in the font selected into `dc`, which holds
// a DIB `width` wide; first and last, or false for none.
bool InkColumns(HDC dc, void* bits, int width, int height, const std::vector<ui::ShapedGlyph>& glyphs,
                int* first, int* last) {
  uint32_t* pixels = static_cast<uint32_t*>(bits);
  std::fill(pixels, pixels + width * height, 0u);
  ui::ShapedLine part;
  part.glyphs = glyphs;
  ui::DrawShapedLine(dc, kLeft, height / 4, L"", part);
  ::GdiFlush();
  *first = -1;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      const uint32_t p = pixels[y * width + x];
      if (std::max(std::max(p & 0xFF, (p >> 8) & 0xFF), (p >> 16) & 0xFF) >= kSolid) {
        if (*first < 0)
          *first = x;
        *last = x;
        break;
      }
    }
  }
  return *first >= 0;
}

// Every word space of every language's texts (a few texts of each language
// at each size, all of them over the sizes) at every size the named fonts
// take at every scale, regular and bold: the empty columns between the ink
// of the words on either side of a space, as the launcher draws them, are at
// least the space's advance as GDI gives it, less 1 px (the whole advance
// in Arabic lines). A letter whose ink
// reaches beyond its advance into the space (the tail of a final Arabic
// beh) closed the gap of a two-pixel space: "\u0648\u0627\u0644\u0639\u0628
// \u0641\u0648\u0631" read as one word at 11 px.
TEST_F(LetterPositionsTest, EveryWordSpaceKeepsTheSpacesAdvance) {
  const auto languages = LanguageLines();
  ASSERT_GE(languages.size(), 18u);
  std::set<int> pixel_sizes;
  for (const NamedSize& size : NamedFontSizesAtEveryScale())
    pixel_sizes.insert(size.pixels);
  int font_number = 0;
  size_t round = 0;
  int spaces = 0;
  for (int pixels : pixel_sizes) {
    for (bool bold : {false, true}) {
      const std::wstring id = L"spaces" + std::to_wstring(font_number++);
      ASSERT_NE(nullptr, ui::UiGlobals::AddFont(id, bold ? L"Tarnvale Sans CN Bold"
                                                         : L"Tarnvale Sans CN Regular",
                                                pixels, bold, false, false, false));
      ++round;
      for (const auto& [language, lines] : languages) {
        for (size_t k = 0; k < 2 && k < lines.size(); ++k) {
          const std::wstring& line = lines[(round * 2 + k) % lines.size()];
          if (line.find(L' ') == std::wstring::npos)
            continue;
          ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
          const ui::ScopedSelect font_in(dc.get(),
                                         ui::SmoothFont(ui::UiGlobals::GetFont(id)->font));
          SIZE space = {};
          WORD space_id = 0;
          ASSERT_TRUE(::GetTextExtentPoint32W(dc.get(), L" ", 1, &space));
          ASSERT_NE(GDI_ERROR, ::GetGlyphIndicesW(dc.get(), L" ", 1, &space_id, 0));
          // Arabic paragraphs read right to left.
          const ui::ShapedLine shaped = ShapeAlone(dc.get(), line, language == "ar.ini", 0);
          const int width = shaped.width + 4 * pixels + 2 * kLeft;
          const int height = pixels * 3;
          void* bits = nullptr;
          ui::ScopedGdiBitmap bitmap = ui::MakeTopDownDib(dc.get(), width, height, &bits);
          ASSERT_TRUE(bitmap && bits);
          const ui::ScopedSelect bitmap_in(dc.get(), bitmap.get());
          ::SetTextColor(dc.get(), RGB(255, 255, 255));
          ::SetBkMode(dc.get(), TRANSPARENT);
          const std::vector<ui::ShapedGlyph>& glyphs = shaped.glyphs;
          for (size_t i = 1; i + 1 < glyphs.size(); ++i) {
            if (glyphs[i].id != space_id || glyphs[i - 1].id == space_id ||
                glyphs[i + 1].id == space_id)
              continue;
            int left_first = 0, left_last = 0, right_first = 0, right_last = 0;
            if (!InkColumns(dc.get(), bits, width, height,
                            std::vector<ui::ShapedGlyph>(glyphs.begin(), glyphs.begin() + i),
                            &left_first, &left_last) ||
                !InkColumns(dc.get(), bits, width, height,
                            std::vector<ui::ShapedGlyph>(glyphs.begin() + i + 1, glyphs.end()),
                            &right_first, &right_last)) {
              continue;
            }
            ++spaces;
            // Between Arabic words the whole space shows: a pixel of it
            // still reads as one word.
            const int least = language == "ar.ini" ? space.cx : space.cx - 1;
            EXPECT_GE(right_first - left_last - 1, least)
                << language << (bold ? " bold " : " regular ") << pixels << " px, the "
                << i << "th glyph of \"" << Narrow(line) << "\"";
          }
        }
      }
    }
  }
  EXPECT_GT(spaces, 1000);
}

}  // namespace

