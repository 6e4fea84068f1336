// Named fonts, text colours and style classes: the alias and fallback rules
// as plain functions, then real GDI and GDI+ fonts registered through the
// globals, with the face each one resolved to read back from the font
// (Wine replaces a missing face silently, so what was resolved is asserted).
#include "ui/core/named_resources.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/scoped_dpi_scale.h"
#include "ui/core/named_fonts.h"
#include "ui/core/ui_globals.h"
#include "ui/render/gdiplus_session.h"

namespace {

// Spelled as UTF-16 code units so that the source file's encoding cannot change the name.
const wchar_t kYaHei[] = L"\x5FAE\x8F6F\x96C5\x9ED1";

// Checks the choice of face without creating a font: the alias picks the set, the style picks the
// slot, and the slot's usable flag decides between its face and the fallback. Names that are not
// an alias pass through unchanged, even an empty one.
TEST(NamedResourcesTest, AliasesPickTheUsableConfiguredFaceOrTheFallback) {
  ui::FontAliasFaces system;
  system.faces[0] = L"SysRegular";
  system.faces[1] = L"SysBold";
  system.faces[2] = L"SysItalic";
  ui::FontAliasFaces button;
  button.faces[0] = L"BtnRegular";
  button.faces[1] = L"BtnBold";
  button.faces[2] = L"BtnItalic";
  // Copied before the loops below set the flags, so it has real face names that are not marked
  // usable. The Fallback rows thus show that a configured name alone is not enough.
  ui::FontAliasFaces unusable = system;
  for (bool& usable : system.usable)
    usable = true;
  for (bool& usable : button.usable)
    usable = true;

  struct Case {
    const wchar_t* face;
    bool bold;
    bool italic;
    bool usable;
    const wchar_t* expected;
  } const cases[] = {
      {L"system", false, false, true, L"SysRegular"},
      {L"system", true, false, true, L"SysBold"},
      {L"system", false, true, true, L"SysItalic"},
      {L"system", true, true, true, L"SysBold"},  // bold wins
      {L"button", false, false, true, L"BtnRegular"},
      {L"button", true, true, true, L"BtnBold"},
      {L"button", false, true, true, L"BtnItalic"},
      {L"system", false, false, false, L"Fallback"},
      {L"system", true, false, false, L"Fallback"},
      {L"button", false, true, false, L"Fallback"},
      {L"System", false, false, true, L"System"},  // exact case only
      {L"Tahoma", true, true, true, L"Tahoma"},
      {L"", false, false, true, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.face) + (c.bold ? L" bold" : L"") + (c.italic ? L" italic" : L"") +
                 (c.usable ? L"" : L" unusable"));
    // One flag switches both sets, so an unusable row cannot pass by borrowing a face from the
    // other alias.
    EXPECT_EQ(c.expected,
              ui::ResolveFontFace(c.face, c.bold, c.italic, c.usable ? system : unusable,
                                  c.usable ? button : unusable, L"Fallback"));
  }
  EXPECT_EQ(kYaHei, ui::FallbackFontFace(true));
  EXPECT_EQ(L"Arial", ui::FallbackFontFace(false));
}

TEST(NamedResourcesTest, TextColourValuesSkipTheirFirstCharacterAndReadHex) {
  // The first character is dropped whatever it is, so "ffffffff" leaves seven digits and gives
  // 0x0FFFFFFF. Reading stops at the first character that is not hex: "#12zz34" gives 0x12, and
  // "#" alone gives 0 yet still succeeds. The ten digits of the last row exceed 32 bits and must
  // come out as all ones, not as a failure.
  struct Case {
    const wchar_t* value;
    uint32_t argb;
  } const cases[] = {
      {L"#ffffffff", 0xFFFFFFFFu},
      {L"#80102030", 0x80102030u},
      {L"#FF00ff00", 0xFF00FF00u},
      {L"#12zz34", 0x12u},
      {L"#", 0u},
      {L"ffffffff", 0x0FFFFFFFu},
      {L"#7fffffffff", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Starts at a value no row expects, so a result of 0 must really have been written.
    uint32_t argb = 1;
    ASSERT_TRUE(ui::ParseTextColorValue(c.value, &argb));
    EXPECT_EQ(c.argb, argb);
  }
  // Only the empty string is refused here, and a refusal must leave the caller's value alone.
  uint32_t untouched = 7;
  EXPECT_FALSE(ui::ParseTextColorValue(L"", &untouched));
  EXPECT_EQ(7u, untouched);
}

// The name goes to its own output and the other attributes are joined by spaces. An attribute
// called `value` adds its text as it stands, while `_value` loses its underscore and is written as
// an ordinary pair. In the second row the raw text ends in a space and the separator adds another,
// hence the two spaces before bkcolor. The third row loses its leading control codes, space and
// tab; in the fourth, U+001E ends that trimming, so the space after it stays.
TEST(NamedResourcesTest, ClassAttributesBecomeOneListInDocumentOrder) {
  using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;
  struct Case {
    Attributes attributes;
    const wchar_t* name;
    const wchar_t* list;
  } const cases[] = {
      {{{L"name", L"btn"}, {L"_value", L"0"}, {L"height", L"3"}},
       L"btn",
       L"value=\"0\" height=\"3\""},
      {{{L"value", L"width=\"4\" "}, {L"name", L"c"}, {L"bkcolor", L"white"}},
       L"c",
       L"width=\"4\"  bkcolor=\"white\""},
      {{{L"value", L"\x1D\x01 \tpadding=\"1\""}}, L"", L"padding=\"1\""},
      // U+001E is the first code kept.
      {{{L"value", L"\x1E padding=\"1\""}}, L"", L"\x1E padding=\"1\""},
      {{{L"name", L""}}, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // The rows without a name attribute expect an empty name, so the old content must be cleared,
    // not left.
    std::wstring name = L"stale";
    EXPECT_EQ(c.list, ui::BuildClassAttributeList(c.attributes, &name));
    EXPECT_EQ(c.name, name);
  }
}

// Real fonts through the globals; every test starts from empty registries
// and no configured faces.
class NamedFontsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gdiplus_.started());
    ui::UiGlobals::SetSystemFontFaces(L"", L"", L"");
    ui::UiGlobals::SetButtonFontFaces(L"", L"", L"");
    // Probing is a step of its own after the faces are set; it brings the usable flags in line
    // with the names, here all empty.
    ui::UiGlobals::ProbeConfiguredFontFaces();
    ui::UiGlobals::RemoveAllNamedResources();
  }
  // The registries belong to the process, so they are emptied for the tests that follow. This runs
  // before gdiplus_ is destroyed, so the registered fonts go while GDI+ is still running.
  void TearDown() override {
    ui::UiGlobals::RemoveAllNamedResources();
    ui::UiGlobals::SetSystemFontFaces(L"", L"", L"");
    ui::UiGlobals::SetButtonFontFaces(L"", L"", L"");
    ui::UiGlobals::ProbeConfiguredFontFaces();
  }

  // Gives the attributes the font was created with, including the requested face, even when GDI
  // draws with another one. ChosenFace below tells the real one.
  static LOGFONTW LogFontOf(HFONT font) {
    LOGFONTW logfont = {};
    ::GetObjectW(font, sizeof(logfont), &logfont);
    return logfont;
  }

  // The face GDI actually chose for the font.
  static std::wstring ChosenFace(HFONT font) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The face is only settled once the font is selected into a device context. The old font goes
    // back before the context is deleted, so the registry's font is not left selected.
    HGDIOBJ old = ::SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return face;
  }

  ui::GdiplusSession gdiplus_;
};

TEST_F(NamedFontsTest, SystemWithoutConfiguredFacesIsTheFallbackAndBecomesTheDefault) {
  // The flags after the size are bold, underline, italic and default.
  HFONT font = ui::UiGlobals::AddFont(L"", L"system", 12, false, false, false, true);
  ASSERT_NE(nullptr, font);
  ui::FontEntry* entry = ui::UiGlobals::GetFont(L"");
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(entry, ui::UiGlobals::GetFont(L"0"));  // an empty id is the count so far
  EXPECT_EQ(font, entry->font);
  EXPECT_EQ(kYaHei, entry->face);  // Wine reports Windows 6.0 or later
  EXPECT_EQ(12, entry->size);
  const LOGFONTW logfont = LogFontOf(font);
  EXPECT_STREQ(kYaHei, logfont.lfFaceName);
  // A negative height asks GDI for the character height instead of the cell height, so size 12 is
  // stored as -12.
  EXPECT_EQ(-12, logfont.lfHeight);
  EXPECT_EQ(DEFAULT_CHARSET, logfont.lfCharSet);
  // The prefix has no such face: GDI substitutes one, silently.
  EXPECT_FALSE(ChosenFace(font).empty());
}

TEST_F(NamedFontsTest, ConfiguredFacesThatProbeWellAreUsedPerStyle) {
  // Tahoma comes with fonts-wine; Courier New is in no prefix here, but Wine
  // substitutes it, so its probe succeeds as well.
  ui::UiGlobals::SetSystemFontFaces(L"Tahoma", L"Tahoma", L"Courier New");
  ui::UiGlobals::SetButtonFontFaces(L"Tahoma", L"", L"");
  ui::UiGlobals::ProbeConfiguredFontFaces();
  // Slots 0 to 2 are the system faces and 3 to 5 the button faces, each as regular, bold, italic.
  // Slot 6 lies past the last one and must answer false.
  EXPECT_TRUE(ui::UiGlobals::IsConfiguredFontFaceUsable(0));
  EXPECT_TRUE(ui::UiGlobals::IsConfiguredFontFaceUsable(1));
  EXPECT_TRUE(ui::UiGlobals::IsConfiguredFontFaceUsable(2));
  EXPECT_TRUE(ui::UiGlobals::IsConfiguredFontFaceUsable(3));
  EXPECT_FALSE(ui::UiGlobals::IsConfiguredFontFaceUsable(4));  // not configured
  EXPECT_FALSE(ui::UiGlobals::IsConfiguredFontFaceUsable(6));

  // button_bold has an empty slot, so it gets the fallback face and not the regular button face.
  // Tahoma is no alias and is used by its own name.
  struct Case {
    const wchar_t* id;
    const wchar_t* face;
    bool bold;
    bool italic;
    const wchar_t* resolved;
  } const cases[] = {
      {L"regular", L"system", false, false, L"Tahoma"},
      {L"bold", L"system", true, false, L"Tahoma"},
      {L"italic", L"system", false, true, L"Courier New"},
      {L"button", L"button", false, false, L"Tahoma"},
      {L"button_bold", L"button", true, false, kYaHei},
      {L"plain", L"Tahoma", false, false, L"Tahoma"},
  };
  // Bold is expected to add 700 to the weight of the stock GUI font, so that weight is read from
  // the system: 400 would become 1100.
  const LONG stock_weight = [] {
    LOGFONTW stock = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock);
    return stock.lfWeight;
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HFONT font = ui::UiGlobals::AddFont(c.id, c.face, 14, c.bold, false, c.italic, false);
    ASSERT_NE(nullptr, font);
    ui::FontEntry* entry = ui::UiGlobals::GetFont(c.id);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(c.resolved, entry->face);
    const LOGFONTW logfont = LogFontOf(font);
    EXPECT_STREQ(c.resolved, logfont.lfFaceName);
    EXPECT_EQ(c.bold ? stock_weight + 700 : stock_weight, logfont.lfWeight);
    EXPECT_EQ(c.italic ? 1 : 0, logfont.lfItalic);
    EXPECT_EQ(c.bold, entry->bold);
    EXPECT_EQ(c.italic, entry->italic);
  }
  // Tahoma is really in the prefix: GDI chose it.
  EXPECT_EQ(L"Tahoma", ChosenFace(ui::UiGlobals::GetFont(L"regular")->font));
  // No default was set: an empty id finds nothing.
  EXPECT_EQ(nullptr, ui::UiGlobals::GetFont(L""));
}

TEST_F(NamedFontsTest, SizeIsScaledOnceForTheDisplay) {
  test::ScopedDpiScale at150(144);
  ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"big", L"Tahoma", 12, false, true, false, false));
  ui::FontEntry* entry = ui::UiGlobals::GetFont(L"big");
  ASSERT_NE(nullptr, entry);
  // 144 DPI is 150% of 96, so 12 becomes 18. Scaling a second time on the way to the GDI font
  // would give 27, which the height check below would catch.
  EXPECT_EQ(18, entry->size);
  const LOGFONTW logfont = LogFontOf(entry->font);
  EXPECT_EQ(-18, logfont.lfHeight);
  EXPECT_EQ(1, logfont.lfUnderline);
  EXPECT_TRUE(entry->underline);
}

TEST_F(NamedFontsTest, ADuplicateIdKeepsTheFirstAndEmptyIdsCount) {
  HFONT first = ui::UiGlobals::AddFont(L"t", L"Tahoma", 12, false, false, false, false);
  ASSERT_NE(nullptr, first);
  // Differs in face, size, weight and default flag, so the checks below would notice if any of it
  // replaced the first entry.
  EXPECT_EQ(nullptr, ui::UiGlobals::AddFont(L"t", L"Courier New", 20, true, false, false, true));
  ui::FontEntry* entry = ui::UiGlobals::GetFont(L"t");
  EXPECT_EQ(first, entry->font);
  EXPECT_EQ(L"Tahoma", entry->face);
  EXPECT_EQ(12, entry->size);
  // The refused font did not become the default either.
  EXPECT_EQ(nullptr, ui::UiGlobals::GetFont(L""));

  // One font registered: the next empty id is "1", then "2".
  ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"", L"Tahoma", 10, false, false, false, false));
  ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"", L"Tahoma", 11, false, false, false, true));
  // The refused duplicate did not count, or these ids would start at "2".
  EXPECT_EQ(10, ui::UiGlobals::GetFont(L"1")->size);
  EXPECT_EQ(11, ui::UiGlobals::GetFont(L"2")->size);
  EXPECT_EQ(ui::UiGlobals::GetFont(L"2"), ui::UiGlobals::GetFont(L""));

  // Removing every font keeps the default id: a new font under it is found.
  ui::UiGlobals::RemoveAllFonts();
  EXPECT_EQ(nullptr, ui::UiGlobals::GetFont(L"t"));
  EXPECT_EQ(nullptr, ui::UiGlobals::GetFont(L""));
  ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"2", L"Tahoma", 9, false, false, false, false));
  EXPECT_EQ(9, ui::UiGlobals::GetFont(L"")->size);
}

TEST_F(NamedFontsTest, ColoursAndClassesAreStoredReplacedAndEmptiedTogether) {
  // An unknown name reads as 0, the same as a stored colour of 0, so callers cannot tell the two
  // apart.
  EXPECT_EQ(0u, ui::UiGlobals::GetTextColor(L"never"));
  ui::UiGlobals::AddTextColor(L"white", 0xFFFFFFFFu);
  ui::UiGlobals::AddTextColor(L"never", 0x80FF0000u);
  EXPECT_EQ(0xFFFFFFFFu, ui::UiGlobals::GetTextColor(L"white"));
  EXPECT_EQ(0x80FF0000u, ui::UiGlobals::GetTextColor(L"never"));
  // Colour names match by exact case.
  EXPECT_EQ(0u, ui::UiGlobals::GetTextColor(L"White"));

  std::wstring list;
  EXPECT_FALSE(ui::UiGlobals::GetClassAttributes(L"btn", &list));
  ui::UiGlobals::AddClass(L"btn", L"width=\"4\"");
  // The second call replaces the whole list and does not merge, so width is gone below.
  ui::UiGlobals::AddClass(L"btn", L"height=\"3\"");
  ASSERT_TRUE(ui::UiGlobals::GetClassAttributes(L"btn", &list));
  EXPECT_EQ(L"height=\"3\"", list);

  ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"f", L"Tahoma", 9, false, false, false, false));
  // One call empties all three registries; RemoveAllFonts above is the narrower one.
  ui::UiGlobals::RemoveAllNamedResources();
  EXPECT_EQ(0u, ui::UiGlobals::GetTextColor(L"white"));
  EXPECT_FALSE(ui::UiGlobals::GetClassAttributes(L"btn", &list));
  EXPECT_EQ(nullptr, ui::UiGlobals::GetFont(L"f"));
}

}  // namespace
