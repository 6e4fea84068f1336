// tvl_uiprobe.exe: asks a running framework window, through the test seam,
// for its control tree or its offscreen render, and clicks a control found
// by its skin name. The window's process must have been started with
// TVL_UI_TEST_SEAM=1; a player's launcher never answers.
//
//   tvl_uiprobe tree WINDOW_CLASS OUT.json   the control tree as JSON
//   tvl_uiprobe png WINDOW_CLASS OUT.png     the offscreen render as PNG
//   tvl_uiprobe click WINDOW_CLASS NAME      posts a left button down and up
//                                            at the centre of control NAME
// Exit codes: 0 done, 1 no window, no answer or no such control, 2 usage.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Must match ui/core/test_seam.h.
const wchar_t kMessageName[] = L"TVL_UI_TEST_SEAM_QUERY";
constexpr WPARAM kTree = 1;
constexpr WPARAM kPng = 2;

std::string g_answer;
bool g_answered = false;

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA) {
    auto* data = reinterpret_cast<COPYDATASTRUCT*>(lparam);
    g_answer.assign(static_cast<const char*>(data->lpData), data->cbData);
    g_answered = true;
    return TRUE;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool Ask(HWND window, WPARAM kind) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TvlUiProbe";
  RegisterClassW(&wc);
  HWND self = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, RegisterWindowMessageW(kMessageName), kind,
                      reinterpret_cast<LPARAM>(self), SMTO_ABORTIFHUNG, 5000, &result);
  DestroyWindow(self);
  return result == 1 && g_answered;
}

bool WriteAll(const wchar_t* path, const std::string& bytes) {
  FILE* file = _wfopen(path, L"wb");
  if (!file)
    return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1)
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    fwprintf(stderr, L"usage: tvl_uiprobe tree|png|click WINDOW_CLASS OUT|NAME\n");
    return 2;
  }
  const std::wstring mode = argv[1];
  HWND window = FindWindowW(argv[2], nullptr);
  if (!window) {
    fwprintf(stderr, L"uiprobe: no window of class %ls\n", argv[2]);
    return 1;
  }
  if (mode == L"tree" || mode == L"png") {
    if (!Ask(window, mode == L"tree" ? kTree : kPng))
      return 1;
    return WriteAll(argv[3], g_answer) ? 0 : 1;
  }
  if (mode != L"click")
    return 2;
  if (!Ask(window, kTree))
    return 1;
  const size_t at = g_answer.find("{\"name\":\"" + Utf8(argv[3]) + "\"");
  const size_t rect = at == std::string::npos ? at : g_answer.find("\"rect\":[", at);
  long l = 0, t = 0, r = 0, b = 0;
  if (rect == std::string::npos ||
      sscanf(g_answer.c_str() + rect + 8, "%ld,%ld,%ld,%ld", &l, &t, &r, &b) != 4) {
    fwprintf(stderr, L"uiprobe: no control named %ls\n", argv[3]);
    return 1;
  }
  const LPARAM centre = MAKELPARAM((l + r) / 2, (t + b) / 2);
  PostMessageW(window, WM_MOUSEMOVE, 0, centre);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
  PostMessageW(window, WM_LBUTTONUP, 0, centre);
  return 0;
}
