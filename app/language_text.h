// How the launcher core finds the text of a language text id ("STRING_...")
// of the current language: through the source that the UI thread installs
// (the UI framework's language table, which also holds the override texts of
// the skin's common configuration). Until a source is installed, and in
// tools, every id has an empty text.
//
// Process-wide; every function is safe on any thread. The installed source is
// called outside the lock that guards it and must itself be safe to call from
// both application threads.
#pragma once

#include <functional>
#include <string>

namespace LanguageText {

using Source = std::function<std::wstring(const std::wstring& id)>;

// Installs `source` (empty removes it).
void SetSource(Source source);

// The text of `id`; empty when it has none.
std::wstring Get(const std::wstring& id);

}  // namespace LanguageText
