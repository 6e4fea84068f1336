// Text helpers shared by the UI framework and the launcher: conversions
// between UTF-8, the system code page and UTF-16, trimming, splitting,
// replace-all and printf-style formatting into a wide string.
//
// Stateless and reentrant; safe on any thread. Every output argument is
// emptied before the work starts.
#pragma once

#include <stdarg.h>

#include <string>
#include <vector>

namespace ui {

class StringUtil {
 public:
  // Zero-terminated input, converted up to the terminator. False (output
  // empty) when the conversion fails; empty input is a success.
  static bool Utf8ToWide(const char* utf8, std::wstring* wide);
  static bool WideToUtf8(const wchar_t* wide, std::string* utf8);

  // Converts exactly the given string, embedded zero characters included.
  // `code_page` is 65001 (UTF-8) or 0 (the system's ANSI code page). Always
  // true; a failed conversion leaves the output empty.
  static bool MultiByteToWide(const std::string& narrow, std::wstring* wide, unsigned code_page);
  static bool WideToMultiByte(const std::wstring& wide, std::string* narrow, unsigned code_page);

  // Blanks are the code units 0 to 29 and 32; 30 and 31 are kept.
  static void TrimLeft(std::wstring& text);
  static std::wstring& TrimRight(std::wstring& text);

  // The non-empty pieces of `text` between characters of `separators`.
  static std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& separators);

  // Replaces every non-overlapping occurrence of `find`, left to right, and
  // returns how many there were. An empty `find` changes nothing.
  static int ReplaceAll(const std::wstring& find,
                        const std::wstring& replacement,
                        std::wstring& text);
  static int ReplaceAllNarrow(const std::string& find,
                              const std::string& replacement,
                              std::string& text);

  // Formats with the Windows runtime's rules, where "%s" in a wide format is a
  // wide string (as "%ls" is) and "%S" a narrow one, whatever printf flavour
  // the rest of the build uses. Results beyond 2^25 characters are dropped.
  static std::wstring Printf(const wchar_t* format, ...);
  static void AppendFormatV(const wchar_t* format, va_list args, std::wstring* output);
};

}  // namespace ui
