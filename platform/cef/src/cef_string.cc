// UTF-8 <-> UTF-16 for CefString, by hand so that it behaves the same on every
// system code page and never fails: ill-formed input becomes U+FFFD.
#include "include/cef_string.h"

#include <cstdint>
#include <new>
#include <string_view>

namespace {

// Converts text between UTF-8 and UTF-16 and manages the buffers behind CefString. Each converter
// decodes one code point at a time and passes it to the append helper for the other encoding. The
// set and clear functions keep one ownership rule: a string with a dtor owns its buffer, one
// without only borrows it. The move operations lean on this by taking the whole struct over and
// emptying the source.
constexpr uint32_t kReplacement = 0xFFFD;

// The range picks the length, then the bits go out in groups of six. U+20AC takes three bytes: E2
// 82 AC. Surrogates and values above 0x10FFFF are not checked here; the converters must filter
// them first.
void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(uint32_t cp, std::wstring* out) {
  if (cp < 0x10000) {
    out->push_back(static_cast<wchar_t>(cp));
  } else {
    // The 20 bits left are split into two halves of ten: U+1F600 becomes 0xF600, which gives D83D
    // and DE00.
    cp -= 0x10000;
    out->push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

std::string CefUtf16ToUtf8(const std::wstring& utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    uint32_t unit = static_cast<uint16_t>(utf16[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) {
      uint32_t low = static_cast<uint16_t>(utf16[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), &out);
        // Steps over the low half, which the loop's own increment would otherwise visit again as a
        // lone surrogate.
        ++i;
        continue;
      }
    }
    AppendUtf8(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit, &out);
  }
  return out;
}

std::wstring CefUtf8ToUtf16(const std::string& utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const uint8_t lead = static_cast<uint8_t>(utf8[i]);
    int trail = 0;
    uint32_t cp = 0;
    // The smallest code point that needs this length, used below to reject overlong forms: C0 80
    // decodes to 0, under 0x80, and becomes U+FFFD.
    uint32_t min = 0;
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      trail = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      trail = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      trail = 3, cp = lead & 0x07, min = 0x10000;
    } else {
      AppendUtf16(kReplacement, &out);
      ++i;
      continue;
    }
    size_t j = i + 1;
    for (; j < utf8.size() && j <= i + trail; ++j) {
      const uint8_t byte = static_cast<uint8_t>(utf8[j]);
      // The byte that breaks the sequence stays unread and starts the next one: E2 82 41 gives
      // U+FFFD and then the letter A.
      if ((byte & 0xC0) != 0x80)
        break;
      cp = (cp << 6) | (byte & 0x3F);
    }
    // The first test catches sequences cut short by another byte or by the end of the input.
    if (j != i + 1 + trail || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // Skip the lead and the continuation bytes read so far as one bad sequence.
      AppendUtf16(kReplacement, &out);
      i = j;
      continue;
    }
    AppendUtf16(cp, &out);
    i = j;
  }
  return out;
}

namespace {

// Matches the new[] in cef_string_set.
void FreeOwned(wchar_t* str) {
  delete[] str;
}

}  // namespace

// Returns 0 for a null output or a failed allocation, and leaves the output as it was in the
// latter case. Without copy the output borrows src, which must then outlive it. A null src gives
// an empty string and counts as success.
extern "C" int cef_string_set(const wchar_t* src, size_t length, cef_string_t* output, int copy) {
  if (!output)
    return 0;
  wchar_t* text = const_cast<wchar_t*>(src);
  if (copy && src) {
    // Copy first: `src` may be the string's own buffer.
    text = new (std::nothrow) wchar_t[length + 1];
    if (!text)
      return 0;
    std::char_traits<wchar_t>::copy(text, src, length);
    text[length] = L'\0';
  }
  cef_string_clear(output);
  output->str = text;
  output->length = src ? length : 0;
  output->dtor = copy && src ? &FreeOwned : nullptr;
  return 1;
}

extern "C" void cef_string_clear(cef_string_t* str) {
  if (!str)
    return;
  if (str->dtor && str->str)
    str->dtor(str->str);
  // With the fields reset, a second clear finds nothing to free.
  str->str = nullptr;
  str->length = 0;
  str->dtor = nullptr;
}

CefString::CefString(CefString&& other) noexcept {
  // A buffer can be taken over only from the source's own struct; otherwise the text goes through
  // Assign.
  if (other.string_ == &other.own_) {
    own_ = other.own_;
    // Emptied without a clear, since the buffer now belongs to this string and must not be freed
    // twice.
    other.own_ = {nullptr, 0, nullptr};
  } else {
    Assign(other.data(), other.length());
  }
}

CefString& CefString::operator=(const CefString& other) {
  if (this != &other)
    Assign(other.data(), other.length());
  return *this;
}

CefString& CefString::operator=(CefString&& other) noexcept {
  if (this == &other)
    return *this;
  if (string_ == &own_ && other.string_ == &other.own_) {
    // Frees the old buffer, which the next line would otherwise leak.
    cef_string_clear(&own_);
    own_ = other.own_;
    other.own_ = {nullptr, 0, nullptr};
  } else {
    Assign(other.data(), other.length());
  }
  return *this;
}

int CefString::compare(const CefString& other) const {
  // The views carry their lengths, so embedded null characters take part in the comparison.
  return std::wstring_view(data(), length()).compare(std::wstring_view(other.data(), other.length()));
}

std::string CefString::ToString() const {
  return CefUtf16ToUtf8(ToWString());
}

void CefString::FromString(const std::string& utf8) {
  FromWString(CefUtf8ToUtf16(utf8));
}
