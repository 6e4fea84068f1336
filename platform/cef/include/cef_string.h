// The runtime's string: UTF-16 text (a std::wstring on Windows) that converts
// to and from UTF-8 at the edges.
//
// Conversions never throw: an ill-formed UTF-8 or UTF-16 sequence becomes
// U+FFFD. A value type; no thread affinity.
#pragma once

#include <string>
#include <vector>

class CefString {
 public:
  CefString() = default;
  CefString(const std::wstring& s) : str_(s) {}             // NOLINT: implicit like the runtime's.
  CefString(std::wstring&& s) : str_(std::move(s)) {}       // NOLINT
  CefString(const wchar_t* s) : str_(s ? s : L"") {}        // NOLINT
  CefString(const std::string& utf8) { FromString(utf8); }  // NOLINT
  CefString(const char* utf8) { FromString(utf8 ? std::string(utf8) : std::string()); }  // NOLINT

  // UTF-8 form.
  std::string ToString() const;
  std::wstring ToWString() const { return str_; }
  const std::wstring& str() const { return str_; }

  void FromString(const std::string& utf8);
  void FromWString(const std::wstring& s) { str_ = s; }

  operator std::wstring() const { return str_; }  // NOLINT: implicit like the runtime's.

  const wchar_t* c_str() const { return str_.c_str(); }
  size_t length() const { return str_.length(); }
  size_t size() const { return str_.size(); }
  bool empty() const { return str_.empty(); }
  void clear() { str_.clear(); }

  // Code-unit order, as the runtime compares its strings (the empty one first).
  int compare(const CefString& other) const { return str_.compare(other.str_); }

  friend bool operator==(const CefString& a, const CefString& b) { return a.str_ == b.str_; }
  friend bool operator!=(const CefString& a, const CefString& b) { return a.str_ != b.str_; }
  friend bool operator<(const CefString& a, const CefString& b) { return a.str_ < b.str_; }

 private:
  std::wstring str_;
};

using CefStringList = std::vector<CefString>;

// Plain conversions behind CefString, usable on their own.
std::string CefUtf16ToUtf8(const std::wstring& utf16);
std::wstring CefUtf8ToUtf16(const std::string& utf8);
