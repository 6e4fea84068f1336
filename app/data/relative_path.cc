/*
 * Accepts or refuses relative paths as text, then joins the accepted ones to a root and confirms
 * where Windows places the result. IsSafe works on the raw bytes, one segment at a time, and both
 * join functions run it before any conversion. JoinWide then compares the full forms of root and
 * candidate, so the join stands only if both checks agree. The join functions clear their output
 * first and fill it as the last step, which leaves it empty on each refusal.
 */
#include "app/data/relative_path.h"

#include <windows.h>

#include <ctype.h>
#include <stdint.h>
#include <string.h>

#include "app/data/utf8_convert.h"
#include "app/util/launcher_path.h"
#include "app/util/utf8_path.h"

namespace RelativePath {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsWellFormedUtf8(const std::string& text) {
  // Read as unsigned bytes, because a plain char from 0x80 upwards can be negative and would slip
  // past the range tests.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t length;
    uint32_t code;
    // C0 and C1 could only begin overlong forms of ASCII and F5 upwards would pass U+10FFFF, so
    // they end in the last branch together with stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text stops here, before p[i] could read past it.
    if (static_cast<size_t>(end - p) < length)
      return false;
    for (size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80)
        return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    // Two-byte forms need no check, since the least of them, C2 80, already gives 0x80. E0 80 AF,
    // by contrast, decodes to 0x2F, a hidden "/", and is refused as below 0x800.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    p += length;
  }
  return true;
}

bool IsForbiddenByte(unsigned char c) {
  // A zero byte has to be caught by the first test, as strchr would match it only through its
  // terminator. Separators are not listed because the caller has already split on them.
  return c < 0x20 || c == 0x7F || strchr(":<>\"|?*", c) != nullptr;
}

// Only `a` is raised to upper case, so `b` must be given in upper case.
bool EqualsNoCase(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n)
    return false;
  for (size_t i = 0; i < n; ++i) {
    if (toupper(static_cast<unsigned char>(a[i])) != b[i])
      return false;
  }
  return true;
}

// Windows maps these names to devices in every folder, whatever the extension.
bool IsDeviceName(const std::string& segment) {
  // The stem ends at the first dot, not the last: "com1.tar.gz" gives "com1". The loop below then
  // turns the "CON " of "CON .txt" into "CON".
  std::string stem = segment.substr(0, segment.find('.'));
  while (!stem.empty() && stem.back() == ' ')
    stem.pop_back();
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* name : kNames) {
    if (EqualsNoCase(stem, name))
      return true;
  }
  if (stem.size() < 4 ||
      !(EqualsNoCase(stem.substr(0, 3), "COM") || EqualsNoCase(stem.substr(0, 3), "LPT"))) {
    return false;
  }
  // "COM0" to "COM9" are refused here, while "COM10" has five bytes and passes the test below.
  if (stem.size() == 4)
    return stem[3] >= '0' && stem[3] <= '9';
  // Windows also takes the superscript digits one to three (UTF-8 C2 B9, C2 B2, C2 B3).
  return stem.size() == 5 && stem[3] == '\xC2' &&
         (stem[4] == '\xB9' || stem[4] == '\xB2' || stem[4] == '\xB3');
}

bool IsSafeSegment(const std::string& segment) {
  if (segment.empty() || segment == "." || segment == "..")
    return false;
  for (char c : segment) {
    if (IsForbiddenByte(static_cast<unsigned char>(c)))
      return false;
  }
  if (segment.back() == '.' || segment.back() == ' ')
    return false;
  return !IsDeviceName(segment);
}

// Full path of `path`, sized from the length the system reports.
bool FullPath(const std::wstring& path, std::wstring* full) {
  // Without a buffer the call returns the size with the terminator; a call that fits returns the
  // length without it. Hence `length < size` means success, and anything else is a new size to
  // try, up to three times.
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  for (int attempt = 0; size != 0 && attempt < 3; ++attempt) {
    std::wstring buffer(size, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), size, &buffer[0], nullptr);
    if (length == 0)
      return false;
    if (length < size) {
      buffer.resize(length);
      full->swap(buffer);
      return true;
    }
    size = length;
  }
  return false;
}

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
  // The trailing separator keeps "C:\game2\x" from counting as inside "C:\game". Requiring a
  // longer path also excludes the root itself.
  std::wstring prefix = LauncherPath::NormalizePath(folder, true);
  return path.size() > prefix.size() &&
         CompareStringOrdinal(path.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

bool JoinWide(const std::wstring& root, const std::wstring& relative, std::wstring* joined) {
  std::wstring candidate = LauncherPath::NormalizePath(root, true) + relative;
  for (wchar_t& c : candidate) {
    if (c == L'/')
      c = L'\\';
  }
  std::wstring full_root, full_candidate;
  if (root.empty() || !FullPath(root, &full_root) || !FullPath(candidate, &full_candidate) ||
      !StartsWithFolder(full_candidate, full_root)) {
    return false;
  }
  // The full forms serve the comparison only; the caller gets the plain join, which stays relative
  // if `root` was relative.
  joined->swap(candidate);
  return true;
}

}  // namespace

bool IsSafe(const std::string& path) {
  if (path.empty() || path.size() > kMaxLength || !IsWellFormedUtf8(path))
    return false;
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end]))
      ++end;
    // A leading, doubled or trailing separator shows up as an empty segment and is refused: "a/b/"
    // splits into "a", "b" and "".
    if (!IsSafeSegment(path.substr(start, end - start)))
      return false;
    if (end == path.size())
      return true;
    start = end + 1;
  }
}

bool JoinUnderRoot(const std::wstring& root, const std::string& relative, std::wstring* joined) {
  joined->clear();
  std::wstring wide;
  return IsSafe(relative) && TextConvert::Utf8ToWide(relative, &wide) &&
         JoinWide(root, wide, joined);
}

bool JoinUnderRootA(const std::string& root, const std::string& relative, std::string* joined) {
  joined->clear();
  std::wstring wide_root, wide_relative, wide_joined;
  if (!IsSafe(relative) || !FileUtil::Utf8ToWidePath(root, &wide_root) ||
      !FileUtil::Utf8ToWidePath(relative, &wide_relative) ||
      !JoinWide(wide_root, wide_relative, &wide_joined)) {
    return false;
  }
  // The wide strings were needed for the check alone. The result is built again from the narrow
  // inputs, so no conversion back to UTF-8 can alter it.
  std::string candidate = LauncherPath::NormalizePathA(root, true) + relative;
  for (char& c : candidate) {
    if (c == '/')
      c = '\\';
  }
  joined->swap(candidate);
  return true;
}

}  // namespace RelativePath
