#include "tools/driver/seam_client.h"

#include <cstdlib>

namespace seam {

namespace {

// Reads a JSON boolean after `key` at or after `from`, before `limit`.
bool ReadBool(const std::string& json, const char* key, size_t from, size_t limit, bool* value) {
  const size_t at = json.find(key, from);
  if (at == std::string::npos || at > limit)
    return false;
  const size_t v = at + std::char_traits<char>::length(key);
  if (json.compare(v, 4, "true") == 0) {
    *value = true;
    return true;
  }
  if (json.compare(v, 5, "false") == 0) {
    *value = false;
    return true;
  }
  return false;
}

// The answer of one request, kept by the receiving window.
struct Reply {
  WPARAM kind = 0;
  bool arrived = false;
  std::string bytes;
};

LRESULT CALLBACK ReplyProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA) {
    auto* reply = reinterpret_cast<Reply*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (reply && data && data->dwData == reply->kind && !reply->arrived) {
      if (data->cbData && data->lpData)
        reply->bytes.assign(static_cast<const char*>(data->lpData), data->cbData);
      reply->arrived = true;
    }
    return TRUE;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

// A message-only window receiving one reply; destroyed with the object.
class Receiver {
 public:
  explicit Receiver(Reply* reply) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ReplyProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TvlSeamClient";
    ::RegisterClassW(&wc);  // fails harmlessly when registered before
    hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
    if (hwnd_)
      ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reply));
  }
  ~Receiver() {
    if (hwnd_)
      ::DestroyWindow(hwnd_);
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

UINT SeamMessage() {
  return ::RegisterWindowMessageW(kMessageName);
}

struct Search {
  const std::wstring* class_name;
  HWND found;
};

BOOL CALLBACK TryWindow(HWND hwnd, LPARAM lparam) {
  auto* search = reinterpret_cast<Search*>(lparam);
  // Without a class, only shown windows: hidden helper windows of other
  // processes may not pump, and each would cost the wait.
  if (search->class_name->empty() && !::IsWindowVisible(hwnd))
    return TRUE;
  if (!search->class_name->empty()) {
    wchar_t name[256] = {};
    ::GetClassNameW(hwnd, name, 256);
    if (*search->class_name != name)
      return TRUE;
  }
  std::string ignored;
  if (Ask(hwnd, kSync, &ignored, 1000)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool FindControl(const std::string& tree_json, const std::string& name, ControlInfo* info) {
  const std::string head = "{\"name\":" + ui::JsonQuoteUtf8(name) + ",";
  const size_t at = tree_json.find(head);
  if (at == std::string::npos)
    return false;
  // The object's own fields come before its children (the first '[' after
  // the rectangle's); strings before them are escaped, so no key matches
  // inside one.
  const size_t rect = tree_json.find("\"rect\":[", at);
  if (rect == std::string::npos)
    return false;
  const char* p = tree_json.c_str() + rect + 8;
  long values[4] = {};
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    values[i] = std::strtol(p, &end, 10);
    if (end == p || *end != (i < 3 ? ',' : ']'))
      return false;
    p = end + 1;
  }
  const size_t after = static_cast<size_t>(p - tree_json.c_str());
  size_t limit = tree_json.find("\"children\":[", after);
  if (limit == std::string::npos)
    limit = tree_json.size();
  ControlInfo found;
  found.rect = {values[0], values[1], values[2], values[3]};
  if (!ReadBool(tree_json, ",\"visible\":", after, limit, &found.visible) ||
      !ReadBool(tree_json, ",\"enabled\":", after, limit, &found.enabled))
    return false;
  *info = found;
  return true;
}

bool Ask(HWND window, WPARAM kind, std::string* answer, DWORD timeout_ms) {
  Reply reply;
  reply.kind = kind;
  Receiver receiver(&reply);
  if (!receiver.hwnd())
    return false;
  DWORD_PTR result = 0;
  // While this waits, the window's WM_COPYDATA is let in.
  if (!::SendMessageTimeoutW(window, SeamMessage(), kind, reinterpret_cast<LPARAM>(receiver.hwnd()),
                             SMTO_ABORTIFHUNG, timeout_ms, &result) ||
      result != 1 || !reply.arrived)
    return false;
  *answer = std::move(reply.bytes);
  return true;
}

HWND FindAnsweringWindow(const std::wstring& class_name) {
  Search search = {&class_name, nullptr};
  ::EnumWindows(TryWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool Click(HWND window, const RECT& rect, DWORD timeout_ms) {
  const LPARAM centre = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  if (!::PostMessageW(window, WM_MOUSEMOVE, 0, centre) ||
      !::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, centre) ||
      !::PostMessageW(window, WM_LBUTTONUP, 0, centre))
    return false;
  // A sync posted behind them is answered once they have been handled.
  return Sync(window, timeout_ms);
}

bool Sync(HWND window, DWORD timeout_ms) {
  Reply reply;
  reply.kind = kSync;
  Receiver receiver(&reply);
  if (!receiver.hwnd() ||
      !::PostMessageW(window, SeamMessage(), kSync, reinterpret_cast<LPARAM>(receiver.hwnd())))
    return false;
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  while (!reply.arrived && ::IsWindow(window)) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline)
      return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      ::DispatchMessageW(&msg);
  }
  // Input that closed the window has been handled too.
  return true;
}

}  // namespace seam
