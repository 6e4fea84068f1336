/*
 * Reads, writes and deletes values under HKEY_LOCAL_MACHINE, opening and closing the key within
 * each call so that no state is kept between calls. String reads go through QueryWide, and the
 * narrow-string functions convert names and results around it with the ANSI code page. Writing and
 * deleting take a second key path, which is tried only when the first cannot be opened with the
 * access needed. Failed reads come back as false, an empty string or "0", depending on the
 * function.
 */
#include "app/sys/reg_util.h"

#include <windows.h>

#include <vector>

namespace RegUtil {
namespace {

// Added to the access mask of every open, so a 32-bit process is not redirected and paths mean the
// same in either build; the 32-bit branch has to be spelled out as WOW6432Node.
constexpr REGSAM kView = KEY_WOW64_64KEY;

class ScopedKey {
 public:
  ScopedKey() = default;
  ~ScopedKey() {
    if (key_)
      RegCloseKey(key_);
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;

  bool Open(const std::wstring& path, REGSAM access) {
    // Closing an earlier handle first lets one object be opened again, as callers do when they try
    // a fallback path.
    if (key_) {
      RegCloseKey(key_);
      key_ = nullptr;
    }
    if (path.empty())
      return false;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access | kView, &key_) ==
           ERROR_SUCCESS;
  }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ;
}

// Reads a string value whole, sized from the length the registry reports.
bool QueryWide(HKEY key, const std::wstring& name, std::wstring* text) {
  // The size and the data are read by separate calls, so the value can change between them; after
  // three tries that find it larger than the buffer, the read fails.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        !IsStringType(type)) {
      return false;
    }
    // The extra element leaves room for an odd byte count: 9 bytes give 4 + 1 elements, or 10
    // bytes.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    LONG status = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(buffer.data()), &got);
    if (status == ERROR_MORE_DATA)
      continue;  // the value grew in between
    if (status != ERROR_SUCCESS || !IsStringType(type))
      return false;
    // Stored strings need not end in a null, so the scan stops at the first null or at the end of
    // the data received. Eight bytes holding "abcd" without a terminator still give four
    // characters.
    size_t length = 0;
    size_t limit = got / sizeof(wchar_t);
    while (length < limit && buffer[length] != L'\0')
      ++length;
    text->assign(buffer.data(), length);
    return true;
  }
  return false;
}

bool ToWide(const std::string& narrow, std::wstring* wide) {
  wide->clear();
  // An empty name is valid: it converts to an empty wide name, which the registry takes as the
  // key's default value.
  if (narrow.empty())
    return true;
  int n =
      MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
  if (n <= 0)
    return false;
  wide->resize(n);
  return MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), &(*wide)[0],
                             n) == n;
}

std::string ToNarrow(const std::wstring& wide) {
  if (wide.empty())
    return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0)
    return std::string();
  std::string narrow(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &narrow[0], n, nullptr,
                      nullptr);
  return narrow;
}

}  // namespace

bool ReadWideString(const std::wstring& key, const std::wstring& name, std::wstring* data) {
  ScopedKey opened;
  return opened.Open(key, KEY_READ) && QueryWide(opened.Get(), name, data);
}

std::string ReadString(const std::wstring& key, const std::string& name) {
  std::wstring wide_name, text;
  if (!ToWide(name, &wide_name) || !ReadWideString(key, wide_name, &text))
    return std::string();
  return ToNarrow(text);
}

std::string ReadDwordText(const std::wstring& key, const std::string& name) {
  std::wstring wide_name;
  ScopedKey opened;
  if (!ToWide(name, &wide_name) || !opened.Open(key, KEY_READ))
    return "0";
  DWORD type = 0, value = 0, bytes = sizeof(value);
  // A value of another type or size also gives "0", so callers cannot tell a stored zero from a
  // missing or unreadable value.
  if (RegQueryValueExW(opened.Get(), wide_name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
      type != REG_DWORD || bytes != sizeof(value)) {
    return "0";
  }
  return std::to_string(value);
}

int SetStringValue(const std::wstring& key,
                   const std::wstring& fallback,
                   const std::wstring& name,
                   const std::wstring& data) {
  {
    // Comparing first means that read access is enough when the data is already right. QueryWide
    // also accepts REG_EXPAND_SZ, so a value of that type with the same text counts as set. The
    // fallback is not searched when the first key opens but lacks the value.
    ScopedKey reading;
    if (reading.Open(key, KEY_READ) || reading.Open(fallback, KEY_READ)) {
      std::wstring current;
      if (QueryWide(reading.Get(), name, &current) && current == data)
        return kAlreadySet;
    }
  }
  ScopedKey writing;
  if (!writing.Open(key, KEY_SET_VALUE) && !writing.Open(fallback, KEY_SET_VALUE))
    return kSetFailed;
  // The registry expects the terminator to be counted: "ab" is stored as (2 + 1) * 2 = 6 bytes.
  DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  if (RegSetValueExW(writing.Get(), name.c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(data.c_str()), bytes) != ERROR_SUCCESS) {
    return kSetFailed;
  }
  return kWritten;
}

bool DeleteValue(const std::wstring& key, const std::wstring& fallback, const std::wstring& name) {
  ScopedKey opened;
  if (!opened.Open(key, KEY_SET_VALUE) && !opened.Open(fallback, KEY_SET_VALUE))
    return false;
  LONG status = RegDeleteValueW(opened.Get(), name.c_str());
  // A value that was already absent counts as deleted, so repeating the call succeeds.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace RegUtil
