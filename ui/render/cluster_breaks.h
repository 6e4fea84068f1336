// Where a line of text may be cut without tearing a character apart: the
// text layout wraps and trims only at these places. A user-perceived
// character (a cluster) is a code point (a surrogate pair being one) with
// everything that extends it: combining marks (Arabic vowel signs, Thai
// vowels and tone marks, accents), variation selectors, zero-width joiners
// and non-joiners, emoji skin tones and tags, Hangul vowel and final jamo;
// the code point after a zero-width joiner, a Hangul leading jamo's
// syllable and the second of a pair of flag letters belong to it too.
// Uniscribe shapes a cluster as a unit: a piece of one (a mark with no
// letter, half a surrogate pair) is no text to measure or draw on its own.
//
// Plain functions over UTF-16 text, any thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace ui {

// Whether `code_point` extends the cluster before it.
bool ExtendsCluster(uint32_t code_point);

// Whether `text` may be cut just before `text[index]`: always at 0 and at
// the end (and beyond), never inside a cluster.
bool IsClusterBoundary(const std::wstring& text, size_t index);

// The first boundary after `index` (the end of the text at most).
size_t NextClusterBoundary(const std::wstring& text, size_t index);

// The last boundary at or before `index` (0 at least; the end of the text
// for an index beyond it).
size_t ClusterBoundaryAtOrBefore(const std::wstring& text, size_t index);

}  // namespace ui
