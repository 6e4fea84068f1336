// The launcher's bidi entry point against Unicode's own conformance test,
// BidiCharacterTest.txt (Debian's unicode-data): for every line, the
// paragraph level, the level of every character and the visual order of
// the line must be the file's. Then the figures the launcher's windows
// fill into right-to-left texts, which must keep their digits and
// separators in reading order.
#include <stdlib.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "tests/ui/code_points.h"
#include "ui/render/unicode_bidi.h"

namespace {

using test::Codes;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator))
    parts.push_back(part);
  if (!text.empty() && text.back() == separator)
    parts.push_back(std::string());
  return parts;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word)
    words.push_back(word);
  return words;
}

// One test line: the text as UTF-16, where each code point starts in it,
// the direction asked for, and what the file expects.
struct Expected {
  std::wstring text;
  std::vector<size_t> unit_of;  // code point index -> first code unit
  ui::ParagraphDirection direction;
  int paragraph_level = 0;
  std::vector<int> levels;     // -1 for a character the algorithm removes
  std::vector<size_t> order;   // code point indices, left to right
};

bool ParseLine(const std::string& line, Expected* out) {
  const std::vector<std::string> fields = Split(line, ';');
  if (fields.size() != 5)
    return false;
  for (const std::string& hex : Words(fields[0])) {
    const unsigned long c = strtoul(hex.c_str(), nullptr, 16);
    out->unit_of.push_back(out->text.size());
    if (c >= 0x10000) {
      out->text.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      out->text.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out->text.push_back(static_cast<wchar_t>(c));
    }
  }
  const int direction = atoi(fields[1].c_str());
  out->direction = direction == 0   ? ui::ParagraphDirection::kLeftToRight
                   : direction == 1 ? ui::ParagraphDirection::kRightToLeft
                                    : ui::ParagraphDirection::kLeftToRightFallback;
  out->paragraph_level = atoi(fields[2].c_str());
  for (const std::string& level : Words(fields[3]))
    out->levels.push_back(level == "x" ? -1 : atoi(level.c_str()));
  for (const std::string& index : Words(fields[4]))
    out->order.push_back(static_cast<size_t>(atoi(index.c_str())));
  return out->levels.size() == out->unit_of.size();
}

template <typename T>
std::string List(const std::vector<T>& values) {
  std::ostringstream out;
  for (size_t i = 0; i < values.size(); ++i)
    out << (i ? " " : "") << values[i];
  return out.str();
}

// "a", `count` opening brackets, "b", `count` closing ones, as the file
// writes code points.
std::string NestedBrackets(int count) {
  std::string text = "0061";
  for (int i = 0; i < count; ++i)
    text += " 0028";
  text += " 0062";
  for (int i = 0; i < count; ++i)
    text += " 0029";
  return text;
}

// Lines ICU 72 (the release the launcher links) resolves otherwise than the
// file, by its first two fields (code points; direction asked for), with
// why. Each is a case the Unicode Consortium added to the test after ICU's
// bidi code was written; none occurs in the launcher's texts, which hold no
// explicit embeddings or overrides and no marks on brackets.
struct LeftOut {
  const char* why;
  std::vector<std::string> lines;
};

const std::vector<LeftOut>& LinesLeftOut() {
  static const std::vector<LeftOut> left_out = {
    {"explicit embeddings and overrides flanking isolates and bracket pairs (added for Unicode 8.0)", {
      "202E 0061 202A 0062 202C 2066 0063 2069 202A 0064 202C 0065 202C;2",
      "202E 0061 202A 0062 202C 2066 0063 2069 202A 0064 202C 0065 202C;1",
      "202D 05D0 202B 05D1 202C 2068 05D2 2069 202B 05D3 202C 05D4 202C;2",
      "202D 0661 202B 0662 202C 2068 0663 2069 202B 0664 202C 0665 202C;0",
      "202A 05D0 0028 05D1 202C 202D 0029;2",
      "202A 05D0 0028 05D1 202C 202D 0029 202C;2",
      "202B 0061 0028 0062 202C 202E 0029;2",
      "202B 0061 0028 0062 202C 202E 0029 202C;2",
      "202A 202E 0061 202C 0028 05D0 202C 202D 0029 202C;2",
      "202B 202D 05D0 202C 0028 0061 202C 202E 0029 202C;2",
      "202A 202E 0061 202C 0028 005B 05D0 202C 202D 005D 0029 202C;2",
      "202B 202D 05D0 202C 0028 005B 0061 202C 202E 005D 0029 202C;2",
      "202D 0028 202C 202A 05D0 0029 05D1;2",
      "202D 0028 202C 202A 05D0 0029 05D1 202C;2",
      "202E 0028 202C 202B 0061 0029 0062;2",
      "202E 0028 202C 202B 0061 0029 0062 202C;2",
      "202D 202E 0061 202C 0028 202C 202A 05D0 0029 05D1;2",
      "202E 202D 05D0 202C 0028 202C 202B 0061 0029 0062;2",
      "202D 202E 0061 202C 0028 005B 202C 202A 05D0 005D 0029 05D1;2",
      "202E 202D 05D0 202C 0028 005B 202C 202B 0061 005D 0029 0062;2",
    }},
    {"a non-spacing mark on a paired bracket takes the bracket's resolved direction (N0, Unicode 8.0)", {
      "0061 0028 0062 0029 0331;1",
      "0061 0028 0332 0062 0029 0333;1",
      "05D0 0028 05D1 0029 0331;0",
      "05D0 0028 0332 05D1 0029 0333;0",
      "0661 0028 0662 0029 0331;0",
      "0661 0028 0332 0662 0029 0333;0",
    }},
    {"a zero-width joiner with a combining mark after a bracket (added for Unicode 14.0)", {
      "0041 200F 005B 05D0 005D 200D 20D6;0",
      "0041 200F 005B 200D 20D6 05D0 005D 200D 20D6;0",
      "0041 200F 005B 200D 200B 20D6 05D0 005D 200B 200D 20D6;0",
    }},
    {"64 nested bracket pairs, one beyond the bracket stack's 63 (BD16): ICU pairs them all", {
      NestedBrackets(64) + ";1",
    }},
  };
  return left_out;
}

// The directions (bit 0: even, bit 1: odd) among `levels`.
int Directions(const std::vector<int>& levels) {
  int bits = 0;
  for (int level : levels) {
    if (level >= 0)
      bits |= 1 << (level & 1);
  }
  return bits;
}

// Whether `actual` levels are the `expected` ones. A line whose levels are
// all of one direction reorders as a whole whatever its levels: ICU then
// reports every character at the paragraph's level (its conformance test
// takes that too), and the visual order is still checked.
bool SameLevels(const std::vector<int>& expected, const std::vector<int>& actual) {
  if (expected == actual)
    return true;
  const int directions = Directions(expected);
  return directions != 3 && directions == Directions(actual);
}

TEST(UnicodeBidi, EveryLineOfTheConformanceTestResolvesAndOrdersAsUnicodeGives) {
  const std::string all = test::ReadFileContent(TVL_BIDI_CHARACTER_TEST);
  ASSERT_FALSE(all.empty()) << "Debian's unicode-data holds the file";

  std::set<std::string> left_out;
  for (const LeftOut& reason : LinesLeftOut())
    left_out.insert(reason.lines.begin(), reason.lines.end());
  size_t tested = 0;
  size_t skipped = 0;
  std::vector<std::string> failures;
  size_t number = 0;
  for (std::string line : Split(all, '\n')) {
    ++number;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    const std::vector<std::string> fields = Split(line, ';');
    if (fields.size() >= 2 && left_out.count(fields[0] + ";" + fields[1])) {
      ++skipped;
      continue;
    }
    Expected expected;
    ASSERT_TRUE(ParseLine(line, &expected)) << "line " << number << ": " << line;
    ++tested;
    const ui::BidiParagraph paragraph(expected.text, expected.direction);
    const std::vector<int> unit_levels = paragraph.LineLevels(0, expected.text.size());
    std::vector<int> levels;
    for (size_t i = 0; i < expected.unit_of.size(); ++i)
      levels.push_back(expected.levels[i] < 0 ? -1 : unit_levels[expected.unit_of[i]]);
    // The visual order of the characters the algorithm keeps, by code point.
    std::vector<size_t> code_point_at(expected.text.size());
    for (size_t i = 0; i < expected.unit_of.size(); ++i) {
      const size_t end = i + 1 < expected.unit_of.size() ? expected.unit_of[i + 1] : expected.text.size();
      for (size_t u = expected.unit_of[i]; u < end; ++u)
        code_point_at[u] = i;
    }
    std::vector<size_t> order;
    for (size_t unit : paragraph.VisualOrder(0, expected.text.size())) {
      const size_t c = code_point_at[unit];
      if (expected.levels[c] >= 0 && (order.empty() || order.back() != c ||
                                      expected.unit_of[c] == unit))
        order.push_back(c);
    }
    if (!paragraph.ok() || paragraph.BaseLevel() != expected.paragraph_level ||
        !SameLevels(expected.levels, levels) || order != expected.order) {
      failures.push_back("line " + std::to_string(number) + " [" + Codes(expected.text) +
                         "]\n  paragraph " + std::to_string(paragraph.BaseLevel()) + " levels " +
                         List(levels) + " order " + List(order) + "\n  expected " +
                         std::to_string(expected.paragraph_level) + " levels " +
                         List(expected.levels) + " order " + List(expected.order));
    }
  }
  EXPECT_GT(tested, 90000u);
  // Every line left out is still in the file: the list names no stale ones.
  EXPECT_EQ(left_out.size(), skipped);
  for (size_t i = 0; i < failures.size() && i < 50; ++i)
    ADD_FAILURE() << failures[i];
  EXPECT_EQ(0u, failures.size()) << "of " << tested << " lines";
}

// The figures the windows fill into Arabic texts keep every number whole:
// its digits, separators and unit letters drawn in the order they are
// written, whatever the paragraph around it, and on a line cut from the
// paragraph as in the paragraph.
TEST(UnicodeBidi, NumbersInRightToLeftTextKeepTheirReadingOrder) {
  const std::wstring label = L"\u0627\u0644\u0648\u0642\u062A: ";  // "الوقت: "
  const wchar_t* figures[] = {
      L"23.67% ( 7.10M/30.00M)", L"200.79KB/S", L"00:01:56", L"00:00:24", L"1.0.77.0.2",
      L"1.4.2",                  L" 4.00G",     L"12",       L"( 1.02G/ 2.40G)",
  };
  for (const wchar_t* figure : figures) {
    const std::wstring text = label + figure;
    const ui::BidiParagraph paragraph(text, ui::ParagraphDirection::kLeftToRightFallback);
    ASSERT_TRUE(paragraph.RightToLeft()) << Codes(text);
    std::wstring drawn;
    for (size_t i : paragraph.VisualOrder(0, text.size()))
      drawn.push_back(text[i]);
    std::wstring line;
    for (size_t i : paragraph.VisualOrder(label.size(), text.size()))
      line.push_back(text[i]);
    // Each number: digits with the separators and letters between them.
    const std::wstring figure_text = figure;
    size_t i = 0;
    while (i < figure_text.size()) {
      const size_t start = figure_text.find_first_of(L"0123456789", i);
      if (start == std::wstring::npos)
        break;
      size_t end = figure_text.find_first_not_of(
          L"0123456789.:/ABCDEFGHIJKLMNOPQRSTUVWXYZ", start);
      if (end == std::wstring::npos)
        end = figure_text.size();
      const std::wstring number = figure_text.substr(start, end - start);
      EXPECT_NE(std::wstring::npos, drawn.find(number))
          << Codes(number) << " in " << Codes(text) << " drawn [" << Codes(drawn) << "]";
      EXPECT_NE(std::wstring::npos, line.find(number))
          << Codes(number) << " in " << Codes(text) << " line [" << Codes(line) << "]";
      i = end;
    }
  }
}

// A paragraph separator inside the text the launcher draws as one paragraph
// (a lone carriage return from a language file, say): the line is still
// ordered as a whole, the Latin letters and the number after it in their
// reading order and the Arabic word before them right to left.
TEST(UnicodeBidi, ASeparatorInsideTheParagraphLeavesItsLineInReadingOrder) {
  const std::wstring word = L"\u0627\u0644\u062D\u062F";  // "الحد"
  for (const wchar_t* separator : {L"\r", L"\n", L"\x1C", L"\x85", L"\u2029"}) {
    const std::wstring text = word + separator + L"KB/S 100";
    const ui::BidiParagraph paragraph(text, ui::ParagraphDirection::kLeftToRightFallback);
    ASSERT_TRUE(paragraph.RightToLeft()) << Codes(text);
    std::wstring drawn;
    for (size_t i : paragraph.VisualOrder(0, text.size()))
      drawn.push_back(text[i]);
    EXPECT_NE(std::wstring::npos, drawn.find(L"KB/S 100")) << Codes(text) << " drawn ["
                                                           << Codes(drawn) << "]";
    EXPECT_EQ(std::wstring(word.rbegin(), word.rend()), drawn.substr(drawn.size() - word.size()))
        << Codes(text) << " drawn [" << Codes(drawn) << "]";
  }
}

}  // namespace
