// The texts the asset and pre-download pages write from the figures the
// update pipeline reports: byte counts, speeds, remaining times, percentages
// and the download page's info line. Plain functions of their inputs, so the
// number formats are checked without a window.
//
// A translation comes from a language file anyone can edit, so it is never a
// printf format: its one "%ls" is replaced as plain text (TextFill). The
// number parts themselves are our own formats. Results are cut to the lengths
// the labels have always been written with (31 characters for a figure, 259
// for a label text, 63 for a pre-download percent).
//
// Stateless; thread 0 calls them, but they are safe anywhere.
#pragma once

#include <stdint.h>

#include <string>

namespace MainComponents {

// The language index whose percent sign stands before the number (Turkish).
constexpr int32_t kPercentFirstLanguage = 10;

// A byte count as the player reads it: "%5.2fG" of n/2^30 from 2^30 up,
// "%5.2fM" of n/2^20 from 2^20 up, else "%5.2fKB" of n/2^10. The division is
// done in single precision, as the figures have always been shown, so a
// count just under a unit boundary rounds to the next value ("1024.00KB").
std::wstring FormatSizeText(uint64_t bytes);

// Remaining seconds as "hh:mm:ss"; the hours are not capped (100 hours give
// "100:00:00"). Negative counts show as zero.
std::wstring FormatTimeText(int32_t seconds);

// The percent part of the download page's info line:
// "%5.2f%% (done/total)", or "%%%5.2f (done/total)" when the percent sign
// comes first in the language.
std::wstring FormatPercentPart(int64_t done, int64_t total, int32_t language_index);

// The text id of the info line's template: the launcher's own update while a
// launcher-phase state runs, the game's resources otherwise (no state, or the
// game phase). `state_type` 0 means no state.
const wchar_t* DownloadTemplateId(int32_t state_type, int32_t state_phase);

// `translation` with its placeholder replaced by `value` and the result cut
// to a label's 259 characters.
std::wstring FillLabelText(const std::wstring& translation, const std::wstring& value);

// The check page's file count: empty for w = 0, else "(done/total)" of the
// low 16 bits and the next 16 bits of w's low 32 bits, both unsigned.
std::wstring FormatCheckCount(uint64_t w);

// The pre-download percent: "%d%%" of done/total*100 truncated, or "%%%d"
// when the percent sign comes first. Empty when total is 0 or less.
std::wstring FormatPreDownloadPercent(int64_t done, int64_t total, int32_t language_index);

// The pre-download progress bar's value: done/total*100 in single precision,
// 100 when total is 0 or less.
double PreDownloadBarValue(int64_t done, int64_t total);

}  // namespace MainComponents
