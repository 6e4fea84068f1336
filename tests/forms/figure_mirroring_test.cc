// The download page's figure lines in Arabic, drawn through the render
// context's own text path, read as the player sees them: the glyphs in the
// order they are drawn, a bracket as the one drawn. Every character at an
// odd embedding level is drawn mirrored where Unicode mirrors it, however
// the line is cut into runs: the reference is GNU FriBidi's visual order
// and mirroring of the same logical line (tools/figurebidi, made at build
// time for sizes done from 0.00 to 99.99 with and without their padding
// blank, percentages, sizes in gibibytes, speeds and times left). Each line
// is made here with the page's own functions from the numbers the fixture
// keeps, so the lines drawn are the page's.
#include <windows.h>

#include <string.h>
#include <wchar.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/data/language_tables.h"
#include "forms/main/pages/progress_texts.h"
#include "gtest/gtest.h"
#include "json/json.h"
#include "tests/support/json_file.h"
#include "tests/ui/code_points.h"
#include "tests/ui/render_test_support.h"
#include "ui/core/language_table.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/render/shaped_text.h"

namespace {

using render_test::Narrow;
using render_test::RenderTest;
using render_test::Wide;
using ui::Rect;

const wchar_t kFace[] = L"Tarnvale Sans CN Regular";

int32_t ArabicIndex() {
  for (int32_t i = 0; i < kLanguageCount; ++i) {
    if (strcmp(kLanguageCodes[i], "ar") == 0)
      return i;
  }
  return -1;
}

// The drawn glyphs as the fixture's tokens: a glyph of one of the figures'
// characters is that character; every run of other glyphs (Arabic letters
// and their marks, in whatever form they join) is one "A".
std::wstring Tokens(const std::vector<uint16_t>& glyphs, const std::map<uint16_t, wchar_t>& known) {
  std::wstring tokens;
  for (uint16_t id : glyphs) {
    auto found = known.find(id);
    if (found != known.end())
      tokens += found->second;
    else if (tokens.empty() || tokens.back() != L'A')
      tokens += L'A';
  }
  return tokens;
}

// One line the render context drew.
struct Drawn {
  std::wstring text;
  std::wstring face;
  std::vector<uint16_t> glyphs;
};

class RtlFigureTextTest : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    const std::wstring file = std::wstring(TVL_RESOURCE_FONT_DIR) + L"/SourceHanSansCNRegular.ttf";
    ::AddFontResourceExW(file.c_str(), FR_PRIVATE, nullptr);
  }

  void SetUp() override {
    RenderTest::SetUp();
    // The page's info line and its speed and time lines.
    ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"info", kFace, 18, false, false, false, false));
    ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"figure", kFace, 14, false, false, false, false));
    ui::SetGlyphRecorder([this](const std::wstring& text, const std::wstring& face,
                                const std::vector<uint16_t>& glyphs) {
      drawn_.push_back(Drawn{text, face, glyphs});
    });
  }
  void TearDown() override {
    ui::SetGlyphRecorder(nullptr);
    RenderTest::TearDown();
  }

  // The glyph drawn for each figure character in the font `font_id`, as a
  // map from glyph to character, read from left-to-right lines of the signs
  // and digits alone and beside Latin letters: a face may draw its digits
  // apart in a run of Latin script. False when two characters share a
  // glyph, or a character is drawn as more or fewer than one glyph or as
  // none.
  bool GlyphCharacters(ui::IRenderContext* context,
                       const std::wstring& font_id,
                       std::map<uint16_t, wchar_t>* out) {
    for (const wchar_t* line : {L" 0123456789.%()/:", L"KBMGS 0123456789.%()/:"}) {
      drawn_.clear();
      context->DrawText(Rect(0, 0, 100000, 40), line, 0xFF000000, font_id, DT_SINGLELINE, 255,
                        false);
      if (drawn_.size() != 1 || drawn_[0].glyphs.size() != wcslen(line))
        return false;
      for (size_t i = 0; i < wcslen(line); ++i) {
        const uint16_t id = drawn_[0].glyphs[i];
        auto found = out->find(id);
        if (id == 0 || (found != out->end() && found->second != line[i]))
          return false;
        (*out)[id] = line[i];
      }
    }
    return true;
  }

  std::vector<Drawn> drawn_;
};

TEST_F(RtlFigureTextTest, DownloadFiguresAreDrawnInFriBidisOrderWithItsMirroredBrackets) {
  Json::Value fixture;
  std::string errors;
  ASSERT_TRUE(test::ReadJsonFile(TVL_FIGURE_BIDI, &fixture, &errors)) << errors;
  const Json::Value& lines = fixture["lines"];
  ASSERT_GT(lines.size(), 10000u);

  ui::LanguageTable table;
  ASSERT_TRUE(table.LoadFromFile(std::wstring(TVL_LANGUAGE_DIR) + L"/ar.ini"));
  const int32_t arabic = ArabicIndex();
  ASSERT_GE(arabic, 0);

  std::unique_ptr<ui::IRenderContext> context = Context(64, 40);
  std::map<uint16_t, wchar_t> known[2];
  ASSERT_TRUE(GlyphCharacters(context.get(), L"info", &known[0]));
  ASSERT_TRUE(GlyphCharacters(context.get(), L"figure", &known[1]));
  const uint32_t flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  std::vector<std::string> faults;
  size_t padded_brackets = 0;
  for (const Json::Value& entry : lines) {
    const std::string kind = entry["kind"].asString();
    const Json::Value& numbers = entry["numbers"];
    std::wstring text;
    bool info = kind == "asset" || kind == "launcher";
    if (info) {
      text = MainComponents::FillLabelText(
          table.GetText(kind == "asset" ? L"STRING_DOWNLOAD_ASSET" : L"STRING_DOWNLOAD_LAUNCHER"),
          MainComponents::FormatPercentPart(numbers[0].asInt64(), numbers[1].asInt64(), arabic));
    } else if (kind == "speed") {
      text = MainComponents::FillLabelText(table.GetText(L"STRING_DOWNLOAD_SPEED"),
                                           MainComponents::FormatSizeText(numbers[0].asUInt64()));
    } else {
      text = MainComponents::FillLabelText(table.GetText(L"STRING_DOWNLOAD_TIME"),
                                           MainComponents::FormatTimeText(numbers[0].asInt()));
    }
    // The fixture's line is the one the page writes.
    ASSERT_EQ(entry["text"].asString(), Narrow(text)) << kind;
    if (text.find(L"( ") != std::wstring::npos)
      ++padded_brackets;

    drawn_.clear();
    // Wide enough for the whole line: no ellipsis.
    context->DrawText(Rect(0, 0, 100000, 40), text, 0xFF000000, info ? L"info" : L"figure", flags,
                      255, false);
    if (drawn_.size() != 1 || drawn_[0].text != text || drawn_[0].face != kFace) {
      faults.push_back(entry["text"].asString() + ": drawn as " + std::to_string(drawn_.size()) +
                       " lines");
      continue;
    }
    const std::wstring tokens = Tokens(drawn_[0].glyphs, known[info ? 0 : 1]);
    if (tokens != Wide(entry["tokens"].asString())) {
      faults.push_back("[" + entry["text"].asString() + "]\n  drawn   [" + Narrow(tokens) +
                       "]\n  fribidi [" + entry["tokens"].asString() + "] (" +
                       entry["visual"].asString() + ")");
    }
  }
  // The sizes below 10 with their padding blank after the bracket are there.
  EXPECT_GT(padded_brackets, 900u);
  for (size_t i = 0; i < faults.size() && i < 20; ++i)
    ADD_FAILURE() << faults[i];
  EXPECT_EQ(0u, faults.size()) << "of " << lines.size() << " lines";
}

}  // namespace
