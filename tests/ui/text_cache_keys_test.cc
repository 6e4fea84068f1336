// What the text path keeps between paints is keyed by everything it
// depends on. A line is shaped again, and a text drawn again, when any one
// thing its glyphs or its ink depend on differs, however small; and only
// then. Counted through the shaper's and the drawer's own counts of the
// work they did, so the keys tested are the ones the launcher builds.
// Then a second font file put behind a face name already shaped with: its
// lines come out in its own glyphs, as GDI's own character map gives them.
#include <windows.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/code_points.h"
#include "tests/ui/render_test_support.h"
#include "ui/render/gdi_text.h"
#include "ui/render/gdiplus_session.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/shaped_text.h"

namespace {

using render_test::ShapeAlone;
using test::Codes;
using ui::Rect;

// A line no other test shapes or draws, so each count starts from nothing.
const wchar_t kLine[] = L"Keyed line 2.0.17";

// Everything a test line is shaped with.
struct ShapeInput {
  std::wstring face = L"Tahoma";
  int em = 16;
  LONG weight = FW_NORMAL;
  BYTE italic = FALSE;
  BYTE quality = ANTIALIASED_QUALITY;
  int32_t spacing = 0;
  bool right_to_left = false;
  std::wstring text = kLine;
};

ui::ScopedGdiFont MakeFont(const std::wstring& face, int em, LONG weight, BYTE italic,
                           BYTE quality) {
  LOGFONTW logfont = {};
  logfont.lfHeight = -em;
  logfont.lfWeight = weight;
  logfont.lfItalic = italic;
  logfont.lfCharSet = DEFAULT_CHARSET;
  logfont.lfQuality = quality;
  wcsncpy(logfont.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return ui::ScopedGdiFont(::CreateFontIndirectW(&logfont));
}

// How many lines the shaper shaped afresh for `input`.
uint64_t FreshShapes(HDC dc, const ShapeInput& input) {
  ui::ScopedGdiFont font =
      MakeFont(input.face, input.em, input.weight, input.italic, input.quality);
  const ui::ScopedSelect in(dc, font.get());
  const uint64_t before = ui::ShapedLineCount();
  ShapeAlone(dc, input.text, input.right_to_left, input.spacing);
  return ui::ShapedLineCount() - before;
}

TEST(TextCacheKeysTest, ALineDifferingInAnyOneFieldIsShapedAgain) {
  ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  const ShapeInput base;
  FreshShapes(dc.get(), base);
  ASSERT_EQ(0u, FreshShapes(dc.get(), base)) << "the same line in the same font is kept";

  struct Case {
    const char* field;
    std::function<void(ShapeInput*)> change;
  };
  const Case cases[] = {
      {"text", [](ShapeInput* in) { in->text += L"8"; }},
      {"face", [](ShapeInput* in) { in->face = L"Loma"; }},
      {"size", [](ShapeInput* in) { in->em = 17; }},
      {"weight", [](ShapeInput* in) { in->weight = FW_BOLD; }},
      {"slant", [](ShapeInput* in) { in->italic = TRUE; }},
      {"quality", [](ShapeInput* in) { in->quality = NONANTIALIASED_QUALITY; }},
      {"spacing", [](ShapeInput* in) { in->spacing = 1; }},
      {"direction", [](ShapeInput* in) { in->right_to_left = true; }},
  };
  for (const Case& c : cases) {
    ShapeInput changed = base;
    c.change(&changed);
    EXPECT_EQ(1u, FreshShapes(dc.get(), changed)) << c.field << " differs: a line of its own";
    EXPECT_EQ(0u, FreshShapes(dc.get(), changed)) << c.field << ": kept once shaped";
  }
  EXPECT_EQ(0u, FreshShapes(dc.get(), base)) << "and the first line is still kept";
}

// Everything a test text is drawn with, and where.
struct InkInput {
  int em = 16;
  LONG weight = FW_NORMAL;
  BYTE italic = FALSE;
  bool plain = false;  // drawn without smoothing
  uint32_t argb = 0xFF203040;
  uint32_t flags = DT_SINGLELINE;
  bool line_limit = false;
  Rect rect = Rect(10, 10, 210, 40);
  Rect clip = Rect(0, 0, 400, 100);  // the part of the target drawn into
  std::wstring text = kLine;
};

class InkTarget {
 public:
  InkTarget() : dc_(::CreateCompatibleDC(nullptr)) {
    void* bits = nullptr;
    dib_ = ui::MakeTopDownDib(dc_.get(), 400, 100, &bits);
    previous_ = ::SelectObject(dc_.get(), dib_.get());
  }
  ~InkTarget() { ::SelectObject(dc_.get(), previous_); }
  InkTarget(const InkTarget&) = delete;
  InkTarget& operator=(const InkTarget&) = delete;

  // How many texts were laid out and drawn afresh for `input`.
  uint64_t FreshDraws(const InkInput& input) {
    ui::ScopedGdiFont font =
        MakeFont(L"Tahoma", input.em, input.weight, input.italic, ANTIALIASED_QUALITY);
    HFONT drawn_in = input.plain ? ui::PlainFont(font.get()) : font.get();
    HRGN clip =
        ::CreateRectRgn(input.clip.left, input.clip.top, input.clip.right, input.clip.bottom);
    ::SelectClipRgn(dc_.get(), clip);
    ::DeleteObject(clip);
    const uint64_t before = ui::FreshlyDrawnTextCount();
    ui::DrawGdiText(dc_.get(), input.rect, input.text, drawn_in, input.flags, input.line_limit,
                    input.argb);
    ::SelectClipRgn(dc_.get(), nullptr);
    return ui::FreshlyDrawnTextCount() - before;
  }

 private:
  ui::ScopedMemoryDc dc_;
  ui::ScopedGdiBitmap dib_;
  HGDIOBJ previous_ = nullptr;
};

TEST(TextCacheKeysTest, ATextDifferingInAnyOneFieldIsDrawnAgain) {
  ui::GdiplusSession session;
  ASSERT_TRUE(session.started());
  InkTarget target;
  const InkInput base;
  target.FreshDraws(base);
  ASSERT_EQ(0u, target.FreshDraws(base)) << "the same text drawn the same way is kept";

  struct Case {
    const char* field;
    std::function<void(InkInput*)> change;
    uint64_t fresh;  // 1: an entry of its own; 0: the same ink serves
  };
  const Case cases[] = {
      {"text", [](InkInput* in) { in->text += L"8"; }, 1},
      {"size", [](InkInput* in) { in->em = 17; }, 1},
      {"weight", [](InkInput* in) { in->weight = FW_BOLD; }, 1},
      {"slant", [](InkInput* in) { in->italic = TRUE; }, 1},
      {"quality", [](InkInput* in) { in->plain = true; }, 1},
      {"colour", [](InkInput* in) { in->argb = 0xFF203041; }, 1},
      {"alignment", [](InkInput* in) { in->flags |= DT_RIGHT; }, 1},
      {"reading order", [](InkInput* in) { in->flags |= DT_RTLREADING; }, 1},
      {"line limit", [](InkInput* in) { in->line_limit = true; }, 1},
      {"rectangle's width", [](InkInput* in) { in->rect.right += 1; }, 1},
      {"rectangle's height", [](InkInput* in) { in->rect.bottom += 1; }, 1},
      {"part drawn", [](InkInput* in) { in->clip = Rect(0, 0, 100, 100); }, 1},
      // The layout and the glyphs move by whole pixels with the rectangle.
      {"place (whole pixels)", [](InkInput* in) { in->rect.Offset(3, 2); }, 0},
  };
  for (const Case& c : cases) {
    InkInput changed = base;
    c.change(&changed);
    EXPECT_EQ(c.fresh, target.FreshDraws(changed)) << c.field << " differs";
    EXPECT_EQ(0u, target.FreshDraws(changed)) << c.field << ": kept once drawn";
  }
}

// A font file made available to this process while it lives.
class PrivateFontFile {
 public:
  explicit PrivateFontFile(std::wstring path) : path_(std::move(path)) {
    added_ = ::AddFontResourceExW(path_.c_str(), FR_PRIVATE, nullptr) > 0;
  }
  ~PrivateFontFile() {
    if (added_)
      ::RemoveFontResourceExW(path_.c_str(), FR_PRIVATE, nullptr);
  }
  PrivateFontFile(const PrivateFontFile&) = delete;
  PrivateFontFile& operator=(const PrivateFontFile&) = delete;
  bool added() const { return added_; }

 private:
  std::wstring path_;
  bool added_ = false;
};

// The glyph GDI's own character map gives each letter of `text` in the
// font selected into `dc` (every letter here maps to one glyph, and none
// takes part in a ligature).
std::vector<uint16_t> GdiGlyphs(HDC dc, const std::wstring& text) {
  std::vector<WORD> ids(text.size());
  ::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), ids.data(),
                     GGI_MARK_NONEXISTING_GLYPHS);
  return std::vector<uint16_t>(ids.begin(), ids.end());
}

std::vector<uint16_t> ShapedGlyphs(HDC dc, const std::wstring& text) {
  std::vector<uint16_t> ids;
  for (const ui::ShapedGlyph& glyph : ShapeAlone(dc, text, false, 0).glyphs)
    ids.push_back(glyph.id);
  return ids;
}

std::string IdList(const std::vector<uint16_t>& ids) {
  std::string list;
  for (uint16_t id : ids)
    list += (list.empty() ? "" : ",") + std::to_string(id);
  return list;
}

TEST(TextCacheKeysTest, ASecondFontFileUnderAFaceNameIsShapedInItsOwnGlyphs) {
  // The Thai face's file, then the Chinese one's, each renamed to one face
  // name, as a font update or a skin's own face would bring another file
  // under a name already shaped with.
  const std::wstring folder = std::wstring(TVL_FIXTURE_FONT_DIR) + L"/";
  const std::wstring text = L"Tarnvale";
  ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  std::vector<uint16_t> first_file;
  {
    PrivateFontFile file(folder + L"swapped_thai.ttf");
    ASSERT_TRUE(file.added());
    ui::ScopedGdiFont font =
        MakeFont(TVL_FIXTURE_FONT_FACE, 20, FW_NORMAL, FALSE, ANTIALIASED_QUALITY);
    const ui::ScopedSelect in(dc.get(), font.get());
    first_file = GdiGlyphs(dc.get(), text);
    ASSERT_EQ(first_file, ShapedGlyphs(dc.get(), text));
  }
  PrivateFontFile file(folder + L"swapped_cn.ttf");
  ASSERT_TRUE(file.added());
  // At a size not used before GDI opens the second file afresh; at the
  // size used before, it may still hand out the first file's font it holds:
  // either way the shaped glyphs are those of the file GDI draws with.
  for (int em : {21, 20}) {
    ui::ScopedGdiFont font =
        MakeFont(TVL_FIXTURE_FONT_FACE, em, FW_NORMAL, FALSE, ANTIALIASED_QUALITY);
    const ui::ScopedSelect in(dc.get(), font.get());
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc.get(), LF_FACESIZE, face);
    ASSERT_STREQ(TVL_FIXTURE_FONT_FACE, face);
    const std::vector<uint16_t> expected = GdiGlyphs(dc.get(), text);
    if (em == 21) {
      ASSERT_NE(first_file, expected) << "the second file maps the letters to glyphs of its own";
    }
    EXPECT_EQ(IdList(expected), IdList(ShapedGlyphs(dc.get(), text)))
        << em << " px [" << Codes(text) << "]";
  }
}

}  // namespace
