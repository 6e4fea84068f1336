// The test seam: scripts and tests ask a running framework window for its
// control tree as JSON and for a PNG of its offscreen render. A player's
// launcher never answers: the seam is on only when the process was started
// with the environment variable TVL_UI_TEST_SEAM=1.
//
// Protocol: the requester sends (or posts) the window the registered message
// named kTestSeamMessageName with wParam = what it wants (a TestSeamKind) and
// lParam = its own window handle; the window answers with WM_COPYDATA to that
// handle (dwData = the same kind; the bytes of the JSON, of the PNG, or none
// for kTestSeamSync) and returns 1. A tree or PNG describes the window laid
// out: a layout still due runs first. The request carries no data of its own,
// so there is nothing in it to overrun; the answer is bounded
// (kTestSeamMaxAnswer) and sent with a timeout, so a requester that hangs
// cannot freeze the window. Without the switch, or for an unknown kind or a
// handle that is no other window, the message is left to the default
// procedure (result 0). tools/driver (ui-tree, ui-render, ui-click) is the
// requester scripts use; ui/core/README.md describes the JSON.
//
// Plain functions over a window or a control tree, and the log of the
// actions its controls delivered; thread 0 (the window's thread). Describers
// are registered at start-up, before windows answer.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>

#include "ui/core/test_seam_protocol.h"

namespace ui {

class Control;
class Window;

// The fields of one control's JSON object, written in order. Keys are plain
// ASCII names given by code; values are escaped.
class SeamFields {
 public:
  explicit SeamFields(std::string* out) : out_(out) {}
  void Add(const char* key, const std::wstring& text);
  void Add(const char* key, int value);
  void AddBool(const char* key, bool value);
  // A JSON array of numbers.
  void AddInts(const char* key, std::initializer_list<int> values);

 private:
  void Key(const char* key);
  std::string* out_;
};

// Adds the fields a control class has to its object (e.g. a label's text, a
// tab box's selected page); called for every control, so it checks the
// control's class itself and adds nothing to others.
using SeamDescriber = std::function<void(Control* control, SeamFields* fields)>;

class TestSeam {
 public:
  // Whether this process answers (the environment switch, read once).
  static bool Enabled();
  static void SetEnabledForTesting(bool enabled);
  // The registered message id.
  static UINT Message();

  // Answers a seam request to `window`; false when the seam is off or the
  // request is refused.
  static bool Answer(Window* window, WPARAM kind, LPARAM requester);

  // Notes an action `control` delivers (kEvClick, kEvSelect, kEvUnselect;
  // other events are ignored) in its window's log, which kTestSeamEvents
  // reads. Does nothing while the seam is off.
  static void NoteEvent(Control* control, int event_type);
  // The window's log, emptied; also dropped when the window goes.
  static std::string TakeEvents(Window* window);
  static void ForgetEvents(Window* window);

  // Registers a describer for the controls of some class.
  static void AddDescriber(SeamDescriber describer);

  // {"window":{"class","rect","shadow"},"root":{control} or null}.
  static std::string DescribeTree(Window* window);
  // {"name","class","rect":[l,t,r,b],"visible","enabled","state",
  //  "scrolling":true while a scrollable box glides to a new position,
  //  [fields of the describers],"children":[...] for boxes}.
  static std::string DescribeControl(Control* control);
  // The offscreen render as PNG; empty when the window has not painted.
  static std::string RenderPng(Window* window);
};

// JSON string literal of `text` (UTF-8, with the escapes JSON needs).
std::string JsonQuote(const std::wstring& text);

// PNG (RGBA, straight alpha) of a top-down premultiplied BGRA image of
// `width` x `height` pixels, `stride` bytes a row. Empty on failure or for an
// empty image. Needs GDI+ started.
std::string EncodePremultipliedPng(const void* bits, int width, int height, int stride);

}  // namespace ui
