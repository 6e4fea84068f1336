// A player's pointer swept over every control of a framework window that
// reacts to a click (every kind of button: plain, option, check box, a list's
// element such as a settings tab, a link): for each, the real pointer moving
// onto it lights it, shows the hand where the skin asks for one (the
// system's cursor, GetCursorInfo), and a real click there delivers its
// action (the test seam's log of delivered actions: a list's element
// delivers through its list's selection; or the window going when the action
// closes it) without moving the window.
//
// A fixture that shows such windows derives from this class beside its
// gtest base and says what differs between its windows: how a window a click
// closed is shown again, how a closing window is told, what a click opened
// and must be closed before the next control, and what its own seams noted
// (an address opened, a start made). The sweep runs on the test's thread and
// drives the real pointer; the windows run on thread 0 of the launcher's
// threads, which the fixture reaches for it (OnSweptWindow). Callers hold the
// suite's pointer lock.
//
// A control is found again by its place in the tree, since a click that
// closes the window makes the next control's window anew.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/core/window.h"

namespace ui {
class Control;
}

namespace test {

// A control of the swept window: its child indices from the root, and the
// lines of the seam's action log any of which shows its click delivered.
struct Swept {
  std::vector<size_t> path;
  std::string name;
  bool hand = false;
  std::vector<std::string> actions;
};

class RealInputSweep {
 public:
  virtual ~RealInputSweep() = default;

 protected:
  // Runs `task` with the framework window of `window` on thread 0; false
  // when it is none (gone).
  virtual bool OnSweptWindow(HWND window, const std::function<void(ui::Window*)>& task) = 0;
  // The swept window shown anew after a click closed it; null when it did
  // not come.
  virtual HWND ShowAgain() = 0;
  // Whether `window` has gone or is going after a click: hidden, or its
  // content faded out by a close that ends the window once the fade is over.
  virtual bool Closing(HWND window);
  // After each click: closes what the click opened (a window, a box), so the
  // next control is reached over the swept window alone.
  virtual void AfterClick(HWND /*window*/) {}
  // Lines the fixture's own seams noted since the last call (an address the
  // shell was asked to open, a start of the flow), read beside the window's
  // action log; the failure message shows them.
  virtual std::string TakeEffects() { return std::string(); }

  // Every control of `window` that reacts to a click, within the box named
  // `within` (none: the whole window) and outside the box named `outside`
  // (none: nothing left out), swept in turn. Each name of `expected` must be
  // among those found. `window` follows the window shown anew.
  void Sweep(HWND* window,
             const wchar_t* within,
             const wchar_t* outside,
             const std::vector<const char*>& expected);

  // The controls Sweep would visit, in order.
  std::vector<Swept> Clickable(HWND window, const wchar_t* within, const wchar_t* outside);

  // Waits until no box of the window plays a scroll and the window's tree
  // reads the same twice in a row (a fade has come to rest).
  bool WaitResting(HWND window);

  // Runs `task` with the control at `path` of `window`; false when it is
  // gone.
  bool OnControl(HWND window,
                 const std::vector<size_t>& path,
                 const std::function<void(ui::Control*)>& task);

  // Where `control` is drawn and hit, in client pixels (as the seam gives it).
  static ui::Rect Shown(ui::Control* control);
};

// The visible windows of this process from the top down, told apart from
// `window`.
std::string Stack(HWND window);
// `other` told apart from `window`: the window itself, or another's class.
std::string Named(HWND other, HWND window);

}  // namespace test
