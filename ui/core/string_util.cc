/*
 * Converts, trims, splits, replaces and formats strings on top of the Win32 conversion calls and
 * the Windows runtime's formatter. The conversions share one pattern: ask for the length, size the
 * output, convert, and empty the output if the second call disagrees with the first. Replacement
 * is one template behind a wide and a narrow entry point. Formatting tries a stack buffer first
 * and moves to growing heap buffers only when that is not enough.
 */
#include "ui/core/string_util.h"

#include <windows.h>

#include <limits.h>
#include <stdio.h>
#include <wchar.h>

#include <memory>

namespace ui {
namespace {

bool IsBlank(wchar_t c) {
  return c <= 29 || c == 32;
}

constexpr size_t kFirstFormatBuffer = 1024;
// Counted in characters, not bytes; it ends the doubling for a format that fails at every size.
constexpr size_t kLargestFormatBuffer = size_t{1} << 25;

// msvcrt's formatter, called by name: with libstdc++'s ANSI stdio the plain
// names would read "%s" as a narrow string and misread every wide argument.
int FormatWindowsStyle(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
  return ::_vsnwprintf(buffer, count, format, args);
}

template <typename String>
int ReplaceAllIn(const String& find, const String& replacement, String& text) {
  // An empty search string matches at every position without advancing, so the counting loop below
  // would not end.
  if (find.empty() || text.size() < find.size())
    return 0;
  // Counting first lets the result be built with one allocation, whether it
  // grows or shrinks.
  int count = 0;
  for (size_t at = text.find(find); at != String::npos; at = text.find(find, at + find.size()))
    ++count;
  if (count == 0)
    return 0;
  String result;
  // The subtraction cannot wrap, since the counted matches do not overlap and all lie inside the
  // text. Replacing "ab" by "x" in "abcab" reserves 5 - 4 + 2 = 3 characters.
  result.reserve(text.size() - count * find.size() + count * replacement.size());
  size_t from = 0;
  // The search runs over the untouched text while the result grows apart from it, so a replacement
  // containing the search string is not matched again: "a" to "aa" turns "aba" into "aabaa" and
  // returns 2.
  for (size_t at = text.find(find); at != String::npos; at = text.find(find, from)) {
    result.append(text, from, at - from);
    result += replacement;
    from = at + find.size();
  }
  result.append(text, from, String::npos);
  text.swap(result);
  return count;
}

}  // namespace

bool StringUtil::Utf8ToWide(const char* utf8, std::wstring* wide) {
  wide->clear();
  if (!utf8 || !*utf8)
    return true;
  // Passing -1 makes the call read up to the terminator and count it in the length, so even a
  // successful conversion of nothing would report 1.
  int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (length < 1)
    return false;
  wide->resize(static_cast<size_t>(length));
  if (::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &(*wide)[0], length) != length) {
    wide->clear();
    return false;
  }
  // Drops the terminator that the conversion wrote, which would otherwise count as part of the
  // string.
  wide->resize(static_cast<size_t>(length) - 1);
  return true;
}

bool StringUtil::WideToUtf8(const wchar_t* wide, std::string* utf8) {
  utf8->clear();
  if (!wide || !*wide)
    return true;
  int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length < 1)
    return false;
  utf8->resize(static_cast<size_t>(length));
  if (::WideCharToMultiByte(CP_UTF8, 0, wide, -1, &(*utf8)[0], length, nullptr, nullptr) !=
      length) {
    utf8->clear();
    return false;
  }
  utf8->resize(static_cast<size_t>(length) - 1);
  return true;
}

bool StringUtil::MultiByteToWide(const std::string& narrow,
                                 std::wstring* wide,
                                 unsigned code_page) {
  wide->clear();
  // The Win32 call takes an int length, so a longer input is not converted and leaves the output
  // empty.
  if (narrow.empty() || narrow.size() > INT_MAX)
    return true;
  const int in_length = static_cast<int>(narrow.size());
  // With an explicit length no terminator is counted or written, so the result needs no shortening
  // afterwards.
  int length = ::MultiByteToWideChar(code_page, 0, narrow.data(), in_length, nullptr, 0);
  if (length < 1)
    return true;
  wide->resize(static_cast<size_t>(length));
  if (::MultiByteToWideChar(code_page, 0, narrow.data(), in_length, &(*wide)[0], length) != length)
    wide->clear();
  return true;
}

bool StringUtil::WideToMultiByte(const std::wstring& wide,
                                 std::string* narrow,
                                 unsigned code_page) {
  narrow->clear();
  if (wide.empty() || wide.size() > INT_MAX)
    return true;
  const int in_length = static_cast<int>(wide.size());
  int length =
      ::WideCharToMultiByte(code_page, 0, wide.data(), in_length, nullptr, 0, nullptr, nullptr);
  if (length < 1)
    return true;
  narrow->resize(static_cast<size_t>(length));
  if (::WideCharToMultiByte(code_page, 0, wide.data(), in_length, &(*narrow)[0], length, nullptr,
                            nullptr) != length) {
    narrow->clear();
  }
  return true;
}

void StringUtil::TrimLeft(std::wstring& text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first]))
    ++first;
  // One erase after the scan moves the remaining text once; for an all-blank text it removes
  // everything.
  text.erase(0, first);
}

std::wstring& StringUtil::TrimRight(std::wstring& text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1]))
    --end;
  text.erase(end);
  return text;
}

std::vector<std::wstring> StringUtil::Split(const std::wstring& text,
                                            const std::wstring& separators) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = separators.empty() ? std::wstring::npos : text.find_first_of(separators, start);
    // Without this, the step past the separator would wrap npos round to 0 and the loop would
    // start over. For ",a,,b" split at "," the pieces are "a" and "b", and the last step puts
    // start at 6, past the end.
    if (end == std::wstring::npos)
      end = text.size();
    if (end > start)
      pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

int StringUtil::ReplaceAll(const std::wstring& find,
                           const std::wstring& replacement,
                           std::wstring& text) {
  return ReplaceAllIn(find, replacement, text);
}

int StringUtil::ReplaceAllNarrow(const std::string& find,
                                 const std::string& replacement,
                                 std::string& text) {
  return ReplaceAllIn(find, replacement, text);
}

std::wstring StringUtil::Printf(const wchar_t* format, ...) {
  std::wstring output;
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args, &output);
  va_end(args);
  return output;
}

// Appends to what the output already holds, and leaves it unchanged when the format is null, an
// allocation fails or no buffer size succeeds.
void StringUtil::AppendFormatV(const wchar_t* format, va_list args, std::wstring* output) {
  if (!format)
    return;
  wchar_t stack_buffer[kFirstFormatBuffer];
  va_list copy;
  // Formatting uses up a va_list, so each attempt works on its own copy and args stays fresh for
  // the next.
  va_copy(copy, args);
  int written = FormatWindowsStyle(stack_buffer, kFirstFormatBuffer, format, copy);
  va_end(copy);
  // The formatter returns the full count, with no terminator written, when the text exactly fills
  // the buffer. A 1024-character result therefore goes on to the 2048 buffer.
  if (written >= 0 && static_cast<size_t>(written) < kFirstFormatBuffer) {
    output->append(stack_buffer, static_cast<size_t>(written));
    return;
  }
  // The legacy formatter reports -1 both for "does not fit" and for a bad
  // format, so a larger buffer is the only way to tell them apart.
  for (size_t size = kFirstFormatBuffer * 2; size <= kLargestFormatBuffer; size *= 2) {
    // The nothrow form is what makes the null test below meaningful; plain new would throw
    // instead.
    std::unique_ptr<wchar_t[]> buffer(new (std::nothrow) wchar_t[size]);
    if (!buffer)
      return;
    va_copy(copy, args);
    written = FormatWindowsStyle(buffer.get(), size, format, copy);
    va_end(copy);
    if (written >= 0 && static_cast<size_t>(written) < size) {
      output->append(buffer.get(), static_cast<size_t>(written));
      return;
    }
  }
}

}  // namespace ui
