/*
 * Cuts text into the pieces that letter spacing may pull apart. SplitIntoClusterLines looks for
 * Arabic once in the whole text, then sends each line either to ArabicJoiningRuns, whose result it
 * reverses, or to CharacterClusters, which works on UTF-8 bytes. Joining is decided from a table
 * of presentation forms, built on first use by counting through the code block and constant from
 * then on.
 */
#include "ui/render/text_runs.h"

#include <windows.h>

#include <algorithm>

#include "ui/core/string_util.h"

namespace ui {
namespace {

// Forms present per letter: the Presentation Forms-B block lists them in the
// order isolated, final, initial, medial, so counting through the letters
// gives every code.
enum FormSet { kIsolatedOnly = 1, kTwoForms = 2, kFourForms = 4, kSelf = 0 };

// Only meaningful for the letters of the two ranges in BuildLetterTable, since anything unlisted
// counts as having four forms. A letter with two forms has no initial one, so it can connect to
// the letter before it but not to the one after.
FormSet FormsOf(wchar_t letter) {
  switch (letter) {
    case 0x0621:
      return kIsolatedOnly;
    case 0x0622:
    case 0x0623:
    case 0x0624:
    case 0x0625:
    case 0x0627:
    case 0x0629:
    case 0x062F:
    case 0x0630:
    case 0x0631:
    case 0x0632:
    case 0x0648:
    case 0x0649:
      return kTwoForms;
    case 0x0640:
      return kSelf;
    default:
      return kFourForms;
  }
}

std::vector<ArabicLetterForms> BuildLetterTable() {
  std::vector<ArabicLetterForms> table;
  // Each form takes the next code, so one letter in the wrong set would shift the codes of all
  // later letters. U+0621 takes FE80, U+0622 takes FE81 and FE82, and U+0626 takes FE89 to FE8C.
  wchar_t next = 0xFE80;
  auto add_range = [&](wchar_t first, wchar_t last) {
    for (wchar_t letter = first; letter <= last; ++letter) {
      ArabicLetterForms forms = {letter, 0, 0, 0, 0};
      switch (FormsOf(letter)) {
        case kSelf:
          // Takes no code from the block. Its initial form stays 0, so a letter may join onto
          // U+0640 but the run ends there.
          forms.isolated = letter;
          break;
        case kIsolatedOnly:
          forms.isolated = next++;
          break;
        case kTwoForms:
          forms.isolated = next++;
          forms.final = next++;
          break;
        case kFourForms:
          forms.isolated = next++;
          forms.final = next++;
          forms.initial = next++;
          forms.medial = next++;
          break;
      }
      table.push_back(forms);
    }
  };
  add_range(0x0621, 0x063A);
  // Must follow the first range, whose 26 letters fix the offset that FindArabicLetter adds for
  // this one.
  add_range(0x0640, 0x064A);
  return table;
}

// Stops at the first character that is not a mark, whatever it is: a space or a Latin letter gives
// null, and so does the end of the line. The caller uses the position only with a non-null result.
const ArabicLetterForms* NextLetter(const std::wstring& line, size_t after, size_t* at) {
  for (size_t j = after + 1; j < line.size(); ++j) {
    if (IsArabicTransparentMark(line[j]))
      continue;
    *at = j;
    return FindArabicLetter(line[j]);
  }
  return nullptr;
}

bool IsAlefAfterLam(wchar_t c) {
  return c == 0x0622 || c == 0x0623 || c == 0x0625 || c == 0x0627;
}

}  // namespace

const std::vector<ArabicLetterForms>& ArabicLetterTable() {
  static const std::vector<ArabicLetterForms> table = BuildLetterTable();
  return table;
}

const ArabicLetterForms* FindArabicLetter(wchar_t c) {
  const std::vector<ArabicLetterForms>& table = ArabicLetterTable();
  size_t index;
  if (c >= 0x0621 && c <= 0x063A) {
    index = c - 0x0621;
  } else if (c >= 0x0640 && c <= 0x064A) {
    // The five codes between the ranges have no entries, so U+0640 is index 26 and U+0644 index
    // 30.
    index = 26 + (c - 0x0640);
  } else {
    return nullptr;
  }
  return &table[index];
}

bool IsArabicTransparentMark(wchar_t c) {
  return c == 0x0610 || (c >= 0x0612 && c <= 0x0615) || (c >= 0x064B && c <= 0x0658) ||
         c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E4) ||
         c == 0x06E7 || c == 0x06E8 || (c >= 0x06EA && c <= 0x06ED);
}

bool ContainsArabic(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F);
  });
}

std::vector<std::wstring> ArabicJoiningRuns(const std::wstring& line) {
  std::vector<std::wstring> runs;
  size_t i = 0;
  while (i < line.size()) {
    // Marks ride with the run before them: the letter they sit on.
    if (IsArabicTransparentMark(line[i]) && !runs.empty()) {
      runs.back() += line[i++];
      continue;
    }
    // A mark at the very start of the line has no run to ride with; it is not in the table, so it
    // becomes a run of its own, as spaces and digits do.
    const ArabicLetterForms* letter = FindArabicLetter(line[i]);
    size_t current = i;
    while (letter) {
      size_t next_index = 0;
      const ArabicLetterForms* next = NextLetter(line, current, &next_index);
      // For U+0628 U+064E U+0627 U+0628 the first letter has an initial form and, past the mark,
      // U+0627 has a final one, so they join. U+0627 has no initial form, so the run ends after
      // three characters and the last letter starts another.
      const bool joins = letter->initial != 0 && next &&
                         (next->medial != 0 || next->final != 0 || next->letter == 0x0640);
      if (!joins)
        break;
      const bool lam_alef = letter->letter == 0x0644 && IsAlefAfterLam(next->letter);
      current = next_index;  // the marks in between come along
      letter = next;
      if (lam_alef)
        break;  // the ligature closes the run
    }
    runs.push_back(line.substr(i, current + 1 - i));
    // At least one character is consumed on each pass and the next run starts right after this
    // one, so nothing is lost or repeated.
    i = current + 1;
  }
  return runs;
}

std::vector<std::wstring> CharacterClusters(const std::wstring& line) {
  std::vector<std::wstring> clusters;
  std::string utf8;
  if (line.empty() || !StringUtil::WideToUtf8(line.c_str(), &utf8))
    return clusters;
  const size_t size = utf8.size();
  size_t pos = 0;
  while (pos < size) {
    const unsigned char lead = static_cast<unsigned char>(utf8[pos]);
    // Stays 1 for ASCII and for a byte that cannot lead a sequence, so the loop always moves on. A
    // surrogate pair is one four-byte sequence here and thus stays whole.
    size_t length = 1;
    if (lead >= 0x80) {
      if ((lead & 0xE0) == 0xC0)
        length = 2;
      else if ((lead & 0xF0) == 0xE0)
        length = 3;
      else if ((lead & 0xF8) == 0xF0)
        length = 4;
      else if ((lead & 0xFC) == 0xF8)
        length = 5;
      else if ((lead & 0xFE) == 0xFC)
        length = 6;
    }
    if (pos + length > size)
      break;  // a character cut short ends the line
    if (length == 3 && pos + 6 <= size) {
      // These are the last two bytes of the following three-byte character. U+0E01 U+0E34 is E0 B8
      // 81 E0 B8 B4: B8 and B4 match, so both form one cluster. A second mark after them is not
      // absorbed and starts the next cluster.
      const unsigned char b4 = static_cast<unsigned char>(utf8[pos + 4]);
      const unsigned char b5 = static_cast<unsigned char>(utf8[pos + 5]);
      const bool thai_mark = (b4 == 0xB8 && (b5 == 0xB1 || (b5 >= 0xB3 && b5 <= 0xBA))) ||
                             (b4 == 0xB9 && b5 >= 0x87 && b5 <= 0x8E);
      if (thai_mark)
        length = 6;
    }
    std::wstring cluster;
    StringUtil::MultiByteToWide(utf8.substr(pos, length), &cluster, CP_UTF8);
    clusters.push_back(cluster);
    pos += length;
  }
  return clusters;
}

std::vector<std::vector<std::wstring>> SplitIntoClusterLines(const std::wstring& text) {
  std::vector<std::vector<std::wstring>> lines;
  // Decided for the whole text, not per line: once any line holds Arabic, a line "ab" also goes
  // through the runs and comes out as "b", "a".
  const bool arabic = ContainsArabic(text);
  for (const std::wstring& line : StringUtil::Split(text, L"\n")) {
    if (arabic) {
      std::vector<std::wstring> runs = ArabicJoiningRuns(line);
      std::reverse(runs.begin(), runs.end());
      lines.push_back(std::move(runs));
    } else {
      lines.push_back(CharacterClusters(line));
    }
  }
  return lines;
}

}  // namespace ui
