// The language table: the line rules of language files, overrides, escapes,
// and reloads while another thread reads.
#include "ui/core/language_table.h"

#include <atomic>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"

namespace {

using ui::LanguageTable;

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
  EXPECT_EQ(L"Alpha again", table.GetText(L"STRING_A"));
  EXPECT_EQ(L"Beta\tinside", table.GetText(L"STRING_B"));
  EXPECT_EQ(L"", table.GetText(L"STRING_TWO_CUTS"));
  EXPECT_EQ(L"Double", table.GetText(L"STRING_DOUBLE"));
  EXPECT_EQ(L"", table.GetText(L"STRING_LEADING"));
  EXPECT_EQ(L"", table.GetText(L"STRING_EMPTY"));
  EXPECT_EQ(L"", table.GetText(L"STRING_EMPTY2"));
  EXPECT_EQ(L"", table.GetText(L"STRING;SEMI"));
  EXPECT_EQ(L"", table.GetText(L";STRING_HEADING"));
  EXPECT_EQ(L"", table.GetText(L"STRING_HEADING"));
  EXPECT_EQ(L"one\ntwo\rthree", table.GetText(L"STRING_ESC"));
  EXPECT_EQ("one\ntwo\rthree", table.GetTextUtf8("STRING_ESC"));
  EXPECT_EQ(L"", table.GetText(L""));
  EXPECT_EQ(L"", table.GetText(L"STRING_UNKNOWN"));
}

TEST(LanguageTable, AByteOrderMarkBelongsToTheFirstId) {
  LanguageTable table;
  table.LoadFromBytes("\xEF\xBB\xBFSTRING_FIRST=First\nSTRING_SECOND=Second\n");
  EXPECT_EQ(L"", table.GetText(L"STRING_FIRST"));
  EXPECT_EQ(L"First", table.GetText(L"\xFEFFSTRING_FIRST"));
  EXPECT_EQ(L"Second", table.GetText(L"STRING_SECOND"));
}

TEST(LanguageTable, OverridesOnlyKnownIdsAndLastUntilTheNextLoad) {
  LanguageTable table;
  table.LoadFromBytes("STRING_TITLE=Title\n");
  table.SetOverride(L"STRING_TITLE", L"Better\\nTitle");
  table.SetOverride(L"STRING_NOT_IN_FILE", L"Invented");
  EXPECT_EQ(L"Better\nTitle", table.GetText(L"STRING_TITLE"));
  EXPECT_EQ(L"", table.GetText(L"STRING_NOT_IN_FILE"));
  EXPECT_EQ("Better\nTitle", table.GetTextUtf8("STRING_TITLE"));
  table.LoadFromBytes("STRING_TITLE=Title\n");
  EXPECT_EQ(L"Title", table.GetText(L"STRING_TITLE"));
}

TEST(LanguageTable, LoadsFilesInPiecesOfAtMost4095Bytes) {
  test::TempDir dir;
  const std::string long_text(5000, 'x');
  dir.WriteFile(L"de.ini", "; Deutsch\r\nSTRING_OK=Gr\xC3\xBC\xC3\x9F\x65\r\nSTRING_LONG=" +
                               long_text + "\r\n=x\r\n");
  LanguageTable table;
  ASSERT_TRUE(table.LoadFromFile(dir.Join(L"de.ini")));
  EXPECT_EQ(L"Grüße", table.GetText(L"STRING_OK"));
  // The first 4095 bytes hold the id, "=" and the start of the text.
  EXPECT_EQ(std::wstring(4095 - 12, L'x'), table.GetText(L"STRING_LONG"));
}

TEST(LanguageTable, AMissingFileEmptiesTheTableAndAnEmptyFileLoads) {
  test::TempDir dir;
  LanguageTable table;
  table.LoadFromBytes("STRING_A=A\n");
  EXPECT_FALSE(table.LoadFromFile(dir.Join(L"missing.ini")));
  EXPECT_EQ(L"", table.GetText(L"STRING_A"));
  dir.WriteFile(L"empty.ini", "");
  EXPECT_TRUE(table.LoadFromFile(dir.Join(L"empty.ini")));
  EXPECT_FALSE(table.ParseLines({}));
  EXPECT_TRUE(table.ParseLines({L"STRING_ADDED=Added"}));
  EXPECT_EQ(L"Added", table.GetText(L"STRING_ADDED"));
}

TEST(LanguageTable, MemoryBlocksEndLinesAtZeroBytes) {
  const std::string bytes("STRING_A=A\0STRING_B=B", 21);
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  ASSERT_NE(nullptr, block);
  memcpy(::GlobalLock(block), bytes.data(), bytes.size());
  ::GlobalUnlock(block);
  LanguageTable table;
  EXPECT_TRUE(table.LoadFromMemory(block));
  ::GlobalFree(block);
  EXPECT_EQ(L"A", table.GetText(L"STRING_A"));
  EXPECT_EQ(L"B", table.GetText(L"STRING_B"));
}

TEST(LanguageTable, AReaderOnAnotherThreadSeesWholeTablesDuringReloads) {
  LanguageTable table;
  const std::string english = "STRING_A=en-a\nSTRING_B=en-b\n";
  const std::string german = "STRING_A=de-a\nSTRING_B=de-b\n";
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
    table.LoadFromBytes(i % 2 ? english : german);
    table.SetOverride(L"STRING_B", L"override");
  }
  done = true;
  reader.join();
  EXPECT_EQ(0, torn.load());
}

}  // namespace
