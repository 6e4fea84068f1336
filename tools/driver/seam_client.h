// The scripts' side of the framework's test seam (ui/core/test_seam.h): asks
// a framework window of a process started with TVL_UI_TEST_SEAM=1 for its
// control tree or its render, finds a control in the tree by its skin name
// and clicks it with real mouse messages. Used by tvl_driver and by the seam
// tests; does not link the framework, but takes the protocol's constants and
// its JSON escaping from the header both sides share.
//
// One thread: the caller's, which must be free to pump messages (the answer
// arrives as a WM_COPYDATA sent to a message-only window of this thread).
#pragma once

#include <windows.h>

#include <string>

#include "ui/core/test_seam_protocol.h"

namespace seam {

constexpr const wchar_t* kMessageName = ui::kTestSeamMessageName;
constexpr WPARAM kTree = ui::kTestSeamTree;
constexpr WPARAM kPng = ui::kTestSeamPng;
constexpr WPARAM kSync = ui::kTestSeamSync;
constexpr WPARAM kEvents = ui::kTestSeamEvents;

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

// Like FindControl, but the first control named `name` that the tree shows
// as visible (hidden pages of a tab box may hold controls of the same name).
bool FindVisibleControl(const std::string& tree_json, const std::string& name, ControlInfo* info);

// The first visible control whose own "text" field is `text` (UTF-8): a row
// of a list that has no name of its own. Plain text work: safe on any input.
bool FindVisibleControlWithText(const std::string& tree_json,
                                const std::string& text,
                                ControlInfo* info);

// The value of the field `field` among the own fields of a control object
// (not its children's): a string unescaped to UTF-8, anything else as its
// JSON text. The object is the first visible control named `name`, else the
// first control of that name; with an empty `name`, the tree's root. False
// when there is no such object or field, or the object is malformed. Plain
// text work: safe on any input.
bool ReadField(const std::string& tree_json,
               const std::string& name,
               const std::string& field,
               std::string* value);

// Asks `window` for `kind` (kTree, kPng or kEvents); the answer's bytes. False when
// the window does not answer within `timeout_ms` (seam off, not a framework
// window, or hung).
bool Ask(HWND window, WPARAM kind, std::string* answer, DWORD timeout_ms = 5000);

// Told when an Ask of this process starts (true) and ends (false): the
// window builds its answer on its own thread, work no player ever makes it
// do, which a test timing the window's answers leaves out. Null for none.
using AskObserver = void (*)(bool asking);
void SetAskObserver(AskObserver observer);

// The top-level window of class `class_name` (any answering top-level
// window when empty) that answers the seam; null when none does.
HWND FindAnsweringWindow(const std::wstring& class_name);

// Posts a move, a left button down and up at the centre of `rect` (client
// coordinates) and waits until the window has handled them.
bool Click(HWND window, const RECT& rect, DWORD timeout_ms = 5000);

// Posts a sync behind whatever the caller posted to `window` before and
// waits until the window has answered it, so that all of that has been
// handled (true also when the window went away meanwhile).
bool Sync(HWND window, DWORD timeout_ms = 5000);

}  // namespace seam
