// Shaped text on real fonts. The reference is HarfBuzz's own hb-shape, run
// at build time over every text of every language file in the bundled faces,
// also filled with the figures the windows put into them, in the visual
// order GNU FriBidi gives (tools/shapefixture): the glyphs the render context
// draws for each line, taken where it draws them, must be the same, in the
// same visual order.
// Then what ids alone cannot show: marks drawn above their letters, every
// part of a glyph drawn, a line measured as tall as its ink, a wrapped line
// measured as wide as the glyphs drawn for it, and character
// spacing kept out of clusters and joined words.
#include <windows.h>

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "json/json.h"
#include "tests/support/json_file.h"
#include "tests/ui/code_points.h"
#include "tests/ui/render_test_support.h"
#include "ui/core/language_table.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/render/gdi_text.h"
#include "ui/render/line_breaks.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/shaped_text.h"

namespace {

using render_test::Narrow;
using render_test::PixelAt;
using render_test::RenderTest;
using render_test::ShapeAlone;
using render_test::Wide;
using test::Codes;
using ui::Rect;

const wchar_t kRegularFace[] = L"Tarnvale Sans CN Regular";
const wchar_t kBoldFace[] = L"Tarnvale Sans CN Bold";

// One line the render context drew.
struct Drawn {
  std::wstring text;
  std::wstring face;
  std::vector<uint16_t> glyphs;
};

class ShapedTextTest : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    for (const wchar_t* file : {L"SourceHanSansCNRegular.ttf", L"SourceHanSansCNBold.ttf"}) {
      ::AddFontResourceExW((std::wstring(TVL_RESOURCE_FONT_DIR) + L"/" + file).c_str(),
                           FR_PRIVATE, nullptr);
    }
  }

  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_NE(nullptr,
              ui::UiGlobals::AddFont(L"regular", kRegularFace, 20, false, false, false, false));
    ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"bold", kBoldFace, 20, true, false, false, false));
    ui::SetGlyphRecorder([this](const std::wstring& text, const std::wstring& face,
                                const std::vector<uint16_t>& glyphs) {
      drawn_.push_back(Drawn{text, face, glyphs});
    });
  }
  void TearDown() override {
    ui::SetGlyphRecorder(nullptr);
    RenderTest::TearDown();
  }

  std::vector<Drawn> drawn_;
};

std::string IdList(const std::vector<uint16_t>& ids) {
  std::ostringstream out;
  for (size_t i = 0; i < ids.size(); ++i)
    out << (i ? "," : "") << ids[i];
  return out.str();
}

TEST_F(ShapedTextTest, EveryLanguageTextDrawsTheGlyphsHarfBuzzGives) {
  Json::Value fixture;
  std::string errors;
  ASSERT_TRUE(test::ReadJsonFile(TVL_SHAPE_FIXTURE, &fixture, &errors)) << errors;
  const Json::Value& texts = fixture["texts"];
  ASSERT_GT(texts.size(), 1000u);

  // The fixture's texts are the ones the launcher reads from the files.
  std::string loaded_lang;
  ui::LanguageTable table;
  for (const Json::Value& entry : texts) {
    const std::string lang = entry["lang"].asString();
    if (lang != loaded_lang) {
      ASSERT_TRUE(table.LoadFromFile(std::wstring(TVL_LANGUAGE_DIR) + L"/" + Wide(lang) + L".ini"));
      loaded_lang = lang;
    }
    EXPECT_EQ(Wide(entry["text"].asString()), table.GetText(Wide(entry["id"].asString())))
        << lang << " " << entry["id"].asString();
  }

  std::unique_ptr<ui::IRenderContext> context = Context(64, 64);
  int lines = 0;
  std::vector<std::string> differences;
  for (const auto& font : {std::make_pair(L"regular", kRegularFace),
                           std::make_pair(L"bold", kBoldFace)}) {
    const Json::Value& expected = fixture["faces"][Narrow(font.second)];
    ASSERT_TRUE(expected.isObject());
    for (const Json::Value& entry : texts) {
      drawn_.clear();
      // Wide enough that no line wraps.
      context->DrawText(Rect(0, 0, 1000000, 64), Wide(entry["text"].asString()), 0xFF000000,
                        font.first, 0, 255, false);
      for (const Json::Value& filled : entry["filled"]) {
        context->DrawText(Rect(0, 0, 1000000, 64), Wide(filled.asString()), 0xFF000000,
                          font.first, 0, 255, false);
      }
      for (const Drawn& line : drawn_) {
        ++lines;
        const Json::Value& ids = expected[Narrow(line.text)];
        std::vector<uint16_t> reference;
        for (const Json::Value& id : ids)
          reference.push_back(static_cast<uint16_t>(id.asUInt()));
        // Glyph 0 is the face's empty box: a character, or a part shaping
        // splits one into (Thai sara am into nikhahit and sara aa), the
        // face cannot draw, even where HarfBuzz agrees.
        const bool boxes =
            std::find(line.glyphs.begin(), line.glyphs.end(), uint16_t{0}) != line.glyphs.end();
        if (line.face != font.second || ids.isNull() || reference != line.glyphs || boxes) {
          differences.push_back(entry["lang"].asString() + " " + entry["id"].asString() + " " +
                                Narrow(line.face) + " [" + Codes(line.text) + "]\n  drawn " +
                                IdList(line.glyphs) + "\n  hb    " + IdList(reference));
        }
      }
    }
  }
  EXPECT_GT(lines, 2000);
  for (size_t i = 0; i < differences.size() && i < 30; ++i)
    ADD_FAILURE() << differences[i];
  EXPECT_EQ(0u, differences.size());
}

// The first row with ink, and the ink's bottom; -1 without any.
std::pair<int, int> InkRows(ui::IRenderContext* context) {
  int top = -1, bottom = -1;
  for (int y = 0; y < context->GetHeight(); ++y) {
    for (int x = 0; x < context->GetWidth(); ++x) {
      if (PixelAt(context, x, y).a >= 64) {
        if (top < 0)
          top = y;
        bottom = y;
        break;
      }
    }
  }
  return {top, bottom};
}

TEST_F(ShapedTextTest, StackedMarksSitAboveTheMarkBeneathThem) {
  // Thai tone marks over an upper vowel go above it; without the face's
  // mark positioning they sit on it, at the vowel's own height.
  struct Case {
    const wchar_t* with_tone;
    const wchar_t* without;
  } cases[] = {
      {L"\u0E17\u0E35\u0E48", L"\u0E17\u0E35"},  // ที่ / ที
      {L"\u0E15\u0E31\u0E49", L"\u0E15\u0E31"},  // ตั้ / ตั
  };
  for (const Case& c : cases) {
    std::unique_ptr<ui::IRenderContext> with = Context(120, 80);
    with->DrawText(Rect(10, 10, 110, 70), c.with_tone, 0xFF000000, L"regular", 0, 255, false);
    std::unique_ptr<ui::IRenderContext> without = Context(120, 80);
    without->DrawText(Rect(10, 10, 110, 70), c.without, 0xFF000000, L"regular", 0, 255, false);
    const auto rows_with = InkRows(with.get());
    const auto rows_without = InkRows(without.get());
    ASSERT_GE(rows_with.first, 0) << Codes(c.with_tone);
    EXPECT_EQ(rows_without.second, rows_with.second) << Codes(c.with_tone);
    // The tone mark stands clear above the vowel.
    EXPECT_LT(rows_with.first, rows_without.first - 2) << Codes(c.with_tone);
  }
}

// The ink's box in a context, ink being alpha of at least 32; empty
// without any.
RECT InkBox(ui::IRenderContext* context) {
  RECT box = {context->GetWidth(), context->GetHeight(), 0, 0};
  for (int y = 0; y < context->GetHeight(); ++y) {
    for (int x = 0; x < context->GetWidth(); ++x) {
      if (PixelAt(context, x, y).a >= 32) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    }
  }
  return box;
}

double FixedToDouble(FIXED value) {
  return value.value + value.fract / 65536.0;
}

// The box, in pixels from the line's left edge and baseline (y down), of
// every point of the outlines of a shaped line's glyphs in the font selected
// into `dc`, as GetGlyphOutline gives them: each glyph's own outline, which
// does not depend on how the rasteriser sizes its bitmap. False when an
// outline cannot be had.
bool OutlineBox(HDC dc, const ui::ShapedLine& line, double box[4]) {
  box[0] = box[1] = 1e9;
  box[2] = box[3] = -1e9;
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  for (const ui::ShapedGlyph& glyph : line.glyphs) {
    GLYPHMETRICS metrics = {};
    const DWORD size = ::GetGlyphOutlineW(dc, glyph.id, GGO_NATIVE | GGO_GLYPH_INDEX, &metrics, 0,
                                          nullptr, &identity);
    if (size == GDI_ERROR)
      return false;
    std::vector<char> buffer(size);
    if (size && ::GetGlyphOutlineW(dc, glyph.id, GGO_NATIVE | GGO_GLYPH_INDEX, &metrics, size,
                                   buffer.data(), &identity) == GDI_ERROR) {
      return false;
    }
    const auto add = [&](const POINTFX& point) {
      const double x = glyph.DrawnX() + FixedToDouble(point.x);
      const double y = glyph.y - FixedToDouble(point.y);
      box[0] = std::min(box[0], x);
      box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x);
      box[3] = std::max(box[3], y);
    };
    size_t at = 0;
    while (at + sizeof(TTPOLYGONHEADER) <= buffer.size()) {
      TTPOLYGONHEADER header;
      memcpy(&header, buffer.data() + at, sizeof(header));
      if (header.cb < sizeof(header) || at + header.cb > buffer.size())
        return false;
      add(header.pfxStart);
      size_t curve = at + sizeof(header);
      while (curve + offsetof(TTPOLYCURVE, apfx) <= at + header.cb) {
        TTPOLYCURVE head;
        memcpy(&head, buffer.data() + curve, offsetof(TTPOLYCURVE, apfx));
        const size_t end = curve + offsetof(TTPOLYCURVE, apfx) + head.cpfx * sizeof(POINTFX);
        if (end > at + header.cb)
          return false;
        for (WORD i = 0; i < head.cpfx; ++i) {
          POINTFX point;
          memcpy(&point,
                 buffer.data() + curve + offsetof(TTPOLYCURVE, apfx) + i * sizeof(POINTFX),
                 sizeof(point));
          add(point);
        }
        curve = end;
      }
      at += header.cb;
    }
  }
  return box[0] <= box[2];
}

TEST_F(ShapedTextTest, EveryPartOfAGlyphIsDrawn) {
  // Glyphs made of other glyphs (a letter and its dots, accent or ogonek, a
  // vowel drawn as two of another) are drawn whole: the ink spans what the
  // glyphs' outlines span. A rasteriser that sizes such a glyph's bitmap
  // by its first part cuts the rest off ("في" drawn as "فى").
  ASSERT_NE(nullptr,
            ui::UiGlobals::AddFont(L"regular18", kRegularFace, 18, false, false, false, false));
  ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"bold18", kBoldFace, 18, true, false, false, false));
  const wchar_t* const texts[] = {
      L"\u0641\u064A",                                      // في: yeh's dots below
      L"\u0627\u0644\u062A\u062B\u0628\u064A\u062A \u0641\u064A:",  // التثبيت في:
      L"\u064A\u062C\u0631\u064A",                        // يجري: initial yeh's dots
      L"\u0130PTAL",                                         // İ: the dot above
      L"Pr\u0119dko\u015B\u0107",                          // ę's ogonek below
      L"\u0E41\u0E08\u0E49\u0E07",                        // แ: two strokes side by side
  };
  ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  for (const wchar_t* font : {L"regular18", L"bold18"}) {
    ::SelectObject(dc.get(), ui::UiGlobals::GetFont(font)->font);
    for (const wchar_t* text : texts) {
      SCOPED_TRACE(testing::Message() << Narrow(font) << " [" << Codes(text) << "]");
      const bool rtl = text[0] >= 0x0600 && text[0] <= 0x06FF;
      const ui::ShapedLine line = ShapeAlone(dc.get(), text, rtl, 0);
      ASSERT_FALSE(line.glyphs.empty());
      double outline[4];
      ASSERT_TRUE(OutlineBox(dc.get(), line, outline));
      std::unique_ptr<ui::IRenderContext> context = Context(240, 80);
      context->DrawText(Rect(20, 10, 220, 70), text, 0xFF000000, font, 0, 255, false);
      const RECT ink = InkBox(context.get());
      ASSERT_LT(ink.left, ink.right) << "nothing drawn";
      // Outline points include curves' control points, which may stand a
      // little outside the curve; smoothing may add a faint pixel.
      EXPECT_NEAR(outline[2] - outline[0], ink.right - ink.left, 2.0);
      EXPECT_NEAR(outline[3] - outline[1], ink.bottom - ink.top, 2.0);
    }
  }
}

TEST_F(ShapedTextTest, ALineMeasuresAsTallAsItsInk) {
  // The dots of a final yeh hang below the bundled faces' descent. A line
  // measures tall enough for them and, drawn in a rectangle of its measured
  // size, keeps them; a line whose ink stays inside the face measures the
  // face's height as it always has.
  struct Case {
    const wchar_t* text;
    bool outgrows;
  } cases[] = {
      {L"\u0641\u064A", true},                                         // في
      {L"\u0627\u0644\u062A\u062B\u0628\u064A\u062A \u0641\u064A:", true},  // التثبيت في:
      {L"Install to:", false},
      {L"Pr\u0119dko\u015B\u0107 pobierania", false},
      {L"\u5B89\u88C5\u5230\uFF1A", false},                           // 安装到：
      {L"\u0E15\u0E34\u0E14\u0E15\u0E31\u0E49\u0E07\u0E17\u0E35\u0E48", false},  // ติดตั้งที่
  };
  ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  std::unique_ptr<ui::IRenderContext> measuring = Context(8, 8);
  for (const int size : {18, 23}) {
    for (const bool bold : {false, true}) {
      const std::wstring font = (bold ? L"bold" : L"regular") + std::to_wstring(size);
      ASSERT_NE(nullptr, ui::UiGlobals::AddFont(font, bold ? kBoldFace : kRegularFace, size, bold,
                                                false, false, false));
      ::SelectObject(dc.get(), ui::UiGlobals::GetFont(font)->font);
      TEXTMETRICW metrics = {};
      ASSERT_TRUE(::GetTextMetricsW(dc.get(), &metrics));
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Narrow(font) << " [" << Codes(c.text) << "]");
        const bool rtl = c.text[0] >= 0x0600 && c.text[0] <= 0x06FF;
        double outline[4];
        ASSERT_TRUE(OutlineBox(dc.get(), ShapeAlone(dc.get(), c.text, rtl, 0), outline));
        // The ink's rows, from the line's top (the baseline sits at the ascent).
        const double ink_top = metrics.tmAscent + outline[1];
        const double ink_bottom = metrics.tmAscent + outline[3];
        ASSERT_GE(ink_top, -0.5) << "no case reaches above the face";
        ASSERT_EQ(c.outgrows, ink_bottom > metrics.tmHeight + 1.0) << "the case as described";
        const Rect measured = measuring->MeasureText(c.text, font, DT_SINGLELINE, -1);
        if (c.outgrows)
          EXPECT_GE(measured.Height(), ink_bottom - 0.5);
        else
          EXPECT_EQ(metrics.tmHeight + 1, measured.Height());
        // Clipped to the measured rectangle, nothing of the ink is lost.
        std::unique_ptr<ui::IRenderContext> context =
            Context(measured.Width() + 40, measured.Height() + 40);
        const Rect rect(20, 20, 20 + measured.Width(), 20 + measured.Height());
        context->DrawText(rect, c.text, 0xFF000000, font, DT_SINGLELINE, 255, false);
        const RECT ink = InkBox(context.get());
        ASSERT_LT(ink.top, ink.bottom) << "nothing drawn";
        EXPECT_GE(ink.bottom, rect.top + ink_bottom - 1.0);
        EXPECT_NEAR(outline[3] - outline[1], ink.bottom - ink.top, 2.0);
      }
    }
  }
}

TEST_F(ShapedTextTest, AWrappedLineMeasuresAsItIsDrawn) {
  // A line cut from a paragraph is drawn with the runs of the whole
  // paragraph's levels: a number at the start of a wrapped line of Arabic
  // reads as it does inside the paragraph (its bracket paired, mirrored and
  // right to left), not as on a line of its own. Its measured width, which
  // wrapping, alignment and a label's size go by, is the width of the
  // glyphs drawn for it. Every Arabic text with the figures the windows
  // fill in, wrapped just after each place it may break, alone and after a
  // Latin paragraph (which makes the text read left to right).
  Json::Value fixture;
  std::string errors;
  ASSERT_TRUE(test::ReadJsonFile(TVL_SHAPE_FIXTURE, &fixture, &errors)) << errors;
  ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  int lines = 0;
  std::vector<std::string> differences;
  for (const wchar_t* font_id : {L"regular", L"bold"}) {
    HFONT font = ui::UiGlobals::GetFont(font_id)->font;
    HFONT smooth = ui::SmoothFont(font);
    ::SelectObject(dc.get(), smooth);
    for (const Json::Value& entry : fixture["texts"]) {
      if (entry["lang"].asString() != "ar")
        continue;
      for (const Json::Value& filled : entry["filled"]) {
        const std::wstring arabic = Wide(filled.asString());
        std::vector<int32_t> widths;
        for (size_t at : ui::LineBreakOpportunities(arabic)) {
          const std::wstring first = arabic.substr(0, arabic.find_last_not_of(L' ', at - 1) + 1);
          widths.push_back(ui::MeasureGdiText(first, font, DT_SINGLELINE, -1).Width() - 1);
        }
        for (const std::wstring& text : {arabic, L"Tarnvale\n" + arabic}) {
          for (int32_t width : widths) {
            int32_t line_height = 0;
            const std::vector<ui::PlacedLine> placed = ui::LayoutShapedText(
                text, smooth, Rect(0, 0, width, 1000), 0, false, 0, &line_height);
            int32_t widest = 0;
            for (const ui::PlacedLine& line : placed) {
              ++lines;
              const int32_t drawn = ui::ShapeLine(dc.get(), line.text, line.runs, 0)->width;
              widest = std::max(widest, drawn);
              if (drawn != line.width) {
                differences.push_back(Narrow(font_id) + " width " + std::to_string(width) +
                                      " [" + Codes(line.text) + "] measured " +
                                      std::to_string(line.width) + ", drawn " +
                                      std::to_string(drawn));
              }
            }
            // The label's measure of the same text wraps it the same way.
            EXPECT_EQ(std::min(widest, width) + 1, ui::MeasureGdiText(text, font, 0, width).Width())
                << Narrow(font_id) << " width " << width << " [" << Codes(text) << "]";
          }
        }
      }
    }
  }
  EXPECT_GT(lines, 1000);
  for (size_t i = 0; i < differences.size() && i < 30; ++i)
    ADD_FAILURE() << differences[i];
  EXPECT_EQ(0u, differences.size()) << "of " << lines << " lines";
}

TEST_F(ShapedTextTest, SpacingGoesBetweenClustersNeverInsideOneOrAJoinedWord) {
  ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  ::SelectObject(dc.get(), ui::UiGlobals::GetFont(L"regular")->font);
  struct Case {
    const wchar_t* text;
    int gaps;
  } cases[] = {
      {L"ab", 1},
      {L"a\u0301b", 1},                          // an accent stays on its letter
      {L"\u0E17\u0E35\u0E48\u0E01", 1},          // Thai marks stay on theirs
      {L"\u0645\u0631\u062D\u0628\u0627", 0},    // one Arabic word: untorn
      {L"\u0641\u064A \u0645\u0631", 2},         // two words: around the space
      {L"\u0633\u064A\u064F\u062B\u0628", 0},    // marks inside a word too
      {L"\u0645\u0631 ab", 3},
  };
  for (const Case& c : cases) {
    const bool rtl = c.text[0] >= 0x0600 && c.text[0] <= 0x06FF;
    const ui::ShapedLine tight = ShapeAlone(dc.get(), c.text, rtl, 0);
    const ui::ShapedLine spaced = ShapeAlone(dc.get(), c.text, rtl, 6);
    ASSERT_FALSE(tight.glyphs.empty()) << Codes(c.text);
    EXPECT_EQ(c.gaps * 6, spaced.width - tight.width) << Codes(c.text);
    ASSERT_EQ(tight.glyphs.size(), spaced.glyphs.size());
    for (size_t i = 0; i < tight.glyphs.size(); ++i) {
      EXPECT_EQ(tight.glyphs[i].id, spaced.glyphs[i].id);
      EXPECT_EQ(tight.glyphs[i].y, spaced.glyphs[i].y);
    }
  }
}

}  // namespace
