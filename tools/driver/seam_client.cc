#include "tools/driver/seam_client.h"

#include <atomic>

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

// The object head of a control named `name`.
std::string Head(const std::string& name) {
  return "{\"name\":" + ui::JsonQuoteUtf8(name) + ",";
}

// Reads the control object whose head starts at `at`.
bool ReadControlAt(const std::string& tree_json, size_t at, ControlInfo* info) {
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

// A JSON string starting at `at` ('"'), unescaped (the escapes the seam
// writes: \" \\ and \u00XX); `end` is put after its closing quote.
bool ReadString(const std::string& json, size_t at, std::string* text, size_t* end) {
  if (at >= json.size() || json[at] != '"')
    return false;
  std::string out;
  for (size_t i = at + 1; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"') {
      *text = std::move(out);
      *end = i + 1;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= json.size())
      return false;
    const char e = json[i];
    if (e == 'u') {
      if (i + 4 >= json.size())
        return false;
      const std::string hex = json.substr(i + 1, 4);
      char* stop = nullptr;
      const unsigned long code = std::strtoul(hex.c_str(), &stop, 16);
      if (stop != hex.c_str() + 4 || code > 0x7f)
        return false;
      out += static_cast<char>(code);
      i += 4;
    } else if (e == '"' || e == '\\' || e == '/') {
      out += e;
    } else {
      return false;
    }
  }
  return false;
}

// Skips the JSON value at `at` (string, array, object or bare literal) and
// returns the position after it, or npos when it is malformed.
size_t SkipValue(const std::string& json, size_t at) {
  if (at >= json.size())
    return std::string::npos;
  if (json[at] == '"') {
    std::string ignored;
    size_t end = 0;
    return ReadString(json, at, &ignored, &end) ? end : std::string::npos;
  }
  if (json[at] == '[' || json[at] == '{') {
    int depth = 0;
    for (size_t i = at; i < json.size(); ++i) {
      const char c = json[i];
      if (c == '"') {
        i = SkipValue(json, i);
        if (i == std::string::npos)
          return i;
        --i;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (--depth == 0)
          return i + 1;
      }
    }
    return std::string::npos;
  }
  // A bare literal (number, true, false, null) ends where its object or
  // array goes on; one that runs to the end of the text was cut.
  size_t i = at;
  while (i < json.size() && json[i] != ',' && json[i] != '}' && json[i] != ']')
    ++i;
  return i == at || i == json.size() ? std::string::npos : i;
}

// The value of `field` among the fields of the object starting at `at`
// ('{'), read key by key, so a key inside a value or a child never matches.
bool ReadObjectField(const std::string& json,
                     size_t at,
                     const std::string& field,
                     std::string* value) {
  if (at >= json.size() || json[at] != '{')
    return false;
  size_t i = at + 1;
  if (i < json.size() && json[i] == '}')
    return false;
  while (i < json.size()) {
    std::string key;
    size_t after_key = 0;
    if (!ReadString(json, i, &key, &after_key) || after_key >= json.size() ||
        json[after_key] != ':')
      return false;
    const size_t value_at = after_key + 1;
    const size_t value_end = SkipValue(json, value_at);
    if (value_end == std::string::npos)
      return false;
    if (key == field) {
      if (json[value_at] == '"') {
        size_t ignored = 0;
        return ReadString(json, value_at, value, &ignored);
      }
      *value = json.substr(value_at, value_end - value_at);
      return true;
    }
    if (value_end >= json.size() || json[value_end] != ',')
      return false;
    i = value_end + 1;
  }
  return false;
}

}  // namespace

bool FindControl(const std::string& tree_json, const std::string& name, ControlInfo* info) {
  const size_t at = tree_json.find(Head(name));
  return at != std::string::npos && ReadControlAt(tree_json, at, info);
}

bool FindVisibleControl(const std::string& tree_json, const std::string& name, ControlInfo* info) {
  const std::string head = Head(name);
  for (size_t at = tree_json.find(head); at != std::string::npos;
       at = tree_json.find(head, at + 1)) {
    ControlInfo found;
    if (ReadControlAt(tree_json, at, &found) && found.visible) {
      *info = found;
      return true;
    }
  }
  return false;
}

bool FindVisibleControlWithText(const std::string& tree_json,
                                const std::string& text,
                                ControlInfo* info) {
  const std::string head = "{\"name\":";
  for (size_t at = tree_json.find(head); at != std::string::npos;
       at = tree_json.find(head, at + 1)) {
    std::string value;
    ControlInfo found;
    if (ReadObjectField(tree_json, at, "text", &value) && value == text &&
        ReadControlAt(tree_json, at, &found) && found.visible) {
      *info = found;
      return true;
    }
  }
  return false;
}

bool ReadField(const std::string& tree_json,
               const std::string& name,
               const std::string& field,
               std::string* value) {
  size_t at = std::string::npos;
  if (name.empty()) {
    const std::string root = "\"root\":{";
    at = tree_json.find(root);
    if (at != std::string::npos)
      at += root.size() - 1;
  } else {
    const std::string head = Head(name);
    for (size_t next = tree_json.find(head); next != std::string::npos;
         next = tree_json.find(head, next + 1)) {
      ControlInfo found;
      if (!ReadControlAt(tree_json, next, &found))
        continue;
      if (at == std::string::npos)
        at = next;
      if (found.visible) {
        at = next;
        break;
      }
    }
  }
  return at != std::string::npos && ReadObjectField(tree_json, at, field, value);
}

namespace {
std::atomic<AskObserver> g_ask_observer{nullptr};
}  // namespace

void SetAskObserver(AskObserver observer) {
  g_ask_observer = observer;
}

bool Ask(HWND window, WPARAM kind, std::string* answer, DWORD timeout_ms) {
  struct Observed {
    Observed() {
      if (AskObserver observer = g_ask_observer)
        observer(true);
    }
    ~Observed() {
      if (AskObserver observer = g_ask_observer)
        observer(false);
    }
  } observed;
  Reply reply;
  reply.kind = kind;
  Receiver receiver(&reply);
  if (!receiver.hwnd())
    return false;
  DWORD_PTR result = 0;
  // While this waits, the window's WM_COPYDATA is let in. The time-out
  // alone bounds the wait: the system's "hung" test counts a thread that
  // has not fetched a message for five seconds, which an idle window whose
  // thread waits elsewhere can be, and refused the question at once.
  if (!::SendMessageTimeoutW(window, SeamMessage(), kind, reinterpret_cast<LPARAM>(receiver.hwnd()),
                             SMTO_NORMAL, timeout_ms, &result) ||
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
