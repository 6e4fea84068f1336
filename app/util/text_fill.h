// Filling values into translated texts. A translation comes from a language
// file anyone can edit, so it is never used as a printf format: its
// placeholders are replaced as plain text, and a translation without one is
// shown as it stands.
//
// Stateless; safe on any thread.
#pragma once

#include <string>

namespace TextFill {

// `text` with every occurrence of `from` (not empty) replaced by `to`. The
// replacement is not searched again.
std::wstring ReplaceAll(const std::wstring& text, const std::wstring& from, const std::wstring& to);

// `text` with its first "%ls" or "%s" replaced by `value` and every "%%" turned
// into "%", as printf would show it; anything else after a "%" stays as it is.
std::wstring FillOne(const std::wstring& text, const std::wstring& value);

}  // namespace TextFill
