// How the launcher core finds the text of a language text id ("STRING_...")
// of the current language: the override texts of the skin's common
// configuration first, then the source that the UI thread installs (the UI
// framework's language table). Until a source is installed, and in tools, an
// id without an override has an empty text.
//
// Process-wide; every function is safe on any thread. The texts are copied
// out under a lock, so thread 1 can read them while thread 0 replaces them.
// The installed source is called outside that lock and must itself be safe to
// call from both application threads.
#pragma once

#include <functional>
#include <string>

namespace LanguageText {

using Source = std::function<std::wstring(const std::wstring& id)>;

// Installs `source` (empty removes it).
void SetSource(Source source);

// The text of `id`; empty when it has none.
std::wstring Get(const std::wstring& id);

// Override texts that take the place of the source's text of an id. A
// language reload forgets them (ClearOverrides); the common configuration,
// read after every reload, sets them again.
void SetOverride(const std::wstring& id, const std::wstring& text);
void ClearOverrides();

}  // namespace LanguageText
