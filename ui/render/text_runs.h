// How decorated text with character spacing is cut into lines of clusters,
// each cluster drawn as one piece: Arabic lines into joining runs (letters
// that connect stay together, stored last run first for right-to-left
// drawing), all other text into characters, with a Thai consonant kept
// together with the one vowel or tone mark above or below it. Plain
// functions over UTF-16 text, no device context.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace ui {

// One letter of the Arabic letter table and its presentation forms (0 where
// the letter has no such form).
struct ArabicLetterForms {
  wchar_t letter;
  wchar_t isolated;
  wchar_t initial;
  wchar_t medial;
  wchar_t final;
};

// The 37 letters U+0621-U+063A and U+0640-U+064A, in that order.
const std::vector<ArabicLetterForms>& ArabicLetterTable();
// The letter's forms, or null for a character outside the table.
const ArabicLetterForms* FindArabicLetter(wchar_t c);
// The 39 combining marks that joining looks through.
bool IsArabicTransparentMark(wchar_t c);

// A character of U+0600-U+06FF or U+0750-U+077F anywhere.
bool ContainsArabic(const std::wstring& text);

// The joining runs of one line, in text order; their concatenation is the
// line. A letter joins the next letter (marks skipped) when it has an
// initial form and the next has a medial or final form or is U+0640; lam
// followed by an alef ends its run after the alef; marks stay with the run
// before them; any other character is a run of its own.
std::vector<std::wstring> ArabicJoiningRuns(const std::wstring& line);

// The clusters of one line cut by UTF-8 lead bytes: a character each, a
// Thai character joined with a following U+0E31, U+0E33-U+0E3A or
// U+0E47-U+0E4E. Bytes of a character cut short at the end are dropped.
std::vector<std::wstring> CharacterClusters(const std::wstring& line);

// The text at line feeds (empty lines dropped) into lines of clusters: with
// Arabic anywhere in it, every line's joining runs in reverse order; else
// every line's character clusters in order.
std::vector<std::vector<std::wstring>> SplitIntoClusterLines(const std::wstring& text);

}  // namespace ui
