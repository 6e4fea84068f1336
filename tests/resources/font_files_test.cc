// The four font files the launcher installs, loaded as Windows loads them:
// each registers under its face name with GDI and with GDI+ (which draws
// only TrueType outlines, so the converted Chinese faces must be TrueType),
// and each holds a glyph for every character of the language files it
// serves. The skin draws every language in the Chinese faces, so the face a
// skin font resolves to, regular and bold, draws each language file's
// every character itself: a character it lacked would be drawn in a
// fallback face of another weight and width.
#include <windows.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/data/language_tables.h"
#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "ui/core/named_fonts.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/render/font_fallback.h"
#include "ui/render/gdiplus_api.h"
#include "ui/render/gdiplus_session.h"

namespace {

std::wstring Resources() {
  return std::wstring(TVL_RESOURCES_DIR) + L"\\";
}

// A block of characters, first and last.
using Block = std::pair<wchar_t, wchar_t>;

struct FontFile {
  const wchar_t* file;
  const wchar_t* face;
  int weight;
  // The blocks the face serves: every character of the language files that
  // falls in one of them must have a glyph. The Thai faces serve Thai only;
  // the Chinese faces, which the skin draws in, serve every character.
  std::vector<Block> blocks;
};

const std::vector<Block> kThai = {{0x20, 0x7E}, {0x0E00, 0x0E7F}};
const std::vector<Block> kCjk = {{0x20, 0xFFFF}};

const FontFile kFonts[] = {
    {L"LomaN.ttf", L"Loma", FW_NORMAL, kThai},
    {L"LomaB.ttf", L"Loma", FW_BOLD, kThai},
    {L"SourceHanSansCNRegular.ttf", L"Tarnvale Sans CN Regular", FW_NORMAL, kCjk},
    {L"SourceHanSansCNBold.ttf", L"Tarnvale Sans CN Bold", FW_BOLD, kCjk},
};

bool Serves(const FontFile& font, wchar_t c) {
  for (const Block& block : font.blocks)
    if (c >= block.first && c <= block.second)
      return true;
  return false;
}

// The characters of a language file's texts (after the "=" of each line),
// blanks and line ends left out.
std::wstring TextsOf(const char* code) {
  const std::string bytes = test::ReadFileContent(
      Resources() + L"lang\\" + std::wstring(code, code + std::strlen(code)) + L".ini");
  std::wstring wide;
  EXPECT_TRUE(ui::StringUtil::Utf8ToWide(bytes.c_str(), &wide)) << code;
  std::set<wchar_t> seen;
  std::wstring chars;
  size_t pos = 0;
  while (pos < wide.size()) {
    size_t end = wide.find(L'\n', pos);
    if (end == std::wstring::npos)
      end = wide.size();
    const size_t equals = wide.find(L'=', pos);
    if (wide.compare(pos, 7, L"STRING_") == 0 && equals < end) {
      for (size_t i = equals + 1; i < end; ++i) {
        const wchar_t c = wide[i];
        if (c > L' ' && c != 0xFEFF && seen.insert(c).second)
          chars.push_back(c);
      }
    }
    pos = end + 1;
  }
  return chars;
}

// The characters of the theme's common configuration (the main window's
// titles in every language), ASCII left out.
std::wstring ThemeTexts() {
  const std::string bytes =
      test::ReadFileContent(Resources() + L"themes\\default\\common_config.json");
  std::wstring wide;
  EXPECT_TRUE(ui::StringUtil::Utf8ToWide(bytes.c_str(), &wide));
  std::set<wchar_t> seen;
  std::wstring chars;
  for (wchar_t c : wide)
    if (c > 0x7E && c != 0xFEFF && seen.insert(c).second)
      chars.push_back(c);
  return chars;
}

class FontFiles : public testing::TestWithParam<FontFile> {
 protected:
  void SetUp() override {
    path_ = Resources() + L"fonts\\" + GetParam().file;
    ASSERT_GT(::AddFontResourceExW(path_.c_str(), FR_PRIVATE, nullptr), 0)
        << "the file loads as a font";
  }
  void TearDown() override { ::RemoveFontResourceExW(path_.c_str(), FR_PRIVATE, nullptr); }
  std::wstring path_;
};

TEST_P(FontFiles, GdiFindsTheFaceByItsNameWithEveryCharacterOfItsLanguages) {
  const FontFile& font = GetParam();
  HDC dc = ::CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, dc);
  HFONT handle = ::CreateFontW(-20, 0, 0, 0, font.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH, font.face);
  ASSERT_NE(nullptr, handle);
  HGDIOBJ old = ::SelectObject(dc, handle);
  wchar_t face[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, face);
  EXPECT_STREQ(font.face, face);
  TEXTMETRICW metrics = {};
  ASSERT_TRUE(::GetTextMetricsW(dc, &metrics));
  EXPECT_EQ(font.weight, metrics.tmWeight);
  // Outlines a TrueType rasteriser draws.
  EXPECT_TRUE(metrics.tmPitchAndFamily & TMPF_TRUETYPE);

  std::vector<std::pair<std::string, std::wstring>> texts;
  for (const char* language : kLanguageCodes)
    texts.emplace_back(language, TextsOf(language));
  texts.emplace_back("the theme's titles", ThemeTexts());
  for (const auto& [language, text] : texts) {
    std::wstring chars;
    for (wchar_t c : text)
      if (Serves(font, c))
        chars.push_back(c);
    ASSERT_FALSE(chars.empty()) << language;
    std::vector<WORD> glyphs(chars.size());
    ASSERT_NE(GDI_ERROR, ::GetGlyphIndicesW(dc, chars.c_str(), static_cast<int>(chars.size()),
                                            glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS));
    std::wstring missing;
    for (size_t i = 0; i < chars.size(); ++i)
      if (glyphs[i] == 0xFFFF)
        missing.push_back(chars[i]);
    std::string shown;
    ui::StringUtil::WideToUtf8(missing.c_str(), &shown);
    EXPECT_TRUE(missing.empty()) << language << " lacks: " << shown;
  }
  ::SelectObject(dc, old);
  ::DeleteObject(handle);
  ::DeleteDC(dc);
}

TEST_P(FontFiles, GdiplusFindsTheFilesFamilyByItsName) {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token, &input, nullptr));
  {
    Gdiplus::PrivateFontCollection collection;
    ASSERT_EQ(Gdiplus::Ok, collection.AddFontFile(path_.c_str()));
    // Wine's private collection also lists a face of the same family that is
    // installed in the prefix (the launcher installs these fonts when it
    // runs), so the file's own family is looked for among what it lists.
    const int count = collection.GetFamilyCount();
    ASSERT_GE(count, 1);
    std::vector<Gdiplus::FontFamily> families(static_cast<size_t>(count));
    int found = 0;
    ASSERT_EQ(Gdiplus::Ok, collection.GetFamilies(count, families.data(), &found));
    Gdiplus::FontFamily* own = nullptr;
    for (int i = 0; i < found; ++i) {
      wchar_t name[LF_FACESIZE] = {};
      families[static_cast<size_t>(i)].GetFamilyName(name);
      if (std::wstring(name) == GetParam().face)
        own = &families[static_cast<size_t>(i)];
    }
    ASSERT_NE(nullptr, own) << "no family named after the file's face";
    Gdiplus::FontFamily& family = *own;
    const int style =
        GetParam().weight >= FW_BOLD ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular;
    EXPECT_TRUE(family.IsStyleAvailable(style));
    Gdiplus::Font font(&family, 20, style, Gdiplus::UnitPixel);
    EXPECT_TRUE(font.IsAvailable());
  }
  Gdiplus::GdiplusShutdown(token);
}

// The width GDI gives `text` in `face` at `weight`, 40 px to the em.
int TextWidth(const wchar_t* face, int weight, const std::wstring& text) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HFONT font = ::CreateFontW(-40, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH, face);
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE size = {};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
  ::DeleteDC(dc);
  return size.cx;
}

// A face that is its family's only one is drawn from its own outlines
// whatever weight it is asked for at: the skin asks for the bold Chinese
// face bold, and a face that called itself regular would be thickened by
// GDI once more, every letter a pixel or more wider than the file draws it.
TEST_P(FontFiles, AFaceAskedForAtItsOwnWeightIsNotThickenedAgain) {
  const FontFile& font = GetParam();
  if (std::wstring(font.face) == L"Loma")
    GTEST_SKIP() << "Loma's family holds both weights";
  for (const wchar_t* text :
       {L"Download", L"\u5F00\u59CB\u6E38\u620F", L"\u0627\u0644\u062A\u062B\u0628\u064A\u062A"}) {
    std::string shown;
    ui::StringUtil::WideToUtf8(text, &shown);
    EXPECT_EQ(TextWidth(font.face, FW_NORMAL, text), TextWidth(font.face, font.weight, text))
        << shown;
  }
}

std::string FontName(const testing::TestParamInfo<FontFile>& info) {
  std::string name;
  for (const wchar_t* c = info.param.file; *c && *c != L'.'; ++c)
    name.push_back(static_cast<char>(*c));
  return name;
}

INSTANTIATE_TEST_SUITE_P(Launcher, FontFiles, testing::ValuesIn(kFonts), FontName);

// The characters of `text` the face selected into `dc` has no glyph for.
std::wstring MissingGlyphs(HDC dc, const std::wstring& text) {
  std::vector<WORD> glyphs(text.size());
  if (::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
    return text;
  }
  std::wstring missing;
  for (size_t i = 0; i < text.size(); ++i)
    if (glyphs[i] == 0xFFFF)
      missing.push_back(text[i]);
  return missing;
}

// The skin's fonts as the launcher makes them: the faces it prefers (the
// Chinese pair of the font table) behind the "system" and "button" aliases,
// probed, and one font of each kind the skin registers; then every
// language's texts through the render layer's face choice.
class SkinFaces : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int i = 2; i < kFontCount; ++i) {
      ASSERT_GT(::AddFontResourceExW((Resources() + L"fonts\\" + kFontFileNames[i]).c_str(),
                                     FR_PRIVATE, nullptr),
                0);
    }
  }
  static void TearDownTestSuite() {
    for (int i = 2; i < kFontCount; ++i)
      ::RemoveFontResourceExW((Resources() + L"fonts\\" + kFontFileNames[i]).c_str(), FR_PRIVATE,
                              nullptr);
  }
  void SetUp() override { ASSERT_TRUE(session_.started()); }
  void TearDown() override {
    ui::UiGlobals::RemoveAllNamedResources();
    ui::UiGlobals::SetSystemFontFaces(L"", L"", L"");
    ui::UiGlobals::SetButtonFontFaces(L"", L"", L"");
  }
  ui::GdiplusSession session_;
};

TEST_F(SkinFaces, EveryLanguageIsDrawnInTheFaceTheSkinAsksForBoldIncluded) {
  ui::UiGlobals::SetSystemFontFaces(kFontFaceNames[2], kFontFaceNames[3], kFontFaceNames[2]);
  ui::UiGlobals::SetButtonFontFaces(kFontFaceNames[2], kFontFaceNames[3], kFontFaceNames[2]);
  ui::UiGlobals::ProbeConfiguredFontFaces();
  struct SkinFont {
    const wchar_t* id;
    const wchar_t* alias;
    bool bold;
    const wchar_t* face;
  } const fonts[] = {
      {L"system_12", L"system", false, kFontFaceNames[2]},
      {L"system_bold_12", L"system", true, kFontFaceNames[3]},
      {L"system_button_bold_18", L"button", true, kFontFaceNames[3]},
  };
  std::vector<std::pair<std::string, std::wstring>> texts;
  for (const char* language : kLanguageCodes)
    texts.emplace_back(language, TextsOf(language));
  texts.emplace_back("the theme's titles", ThemeTexts());
  HDC dc = ::CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, dc);
  for (const SkinFont& font : fonts) {
    SCOPED_TRACE(testing::Message() << "font " << std::string(font.id, font.id + wcslen(font.id)));
    ASSERT_NE(nullptr, ui::UiGlobals::AddFont(font.id, font.alias, 12, font.bold, false, false,
                                              false));
    const ui::FontEntry* entry = ui::UiGlobals::GetFont(font.id);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(font.face, entry->face);
    const ui::TextFonts named{entry->font};
    for (const auto& [language, text] : texts) {
      // The face the render layer draws this language's texts in.
      const ui::TextFonts drawn = ui::FontsForText(named, text);
      HGDIOBJ old = ::SelectObject(dc, drawn.font);
      wchar_t face[LF_FACESIZE] = {};
      ::GetTextFaceW(dc, LF_FACESIZE, face);
      EXPECT_STREQ(font.face, face) << language;
      std::string missing;
      ui::StringUtil::WideToUtf8(MissingGlyphs(dc, text).c_str(), &missing);
      EXPECT_TRUE(missing.empty()) << language << " lacks: " << missing;
      ::SelectObject(dc, old);
    }
  }
  ::DeleteDC(dc);
}

}  // namespace
