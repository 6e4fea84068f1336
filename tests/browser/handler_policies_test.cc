// The handler's fixed answers: popup targets, the storage quota and which
// offscreen frames are handed on.
#include "browser/handler_policies.h"

#include <climits>
#include <string>

#include "gtest/gtest.h"

namespace {

// The limit is 20 * 1024 * 1024 = 20971520, itself allowed. It is an upper bound only, so zero and
// negative sizes pass.
TEST(HandlerPolicies, QuotaAllowsTwentyMebibytesAndNotOneByteMore) {
  EXPECT_TRUE(pux_comp::IsQuotaAllowed(20971520));
  EXPECT_FALSE(pux_comp::IsQuotaAllowed(20971521));
  EXPECT_TRUE(pux_comp::IsQuotaAllowed(0));
  EXPECT_TRUE(pux_comp::IsQuotaAllowed(-1));
  EXPECT_FALSE(pux_comp::IsQuotaAllowed(INT64_MAX));
}

struct UrlCase {
  const wchar_t* url;
  bool web;
};

// The scheme and its colon decide, starting at the first character and ignoring ASCII case. That
// is why `hTtP:relative` passes without slashes while a leading space or `httpx:` fails.
TEST(HandlerPolicies, OnlyHttpAndHttpsAreWebUrls) {
  const UrlCase cases[] = {
      {L"http://example.com/", true},
      {L"https://example.com/a?b#c", true},
      {L"HTTPS://EXAMPLE.COM", true},
      {L"hTtP:relative", true},
      {L"", false},
      {L"http", false},
      {L"https", false},
      {L"httpx://example.com", false},
      {L"http//example.com", false},
      {L" http://example.com", false},
      {L"javascript:alert(1)", false},
      {L"file:///C:/windows/system32/calc.exe", false},
      {L"data:text/html,<b>x</b>", false},
      {L"ms-settings:", false},
      {L"ftp://example.com", false},
      {L"example.com", false},
      {L"\u0130ttp://example.com", false},  // No Unicode case folding.
  };
  for (const UrlCase& c : cases)
    EXPECT_EQ(c.web, pux_comp::IsWebUrl(c.url)) << std::wstring(c.url).c_str();
}

struct FrameCase {
  int width;
  int height;
  int64_t bytes;
};

// A kept frame counts four bytes a pixel, so 800 * 600 * 4 = 1920000, and 0 means it is dropped.
// Each side has to be positive by itself, as -1 * -1 would give a plausible 1. The cap is
// inclusive: 16384 * 8192 * 4 = 536870912 passes, and one more row, 65536 bytes, does not.
TEST(HandlerPolicies, FrameByteCountDropsEmptyNegativeAndHugeFrames) {
  const FrameCase cases[] = {
      {800, 600, 1920000},      {1, 1, 4},      {0, 600, 0}, {800, 0, 0},
      {-800, 600, 0},           {800, -600, 0}, {-1, -1, 0}, {INT_MIN, INT_MIN, 0},
      {INT_MAX, INT_MAX, 0},     // Would wrap a 32- or 64-bit count.
      {65536, 65536, 0},         // 16 GiB: over the cap.
      {16384, 8192, 536870912},  // Exactly the cap.
      {16384, 8193, 0},
  };
  for (const FrameCase& c : cases)
    EXPECT_EQ(c.bytes, pux_comp::FrameByteCount(c.width, c.height)) << c.width << "x" << c.height;
}

}  // namespace
