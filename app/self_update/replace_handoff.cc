#include "app/self_update/replace_handoff.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <cwctype>

namespace {

constexpr wchar_t kStartWantedPrefix[] = L"_TVL_REPLACE_START_";
constexpr wchar_t kClosingPrefix[] = L"_TVL_REPLACE_CLOSING_";

HANDLE CreateManualResetEvent(const std::wstring& name) {
  return ::CreateEventW(nullptr, TRUE, FALSE, name.c_str());
}

HANDLE OpenEventByName(const std::wstring& name) {
  return ::OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name.c_str());
}

bool IsSet(HANDLE event) {
  return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

}  // namespace

namespace ReplaceHandoff {

std::wstring EventName(const wchar_t* prefix, const std::wstring& folder) {
  // One spelling per folder: the case and the separators of the path do not
  // matter on Windows, so they must not make two names.
  std::wstring key = folder;
  for (wchar_t& c : key)
    c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
  while (!key.empty() && key.back() == L'\\')
    key.pop_back();
  uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (wchar_t c : key) {
    hash ^= static_cast<uint16_t>(c);
    hash *= 1099511628211ull;
  }
  wchar_t digits[17] = {};
  std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return std::wstring(prefix) + digits;
}

}  // namespace ReplaceHandoff

ReplaceRunMarker::ReplaceRunMarker(const std::wstring& folder)
    : start_wanted_(CreateManualResetEvent(ReplaceHandoff::EventName(kStartWantedPrefix, folder))),
      closing_(CreateManualResetEvent(ReplaceHandoff::EventName(kClosingPrefix, folder))) {}

bool ReplaceRunMarker::CloseAndTakeStartRequest() {
  if (closing_.IsValid())
    ::SetEvent(closing_.Get());
  return start_wanted_.IsValid() && IsSet(start_wanted_.Get());
}

bool HandStartToReplacementRun(const std::wstring& folder) {
  pbase::ScopedWinHandle start_wanted(
      OpenEventByName(ReplaceHandoff::EventName(kStartWantedPrefix, folder)));
  if (!start_wanted.IsValid())
    return false;
  pbase::ScopedWinHandle closing(
      OpenEventByName(ReplaceHandoff::EventName(kClosingPrefix, folder)));
  ::SetEvent(start_wanted.Get());
  // Not closing yet: the run reads the request after it marks itself closing,
  // so it is certain to see it.
  return closing.IsValid() && !IsSet(closing.Get());
}

bool ReplacementRunUnderWay(const std::wstring& folder) {
  pbase::ScopedWinHandle start_wanted(
      OpenEventByName(ReplaceHandoff::EventName(kStartWantedPrefix, folder)));
  return start_wanted.IsValid();
}
