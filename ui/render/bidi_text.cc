#include "ui/render/bidi_text.h"

#include <algorithm>
#include <vector>

#include "ui/render/text_runs.h"

namespace ui {
namespace {

constexpr wchar_t kTatweel = 0x0640;
constexpr wchar_t kLam = 0x0644;

bool JoinsNext(const ArabicLetterForms* letter) {
  return letter && (letter->initial != 0 || letter->letter == kTatweel);
}

bool JoinsPrevious(const ArabicLetterForms* letter) {
  return letter && (letter->final != 0 || letter->letter == kTatweel);
}

// The lam-alef ligature's isolated form for the alef after a lam (its final
// form is the next code), 0 for any other character.
wchar_t LamAlefLigature(wchar_t alef) {
  switch (alef) {
    case 0x0622:
      return 0xFEF5;
    case 0x0623:
      return 0xFEF7;
    case 0x0625:
      return 0xFEF9;
    case 0x0627:
      return 0xFEFB;
    default:
      return 0;
  }
}

// The letter before `i` with the marks in between looked through, or null.
const ArabicLetterForms* PreviousLetter(const std::wstring& line, size_t i) {
  while (i > 0) {
    --i;
    if (!IsArabicTransparentMark(line[i]))
      return FindArabicLetter(line[i]);
  }
  return nullptr;
}

// The index of the first character after `i` that is no mark (line size
// when there is none).
size_t NextNonMark(const std::wstring& line, size_t i) {
  size_t j = i + 1;
  while (j < line.size() && IsArabicTransparentMark(line[j]))
    ++j;
  return j;
}

wchar_t Mirrored(wchar_t c) {
  switch (c) {
    case L'(':
      return L')';
    case L')':
      return L'(';
    case L'[':
      return L']';
    case L']':
      return L'[';
    case L'{':
      return L'}';
    case L'}':
      return L'{';
    case L'<':
      return L'>';
    case L'>':
      return L'<';
    case 0x00AB:
      return 0x00BB;
    case 0x00BB:
      return 0x00AB;
    default:
      return c;
  }
}

bool IsSpace(wchar_t c) {
  return c == L' ' || c == L'\t' || c == 0x00A0;
}

struct Cluster {
  std::wstring text;
  BidiClass bidi;
  int level = 0;
};

}  // namespace

bool IsRightToLeftScriptChar(wchar_t c) {
  return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF) ||
         (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB1D && c <= 0xFB4F) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFE);
}

bool ContainsRightToLeft(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), IsRightToLeftScriptChar);
}

BidiClass ClassifyBidi(wchar_t c) {
  if ((c >= L'0' && c <= L'9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))
    return BidiClass::kNumber;
  if (IsArabicTransparentMark(c) ||
      (c >= 0x0591 && c <= 0x05C7 && c != 0x05BE && c != 0x05C0 && c != 0x05C3 && c != 0x05C6))
    return BidiClass::kMark;
  if (IsRightToLeftScriptChar(c)) {
    // Punctuation of the Arabic block (comma, semicolon, question mark) and
    // the signs before numbers behave as neutrals.
    if (c == 0x060C || c == 0x061B || c == 0x061F || (c >= 0x0600 && c <= 0x0605) || c == 0x066A ||
        c == 0x066B || c == 0x066C)
      return BidiClass::kNeutral;
    return BidiClass::kRightToLeft;
  }
  if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == 0x00AA || c == 0x00B5 ||
      c == 0x00BA || (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7) ||
      (c >= 0x0370 && c <= 0x052F) || (c >= 0x0E01 && c <= 0x0E5B) ||
      (c >= 0x1E00 && c <= 0x1FFF) || (c >= 0x3040 && c <= 0x9FFF) ||
      (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
      (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
    return BidiClass::kLeftToRight;
  return BidiClass::kNeutral;
}

bool FirstStrongIsRightToLeft(const std::wstring& text) {
  for (wchar_t c : text) {
    const BidiClass bidi = ClassifyBidi(c);
    if (bidi == BidiClass::kRightToLeft)
      return true;
    if (bidi == BidiClass::kLeftToRight)
      return false;
  }
  return false;
}

std::wstring ArabicPresentationForms(const std::wstring& line) {
  std::wstring shaped;
  shaped.reserve(line.size());
  size_t i = 0;
  while (i < line.size()) {
    const ArabicLetterForms* letter = FindArabicLetter(line[i]);
    if (!letter) {
      shaped += line[i++];
      continue;
    }
    const bool joined_before = JoinsNext(PreviousLetter(line, i)) && JoinsPrevious(letter);
    const size_t next_index = NextNonMark(line, i);
    const ArabicLetterForms* next =
        next_index < line.size() ? FindArabicLetter(line[next_index]) : nullptr;
    const wchar_t ligature = letter->letter == kLam && next ? LamAlefLigature(next->letter) : 0;
    if (ligature) {
      shaped += static_cast<wchar_t>(ligature + (joined_before ? 1 : 0));
      // The lam's marks ride on the ligature; the alef's follow it.
      shaped.append(line, i + 1, next_index - i - 1);
      i = next_index + 1;
      continue;
    }
    const bool joined_after = JoinsNext(letter) && JoinsPrevious(next);
    wchar_t form = letter->isolated;
    if (joined_before && joined_after && letter->medial)
      form = letter->medial;
    else if (joined_before && letter->final)
      form = letter->final;
    else if (joined_after && letter->initial)
      form = letter->initial;
    shaped += form ? form : letter->letter;
    ++i;
  }
  return shaped;
}

std::wstring VisualOrderLine(const std::wstring& line) {
  // Base characters with the marks after them.
  std::vector<Cluster> clusters;
  for (wchar_t c : line) {
    const BidiClass bidi = ClassifyBidi(c);
    if (bidi == BidiClass::kMark && !clusters.empty()) {
      clusters.back().text += c;
      continue;
    }
    clusters.push_back(
        Cluster{std::wstring(1, c), bidi == BidiClass::kMark ? BidiClass::kNeutral : bidi});
  }
  const bool rtl = FirstStrongIsRightToLeft(line);
  const int base = rtl ? 1 : 0;
  // Direction each cluster counts as for its neighbours: true right to left.
  // Numbers follow the letter before them: after a left-to-right letter they
  // read as part of it, else as a right-to-left number.
  std::vector<int> strong(clusters.size(), -1);  // -1 neutral, 0 LTR, 1 RTL
  int previous = base;
  for (size_t i = 0; i < clusters.size(); ++i) {
    switch (clusters[i].bidi) {
      case BidiClass::kRightToLeft:
        strong[i] = previous = 1;
        clusters[i].level = 1;
        break;
      case BidiClass::kLeftToRight:
        strong[i] = previous = 0;
        clusters[i].level = rtl ? 2 : 0;
        break;
      case BidiClass::kNumber:
        strong[i] = previous == 0 ? 0 : 1;
        clusters[i].level = (rtl || previous == 1) ? 2 : 0;
        break;
      default:
        break;
    }
  }
  // Neutrals: the direction on both sides when it agrees, else the
  // paragraph's; whitespace at the end of the line takes the paragraph's.
  for (size_t i = 0; i < clusters.size();) {
    if (strong[i] != -1) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < clusters.size() && strong[end] == -1)
      ++end;
    const int before = i == 0 ? base : strong[i - 1];
    const int after = end == clusters.size() ? base : strong[end];
    const int direction = before == after ? before : base;
    const int level = direction == 1 ? 1 : (rtl ? 2 : 0);
    for (size_t k = i; k < end; ++k)
      clusters[k].level = level;
    i = end;
  }
  for (size_t i = clusters.size(); i > 0 && strong[i - 1] == -1 && IsSpace(clusters[i - 1].text[0]);
       --i) {
    clusters[i - 1].level = base;
  }
  // Reverse every run at or above each level, highest first.
  int highest = 0;
  for (const Cluster& cluster : clusters)
    highest = std::max(highest, cluster.level);
  for (int level = highest; level >= 1; --level) {
    for (size_t i = 0; i < clusters.size();) {
      if (clusters[i].level < level) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < clusters.size() && clusters[end].level >= level)
        ++end;
      std::reverse(clusters.begin() + i, clusters.begin() + end);
      i = end;
    }
  }
  std::wstring visual;
  visual.reserve(line.size());
  for (Cluster& cluster : clusters) {
    if (cluster.level % 2 == 1)
      cluster.text[0] = Mirrored(cluster.text[0]);
    visual += cluster.text;
  }
  return visual;
}

std::wstring ShapedVisualText(const std::wstring& text) {
  std::wstring result;
  size_t start = 0;
  while (true) {
    const size_t feed = text.find(L'\n', start);
    const std::wstring line =
        text.substr(start, feed == std::wstring::npos ? std::wstring::npos : feed - start);
    result += VisualOrderLine(ArabicPresentationForms(line));
    if (feed == std::wstring::npos)
      break;
    result += L'\n';
    start = feed + 1;
  }
  return result;
}

}  // namespace ui
