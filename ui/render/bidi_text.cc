#include "ui/render/bidi_text.h"

#include <algorithm>
#include <vector>


namespace ui {
namespace {

// The Arabic combining marks: vowel signs, shadda, sukun, Quranic marks.
bool IsArabicMark(wchar_t c) {
  return c == 0x0610 || (c >= 0x0612 && c <= 0x0615) || (c >= 0x064B && c <= 0x065F) ||
         c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E4) ||
         c == 0x06E7 || c == 0x06E8 || (c >= 0x06EA && c <= 0x06ED);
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
  if (IsArabicMark(c) ||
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

namespace {

// The line's clusters (a base character with the marks after it), each with
// its resolved embedding level.
std::vector<Cluster> LeveledClusters(const std::wstring& line) {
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
  return clusters;
}

}  // namespace

std::vector<int> BidiLevels(const std::wstring& line) {
  std::vector<int> levels;
  levels.reserve(line.size());
  for (const Cluster& cluster : LeveledClusters(line))
    levels.insert(levels.end(), cluster.text.size(), cluster.level);
  return levels;
}

}  // namespace ui
