// Word spaces and the gaps between letters, as the launcher draws them,
// against an oracle the launcher does not write: the font's own unrounded
// layout. Each glyph advances by its advance in the font file and its
// outline spans xMin..xMax of the file, scaled to the size (read by
// fontTools at build time, tools/glyphmetrics); the launcher lays text out
// without kerning, as GDI does, so the oracle sums advances alone.
//
// What is drawn is measured in pixels: each glyph is drawn alone through the
// launcher's glyph drawing, at the quarter-pixel phase the line gives it,
// and its ink is the columns where some pixel reaches half coverage (kInk);
// it stands in the line where the launcher's layout puts its whole-pixel
// origin (a glyph is drawn the same at every whole pixel). The gap between two glyphs is the empty columns
// between their ink. Half coverage reads a straight edge in the column
// holding the larger part of it, so a gap drawn exactly as laid out reads
// within 1 px of its unrounded width either way.
//
// The bound: two letters without a space between them stand at most their
// unrounded gap plus 1.5 px apart, so no word splits.
//
// Word spaces are read at the ink's own edges instead: an edge column
// counts by the coverage it reaches (a stroke ending a third into its
// column adds a third of a pixel), since half coverage alone takes a whole
// column in or out at either edge, the full pixel a space may lose. A space
// keeps at least its outlines' gap in the unrounded layout less 1 px, so no
// words run together: a layout rounding each advance to a whole pixel, as
// GDI's own does, lost up to a pixel and a half at 11 px, where a space of
// 0.224 em (2.46 px) and the letter before it both rounded down ("Lade das"
// drawn "Ladedas").
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "tests/ui/render_test_support.h"
#include "tests/ui/skin_font_sizes.h"
#include "tests/ui/unrounded_layout.h"
#include "ui/core/language_table.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/render/gdi_text.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/shaped_text.h"

namespace {

using render_test::ShapeAlone;

// Coverage (of 255) from which a pixel counts as ink: half of it.
constexpr int kInk = 128;

using UnroundedFace = unrounded::Face;
using UnroundedGlyph = unrounded::Glyph;

std::string Narrow(const std::wstring& wide) {
  std::string narrow;
  ui::StringUtil::WideToMultiByte(wide, &narrow, CP_UTF8);
  return narrow;
}

// The lines of every text of a language file, as the launcher reads them
// (its own escapes replaced), cut at line feeds.
std::vector<std::wstring> LinesOf(const std::wstring& language) {
  const std::wstring path = std::wstring(TVL_LANGUAGE_DIR) + L"/" + language + L".ini";
  ui::LanguageTable table;
  EXPECT_TRUE(table.LoadFromFile(path)) << Narrow(language);
  std::vector<std::wstring> lines;
  std::istringstream file(test::ReadFileContent(path));
  std::string raw;
  while (std::getline(file, raw)) {
    const size_t equals = raw.find('=');
    if (equals == std::string::npos || raw.empty() || raw[0] == ';' || raw[0] == '[')
      continue;
    std::string key = raw.substr(0, equals);
    key.erase(0, key.find_first_not_of(" \t\xEF\xBB\xBF"));
    key.erase(key.find_last_not_of(" \t") + 1);
    const std::wstring text = table.GetText(std::wstring(key.begin(), key.end()));
    std::wistringstream pieces(text);
    std::wstring line;
    while (std::getline(pieces, line)) {
      while (!line.empty() && line.back() == L'\r')
        line.pop_back();
      if (!line.empty())
        lines.push_back(line);
    }
  }
  return lines;
}

// Where a glyph's ink, drawn alone, begins and ends, in columns from its
// origin (both inclusive); none for a glyph without ink.
struct InkSpan {
  bool ink = false;
  int first = 0;
  int last = 0;
  // Where the ink begins and ends, read from the outermost columns with
  // any coverage by the most each reaches.
  double left = 0;
  double right = 0;
};

// A font of the launcher at one size, with a DIB to draw in and each
// glyph's ink as it was found.
class DrawnFont {
 public:
  DrawnFont(HFONT font, int pixels) : pixels_(pixels) {
    dc_.reset(::CreateCompatibleDC(nullptr));
    font_in_ = std::make_unique<ui::ScopedSelect>(dc_.get(), ui::SmoothFont(font));
    width_ = pixels * 4;
    height_ = pixels * 3;
    void* bits = nullptr;
    bitmap_ = ui::MakeTopDownDib(dc_.get(), width_, height_, &bits);
    bits_ = static_cast<uint32_t*>(bits);
    bitmap_in_ = std::make_unique<ui::ScopedSelect>(dc_.get(), bitmap_.get());
    ::SetTextColor(dc_.get(), RGB(255, 255, 255));
    ::SetBkMode(dc_.get(), TRANSPARENT);
  }
  bool ok() const { return bits_ != nullptr; }
  HDC dc() const { return dc_.get(); }

  const InkSpan& Ink(const ui::ShapedGlyph& glyph) {
    const uint16_t id = glyph.id;
    const uint32_t key = uint32_t{id} << 2 | glyph.quarter;
    auto found = ink_.find(key);
    if (found != ink_.end())
      return found->second;
    std::fill(bits_, bits_ + static_cast<size_t>(width_) * height_, 0u);
    ui::ShapedLine alone;
    alone.glyphs.push_back(ui::ShapedGlyph{id, 0, 0, glyph.quarter});
    const int origin = pixels_;
    ui::DrawShapedLine(dc_.get(), origin, pixels_ / 2, L"", alone);
    ::GdiFlush();
    // The most coverage of each column, read row by row.
    std::vector<uint32_t> most(static_cast<size_t>(width_), 0);
    for (int y = 0; y < height_; ++y) {
      const uint32_t* row = bits_ + static_cast<size_t>(y) * width_;
      for (int x = 0; x < width_; ++x) {
        const uint32_t p = row[x];
        most[x] = std::max(most[x], std::max(std::max(p & 0xFF, (p >> 8) & 0xFF), (p >> 16) & 0xFF));
      }
    }
    InkSpan span;
    const auto inked = [](uint32_t coverage) { return coverage > 0; };
    const auto begins = std::find_if(most.begin(), most.end(), inked);
    if (begins != most.end()) {
      const auto ends = std::find_if(most.rbegin(), most.rend(), inked);
      const int first = static_cast<int>(begins - most.begin());
      const int last = static_cast<int>(most.rend() - ends) - 1;
      span.left = first + 1 - most[first] / 255.0 - origin;
      span.right = last + most[last] / 255.0 - origin;
    }
    for (int x = 0; x < width_; ++x) {
      const int coverage = static_cast<int>(most[x]);
      if (coverage >= kInk) {
        if (!span.ink)
          span.first = x - origin;
        span.last = x - origin;
        span.ink = true;
      }
    }
    return ink_.emplace(key, span).first->second;
  }

 private:
  int pixels_;
  ui::ScopedMemoryDc dc_;
  std::unique_ptr<ui::ScopedSelect> font_in_;
  ui::ScopedGdiBitmap bitmap_;
  std::unique_ptr<ui::ScopedSelect> bitmap_in_;
  uint32_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::map<uint32_t, InkSpan> ink_;  // by glyph and phase
};

// One gap between the ink of two glyphs next to each other in a line.
struct Gap {
  bool word_space = false;  // a word space between them, or nothing
  size_t left = 0;          // the glyphs' indices in the line
  size_t right = 0;
  int drawn = 0;            // empty columns between their ink
  double edges = 0;         // between their ink's edges, px
  double unrounded = 0;     // the outlines' gap in the unrounded layout, px
};

// The gaps of a shaped line between consecutive glyphs with ink, with
// nothing or one word space between them; marks (no advance of their own)
// are passed over, as is any other glyph without ink (two spaces, say).
std::vector<Gap> GapsOf(const ui::ShapedLine& line,
                        uint16_t space_id,
                        const UnroundedFace& face,
                        double pixels,
                        DrawnFont* drawn) {
  std::vector<Gap> gaps;
  const double scale = pixels / face.units_per_em;
  auto unrounded = [&](uint16_t id) -> const UnroundedGlyph* {
    return id < face.glyphs.size() ? &face.glyphs[id] : nullptr;
  };
  bool have_left = false;
  size_t left = 0;
  int spaces = 0;
  int others = 0;
  double pen_after_left = 0;  // unrounded, from the left glyph's origin
  for (size_t i = 0; i < line.glyphs.size(); ++i) {
    const uint16_t id = line.glyphs[i].id;
    const UnroundedGlyph* glyph = unrounded(id);
    if (!glyph)
      return {};
    if (glyph->mark)
      continue;
    const InkSpan& ink = drawn->Ink(line.glyphs[i]);
    if (!ink.ink || glyph->x_max <= glyph->x_min) {
      (id == space_id ? spaces : others) += 1;
      pen_after_left += glyph->advance * scale;
      continue;
    }
    if (have_left && others == 0 && spaces <= 1) {
      const ui::ShapedGlyph& a = line.glyphs[left];
      const UnroundedGlyph& ua = *unrounded(a.id);
      Gap gap;
      gap.word_space = spaces == 1;
      gap.left = left;
      gap.right = i;
      gap.drawn = (line.glyphs[i].x + ink.first) - (a.x + drawn->Ink(a).last) - 1;
      gap.edges = (line.glyphs[i].x + ink.left) - (a.x + drawn->Ink(a).right);
      gap.unrounded = pen_after_left + glyph->x_min * scale - ua.x_max * scale;
      gaps.push_back(gap);
    }
    have_left = true;
    left = i;
    spaces = 0;
    others = 0;
    pen_after_left = glyph->advance * scale;
  }
  return gaps;
}

class WordSpacingTest : public render_test::RenderTest {
 protected:
  static void SetUpTestSuite() {
    render_test::AddPrivateFonts(std::wstring(TVL_RESOURCE_FONT_DIR) + L"/");
  }

  void SetUp() override {
    RenderTest::SetUp();
    std::vector<UnroundedFace> faces;
    std::string error;
    ASSERT_TRUE(unrounded::LoadFaces({"SourceHanSansCNRegular.ttf", "SourceHanSansCNBold.ttf"},
                                     &faces, &error))
        << error;
    regular_ = faces[0];
    bold_ = faces[1];
  }

  UnroundedFace regular_;
  UnroundedFace bold_;
  int font_number_ = 0;
};

// Whether `text` holds Arabic letters (a language's name in its own
// script): they read right to left and join, and are measured elsewhere.
bool HasRightToLeftLetters(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFF);
  });
}

// What a pass over texts at some sizes found: how many gaps of each kind,
// the letter gaps wider than their bound, and the word spaces narrower than
// theirs, in all and by size.
struct Tally {
  struct Wide {
    int pixels;
    bool bold;
    wchar_t left;
    wchar_t right;
    std::string where;
  };
  int word_spaces = 0;
  int letter_gaps = 0;
  std::vector<Wide> wide_gaps;
  size_t narrow_spaces = 0;
  std::vector<std::string> narrow_examples;  // the first few, said in full
  std::map<std::string, int> narrow_by_size;
  std::map<std::wstring, int> narrow_by_language;
};

// The character of `text` whose glyph, in the font selected into `dc`, is
// `id`; 0 for a glyph no single character maps to.
wchar_t CharacterOf(HDC dc, const std::wstring& text, uint16_t id) {
  for (wchar_t c : text) {
    WORD glyph = 0;
    if (::GetGlyphIndicesW(dc, &c, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR &&
        glyph == id)
      return c;
  }
  return 0;
}

// Lines of text by language.
using LanguageTexts = std::vector<std::pair<std::wstring, std::vector<std::wstring>>>;

// Every line of every left-to-right language file.
LanguageTexts EveryLeftToRightLanguage() {
  LanguageTexts languages;
  for (const wchar_t* language : {L"en", L"de", L"es", L"fr", L"id", L"it", L"ja", L"ko", L"ms",
                                  L"pl", L"pt_BR", L"ru", L"th", L"tr", L"vi", L"zh_CN", L"zh_TW"})
    languages.emplace_back(language, LinesOf(language));
  return languages;
}

// How the lines measured are laid out: by the launcher, or as GDI lays out
// its own text, each glyph's advance rounded to a whole pixel on its own.
enum class Layout { kLaunchers, kWholePixelAdvances };

// `line` with its glyphs moved to where whole-pixel advances (GDI's, of the
// font selected into `dc`) put them, each at a whole pixel.
ui::ShapedLine WithWholePixelAdvances(HDC dc, ui::ShapedLine line) {
  int32_t pen = 0;
  for (ui::ShapedGlyph& glyph : line.glyphs) {
    glyph.x = pen;
    glyph.quarter = 0;
    INT advance = 0;
    EXPECT_TRUE(::GetCharWidthI(dc, glyph.id, 1, nullptr, &advance));
    pen += advance;
  }
  return line;
}

// Measures every line of `languages` (their right-to-left ones passed over)
// at each of `sizes` in both faces.
Tally MeasureEverySize(const std::set<int>& sizes,
                       const std::wstring& regular_face,
                       const std::wstring& bold_face,
                       const UnroundedFace& regular,
                       const UnroundedFace& bold_metrics,
                       int* font_number,
                       const LanguageTexts& languages,
                       Layout layout = Layout::kLaunchers) {
  Tally tally;
  for (int pixels : sizes) {
    for (bool bold : {false, true}) {
      const std::wstring id = L"spacing" + std::to_wstring((*font_number)++);
      EXPECT_NE(nullptr, ui::UiGlobals::AddFont(id, bold ? bold_face : regular_face, pixels, bold,
                                                false, false, false));
      DrawnFont drawn(ui::UiGlobals::GetFont(id)->font, pixels);
      EXPECT_TRUE(drawn.ok());
      WORD space_id = 0;
      EXPECT_NE(GDI_ERROR, ::GetGlyphIndicesW(drawn.dc(), L" ", 1, &space_id, 0));
      for (const auto& [language, lines] : languages) {
        for (const std::wstring& text : lines) {
          if (HasRightToLeftLetters(text))
            continue;
          ui::ShapedLine line = ShapeAlone(drawn.dc(), text, false, 0);
          if (layout == Layout::kWholePixelAdvances)
            line = WithWholePixelAdvances(drawn.dc(), std::move(line));
          for (const Gap& gap :
               GapsOf(line, space_id, bold ? bold_metrics : regular, pixels, &drawn)) {
            const auto where = [&](double apart, double reference) {
              std::ostringstream out;
              out << (bold ? "bold " : "regular ") << pixels << " px, " << Narrow(language)
                  << ", glyphs " << gap.left << " and " << gap.right << " of \"" << Narrow(text)
                  << "\": " << apart << " px apart, against " << reference << " px";
              return out.str();
            };
            if (gap.word_space) {
              ++tally.word_spaces;
              if (gap.edges >= gap.unrounded - 1)
                continue;
              ++tally.narrow_by_size[(bold ? "bold " : "regular ") + std::to_string(pixels)];
              ++tally.narrow_by_language[language];
              if (++tally.narrow_spaces <= 20)
                tally.narrow_examples.push_back(where(gap.edges, gap.unrounded));
              continue;
            }
            ++tally.letter_gaps;
            if (gap.drawn <= gap.unrounded + 1.5)
              continue;
            tally.wide_gaps.push_back(Tally::Wide{
                pixels, bold, CharacterOf(drawn.dc(), text, line.glyphs[gap.left].id),
                CharacterOf(drawn.dc(), text, line.glyphs[gap.right].id),
                where(gap.drawn, gap.unrounded)});
          }
        }
      }
    }
  }
  return tally;
}

// The sizes the skin's fonts take at every scale from 75 % to 200 %.
std::set<int> SkinSizes() {
  std::set<int> sizes;
  for (const render_test::NamedSize& size : render_test::NamedFontSizesAtEveryScale(TVL_GLOBAL_XML))
    sizes.insert(size.pixels);
  return sizes;
}

// Gaps between letters the measure reads wider than the bound where the
// drawing is sound, by size, weight and the two characters. At 128 px
// (64 px at 200 %) the bold face is past the sizes the hinter fits, and
// "\u3057" ends at the top in a hairline point and "\u304F" begins at a
// sharp vertex: the outline's extreme covers less than half of its column
// for over a pixel, so the half-coverage ink begins or ends inside the
// outline's extent (the unrounded gap of 32.4 px reads as 34 px).
struct KnownWideGap {
  int pixels;
  bool bold;
  wchar_t left;
  wchar_t right;
};
constexpr KnownWideGap kKnownWideGaps[] = {
    {128, true, L'\x3057', L'\x304F'},
};

// Says what `tally` found beyond its bounds as failures, but the letter
// gaps of kKnownWideGaps; returns how many of those it passed over.
size_t ReportFailures(const Tally& tally) {
  size_t known = 0;
  for (const Tally::Wide& wide : tally.wide_gaps) {
    const bool excepted = std::any_of(
        std::begin(kKnownWideGaps), std::end(kKnownWideGaps), [&](const KnownWideGap& gap) {
          return gap.pixels == wide.pixels && gap.bold == wide.bold && gap.left == wide.left &&
                 gap.right == wide.right;
        });
    if (excepted) {
      ++known;
      continue;
    }
    ADD_FAILURE() << "letter gap " << wide.where;
  }
  std::ostringstream sizes;
  for (const auto& [size, count] : tally.narrow_by_size)
    sizes << " " << size << ": " << count << ";";
  EXPECT_EQ(0u, tally.narrow_spaces)
      << "word spaces narrower than their unrounded gap less 1 px, by size:" << sizes.str();
  for (const std::string& narrow : tally.narrow_examples)
    ADD_FAILURE() << "word space " << narrow;
  return known;
}

// No word splits and no words run together: every two letters of every
// left-to-right language file's texts, at every size the skin's fonts take
// from 75 % to 200 %, regular and bold in the bundled faces, stand at most
// their unrounded gap plus 1.5 px apart, and every word space keeps its
// unrounded gap less 1 px.
TEST_F(WordSpacingTest, NoWordSplitsOrRunTogetherWordsInAnyTextAtAnySkinSize) {
  const Tally tally =
      MeasureEverySize(SkinSizes(), L"Tarnvale Sans CN Regular", L"Tarnvale Sans CN Bold",
                       regular_, bold_, &font_number_, EveryLeftToRightLanguage());
  EXPECT_GT(tally.letter_gaps, 1000000);
  EXPECT_GT(tally.word_spaces, 100000);
  const size_t known = ReportFailures(tally);
  printf("%d letter gaps, %zu wider than their unrounded gap plus 1.5 px (%zu known); "
         "%d word spaces, %zu narrower than their unrounded gap less 1 px\n",
         tally.letter_gaps, tally.wide_gaps.size(), known, tally.word_spaces,
         tally.narrow_spaces);
}

// The pre-download hint on a 1366x768 screen, where the launcher draws at
// 95 % and the skin's 12 px text is 11 px: whole-pixel advances drew "and
// play assoon asit goes live" and "Ladedas nächste Updateschon vorder",
// word gaps of a pixel or two where the font leaves three.
TEST_F(WordSpacingTest, ThePreDownloadHintAt11PxKeepsItsWordsApart) {
  LanguageTexts hints;
  for (const wchar_t* language : {L"en", L"de", L"pl", L"ru", L"vi"}) {
    ui::LanguageTable table;
    ASSERT_TRUE(table.LoadFromFile(std::wstring(TVL_LANGUAGE_DIR) + L"/" + language + L".ini"));
    hints.push_back({language, {table.GetText(L"STRING_PREDLC_BEFORE")}});
    ASSERT_FALSE(hints.back().second.front().empty()) << Narrow(language);
  }
  const Tally tally = MeasureEverySize({11}, L"Tarnvale Sans CN Regular", L"Tarnvale Sans CN Bold",
                                       regular_, bold_, &font_number_, hints);
  EXPECT_GT(tally.word_spaces, 50);
  ReportFailures(tally);
}

// The measure tells words run together: the pre-download hint laid out as
// GDI lays out its own text, each advance rounded to a whole pixel, crowds
// the German hint's word spaces at 11 px ("Ladedas"), drawn by the same
// glyph drawing; the launcher's layout of the same lines does not. (The
// English hint's "assoon asit" loses less than a pixel a space: the letter
// positions test is the one that finds it.)
TEST_F(WordSpacingTest, WholePixelAdvancesRunTheHintsWordsTogetherAt11Px) {
  LanguageTexts hints;
  for (const wchar_t* language : {L"en", L"de"}) {
    ui::LanguageTable table;
    ASSERT_TRUE(table.LoadFromFile(std::wstring(TVL_LANGUAGE_DIR) + L"/" + language + L".ini"));
    hints.push_back({language, {table.GetText(L"STRING_PREDLC_BEFORE")}});
  }
  const Tally whole = MeasureEverySize({11}, L"Tarnvale Sans CN Regular", L"Tarnvale Sans CN Bold",
                                       regular_, bold_, &font_number_, hints,
                                       Layout::kWholePixelAdvances);
  EXPECT_NE(0u, whole.narrow_by_language.count(L"de"));
  const Tally launchers = MeasureEverySize({11}, L"Tarnvale Sans CN Regular",
                                           L"Tarnvale Sans CN Bold", regular_, bold_,
                                           &font_number_, hints);
  EXPECT_EQ(whole.word_spaces, launchers.word_spaces);
  EXPECT_EQ(0u, launchers.narrow_spaces);
  printf("whole-pixel advances at 11 px: %zu of %d word spaces crowded, the first: %s\n",
         whole.narrow_spaces, whole.word_spaces,
         whole.narrow_examples.empty() ? "none" : whole.narrow_examples.front().c_str());
}

}  // namespace
