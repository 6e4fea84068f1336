// The test seam: scripts and tests ask a running framework window for its
// control tree as JSON and for a PNG of its offscreen render. A player's
// launcher never answers: the seam is on only when the process was started
// with the environment variable TVL_UI_TEST_SEAM=1.
//
// Protocol: the requester sends the window the registered message named
// kTestSeamMessageName with wParam = what it wants (kTestSeamTree or
// kTestSeamPng) and lParam = its own window handle; the window answers,
// before the send returns, with WM_COPYDATA to that handle (dwData = the
// same kind, the bytes of the JSON or the PNG) and returns 1. Without the
// switch the message is left to the default procedure (result 0).
// tools/uiprobe is the requester scripts use; tools/README or
// ARCHITECTURE.md describe the JSON.
//
// Plain functions over a window; thread 0 (the window's thread).
#pragma once

#include <windows.h>

#include <string>

namespace ui {

class Window;

constexpr wchar_t kTestSeamEnvironment[] = L"TVL_UI_TEST_SEAM";
constexpr wchar_t kTestSeamMessageName[] = L"TVL_UI_TEST_SEAM_QUERY";
constexpr WPARAM kTestSeamTree = 1;
constexpr WPARAM kTestSeamPng = 2;

class TestSeam {
 public:
  // Whether this process answers (the environment switch, read once).
  static bool Enabled();
  static void SetEnabledForTesting(bool enabled);
  // The registered message id.
  static UINT Message();

  // Answers a seam request to `window`; false when the seam is off or the
  // request is malformed.
  static bool Answer(Window* window, WPARAM kind, LPARAM requester);

  // {"window":{...},"root":{control}} where a control is {"name","class",
  // "rect":[l,t,r,b],"visible","enabled","state","children":[...]}.
  static std::string DescribeTree(Window* window);
  // The offscreen render as PNG (premultiplied alpha made straight); empty
  // when the window has not painted.
  static std::string RenderPng(Window* window);
};

// JSON string literal of `text` (UTF-8, with the escapes JSON needs).
std::string JsonQuote(const std::wstring& text);

}  // namespace ui
