#include "tools/driver/real_input.h"

#include <cwchar>
#include <vector>

#include "tools/driver/seam_client.h"
#include "tools/driver/wait_for.h"

namespace real_input {

namespace {

constexpr DWORD kSeamWaitMs = 5000;

bool Send(std::vector<INPUT> inputs) {
  return ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) ==
         inputs.size();
}

INPUT MouseInput(DWORD flags) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return input;
}

// The absolute coordinate the system maps back onto `pixel`: it takes
// origin + value * extent / 65536, so the value is rounded up.
LONG Normalise(LONG pixel, LONG origin, LONG extent) {
  if (extent <= 0)
    return 0;
  const long long offset = static_cast<long long>(pixel) - origin;
  return static_cast<LONG>((offset * 65536 + extent - 1) / extent);
}

INPUT MoveInput(POINT screen) {
  INPUT input = MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK);
  input.mi.dx = Normalise(screen.x, ::GetSystemMetrics(SM_XVIRTUALSCREEN),
                          ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
  input.mi.dy = Normalise(screen.y, ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                          ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
  return input;
}

bool CursorAt(POINT screen) {
  POINT now = {};
  return ::GetCursorPos(&now) && now.x == screen.x && now.y == screen.y;
}

// A button going down or up at `screen`. Under Wine each move the system
// takes is mirrored onto the X pointer, and the display reports that move
// back to the window's thread, which hands it to the system again as a move
// of its own when it reads it: on a busy machine that can be after the next
// move, and sets the pointer back where it was. A button without a place
// then went down or up wherever such a late move had left the pointer (a
// release aimed at a box's OK button came at the option clicked before, and
// the button never activated); one that carries its place goes down or up
// where it was aimed, as a player's does.
bool ButtonAt(POINT screen, DWORD button) {
  INPUT input = MoveInput(screen);
  input.mi.dwFlags |= button;
  return Send({input});
}

INPUT KeyInput(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// How long a click or drag waits for the window to take its press (or its
// release) before it goes on anyway. A framework window captures the pointer
// on every press on a control and lets go on the release; a busy machine can
// take seconds to deliver them, and a sync posted before the press is read
// would be answered first (posted messages come before input). A press on
// nothing that captures gives no sign and costs the whole wait.
constexpr DWORD kPressTakenWaitMs = 5000;
// How long a drag step waits for a window being moved to follow it.
constexpr DWORD kStepFollowWaitMs = 500;

// A player acts on a window once it shows under the pointer. A box or list
// just shown over its owner was now and then not yet the system's window at
// that point but the owner beneath, which took the input instead: a press
// the disabled owner dropped, a wheel turn the owner kept for a control of
// its own under the list. So this waits until `window` (or a window it
// owns) is the system's window at `screen`, or is gone.
void WaitUntilShownAt(HWND window, POINT screen) {
  const HWND root = ::GetAncestor(window, GA_ROOT);
  WaitFor(kPressTakenWaitMs, [&] {
    const HWND at = ::WindowFromPoint(screen);
    const HWND at_root = at ? ::GetAncestor(at, GA_ROOT) : nullptr;
    return !::IsWindow(window) || at_root == root ||
           (at_root && ::GetWindow(at_root, GW_OWNER) == root);
  });
}

}  // namespace

POINT CentreOnScreen(HWND window, const RECT& client_rect) {
  POINT centre = {(client_rect.left + client_rect.right) / 2,
                  (client_rect.top + client_rect.bottom) / 2};
  ::ClientToScreen(window, &centre);
  return centre;
}

POINT WindowCentreOnScreen(HWND window) {
  RECT client = {};
  ::GetClientRect(window, &client);
  return CentreOnScreen(window, client);
}

HWND ShownWindowOfClass(const wchar_t* class_name) {
  struct Search {
    const wchar_t* class_name;
    HWND found;
  } search = {class_name, nullptr};
  ::EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<Search*>(data);
        wchar_t name[16] = {};
        ::GetClassNameW(hwnd, name, 16);
        if (!::IsWindowVisible(hwnd) || wcscmp(name, search->class_name) != 0)
          return TRUE;
        search->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND CaptureHolder(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
  if (!thread || !::GetGUIThreadInfo(thread, &info))
    return nullptr;
  return info.hwndCapture;
}

bool MoveTo(POINT screen) {
  if (!Send({MoveInput(screen)}))
    return false;
  // The system moves the pointer as it queues the input; a rounding of the
  // virtual screen's scale that misses by a pixel is put right here, and a
  // move of nothing then reports the pointer where it now is (setting the
  // position alone queues no move, and a window's move loop would stop a
  // pixel short, or a whole step short when the step's move was the one put
  // right).
  if (!CursorAt(screen)) {
    ::SetCursorPos(screen.x, screen.y);
    Send({MouseInput(MOUSEEVENTF_MOVE)});
  }
  // A late report of an earlier move (see ButtonAt) can set the pointer back
  // after it arrived; it is moved again until it stays.
  return WaitFor(kSeamWaitMs, [&] {
    if (CursorAt(screen))
      return true;
    Send({MoveInput(screen)});
    if (!CursorAt(screen)) {
      ::SetCursorPos(screen.x, screen.y);
      Send({MouseInput(MOUSEEVENTF_MOVE)});
    }
    return false;
  });
}

bool GlideTo(POINT screen, int steps) {
  POINT from = {};
  ::GetCursorPos(&from);
  if (steps < 1)
    steps = 1;
  for (int i = 1; i <= steps; ++i) {
    const POINT at = {from.x + (screen.x - from.x) * i / steps,
                      from.y + (screen.y - from.y) * i / steps};
    if (!MoveTo(at))
      return false;
  }
  return true;
}

bool Nudge(POINT screen) {
  return MoveTo(POINT{screen.x + 1, screen.y}) && MoveTo(screen);
}

bool WheelAt(HWND window, POINT screen, int delta) {
  WaitUntilShownAt(window, screen);
  INPUT input = MoveInput(screen);
  input.mi.dwFlags |= MOUSEEVENTF_WHEEL;
  input.mi.mouseData = static_cast<DWORD>(delta);
  return Send({input});
}

bool Press() {
  return Send({MouseInput(MOUSEEVENTF_LEFTDOWN)});
}

bool Release() {
  return Send({MouseInput(MOUSEEVENTF_LEFTUP)});
}

bool PressAt(POINT screen) {
  return ButtonAt(screen, MOUSEEVENTF_LEFTDOWN);
}

bool ReleaseAt(POINT screen) {
  return ButtonAt(screen, MOUSEEVENTF_LEFTUP);
}

bool Click(POINT screen) {
  return MoveTo(screen) && ButtonAt(screen, MOUSEEVENTF_LEFTDOWN) &&
         ButtonAt(screen, MOUSEEVENTF_LEFTUP);
}

bool DoubleClick(POINT screen) {
  return Click(screen) && ButtonAt(screen, MOUSEEVENTF_LEFTDOWN) &&
         ButtonAt(screen, MOUSEEVENTF_LEFTUP);
}

bool RightClick(POINT screen) {
  return MoveTo(screen) && ButtonAt(screen, MOUSEEVENTF_RIGHTDOWN) &&
         ButtonAt(screen, MOUSEEVENTF_RIGHTUP);
}

bool Drag(POINT from, POINT to, int steps) {
  if (!MoveTo(from) || !ButtonAt(from, MOUSEEVENTF_LEFTDOWN))
    return false;
  // A player holds the button a moment before moving it. On a busy machine
  // the whole stroke can be queued before the window reads the press, and a
  // move loop that starts after the button is up again moves nothing: wait
  // until the window under the press has taken it (a move loop or a capture).
  HWND target = ::WindowFromPoint(from);
  if (target) {
    WaitFor(kPressTakenWaitMs, [&] {
      GUITHREADINFO info = {};
      info.cbSize = sizeof(info);
      const DWORD thread = ::GetWindowThreadProcessId(target, nullptr);
      return thread && ::GetGUIThreadInfo(thread, &info) &&
             ((info.flags & GUI_INMOVESIZE) || info.hwndCapture);
    });
  }
  HWND window = target ? ::GetAncestor(target, GA_ROOT) : nullptr;
  RECT start = {};
  if (window && !::GetWindowRect(window, &start))
    window = nullptr;
  // The pointer moves a step at a time, and while the window follows (a
  // drag by its caption) each step waits a moment for it, as a player's hand
  // does not outrun the window on screen: the system's move loop, given the
  // whole stroke at once on a busy machine, stopped short of the release.
  if (steps < 1)
    steps = 1;
  for (int i = 1; i <= steps; ++i) {
    const POINT at = {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    if (!MoveTo(at))
      return false;
    if (window) {
      WaitFor(kStepFollowWaitMs, [&] {
        RECT now = {};
        return !::GetWindowRect(window, &now) ||
               (now.left - start.left == at.x - from.x && now.top - start.top == at.y - from.y);
      });
    }
  }
  return ButtonAt(to, MOUSEEVENTF_LEFTUP);
}

bool Key(WORD key, std::initializer_list<WORD> modifiers) {
  std::vector<INPUT> inputs;
  for (WORD modifier : modifiers)
    inputs.push_back(KeyInput(modifier, false));
  inputs.push_back(KeyInput(key, false));
  inputs.push_back(KeyInput(key, true));
  for (auto it = modifiers.end(); it != modifiers.begin();)
    inputs.push_back(KeyInput(*--it, true));
  return Send(inputs);
}

bool Type(const std::wstring& text) {
  std::vector<INPUT> inputs;
  for (wchar_t c : text) {
    // A character the keyboard layout has a key for is typed with that key
    // (and Shift when it needs it), as a player types it; any other as a
    // Unicode stroke.
    const SHORT scan = ::VkKeyScanW(c);
    const bool keyed = scan != -1 && (HIBYTE(scan) & ~1) == 0;
    if (keyed && (HIBYTE(scan) & 1))
      inputs.push_back(KeyInput(VK_SHIFT, false));
    for (bool up : {false, true}) {
      if (keyed) {
        inputs.push_back(KeyInput(LOBYTE(scan), up));
        continue;
      }
      INPUT input = {};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = c;
      input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
      inputs.push_back(input);
    }
    if (keyed && (HIBYTE(scan) & 1))
      inputs.push_back(KeyInput(VK_SHIFT, true));
  }
  return inputs.empty() || Send(inputs);
}

bool Rest() {
  return MoveTo(POINT{::GetSystemMetrics(SM_XVIRTUALSCREEN) +
                          ::GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1,
                      ::GetSystemMetrics(SM_YVIRTUALSCREEN) +
                          ::GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1});
}

bool ClickControl(HWND window, const std::string& name, bool double_click, std::string* why) {
  std::string tree;
  seam::ControlInfo control;
  std::string failed;
  if (!seam::Ask(window, seam::kTree, &tree, kSeamWaitMs))
    failed = "the window's test seam gave no control tree";
  else if (!seam::FindVisibleControl(tree, name, &control))
    failed = "\"" + name + "\" is not a visible control of the window's tree";
  else if (!ClickRect(window, control.rect) || (double_click && !ClickRect(window, control.rect)))
    failed = "the system refused the pointer's input at \"" + name + "\"";
  if (why)
    *why = failed;
  return failed.empty();
}

bool ClickRect(HWND window, const RECT& client_rect) {
  const POINT screen = CentreOnScreen(window, client_rect);
  WaitUntilShownAt(window, screen);
  if (!MoveTo(screen) || !ButtonAt(screen, MOUSEEVENTF_LEFTDOWN))
    return false;
  WaitFor(kPressTakenWaitMs,
          [&] { return !::IsWindow(window) || CaptureHolder(window) != nullptr; });
  if (!ButtonAt(screen, MOUSEEVENTF_LEFTUP))
    return false;
  WaitFor(kPressTakenWaitMs,
          [&] { return !::IsWindow(window) || CaptureHolder(window) == nullptr; });
  // The release is being handled once the capture has gone; a sync posted
  // now is answered after that handling (and what it posted) has run.
  seam::Sync(window, kSeamWaitMs);
  return true;
}

}  // namespace real_input
