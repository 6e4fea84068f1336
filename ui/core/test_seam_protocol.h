// What the test seam's two sides must agree on: the registered message, the
// kinds of request, the limits and the escaping of JSON strings. Included by
// the framework (ui/core/test_seam.cc) and by the scripts' client
// (tools/driver/seam_client.cc), which does not link the framework, so
// everything here is constants and inline plain-text work with no Win32 calls
// beyond the types.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace ui {

constexpr wchar_t kTestSeamEnvironment[] = L"TVL_UI_TEST_SEAM";
constexpr wchar_t kTestSeamMessageName[] = L"TVL_UI_TEST_SEAM_QUERY";
enum TestSeamKind : WPARAM {
  kTestSeamTree = 1,  // the control tree as JSON
  kTestSeamPng = 2,   // the offscreen render as PNG
  // An empty answer. Posted after posted input, its answer means that input
  // has been handled (posted messages are taken in order).
  kTestSeamSync = 3,
  // The actions the window's controls delivered since the last such request
  // (a click, a selection, an unselection), one "name event" line each, in
  // order; asking empties the log.
  kTestSeamEvents = 4,
};
// Answers larger than this are refused rather than sent.
constexpr size_t kTestSeamMaxAnswer = 64u << 20;
// How long the window waits for the requester to take an answer.
constexpr UINT kTestSeamReplyTimeoutMs = 5000;

// The JSON string literal of UTF-8 `text`. Control characters become \u00XX
// so a client can find a name in the tree by quoting it the same way.
inline std::string JsonQuoteUtf8(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace ui
