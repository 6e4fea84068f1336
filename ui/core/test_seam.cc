#include "ui/core/test_seam.h"

#include <cxxabi.h>
#include <objidl.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

#include "ui/box/box.h"
#include "ui/box/scrollable_box.h"
#include "ui/control/control.h"
#include "ui/core/event_type.h"
#include "ui/core/string_util.h"
#include "ui/core/window.h"
#include "ui/render/gdiplus_api.h"
#include "ui/render/render_context.h"

namespace ui {

namespace {

int& EnabledState() {
  // -1: not read yet.
  static int state = -1;
  return state;
}

std::vector<SeamDescriber>& Describers() {
  static std::vector<SeamDescriber> describers;
  return describers;
}

std::string ClassName(const Control* control) {
  const char* mangled = typeid(*control).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : mangled;
}

std::string RectJson(const Rect& r) {
  return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + "]";
}

void Describe(Control* control, std::string* out) {
  *out += "{";
  SeamFields fields(out);
  fields.Add("name", control->GetName());
  std::wstring wide_class;
  StringUtil::Utf8ToWide(ClassName(control).c_str(), &wide_class);
  fields.Add("class", wide_class);
  // Where the control is drawn and hit: a scrolled box keeps its children at
  // their content positions and moves only what it paints and hit-tests.
  Rect rect = control->GetPos(true);
  const Point scroll = control->GetScrollOffset();
  rect.Offset(-scroll.x, -scroll.y);
  *out += ",\"rect\":" + RectJson(rect);
  fields.AddBool("visible", control->IsVisible());
  fields.AddBool("enabled", control->IsEnabled());
  fields.Add("state", control->GetState());
  // Where the skin asks for the hand over the control.
  if (control->GetCursorType() == kCursorHand)
    fields.Add("cursor", L"hand");
  const std::wstring tooltip = control->GetToolTipText();
  if (!tooltip.empty())
    fields.Add("tooltip", tooltip);
  // A box gliding to a new scroll position moves its children under the
  // pointer: a driver waits for it to come to rest before it aims a click.
  if (auto* scrollable = dynamic_cast<ScrollableBox*>(control)) {
    if (scrollable->scroll_animation().IsPlaying())
      fields.AddBool("scrolling", true);
  }
  for (const SeamDescriber& describer : Describers())
    describer(control, &fields);
  if (Box* box = dynamic_cast<Box*>(control)) {
    *out += ",\"children\":[";
    // The box's own children: a combo counts the elements of its list, which
    // are not among them.
    bool first = true;
    for (Control* child : box->items()) {
      if (!first)
        *out += ",";
      first = false;
      Describe(child, out);
    }
    *out += "]";
  }
  *out += "}";
}

// The PNG encoder's class id.
const CLSID kPngEncoder = {0x557cf406,
                           0x1a04,
                           0x11d3,
                           {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// An IStream on movable memory, released on scope exit.
struct StreamReleaser {
  void operator()(IStream* stream) const { stream->Release(); }
};

}  // namespace

void SeamFields::Key(const char* key) {
  // The opening field of an object follows its brace directly.
  if (!out_->empty() && out_->back() != '{')
    *out_ += ",";
  *out_ += "\"";
  *out_ += key;
  *out_ += "\":";
}

void SeamFields::Add(const char* key, const std::wstring& text) {
  Key(key);
  *out_ += JsonQuote(text);
}

void SeamFields::Add(const char* key, int value) {
  Key(key);
  *out_ += std::to_string(value);
}

void SeamFields::AddBool(const char* key, bool value) {
  Key(key);
  *out_ += value ? "true" : "false";
}

void SeamFields::AddInts(const char* key, std::initializer_list<int> values) {
  Key(key);
  *out_ += "[";
  bool first = true;
  for (int value : values) {
    if (!first)
      *out_ += ",";
    first = false;
    *out_ += std::to_string(value);
  }
  *out_ += "]";
}

std::string JsonQuote(const std::wstring& text) {
  std::string utf8;
  StringUtil::WideToUtf8(text.c_str(), &utf8);
  return JsonQuoteUtf8(utf8);
}

bool TestSeam::Enabled() {
  int& state = EnabledState();
  if (state < 0) {
    wchar_t value[8] = {};
    const DWORD length = ::GetEnvironmentVariableW(kTestSeamEnvironment, value, 8);
    state = length == 1 && value[0] == L'1' ? 1 : 0;
  }
  return state == 1;
}

void TestSeam::SetEnabledForTesting(bool enabled) {
  EnabledState() = enabled ? 1 : 0;
}

UINT TestSeam::Message() {
  static const UINT message = ::RegisterWindowMessageW(kTestSeamMessageName);
  return message;
}

void TestSeam::AddDescriber(SeamDescriber describer) {
  if (describer)
    Describers().push_back(std::move(describer));
}

namespace {

// Each window's log of delivered actions. A log longer than this loses its
// oldest lines: nobody asked for them.
constexpr size_t kEventLogLimit = 64u << 10;

std::map<Window*, std::string>& EventLogs() {
  static std::map<Window*, std::string> logs;
  return logs;
}

}  // namespace

void TestSeam::NoteEvent(Control* control, int event_type) {
  if (!Enabled() || !control || !control->GetWindow())
    return;
  const char* name = event_type == kEvClick      ? "click"
                     : event_type == kEvSelect   ? "select"
                     : event_type == kEvUnselect ? "unselect"
                                                 : nullptr;
  if (!name)
    return;
  std::string& log = EventLogs()[control->GetWindow()];
  std::string utf8;
  StringUtil::WideToUtf8(control->GetName().c_str(), &utf8);
  log += utf8 + " " + name + "\n";
  if (log.size() > kEventLogLimit)
    log.erase(0, log.find('\n', log.size() - kEventLogLimit) + 1);
}

std::string TestSeam::TakeEvents(Window* window) {
  std::string log;
  auto found = EventLogs().find(window);
  if (found != EventLogs().end()) {
    log.swap(found->second);
    EventLogs().erase(found);
  }
  return log;
}

void TestSeam::ForgetEvents(Window* window) {
  EventLogs().erase(window);
}

bool TestSeam::Answer(Window* window, WPARAM kind, LPARAM requester) {
  if (!Enabled() || !window)
    return false;
  HWND to = reinterpret_cast<HWND>(requester);
  // The window itself is no requester: the answer would land in its own
  // message handling.
  if (!to || to == window->GetHWND() || !::IsWindow(to))
    return false;
  if ((kind == kTestSeamTree || kind == kTestSeamPng) && window->IsLayoutPending()) {
    // The request is sent, so it overtakes the posted paint that would lay
    // the tree out: a tree read now would give the places from before the
    // layout, and a click aimed by them would miss. That paint runs first,
    // as it would before any input posted after this answer.
    ::SendMessageW(window->GetHWND(), WM_PAINT, 0, 0);
  }
  std::string bytes;
  if (kind == kTestSeamTree)
    bytes = DescribeTree(window);
  else if (kind == kTestSeamPng)
    bytes = RenderPng(window);
  else if (kind == kTestSeamEvents)
    bytes = TakeEvents(window);
  else if (kind != kTestSeamSync)
    return false;
  if (bytes.size() > kTestSeamMaxAnswer)
    return false;
  COPYDATASTRUCT data = {};
  data.dwData = kind;
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = bytes.empty() ? nullptr : &bytes[0];
  DWORD_PTR ignored = 0;
  // The time-out alone bounds the wait. The system's "hung" test would
  // refuse the answer at once to a requester that fetched no message for
  // five seconds and is not waiting on its queue at this instant: a driver
  // that slept, then asked, is one, while it is between sending and waiting.
  ::SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(window->GetHWND()),
                        reinterpret_cast<LPARAM>(&data), SMTO_BLOCK, kTestSeamReplyTimeoutMs,
                        &ignored);
  return true;
}

std::string TestSeam::DescribeTree(Window* window) {
  std::string out = "{\"window\":{";
  wchar_t class_name[256] = {};
  ::GetClassNameW(window->GetHWND(), class_name, 256);
  RECT rect = {};
  ::GetWindowRect(window->GetHWND(), &rect);
  SeamFields fields(&out);
  fields.Add("class", class_name);
  out += ",\"rect\":" + RectJson(Rect(rect));
  out += ",\"shadow\":" + RectJson(window->GetShadowCorner());
  out += "},\"root\":";
  out += window->GetRoot() ? DescribeControl(window->GetRoot()) : "null";
  return out + "}";
}

std::string TestSeam::DescribeControl(Control* control) {
  std::string out;
  if (control)
    Describe(control, &out);
  return out;
}

std::string TestSeam::RenderPng(Window* window) {
  IRenderContext* context = window->GetOffscreen();
  if (!context || !context->GetBits())
    return std::string();
  return EncodePremultipliedPng(context->GetBits(), context->GetWidth(), context->GetHeight(),
                                context->GetWidth() * 4);
}

std::string EncodePremultipliedPng(const void* bits, int width, int height, int stride) {
  if (!bits || width <= 0 || height <= 0 || stride < width * 4)
    return std::string();
  // GDI+ reads the buffer in place; the PNG encoder makes the alpha straight.
  Gdiplus::Bitmap bitmap(width, height, stride, PixelFormat32bppPARGB,
                         static_cast<BYTE*>(const_cast<void*>(bits)));
  if (bitmap.GetLastStatus() != Gdiplus::Ok)
    return std::string();
  IStream* raw = nullptr;
  if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &raw)) || !raw)
    return std::string();
  std::unique_ptr<IStream, StreamReleaser> stream(raw);
  if (bitmap.Save(stream.get(), &kPngEncoder, nullptr) != Gdiplus::Ok)
    return std::string();
  HGLOBAL memory = nullptr;
  STATSTG stat = {};
  if (FAILED(::GetHGlobalFromStream(stream.get(), &memory)) ||
      FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
    return std::string();
  std::string bytes;
  if (const char* data = static_cast<const char*>(::GlobalLock(memory))) {
    bytes.assign(data, static_cast<size_t>(stat.cbSize.QuadPart));
    ::GlobalUnlock(memory);
  }
  return bytes;
}

}  // namespace ui
