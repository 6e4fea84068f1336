// Letters of plain Latin text stand where the font's own design puts them:
// each glyph's outline begins where its advances before it, as the font
// file gives them (read by fontTools at build time, unrounded_layout.h),
// summed at the size without rounding, put it, within a pixel. A layout
// rounding each advance to a whole pixel glyph by glyph, as GDI's own does,
// drifts by a pixel and a half over a few words at 11 px: "as soon as it"
// read "assoon asit". Where no shaping rule applies (no ligature, no mark)
// the glyphs are the characters' own, so the reference needs no shaper.
//
// Each letter's place is read from pixels alone: the first column where
// drawing the text up to and including the letter adds solid ink to the
// picture of the text before it, refined by the coverage that column's
// edge (or the column before it) gains, so a straight stem's edge reads to
// a sixteenth of a pixel.
#include <windows.h>

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "tests/ui/render_test_support.h"
#include "tests/ui/skin_font_sizes.h"
#include "tests/ui/unrounded_layout.h"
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

// The most coverage column `x` of `after` gains over `before`, counting
// only pixels `before` left clear.
int NewCoverage(const Coverage& before, const Coverage& after, int x) {
  int most = 0;
  if (x < 0 || x >= after.width)
    return 0;
  for (int y = 0; y < after.height; ++y) {
    const size_t i = static_cast<size_t>(y) * after.width + x;
    if (before.pixels[i] < kClear)
      most = std::max(most, after.pixels[i] - before.pixels[i]);
  }
  return most;
}

// Where `after` begins to add ink of its own to `before`, in pixels: the
// first column with solid ink `before` did not have at all, less the part
// of it (or of the column before it) the new ink leaves uncovered; NaN when
// it adds none.
double FirstNewInk(const Coverage& before, const Coverage& after) {
  for (int x = 0; x < after.width; ++x) {
    for (int y = 0; y < after.height; ++y) {
      const size_t i = static_cast<size_t>(y) * after.width + x;
      if (after.pixels[i] >= kSolid && before.pixels[i] < kClear) {
        const int left = NewCoverage(before, after, x - 1);
        if (left > 0)
          return x - left / 255.0;
        return x + 1 - NewCoverage(before, after, x) / 255.0;
      }
    }
  }
  return std::nan("");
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

std::string Joined(const std::vector<double>& values) {
  std::ostringstream out;
  out.precision(1);
  out << std::fixed;
  for (size_t i = 0; i < values.size(); ++i)
    out << (i ? " " : "") << values[i];
  return out.str();
}

// A face the tests draw in, and its font file as the fixture names it.
struct FaceFile {
  const wchar_t* face;
  bool bold;
  const char* file;
};
constexpr FaceFile kFaces[] = {
    {L"Tarnvale Sans CN Regular", false, "SourceHanSansCNRegular.ttf"},
    {L"Tarnvale Sans CN Bold", true, "SourceHanSansCNBold.ttf"},
    {L"Tahoma", false, "tahoma.ttf"},
    {L"Tahoma", true, "tahomabd.ttf"},
};

class LetterPositionsTest : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    render_test::AddPrivateFonts(std::wstring(TVL_RESOURCE_FONT_DIR) + L"/");
  }

  void SetUp() override {
    RenderTest::SetUp();
    std::vector<const char*> files;
    for (const FaceFile& face : kFaces)
      files.push_back(face.file);
    std::string error;
    ASSERT_TRUE(unrounded::LoadFaces(files, &faces_, &error)) << error;
  }

  // The fixture's face of the face named `face` in weight `bold`.
  const unrounded::Face& FaceOf(const std::wstring& face, bool bold) {
    for (size_t i = 0; i < std::size(kFaces); ++i) {
      if (face == kFaces[i].face && bold == kFaces[i].bold)
        return faces_[i];
    }
    ADD_FAILURE() << "no font file for " << Ascii(face);
    return faces_[0];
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

  // Where the outline of each letter of `text` (spaces skipped) begins in
  // the font's unrounded layout at the size of the named font `id`, as the
  // launcher's pictures place the line; empty when the fixture's face is not
  // the file GDI draws the font in.
  std::vector<double> UnroundedEdges(const std::wstring& text,
                                     const std::wstring& id,
                                     const unrounded::Face& face) {
    const ui::FontEntry* font = ui::UiGlobals::GetFont(id);
    ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
    const ui::ScopedSelect font_in(dc.get(), font->font);
    const int count = unrounded::GlyphCountOf(dc.get());
    EXPECT_EQ(static_cast<int>(face.glyphs.size()), count) << "the fixture's face is another file";
    if (count != static_cast<int>(face.glyphs.size()))
      return {};
    std::vector<uint16_t> ids(text.size());
    EXPECT_EQ(text.size(), ::GetGlyphIndicesW(dc.get(), text.c_str(), static_cast<int>(text.size()),
                                              ids.data(), GGI_MARK_NONEXISTING_GLYPHS));
    LOGFONTW logfont = {};
    ::GetObjectW(font->font, sizeof(logfont), &logfont);
    const std::vector<double> all = unrounded::LeftEdges(face, ids, -logfont.lfHeight);
    std::vector<double> edges;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != L' ')
        edges.push_back(kLeft + all[i]);
    }
    return edges;
  }

  // Where the ink of each letter of `text` (spaces skipped) begins as the
  // launcher draws it.
  std::vector<double> DrawnEdges(const std::wstring& text, const std::wstring& id) {
    std::vector<double> edges;
    Coverage before = DrawnByLauncher(std::wstring(), id.c_str());
    for (size_t i = 0; i < text.size(); ++i) {
      Coverage after = DrawnByLauncher(text.substr(0, i + 1), id.c_str());
      if (text[i] != L' ')
        edges.push_back(FirstNewInk(before, after));
      std::swap(before, after);
    }
    return edges;
  }

  // Whether the launcher's letters of `text` in the named font `id` (of
  // face `face`) stand within 1 px of the font's unrounded layout; a
  // failure says where each stands.
  ::testing::AssertionResult LettersAgree(const std::wstring& text,
                                          const std::wstring& id,
                                          const unrounded::Face& face) {
    const std::vector<double> unrounded = UnroundedEdges(text, id, face);
    const std::vector<double> drawn = DrawnEdges(text, id);
    if (unrounded.size() != drawn.size())
      return ::testing::AssertionFailure() << "letters counted differently";
    bool agree = true;
    for (size_t i = 0; i < drawn.size(); ++i) {
      if (std::isnan(drawn[i]) || std::isnan(unrounded[i]))
        return ::testing::AssertionFailure() << "letter " << i << " has no ink";
      agree = agree && std::fabs(drawn[i] - unrounded[i]) <= 1;
    }
    if (agree)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "letters' left edges\n  unrounded " << Joined(unrounded)
                                         << "\n  launcher  " << Joined(drawn);
  }

  std::vector<unrounded::Face> faces_;
  // The picture's size, room for a few words at the font's size.
  int width_ = 220;
  int height_ = 40;
};

TEST_F(LetterPositionsTest, PlainLatinLettersStandWhereTheFontLaysThemOut) {
  const wchar_t* const texts[] = {L"Download", L"update", L"Check for Updates"};
  int font_number = 0;
  for (const FaceFile& face : kFaces) {
    for (int size : {11, 12, 13, 15, 16}) {
      const std::wstring id = L"letters" + std::to_wstring(font_number++);
      ASSERT_NE(nullptr,
                ui::UiGlobals::AddFont(id, face.face, size, face.bold, false, false, false));
      for (const wchar_t* text : texts) {
        SCOPED_TRACE(Ascii(face.face) + (face.bold ? " bold " : " ") + std::to_string(size) +
                     " px: " + Ascii(text));
        EXPECT_TRUE(LettersAgree(text, id, FaceOf(face.face, face.bold)));
      }
    }
  }
}

using render_test::NamedSize;

std::set<NamedSize> NamedFontSizesAtEveryScale() {
  return render_test::NamedFontSizesAtEveryScale(TVL_GLOBAL_XML);
}

// The text of `key` in language file `language`.
std::wstring LanguageText(const wchar_t* language, const char* key) {
  ui::LanguageTable table;
  EXPECT_TRUE(table.LoadFromFile(std::wstring(TVL_LANGUAGE_DIR) + L"/" + language + L".ini"))
      << Narrow(language);
  std::wstring text = table.GetText(std::wstring(key, key + strlen(key)));
  EXPECT_FALSE(text.empty()) << Narrow(language) << " " << key;
  return text;
}

// Texts of the language files, a few words each, whose glyphs are their
// characters' own: Latin letters without ligatures.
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
  for (const Sample& sample : samples)
    texts.push_back(LanguageText(sample.language, sample.key));
  return texts;
}

// The pre-download hint whole, in the languages whose words ran together
// on a 1366x768 screen, where the launcher draws at 95 % and the skin's
// 12 px text is 11 px: GDI's whole-pixel advances drew "and play assoon
// asit goes live" and "Ladedas nächste Updateschon vorder".
TEST_F(LetterPositionsTest, ThePreDownloadHintAt11PxStandsWhereTheFontLaysItOut) {
  constexpr int kPixels = 11;
  int font_number = 0;
  for (const wchar_t* language : {L"en", L"de", L"pl"}) {
    const std::wstring text = LanguageText(language, "STRING_PREDLC_BEFORE");
    for (bool bold : {false, true}) {
      const FaceFile& face = kFaces[bold ? 1 : 0];
      const std::wstring id = L"hint" + std::to_wstring(font_number++);
      ASSERT_NE(nullptr,
                ui::UiGlobals::AddFont(id, face.face, kPixels, bold, false, false, false));
      width_ = kLeft * 2 + kPixels * static_cast<int>(text.size());
      height_ = kPixels * 2;
      SCOPED_TRACE(Narrow(language) + (bold ? " bold: " : " regular: ") + Narrow(text));
      EXPECT_TRUE(LettersAgree(text, id, FaceOf(face.face, bold)));
    }
  }
}

// Every size the named fonts take at every scale, regular and bold in the
// bundled faces the skin's "system" and "button" stand for: the letters of
// the words the pictures showed uneven ("D ownload", "releas ed", "as it"
// drawn "asit" at 95 %) and a few words of each Latin language file stand
// where the font lays them out, so every word space is there.
TEST_F(LetterPositionsTest, EveryNamedFontAtEveryScaleSpacesLettersAsTheFontDoes) {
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
        EXPECT_TRUE(LettersAgree(text, id, FaceOf(kFaces[bold ? 1 : 0].face, bold)));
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
            // still reads as one word. Elsewhere the space less a pixel,
            // unless the font's own design leaves less between the two
            // letters' outlines (a "j" or "V" reaching back under the space):
            // then that less a pixel, since the letters stand where the
            // font puts them.
            int least = space.cx;
            if (language != "ar.ini") {
              const unrounded::Face& face = FaceOf(kFaces[bold ? 1 : 0].face, bold);
              const double scale = pixels / face.units_per_em;
              const unrounded::Glyph& before = face.glyphs.at(glyphs[i - 1].id);
              const unrounded::Glyph& after = face.glyphs.at(glyphs[i + 1].id);
              const double designed =
                  (before.advance + face.glyphs.at(space_id).advance - before.x_max +
                   after.x_min) * scale;
              least = std::min<int>(space.cx - 1, static_cast<int>(std::floor(designed - 1)));
            }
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

