// TALO.exe stand-in: a tiny Windows program that behaves, towards the
// launcher, like the game. It holds the game's instance mutex, owns a window of
// the game's class marked with the game property, logs its command line and
// every launcher message it receives, and quits when its window is closed.
//
// Controlled through the environment (inherited from the launcher that starts
// it):
//   TVL_FAKEGAME_LOG      log file (UTF-8 lines); default "fakegame.log" beside the exe
//   TVL_FAKEGAME_ACTIONS  comma-separated: "register" (send 2525 to the launcher),
//                         "ask" (send 2526, 2528, 2530, 2532; the replies arrive
//                         later as logged "recv" lines),
//                         "hang" (stop answering messages after start-up),
//                         "no_property" (leave the game property off the window, so
//                         only its class identifies it),
//                         "exit_after_ms=N" (end after N ms, also while hanging)
//
// Like a game, it shows its window activated, taking the front and the
// keyboard when the system lets it: a dark page with the game's name and its
// command line, so that a picture of the screen shows the game running.
//
// The log starts with "start <command line>", "exe <program path>",
// "cwd <current folder>" and "pid <process id>", then "window <handle>",
// "foreground 1" when its window is the foreground window once shown (else
// "foreground 0"), the sends, "ready", "recv <message> <wParam> <lParam>" for
// every launcher message received, "active <0|1>" at each change of the
// window's activation and "key <virtual key>" for every key it is typed.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const wchar_t kWindowClass[] = L"UnityWndClass";
const wchar_t kGameProperty[] = L"_TVL_GAME_";
const wchar_t kLauncherProperty[] = L"_TVL_LAUNCHER_";
const wchar_t kInstanceMutex[] = L"_Talo_Instance_";
const UINT kFirstLauncherMessage = 2025;
const UINT kLastLauncherMessage = 2532;
const UINT_PTR kExitTimer = 1;
const int kWindowWidth = 800;
const int kWindowHeight = 450;

std::wstring g_log_path;

std::string ToUtf8(const std::wstring& text) {
  if (text.empty())
    return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                      nullptr);
  return out;
}

// Opens, appends and closes for every line, so a reader sees each line at once.
void Log(const std::wstring& line) {
  FILE* f = _wfopen(g_log_path.c_str(), L"ab");
  if (!f)
    return;
  std::string bytes = ToUtf8(line) + "\n";
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

std::wstring Env(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  return (n > 0 && n < 1024) ? std::wstring(buffer, n) : std::wstring();
}

bool HasAction(const std::wstring& actions, const std::wstring& action) {
  std::wstring padded = L"," + actions + L",";
  return padded.find(L"," + action + L",") != std::wstring::npos;
}

// EnumWindows rather than a GetWindow walk, which stops early when another
// program destroys the window it stands on.
HWND FindLauncherWindow() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND w, LPARAM out) -> BOOL {
        if (GetPropW(w, kLauncherProperty) != w)
          return TRUE;
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void LogMessage(const wchar_t* what, UINT msg, WPARAM wp, LPARAM lp) {
  wchar_t line[128];
  swprintf(line, 128, L"%ls %u %lld %lld", what, msg, static_cast<long long>(wp),
           static_cast<long long>(lp));
  Log(line);
}

// The game's page: its name large, the command line it was started with below.
void Paint(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH background = CreateSolidBrush(RGB(24, 38, 52));
  FillRect(dc, &client, background);
  DeleteObject(background);
  SetBkMode(dc, TRANSPARENT);
  HFONT title =
      CreateFontW(72, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Arial");
  HFONT body =
      CreateFontW(18, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Arial");
  HGDIOBJ old = SelectObject(dc, title);
  SetTextColor(dc, RGB(236, 200, 120));
  RECT line = client;
  line.top = client.bottom / 4;
  line.bottom = line.top + 90;
  DrawTextW(dc, L"TARNVALE", -1, &line, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, body);
  SetTextColor(dc, RGB(210, 220, 230));
  line.top = line.bottom + 20;
  line.bottom = line.top + 24;
  DrawTextW(dc, L"TALO.exe is running", -1, &line, DT_CENTER | DT_SINGLELINE);
  line.left += 24;
  line.right -= 24;
  line.top = line.bottom + 16;
  line.bottom = client.bottom - 16;
  DrawTextW(dc, GetCommandLineW(), -1, &line, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(title);
  DeleteObject(body);
  EndPaint(hwnd, &paint);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= kFirstLauncherMessage && msg <= kLastLauncherMessage) {
    LogMessage(L"recv", msg, wp, lp);
    return 0;
  }
  switch (msg) {
    case WM_ACTIVATE:
      Log(LOWORD(wp) == WA_INACTIVE ? L"active 0" : L"active 1");
      break;
    case WM_KEYDOWN:
      Log(L"key " + std::to_wstring(static_cast<unsigned>(wp)));
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_TIMER:
      if (wp == kExitTimer)
        DestroyWindow(hwnd);
      return 0;
    case WM_CLOSE:
      Log(L"close");
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      RemovePropW(hwnd, kGameProperty);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  g_log_path = Env(L"TVL_FAKEGAME_LOG");
  if (g_log_path.empty()) {
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe, n);
    dir.resize(dir.find_last_of(L"\\/") + 1);
    g_log_path = dir + L"fakegame.log";
  }
  const std::wstring actions = Env(L"TVL_FAKEGAME_ACTIONS");
  Log(L"start " + std::wstring(GetCommandLineW()));
  {
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    Log(L"exe " + std::wstring(exe, n < MAX_PATH ? n : 0));
    wchar_t cwd[MAX_PATH];
    DWORD m = GetCurrentDirectoryW(MAX_PATH, cwd);
    Log(L"cwd " + std::wstring(cwd, m < MAX_PATH ? m : 0));
    Log(L"pid " + std::to_wstring(GetCurrentProcessId()));
  }

  HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutex);
  if (GetLastError() == ERROR_ALREADY_EXISTS)
    Log(L"already-running");

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterClassExW(&wc);
  // Centred on the primary screen.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - kWindowWidth) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - kWindowHeight) / 2;
  HWND hwnd = CreateWindowExW(0, kWindowClass, L"Tarnvale", WS_OVERLAPPEDWINDOW,
                              left > 0 ? left : 0, top > 0 ? top : 0, kWindowWidth, kWindowHeight,
                              nullptr, nullptr, instance, nullptr);
  if (!hwnd) {
    Log(L"no-window");
    return 2;
  }
  if (!HasAction(actions, L"no_property"))
    SetPropW(hwnd, kGameProperty, hwnd);
  Log(L"window " + std::to_wstring(reinterpret_cast<uintptr_t>(hwnd)));
  // Shown the way a game shows its first window: it takes the front when
  // the system lets it, which is for the launcher that started it to allow.
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  Log(GetForegroundWindow() == hwnd ? L"foreground 1" : L"foreground 0");

  size_t at = actions.find(L"exit_after_ms=");
  const UINT exit_after_ms =
      at != std::wstring::npos ? static_cast<UINT>(_wtoi(actions.c_str() + at + 14)) : 0;
  if (at != std::wstring::npos)
    SetTimer(hwnd, kExitTimer, exit_after_ms, nullptr);

  HWND launcher = FindLauncherWindow();
  if (HasAction(actions, L"register") && launcher) {
    LogMessage(L"send", 2525, 0, reinterpret_cast<LPARAM>(hwnd));
    SendMessageW(launcher, 2525, 0, reinterpret_cast<LPARAM>(hwnd));
  }
  if (HasAction(actions, L"ask") && launcher) {
    for (UINT ask : {2526u, 2528u, 2530u, 2532u}) {
      LogMessage(L"send", ask, 0, 0);
      SendMessageW(launcher, ask, 0, 0);
    }
  }
  Log(L"ready");

  if (HasAction(actions, L"hang")) {
    Log(L"hanging");
    // Never pumps messages again; the launcher must not wait for it. Ends
    // after exit_after_ms all the same, so a test never leaves it behind.
    const ULONGLONG end = GetTickCount64() + exit_after_ms;
    while (exit_after_ms == 0 || GetTickCount64() < end)
      Sleep(100);
    Log(L"exit");
    ExitProcess(0);
  }

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Log(L"exit");
  CloseHandle(mutex);
  return 0;
}
