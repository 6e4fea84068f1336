// How spaced decorated text is cut into clusters: the Arabic letter table,
// joining runs (right to left per line), Thai consonants with their marks,
// and that every character of the text lands in exactly one cluster.
#include "ui/render/text_runs.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

std::wstring Join(const std::vector<std::wstring>& pieces) {
  std::wstring out;
  for (const std::wstring& p : pieces)
    out += p;
  return out;
}

TEST(ArabicLetters, TableHoldsThePresentationFormsOfEachLetter) {
  const auto& table = ui::ArabicLetterTable();
  ASSERT_EQ(37u, table.size());
  struct Row {
    wchar_t letter, isolated, initial, medial, final;
  } rows[] = {
      {0x0621, 0xFE80, 0, 0, 0},       // hamza: isolated only
      {0x0622, 0xFE81, 0, 0, 0xFE82},  // alef with madda
      {0x0626, 0xFE89, 0xFE8B, 0xFE8C, 0xFE8A},
      {0x0627, 0xFE8D, 0, 0, 0xFE8E},            // alef
      {0x0628, 0xFE8F, 0xFE91, 0xFE92, 0xFE90},  // beh
      {0x0629, 0xFE93, 0, 0, 0xFE94},
      {0x062F, 0xFEA9, 0, 0, 0xFEAA},
      {0x063A, 0xFECD, 0xFECF, 0xFED0, 0xFECE},  // ghain, last of the first range
      {0x0640, 0x0640, 0, 0, 0},                 // tatweel maps to itself
      {0x0641, 0xFED1, 0xFED3, 0xFED4, 0xFED2},
      {0x0644, 0xFEDD, 0xFEDF, 0xFEE0, 0xFEDE},  // lam
      {0x0648, 0xFEED, 0, 0, 0xFEEE},
      {0x0649, 0xFEEF, 0, 0, 0xFEF0},
      {0x064A, 0xFEF1, 0xFEF3, 0xFEF4, 0xFEF2},  // yeh ends the block
  };
  for (const Row& row : rows) {
    const ui::ArabicLetterForms* forms = ui::FindArabicLetter(row.letter);
    ASSERT_NE(nullptr, forms) << std::hex << row.letter;
    EXPECT_EQ(row.isolated, forms->isolated) << std::hex << row.letter;
    EXPECT_EQ(row.initial, forms->initial) << std::hex << row.letter;
    EXPECT_EQ(row.medial, forms->medial) << std::hex << row.letter;
    EXPECT_EQ(row.final, forms->final) << std::hex << row.letter;
  }
  for (wchar_t outside : {L'a', wchar_t(0x0620), wchar_t(0x063B), wchar_t(0x063F), wchar_t(0x064B),
                          wchar_t(0xFE80)}) {
    EXPECT_EQ(nullptr, ui::FindArabicLetter(outside)) << std::hex << outside;
  }
  int marks = 0;
  for (wchar_t c = 0x0600; c < 0x0700; ++c)
    marks += ui::IsArabicTransparentMark(c);
  EXPECT_EQ(39, marks);
  EXPECT_TRUE(ui::IsArabicTransparentMark(0x0610));
  EXPECT_FALSE(ui::IsArabicTransparentMark(0x0611));
  EXPECT_TRUE(ui::IsArabicTransparentMark(0x06ED));
  EXPECT_FALSE(ui::IsArabicTransparentMark(0x06E9));
}

TEST(ArabicRuns, LettersThatConnectStayTogether) {
  struct Case {
    const wchar_t* line;
    std::vector<std::wstring> runs;
  } cases[] = {
      // beh beh beh: one run.
      {L"\u0628\u0628\u0628", {L"\u0628\u0628\u0628"}},
      // beh alef | beh: alef connects backwards only.
      {L"\u0628\u0627\u0628", {L"\u0628\u0627", L"\u0628"}},
      // A space and a Latin letter are runs of their own.
      {L"\u0628\u0628 a", {L"\u0628\u0628", L" ", L"a"}},
      // lam alef closes the run; the beh after it starts a new one.
      {L"\u0644\u0627\u0628", {L"\u0644\u0627", L"\u0628"}},
      {L"\u0628\u0644\u0623\u0628", {L"\u0628\u0644\u0623", L"\u0628"}},
      // A mark between two letters does not break the join, and a mark after
      // the last letter stays with it.
      {L"\u0628\u064E\u0628\u064F", {L"\u0628\u064E\u0628\u064F"}},
      // Hamza has no other form: nothing joins to or from it.
      {L"\u0628\u0621\u0628", {L"\u0628", L"\u0621", L"\u0628"}},
      // A leading mark with nothing before it is a run of its own.
      {L"\u064E\u0628", {L"\u064E", L"\u0628"}},
      // Tatweel takes the join of the letter before it.
      {L"\u0628\u0640", {L"\u0628\u0640"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.runs, ui::ArabicJoiningRuns(c.line)) << "line of " << wcslen(c.line);
  }
}

TEST(TextClusters, ThaiMarksStayOnTheirConsonantAndNothingIsLost) {
  // ko kai + mai ek (U+0E48) + sara am (U+0E33) ... : a consonant takes the one
  // mark after it when the mark is U+0E31, U+0E33-U+0E3A or U+0E47-U+0E4E.
  struct Case {
    const wchar_t* line;
    std::vector<std::wstring> clusters;
  } cases[] = {
      {L"ab", {L"a", L"b"}},
      {L"\u0e01\u0e48", {L"\u0e01\u0e48"}},
      {L"\u0e01\u0e31\u0e01", {L"\u0e01\u0e31", L"\u0e01"}},
      {L"\u0e01\u0e33", {L"\u0e01\u0e33"}},
      {L"\u0e01\u0e3a", {L"\u0e01\u0e3a"}},
      {L"\u0e01\u0e4e", {L"\u0e01\u0e4e"}},
      // U+0E32 (sara aa) and U+0E40 (sara e) are spacing vowels: own clusters.
      {L"\u0e01\u0e32", {L"\u0e01", L"\u0e32"}},
      {L"\u0e40\u0e01", {L"\u0e40", L"\u0e01"}},
      // Only one mark joins; a second one is its own cluster.
      {L"\u0e01\u0e34\u0e48", {L"\u0e01\u0e34", L"\u0e48"}},
      // Any three-byte character joins a following Thai mark, by its bytes.
      {L"\u6d4b\u0e48", {L"\u6d4b\u0e48"}},
      // Two- and four-byte characters, and a surrogate pair, stay whole.
      {L"\u00e9\U0001F600x", {L"\u00e9", L"\U0001F600", L"x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.clusters, ui::CharacterClusters(c.line)) << "line of " << wcslen(c.line);
  }
  EXPECT_TRUE(ui::CharacterClusters(L"").empty());
}

TEST(TextClusters, LinesKeepEveryCharacterOnceInTheStoredOrder) {
  const std::wstring thai = L"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a";
  const std::wstring arabic = L"\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645";
  // Thai: in text order, every character once.
  auto lines = ui::SplitIntoClusterLines(thai + L"\n" + thai);
  ASSERT_EQ(2u, lines.size());
  for (const auto& line : lines)
    EXPECT_EQ(thai, Join(line));
  EXPECT_EQ(L"\u0e27\u0e31", lines[0][1]);

  // Arabic: each line's runs stored last first; reversing them gives the
  // line back, every character once.
  lines = ui::SplitIntoClusterLines(arabic + L"\n\n" + arabic + L"x");
  ASSERT_EQ(2u, lines.size());  // the empty line is dropped
  std::vector<std::wstring> runs = lines[0];
  std::reverse(runs.begin(), runs.end());
  EXPECT_EQ(arabic, Join(runs));
  EXPECT_EQ(ui::ArabicJoiningRuns(arabic), runs);
  // meem reh | hah beh alef | space | beh kaf meem
  EXPECT_EQ((std::vector<std::wstring>{L"\u0628\u0643\u0645", L" ", L"\u062d\u0628\u0627",
                                       L"\u0645\u0631"}),
            lines[0]);
  // Text with Arabic anywhere is cut into runs on every line, also the Latin.
  EXPECT_EQ(L"x", lines[1][0]);
}

TEST(TextClusters, HostileTextStaysWhole) {
  // Lone surrogates, controls and every code unit class: joined back, the
  // clusters never hold more characters than the line.
  std::wstring text;
  for (wchar_t c = 1; c < 0x0800; c += 7)
    text += c;
  text += wchar_t(0xD800);
  text += L"\u0e01";
  text += wchar_t(0xDC00);
  for (const std::wstring& line : {text, std::wstring(L"\u0644\u0644\u0644\u064E\u064E")}) {
    size_t total = 0;
    for (const auto& runs : ui::SplitIntoClusterLines(line)) {
      for (const auto& run : runs)
        total += run.size();
    }
    EXPECT_LE(total, line.size());
  }
  const std::wstring arabic_mix = L"\u0644\u064E\u0627\u0644 \u0644\u0627\u064B";
  EXPECT_EQ(arabic_mix, Join(ui::ArabicJoiningRuns(arabic_mix)));
}

}  // namespace
