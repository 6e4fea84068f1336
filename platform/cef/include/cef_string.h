// The runtime's string: UTF-16 text (wchar_t on Windows) that converts to and
// from UTF-8 at the edges.
//
// Records handed to the runtime (settings) hold strings in their C form,
// `cef_string_t`: a buffer, its length and the function that frees it. A
// CefString either owns such a string or is attached to one inside a record
// (CefString(&settings.cache_path) = L"..."), in which case reading and
// assigning go to the record's string; the record frees it (cef_string_clear).
//
// Conversions never throw: an ill-formed UTF-8 or UTF-16 sequence becomes
// U+FFFD. A value type; no thread affinity.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

extern "C" {

typedef struct _cef_string_t {
  wchar_t* str;
  size_t length;
  void (*dtor)(wchar_t* str);
} cef_string_t;

// Sets `output` to `length` units of `src`: copied (and freed by the string)
// when `copy`, otherwise referenced (the caller keeps the buffer alive).
int cef_string_set(const wchar_t* src, size_t length, cef_string_t* output, int copy);
// Frees what `str` owns and empties it.
void cef_string_clear(cef_string_t* str);

}  // extern "C"

class CefString {
 public:
  CefString() = default;
  CefString(const CefString& other) { Assign(other.data(), other.length()); }
  CefString(CefString&& other) noexcept;
  CefString(const std::wstring& s) { Assign(s.data(), s.size()); }  // NOLINT: implicit like the runtime's.
  CefString(const wchar_t* s) { Assign(s, s ? std::char_traits<wchar_t>::length(s) : 0); }  // NOLINT
  CefString(const std::string& utf8) { FromString(utf8); }  // NOLINT
  CefString(const char* utf8) { FromString(utf8 ? std::string(utf8) : std::string()); }  // NOLINT
  // Attaches to a string inside a record; the record keeps owning it.
  explicit CefString(cef_string_t* attached) : string_(attached ? attached : &own_) {}
  ~CefString() { cef_string_clear(&own_); }

  // Assignment writes the text into the string this one stands for (the
  // record's string when attached).
  CefString& operator=(const CefString& other);
  CefString& operator=(CefString&& other) noexcept;

  // UTF-8 form.
  std::string ToString() const;
  std::wstring ToWString() const { return std::wstring(data(), length()); }

  void FromString(const std::string& utf8);
  void FromWString(const std::wstring& s) { Assign(s.data(), s.size()); }

  operator std::wstring() const { return ToWString(); }  // NOLINT: implicit like the runtime's.

  // Never null; terminated.
  const wchar_t* c_str() const { return string_->str ? string_->str : L""; }
  size_t length() const { return string_->length; }
  size_t size() const { return string_->length; }
  bool empty() const { return string_->length == 0; }
  void clear() { cef_string_clear(string_); }

  // Code-unit order, as the runtime compares its strings (the empty one first).
  int compare(const CefString& other) const;

  friend bool operator==(const CefString& a, const CefString& b) { return a.compare(b) == 0; }
  friend bool operator!=(const CefString& a, const CefString& b) { return a.compare(b) != 0; }
  friend bool operator<(const CefString& a, const CefString& b) { return a.compare(b) < 0; }

 private:
  const wchar_t* data() const { return c_str(); }
  void Assign(const wchar_t* src, size_t length) { cef_string_set(src, length, string_, 1); }

  cef_string_t own_ = {nullptr, 0, nullptr};
  cef_string_t* string_ = &own_;
};

using CefStringList = std::vector<CefString>;

// Plain conversions behind CefString, usable on their own.
std::string CefUtf16ToUtf8(const std::wstring& utf16);
std::wstring CefUtf8ToUtf16(const std::string& utf8);
