#include "ui/core/test_seam.h"

#include <cxxabi.h>
#include <objidl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "ui/box/box.h"
#include "ui/control/control.h"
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

std::string ClassName(const Control* control) {
  const char* mangled = typeid(*control).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : mangled;
}

std::string Number(int value) {
  return std::to_string(value);
}

std::string RectJson(const Rect& r) {
  return "[" + Number(r.left) + "," + Number(r.top) + "," + Number(r.right) + "," +
         Number(r.bottom) + "]";
}

void Describe(Control* control, std::string* out) {
  *out += "{\"name\":" + JsonQuote(control->GetName());
  std::wstring wide_class;
  StringUtil::Utf8ToWide(ClassName(control).c_str(), &wide_class);
  *out += ",\"class\":" + JsonQuote(wide_class);
  *out += ",\"rect\":" + RectJson(control->GetPos(true));
  *out += std::string(",\"visible\":") + (control->IsVisible() ? "true" : "false");
  *out += std::string(",\"enabled\":") + (control->IsEnabled() ? "true" : "false");
  *out += ",\"state\":" + Number(control->GetState());
  const std::wstring tooltip = control->GetToolTipText();
  if (!tooltip.empty())
    *out += ",\"tooltip\":" + JsonQuote(tooltip);
  if (Box* box = dynamic_cast<Box*>(control)) {
    *out += ",\"children\":[";
    for (int i = 0; i < box->GetCount(); ++i) {
      if (i)
        *out += ",";
      Describe(box->GetItemAt(i), out);
    }
    *out += "]";
  }
  *out += "}";
}

}  // namespace

std::string JsonQuote(const std::wstring& text) {
  std::string utf8;
  StringUtil::WideToUtf8(text.c_str(), &utf8);
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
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

bool TestSeam::Answer(Window* window, WPARAM kind, LPARAM requester) {
  if (!Enabled() || !window)
    return false;
  HWND to = reinterpret_cast<HWND>(requester);
  if (!to || !::IsWindow(to))
    return false;
  std::string bytes;
  if (kind == kTestSeamTree)
    bytes = DescribeTree(window);
  else if (kind == kTestSeamPng)
    bytes = RenderPng(window);
  else
    return false;
  COPYDATASTRUCT data = {};
  data.dwData = kind;
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = bytes.empty() ? nullptr : &bytes[0];
  ::SendMessageW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(window->GetHWND()),
                 reinterpret_cast<LPARAM>(&data));
  return true;
}

std::string TestSeam::DescribeTree(Window* window) {
  std::string out = "{\"window\":{";
  wchar_t class_name[256] = {};
  ::GetClassNameW(window->GetHWND(), class_name, 256);
  RECT rect = {};
  ::GetWindowRect(window->GetHWND(), &rect);
  out += "\"class\":" + JsonQuote(class_name);
  out += ",\"rect\":" + RectJson(Rect(rect));
  const Rect shadow = window->GetShadowCorner();
  out += ",\"shadow\":" + RectJson(shadow);
  out += "},\"root\":";
  if (window->GetRoot())
    Describe(window->GetRoot(), &out);
  else
    out += "null";
  return out + "}";
}

std::string TestSeam::RenderPng(Window* window) {
  IRenderContext* context = window->GetOffscreen();
  if (!context || !context->GetBits() || context->GetWidth() <= 0 || context->GetHeight() <= 0)
    return std::string();
  Gdiplus::Bitmap bitmap(context->GetWidth(), context->GetHeight(), context->GetWidth() * 4,
                         PixelFormat32bppPARGB, context->GetBits());
  if (bitmap.GetLastStatus() != Gdiplus::Ok)
    return std::string();
  IStream* stream = nullptr;
  if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream)
    return std::string();
  // The PNG encoder's class id.
  const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
  std::string bytes;
  if (bitmap.Save(stream, &png, nullptr) == Gdiplus::Ok) {
    HGLOBAL memory = nullptr;
    if (SUCCEEDED(::GetHGlobalFromStream(stream, &memory))) {
      STATSTG stat = {};
      stream->Stat(&stat, STATFLAG_NONAME);
      const char* data = static_cast<const char*>(::GlobalLock(memory));
      if (data)
        bytes.assign(data, static_cast<size_t>(stat.cbSize.QuadPart));
      ::GlobalUnlock(memory);
    }
  }
  stream->Release();
  return bytes;
}

}  // namespace ui
