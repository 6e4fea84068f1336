/*
 * Stateless checks on storage size, URL scheme and frame size, decided from the arguments and
 * fixed limits.
 */
#include "browser/handler_policies.h"

namespace pux_comp {

bool IsQuotaAllowed(int64_t new_size) {
  return new_size <= kPageStorageQuotaBytes;
}

namespace {

// Whether `url` starts with `scheme` followed by ':', ignoring ASCII case.
bool HasScheme(const std::wstring& url, const wchar_t* scheme) {
  size_t i = 0;
  for (; scheme[i] != L'\0'; ++i) {
    if (i >= url.size())
      return false;
    wchar_t c = url[i];
    if (c >= L'A' && c <= L'Z')
      c = static_cast<wchar_t>(c - L'A' + L'a');
    // Only the URL is lower-cased, so `scheme` must already be lower case.
    if (c != scheme[i])
      return false;
  }
  // The colon stops "https:" from matching "http"; a bare "http" fails too.
  return i < url.size() && url[i] == L':';
}

}  // namespace

bool IsWebUrl(const std::wstring& url) {
  return HasScheme(url, L"http") || HasScheme(url, L"https");
}

int64_t FrameByteCount(int width, int height) {
  if (width <= 0 || height <= 0)
    return 0;
  const int64_t pixels = static_cast<int64_t>(width) * height;  // < 2^62, no wrap.
  // Dividing the limit keeps the later multiplication by 4 from overflowing.
  if (pixels > kMaxFrameBytes / 4)
    return 0;
  return pixels * 4;
}

}  // namespace pux_comp
