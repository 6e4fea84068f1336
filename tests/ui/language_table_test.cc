// The language table: the line rules of language files, overrides, escapes,
// and reloads while another thread reads.
#include "ui/core/language_table.h"

#include <string.h>

#include <atomic>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "ui/core/skin_limits.h"
#include "ui/core/string_util.h"

namespace {

using ui::LanguageTable;

// Repeats whole pieces, so a character of several bytes is never cut and the length is exact: 2
// bytes 2048 times are 4096.
std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i)
    text += piece;
  return text;
}

TEST(LanguageTable, AppliesTheLineRules) {
  LanguageTable table;
  ASSERT_TRUE(
      table.LoadFromBytes("; Heading\n"
                          "STRING_A = Alpha text \r\n"
                          "\tSTRING_B\t=\tBeta\tinside\t\n"
                          "STRING_TWO_CUTS = x = y\n"
                          "STRING_DOUBLE==Double\n"
                          "=STRING_LEADING\n"
                          "STRING_EMPTY=\n"
                          "STRING_EMPTY2=   \n"
                          "STRING;SEMI=Semi\n"
                          ";STRING_HEADING=Heading\n"
                          "STRING_A=Alpha again\n"
                          "STRING_ESC=one\\ntwo\\rthree\n"));
  // The id occurs twice in the input, and the later line wins.
  EXPECT_EQ(L"Alpha again", table.GetText(L"STRING_A"));
  // Tabs are trimmed from both ends of the id and the text; the one inside the text stays.
  EXPECT_EQ(L"Beta\tinside", table.GetText(L"STRING_B"));
  // A second "=" after some text drops the whole line, while the "==" of the next check acts as a
  // single cut.
  EXPECT_EQ(L"", table.GetText(L"STRING_TWO_CUTS"));
  EXPECT_EQ(L"Double", table.GetText(L"STRING_DOUBLE"));
  EXPECT_EQ(L"", table.GetText(L"STRING_LEADING"));
  // GetText gives the same empty string for an empty text as for an unknown id.
  EXPECT_EQ(L"", table.GetText(L"STRING_EMPTY"));
  EXPECT_EQ(L"", table.GetText(L"STRING_EMPTY2"));
  // A ";" inside a line discards it too, not only one at its start.
  EXPECT_EQ(L"", table.GetText(L"STRING;SEMI"));
  EXPECT_EQ(L"", table.GetText(L";STRING_HEADING"));
  EXPECT_EQ(L"", table.GetText(L"STRING_HEADING"));
  // The input holds a backslash and a letter, since the literal doubles the backslash; the table
  // turns the pair into one control character.
  EXPECT_EQ(L"one\ntwo\rthree", table.GetText(L"STRING_ESC"));
  EXPECT_EQ("one\ntwo\rthree", table.GetTextUtf8("STRING_ESC"));
  EXPECT_EQ(L"", table.GetText(L""));
  EXPECT_EQ(L"", table.GetText(L"STRING_UNKNOWN"));
}

TEST(LanguageTable, AByteOrderMarkBelongsToTheFirstId) {
  LanguageTable table;
  table.LoadFromBytes("\xEF\xBB\xBFSTRING_FIRST=First\nSTRING_SECOND=Second\n");
  EXPECT_EQ(L"", table.GetText(L"STRING_FIRST"));
  // The three bytes EF BB BF decode to U+FEFF, which becomes the id's first character. The hex
  // escape ends before "S" because S is no hex digit.
  EXPECT_EQ(L"First", table.GetText(L"\xFEFFSTRING_FIRST"));
  EXPECT_EQ(L"Second", table.GetText(L"STRING_SECOND"));
}

TEST(LanguageTable, OverridesOnlyKnownIdsAndLastUntilTheNextLoad) {
  LanguageTable table;
  table.LoadFromBytes("STRING_TITLE=Title\n");
  // An override goes through the same escape rule as a file's text.
  table.SetOverride(L"STRING_TITLE", L"Better\\nTitle");
  table.SetOverride(L"STRING_NOT_IN_FILE", L"Invented");
  EXPECT_EQ(L"Better\nTitle", table.GetText(L"STRING_TITLE"));
  EXPECT_EQ(L"", table.GetText(L"STRING_NOT_IN_FILE"));
  EXPECT_EQ("Better\nTitle", table.GetTextUtf8("STRING_TITLE"));
  // The same bytes again: the load itself drops the override, not a change in the text.
  table.LoadFromBytes("STRING_TITLE=Title\n");
  EXPECT_EQ(L"Title", table.GetText(L"STRING_TITLE"));
}

TEST(LanguageTable, LoadsFilesInPiecesOfAtMost4095Bytes) {
  test::TempDir dir;
  // With the 12 characters of "STRING_LONG=" the line has 5012 bytes. The first piece keeps 4095 -
  // 12 = 4083 x; the other 917 are not added to the text.
  const std::string long_text(5000, 'x');
  // The "e" is written \x65 because a plain e after \x9F would be read as one more hex digit.
  dir.WriteFile(L"de.ini", "; Deutsch\r\nSTRING_OK=Gr\xC3\xBC\xC3\x9F\x65\r\nSTRING_LONG=" +
                               long_text + "\r\n=x\r\n");
  LanguageTable table;
  ASSERT_TRUE(table.LoadFromFile(dir.Join(L"de.ini")));
  EXPECT_EQ(L"Grüße", table.GetText(L"STRING_OK"));
  // The first 4095 bytes hold the id, "=" and the start of the text.
  EXPECT_EQ(std::wstring(4095 - 12, L'x'), table.GetText(L"STRING_LONG"));
}

// One text over 4 KiB of UTF-8 refuses the whole file, from memory as from
// a list of lines, and leaves the table as it was.
TEST(LanguageTable, ATextOverFourKibibytesRefusesTheFile) {
  struct Case {
    const char* label;
    std::string text;
    bool loads;
  };
  const std::string umlaut = "\xC3\xBC";  // two bytes, one character
  const std::string four_bytes = "\xF0\x9F\x98\x80";
  // The limit counts bytes, not characters: 2048 * 2 and 1024 * 4 are both 4096 and load, and one
  // character more fails. Blanks are trimmed before measuring, so the last text loads although it
  // has 3 + 4096 + 3 = 4102 bytes.
  const Case cases[] = {
      {"4096 bytes", std::string(4096, 'x'), true},
      {"4097 bytes", std::string(4097, 'x'), false},
      {"2048 two-byte characters", Repeat(umlaut, 2048), true},
      {"2049 two-byte characters", Repeat(umlaut, 2049), false},
      {"1024 four-byte characters", Repeat(four_bytes, 1024), true},
      {"1025 four-byte characters", Repeat(four_bytes, 1025), false},
      {"4096 bytes and blanks round them", "   " + std::string(4096, 'x') + "   ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LanguageTable table;
    ASSERT_TRUE(table.LoadFromBytes("STRING_KEPT=Kept\n"));
    // The short text stands before the long one, so a table filled line by line would show it even
    // when the file is refused.
    EXPECT_EQ(c.loads, table.LoadFromBytes("STRING_SHORT=Short\nSTRING_LONG=" + c.text + "\n"));
    // A load that succeeds replaces the whole table, so the kept text must be gone then.
    EXPECT_EQ(c.loads ? L"" : L"Kept", table.GetText(L"STRING_KEPT"));
    EXPECT_EQ(c.loads ? L"Short" : L"", table.GetText(L"STRING_SHORT"));
    std::wstring wide;
    ui::StringUtil::Utf8ToWide(c.text.c_str(), &wide);
    // ParseLines takes wide text, yet the limit still counts UTF-8 bytes: 2049 umlauts are
    // refused.
    EXPECT_EQ(c.loads, table.ParseLines({L"STRING_LINE=" + wide}));
    EXPECT_EQ(c.loads, table.FillGapsFromBytes("STRING_FILLED=" + c.text + "\n"));
  }
}

// The texts a file lacks or leaves empty come from the other file; the
// texts it has stay its own, and a refused other file gives nothing.
TEST(LanguageTable, GapsAreFilledFromAnotherFileOfTheLanguage) {
  LanguageTable table;
  ASSERT_TRUE(table.LoadFromBytes("STRING_OWN=Own\nSTRING_EMPTY=\nSTRING_BLANK=   \n"));
  ASSERT_TRUE(table.FillGapsFromBytes(
      "STRING_OWN=Carried own\nSTRING_EMPTY=Carried empty\nSTRING_BLANK=Carried blank\n"
      "STRING_MISSING=Carried missing\n"));
  EXPECT_EQ(L"Own", table.GetText(L"STRING_OWN"));
  EXPECT_EQ(L"Carried empty", table.GetText(L"STRING_EMPTY"));
  EXPECT_EQ(L"Carried blank", table.GetText(L"STRING_BLANK"));
  EXPECT_EQ(L"Carried missing", table.GetText(L"STRING_MISSING"));
  // STRING_MORE is valid by itself and comes first, but the 5000-byte text after it refuses the
  // whole file.
  EXPECT_FALSE(table.FillGapsFromBytes("STRING_MORE=More\nSTRING_HUGE=" + std::string(5000, 'x')));
  EXPECT_EQ(L"", table.GetText(L"STRING_MORE"));
  // An override of a filled id takes effect like one of the file's own.
  table.SetOverride(L"STRING_MISSING", L"Overridden");
  EXPECT_EQ(L"Overridden", table.GetText(L"STRING_MISSING"));
}

// A file refused from disk loses nothing, as one refused from memory: the
// table keeps the texts it held. An empty file is a file and loads.
TEST(LanguageTable, ARefusedFileKeepsTheTableAndAnEmptyFileLoads) {
  test::TempDir dir;
  // The blanks alone reach the size limit; the 15 bytes before them and the line end after them go
  // over it.
  dir.WriteFile(L"too_large.ini",
                "STRING_A=Large\n" + std::string(ui::kMaxLanguageFileSize, ' ') + "\n");
  for (const char* name : {"missing.ini", "too_large.ini"}) {
    SCOPED_TRACE(name);
    LanguageTable table;
    ASSERT_TRUE(table.LoadFromBytes("STRING_A=A\n"));
    EXPECT_FALSE(table.LoadFromFile(dir.Join(std::wstring(name, name + strlen(name)))));
    EXPECT_EQ(L"A", table.GetText(L"STRING_A"));
  }
  LanguageTable table;
  ASSERT_TRUE(table.LoadFromBytes("STRING_A=A\n"));
  dir.WriteFile(L"empty.ini", "");
  EXPECT_TRUE(table.LoadFromFile(dir.Join(L"empty.ini")));
  // Unlike a missing file, an empty one replaces the table, so the old text is gone.
  EXPECT_EQ(L"", table.GetText(L"STRING_A"));
  // An empty list of lines is refused, though an empty file loads.
  EXPECT_FALSE(table.ParseLines({}));
  EXPECT_TRUE(table.ParseLines({L"STRING_ADDED=Added"}));
  EXPECT_EQ(L"Added", table.GetText(L"STRING_ADDED"));
}

TEST(LanguageTable, MemoryBlocksEndLinesAtZeroBytes) {
  // The length is given because a literal alone would end at its first zero byte: 10 + 1 + 10 =
  // 21.
  const std::string bytes("STRING_A=A\0STRING_B=B", 21);
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  ASSERT_NE(nullptr, block);
  memcpy(::GlobalLock(block), bytes.data(), bytes.size());
  ::GlobalUnlock(block);
  LanguageTable table;
  EXPECT_TRUE(table.LoadFromMemory(block));
  ::GlobalFree(block);
  // The block is already freed here, so the lookups need the table to hold its own copy of the
  // texts.
  EXPECT_EQ(L"A", table.GetText(L"STRING_A"));
  EXPECT_EQ(L"B", table.GetText(L"STRING_B"));
}

TEST(LanguageTable, AReaderOnAnotherThreadSeesWholeTablesDuringReloads) {
  LanguageTable table;
  const std::string english = "STRING_A=en-a\nSTRING_B=en-b\n";
  const std::string german = "STRING_A=de-a\nSTRING_B=de-b\n";
  // Loaded before the reader starts, so even its first lookup has a text to find.
  table.LoadFromBytes(english);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      std::wstring a = table.GetText(L"STRING_A");
      // Every lookup finds one of the two languages, never an empty table.
      if (a != L"en-a" && a != L"de-a")
        ++torn;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    // Even rounds load German and odd ones English, so each load changes the texts, the first
    // included.
    table.LoadFromBytes(i % 2 ? english : german);
    // Overrides STRING_B only; the reader checks STRING_A, which must stay one of the two file
    // texts.
    table.SetOverride(L"STRING_B", L"override");
  }
  // Set before join, since the reader loops until it sees the flag.
  done = true;
  reader.join();
  EXPECT_EQ(0, torn.load());
}

}  // namespace
