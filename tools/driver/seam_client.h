// The scripts' side of the framework's test seam (ui/core/test_seam.h): asks
// a framework window of a process started with TVL_UI_TEST_SEAM=1 for its
// control tree or its render, finds a control in the tree by its skin name
// and clicks it with real mouse messages. Used by tvl_driver and by the seam
// tests; does not link the framework, so the protocol constants are repeated
// here (and checked against the framework's by the tests).
//
// One thread: the caller's, which must be free to pump messages (the answer
// arrives as a WM_COPYDATA sent to a message-only window of this thread).
#pragma once

#include <windows.h>

#include <string>

namespace seam {

constexpr wchar_t kMessageName[] = L"TVL_UI_TEST_SEAM_QUERY";
constexpr WPARAM kTree = 1;
constexpr WPARAM kPng = 2;
constexpr WPARAM kSync = 3;

// A control as the tree describes it.
struct ControlInfo {
  RECT rect = {};
  bool visible = false;
  bool enabled = false;
};

// Finds the object of the first control named `name` (UTF-8) in the tree
// JSON. False when there is none or its fields cannot be read. Plain text
// work: safe on any input.
bool FindControl(const std::string& tree_json, const std::string& name, ControlInfo* info);

// Asks `window` for `kind` (kTree or kPng); the answer's bytes. False when
// the window does not answer within `timeout_ms` (seam off, not a framework
// window, or hung).
bool Ask(HWND window, WPARAM kind, std::string* answer, DWORD timeout_ms = 5000);

// The top-level window of class `class_name` (any answering top-level
// window when empty) that answers the seam; null when none does.
HWND FindAnsweringWindow(const std::wstring& class_name);

// Posts a move, a left button down and up at the centre of `rect` (client
// coordinates) and waits until the window has handled them.
bool Click(HWND window, const RECT& rect, DWORD timeout_ms = 5000);

}  // namespace seam
