#include "tools/driver/real_input.h"

#include <vector>

#include "tools/driver/seam_client.h"

namespace real_input {

namespace {

constexpr DWORD kSeamWaitMs = 5000;
// A press that lands on nothing that captures the pointer gives no sign of
// having been taken; this is how long a click waits for the sign.
constexpr DWORD kNoSignWaitMs = 1000;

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

INPUT KeyInput(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

template <typename Done>
bool WaitFor(DWORD timeout_ms, Done done) {
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  while (!done()) {
    if (::GetTickCount64() >= deadline)
      return false;
    ::Sleep(10);
  }
  return true;
}

}  // namespace

POINT CentreOnScreen(HWND window, const RECT& client_rect) {
  POINT centre = {(client_rect.left + client_rect.right) / 2,
                  (client_rect.top + client_rect.bottom) / 2};
  ::ClientToScreen(window, &centre);
  return centre;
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
  // virtual screen's scale that misses by a pixel is put right here.
  if (!CursorAt(screen))
    ::SetCursorPos(screen.x, screen.y);
  return WaitFor(kSeamWaitMs, [&] { return CursorAt(screen); });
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

bool Wheel(int delta) {
  INPUT input = MouseInput(MOUSEEVENTF_WHEEL);
  input.mi.mouseData = static_cast<DWORD>(delta);
  return Send({input});
}

bool Press() {
  return Send({MouseInput(MOUSEEVENTF_LEFTDOWN)});
}

bool Release() {
  return Send({MouseInput(MOUSEEVENTF_LEFTUP)});
}

bool Click(POINT screen) {
  return MoveTo(screen) && Press() && Release();
}

bool DoubleClick(POINT screen) {
  return Click(screen) && Press() && Release();
}

bool RightClick(POINT screen) {
  return MoveTo(screen) &&
         Send({MouseInput(MOUSEEVENTF_RIGHTDOWN), MouseInput(MOUSEEVENTF_RIGHTUP)});
}

bool Drag(POINT from, POINT to, int steps) {
  return MoveTo(from) && Press() && GlideTo(to, steps) && Release();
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

bool ClickControl(HWND window, const std::string& name, bool double_click) {
  std::string tree;
  seam::ControlInfo control;
  if (!seam::Ask(window, seam::kTree, &tree, kSeamWaitMs) ||
      !seam::FindVisibleControl(tree, name, &control))
    return false;
  return ClickRect(window, control.rect) && (!double_click || ClickRect(window, control.rect));
}

bool ClickRect(HWND window, const RECT& client_rect) {
  if (!MoveTo(CentreOnScreen(window, client_rect)) || !Press())
    return false;
  WaitFor(kNoSignWaitMs, [&] { return !::IsWindow(window) || CaptureHolder(window) != nullptr; });
  if (!Release())
    return false;
  WaitFor(kNoSignWaitMs, [&] { return !::IsWindow(window) || CaptureHolder(window) == nullptr; });
  // The release is being handled once the capture has gone; a sync posted
  // now is answered after that handling (and what it posted) has run.
  seam::Sync(window, kSeamWaitMs);
  return true;
}

}  // namespace real_input
