// tvl_driver.exe: drives a running launcher (and ends the game) from scripts,
// the way a player or the game would. It finds the launcher's main window by
// the property the launcher sets on it and waits for, posts to, or closes it.
//
//   tvl_driver wait-window [timeout_ms]   exit 0 once the main window exists
//   tvl_driver post MSG [WPARAM [LPARAM]] post a message to the main window
//   tvl_driver close                      WM_CLOSE to the main window
//   tvl_driver close-game [timeout_ms]    WM_CLOSE to the game's window; waits
//                                         until its process has let go of it
//   tvl_driver wait-gone [timeout_ms]     exit 0 once no main window exists
//   tvl_driver wait-file PATH TEXT [timeout_ms]  exit 0 once PATH contains TEXT
//   tvl_driver state                     print the published state's type id
//                                         and phase ("-1" alone: no launcher
//                                         answered); needs the seam (below)
//   tvl_driver wait-state TYPE [timeout_ms]  exit 0 once the launcher's
//                                         published update state has the type
//                                         id TYPE (7: the idle state); needs
//                                         the seam
//   tvl_driver end-game [timeout_ms]      end every running game at once (as a
//                                         crash would: TerminateProcess on the
//                                         owner of the game's window); exit 0
//                                         once neither the game's window nor
//                                         its instance mutex has been seen for
//                                         half a second, so a game that was
//                                         still starting is caught too
//   tvl_driver end-process NAME...       end every process whose executable
//                                         has one of these file names at once
//                                         (TerminateProcess, as a crash would)
//                                         and wait until they have ended
// The framework's test seam (the window's process started with
// TVL_UI_TEST_SEAM=1; see ui/core/README.md). CLASS picks the top-level window
// by its window class; without it, the first top-level window that answers:
//   tvl_driver ui-tree OUT.json [CLASS]  its control tree as JSON
//   tvl_driver ui-render OUT.png [CLASS] its offscreen render as PNG
//   tvl_driver ui-shot OUT.png OUT.json [CLASS]  its render and its tree
//                                        of the same moment: the texts and
//                                        values the picture shows
//   tvl_driver ui-click NAME [CLASS]     a real click (SendInput: the pointer
//                                        moved, the left button pressed and
//                                        released) at the centre of the
//                                        visible control named NAME; exit 0
//                                        once the window has taken it
//   tvl_driver ui-dblclick NAME [CLASS]  the same, clicked twice
//   tvl_driver ui-click-at X Y [CLASS]   a real click at the client point X, Y
//                                        (for a control whose name the
//                                        window holds more than once; the
//                                        script finds it in the tree)
//   tvl_driver dialog-click ID [timeout_ms]  a real click on the
//                                        child with control id ID of the
//                                        first shown system dialog (class
//                                        "#32770"), such as the folder
//                                        browser's Cancel (2); exit 0 once
//                                        sent
//   tvl_driver dialog-click-in CLASS X Y [timeout_ms]  a real click at the
//                                        client point X, Y of the dialog's
//                                        first child of class CLASS, such as
//                                        an item of the folder browser's tree
//                                        ("SysTreeView32")
//   tvl_driver wait-dialog [timeout_ms]  exit 0 once a system dialog shows
//   tvl_driver shown                     exit 0 when the main window is shown
//                                        (not hidden to the tray), else 1
//   tvl_driver tray-click dbl|right      a real left double click or right
//                                        click on the one icon of the
//                                        system's tray window; exit 1 when
//                                        the tray shows no icon or several
//   tvl_driver tray-menu INDEX           the tray icon's right click, then a
//                                        click on the menu's item INDEX
//                                        (0 "open", 1 "exit"), once each;
//                                        exit 0 once the main window shows in
//                                        front ("open") or the launcher's
//                                        process has ended ("exit"), else 1;
//                                        3 when the tray shows no icon or
//                                        several (nothing was clicked)
//   tvl_driver tray-menu-open            one right click on the tray icon;
//                                        exit 0 once its menu shows, left
//                                        open (for a picture of it)
//   tvl_driver menu-choose INDEX ITEMS   a click on item INDEX of the shown
//                                        menu of ITEMS items; exit 0 once it
//                                        has closed
//   tvl_driver ui-wait NAME [CLASS] [timeout_ms]  exit 0 once a control named
//                                        NAME is visible and laid out (a
//                                        rectangle that is not empty)
//   tvl_driver ui-value NAME FIELD [CLASS]  print the field FIELD of the
//                                        visible control NAME (else the first
//                                        of that name; "" for the root), e.g.
//                                        a label's "text": strings as UTF-8
// The launcher's main window (class "Launcher") carries the published state
// on its root as "stateType" and "statePhase"; `state` and `wait-state` read
// them there.
//   tvl_driver ui-type NAME TEXT [CLASS] clicks the visible control NAME
//                                        (an edit field takes the focus),
//                                        deletes what it holds and types TEXT
//                                        with the real keyboard
//   tvl_driver ui-wheel NAME NOTCHES [CLASS] turns the real wheel over the
//                                        visible control NAME, NOTCHES down
//                                        (negative: up), and returns once
//                                        the scroll has come to rest
// Every click, key and wheel turn above is real input: the system hit-tests
// it, sets the cursor and activates the window, as for a player.
// Files are written whole or not at all (a temporary file renamed).
// Exit codes: 0 done, 1 timed out or not found, 2 usage (3: see tray-menu).
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "tools/driver/tray_menu.h"
#include "tools/driver/wait_for.h"

namespace {

using real_input::WaitFor;

// EnumWindows walks a list taken before the walk: a walk along GW_HWNDNEXT
// ends early when a window on the way is destroyed meanwhile, and would miss
// a window that is there.
HWND FindWindowWithProperty(const wchar_t* property) {
  struct Search {
    const wchar_t* property;
    HWND found;
  } search = {property, nullptr};
  EnumWindows(
      [](HWND w, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (GetPropW(w, s->property) != w)
          return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindLauncherWindow() {
  return FindWindowWithProperty(L"_TVL_LAUNCHER_");
}

std::string ToUtf8(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1)
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  return out;
}

// The launcher main window's class, the window the published state is read
// from.
constexpr wchar_t kLauncherClass[] = L"Launcher";

// The launcher's published state (type id and phase) from its main window's
// seam tree; false without an answer.
bool PublishedState(int* type, int* phase) {
  HWND window = FindLauncherWindow();
  std::string tree;
  std::string type_text;
  std::string phase_text;
  wchar_t class_name[64] = {};
  if (!window || !GetClassNameW(window, class_name, 64) ||
      std::wcscmp(class_name, kLauncherClass) != 0 || !seam::Ask(window, seam::kTree, &tree) ||
      !seam::ReadField(tree, "", "stateType", &type_text) ||
      !seam::ReadField(tree, "", "statePhase", &phase_text))
    return false;
  *type = std::atoi(type_text.c_str());
  *phase = std::atoi(phase_text.c_str());
  return true;
}

// The type id of the launcher's published state, or -1 without an answer.
int PublishedStateType() {
  int type = -1;
  int phase = 0;
  return PublishedState(&type, &phase) ? type : -1;
}

// Writes `bytes` to a temporary file beside `path`, then renames it over
// `path`, so a reader never sees half an answer.
bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  const std::wstring part = path + L".part";
  FILE* file = _wfopen(part.c_str(), L"wb");
  if (!file)
    return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (fclose(file) != 0 || !written ||
      !MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(part.c_str());
    return false;
  }
  return true;
}

bool AllDigits(const wchar_t* text) {
  if (!*text)
    return false;
  for (; *text; ++text) {
    if (*text < L'0' || *text > L'9')
      return false;
  }
  return true;
}

DWORD TimeoutArg(int argc, wchar_t** argv, int index) {
  return argc > index ? static_cast<DWORD>(_wtoi(argv[index])) : 30000;
}

// ui-wait NAME [CLASS] [timeout_ms]: a window may not exist yet, or not be
// laid out yet (every rectangle empty before its first layout).
int WaitForControl(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 5)
    return 2;
  std::wstring class_name;
  int timeout_index = 3;
  if (argc > 3 && !AllDigits(argv[3])) {
    class_name = argv[3];
    timeout_index = 4;
  } else if (argc > 4) {
    return 2;
  }
  const std::string name = ToUtf8(argv[2]);
  if (WaitFor(TimeoutArg(argc, argv, timeout_index), [&] {
        HWND window = seam::FindAnsweringWindow(class_name);
        std::string tree;
        seam::ControlInfo control;
        return window && seam::Ask(window, seam::kTree, &tree) &&
               seam::FindVisibleControl(tree, name, &control) &&
               control.rect.right > control.rect.left && control.rect.bottom > control.rect.top;
      }))
    return 0;
  fwprintf(stderr, L"tvl_driver: no visible control named %ls\n", argv[2]);
  return 1;
}

// ui-value NAME FIELD [CLASS].
// The window a seam command talks to: the one of the class in argv[index]
// when given, else the first that answers; said on stderr when none does.
HWND AnsweringWindow(int argc, wchar_t** argv, int index) {
  HWND window = seam::FindAnsweringWindow(argc > index ? argv[index] : L"");
  if (!window)
    fwprintf(stderr, L"tvl_driver: no window answers the UI test seam\n");
  return window;
}

int PrintField(int argc, wchar_t** argv) {
  if (argc < 4 || argc > 5)
    return 2;
  HWND window = seam::FindAnsweringWindow(argc > 4 ? argv[4] : L"");
  std::string tree;
  std::string value;
  if (!window || !seam::Ask(window, seam::kTree, &tree) ||
      !seam::ReadField(tree, ToUtf8(argv[2]), ToUtf8(argv[3]), &value)) {
    fwprintf(stderr, L"tvl_driver: no field %ls of a control named %ls\n", argv[3], argv[2]);
    return 1;
  }
  // The bytes as they are, UTF-8 and one line feed, not the text mode's CR.
  _setmode(_fileno(stdout), _O_BINARY);
  value += "\n";
  fwrite(value.data(), 1, value.size(), stdout);
  return 0;
}

// ui-tree, ui-render, ui-click and ui-dblclick.
int SeamCommand(const std::wstring& command, int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4)
    return 2;
  HWND window = AnsweringWindow(argc, argv, 3);
  if (!window)
    return 1;
  std::string answer;
  if (command == L"ui-render") {
    if (!seam::Ask(window, seam::kPng, &answer) || answer.empty())
      return 1;
    return WriteWhole(argv[2], answer) ? 0 : 1;
  }
  if (!seam::Ask(window, seam::kTree, &answer))
    return 1;
  if (command == L"ui-tree")
    return WriteWhole(argv[2], answer) ? 0 : 1;
  seam::ControlInfo control;
  if (!seam::FindVisibleControl(answer, ToUtf8(argv[2]), &control)) {
    fwprintf(stderr, L"tvl_driver: no visible control named %ls\n", argv[2]);
    return 1;
  }
  return real_input::ClickControl(window, ToUtf8(argv[2]), command == L"ui-dblclick") ? 0 : 1;
}

// ui-shot: one process asks for all, so that the tree is the picture's
// moment and not the seconds a second start of the driver takes later. The
// window takes its reports between two requests, so the render is taken
// between two trees until they agree; failing that, the tree asked just
// before the render is the nearer one (a render takes long, a request's
// turn-around does not).
int ShotCommand(int argc, wchar_t** argv) {
  if (argc < 4 || argc > 5)
    return 2;
  HWND window = AnsweringWindow(argc, argv, 4);
  if (!window)
    return 1;
  constexpr int kTries = 8;
  std::string before;
  std::string png;
  for (int i = 0; i < kTries; ++i) {
    std::string after;
    if (!seam::Ask(window, seam::kTree, &before) || !seam::Ask(window, seam::kPng, &png) ||
        png.empty() || !seam::Ask(window, seam::kTree, &after))
      return 1;
    if (after == before)
      break;
  }
  return WriteWhole(argv[2], png) && WriteWhole(argv[3], before) ? 0 : 1;
}

int ClickAtCommand(int argc, wchar_t** argv) {
  if (argc < 4 || argc > 5)
    return 2;
  HWND window = AnsweringWindow(argc, argv, 4);
  if (!window)
    return 1;
  const LONG x = _wtol(argv[2]);
  const LONG y = _wtol(argv[3]);
  return real_input::ClickRect(window, RECT{x, y, x, y}) ? 0 : 1;
}

int TrayClickCommand(int argc, wchar_t** argv) {
  if (argc != 3)
    return 2;
  const std::wstring kind = argv[2];
  if (kind != L"dbl" && kind != L"right")
    return 2;
  std::string why;
  HWND icon = tray_menu::FindIcon(&why);
  if (!icon) {
    fwprintf(stderr, L"tvl_driver: %hs\n", why.c_str());
    return 1;
  }
  if (kind == L"right")
    return real_input::RightClick(real_input::WindowCentreOnScreen(icon)) ? 0 : 1;
  return real_input::DoubleClick(real_input::WindowCentreOnScreen(icon)) ? 0 : 1;
}

// tray-menu INDEX: the icon's right click opens its menu (the launcher's
// open and exit) and a click on item INDEX chooses it, both with the real
// pointer, once each. Done only when the command reached the launcher: after
// "open" its main window is shown and in front, after "exit" its process has
// ended (the time from the click on the item to the end is printed, in ms).
int TrayMenuCommand(int argc, wchar_t** argv) {
  constexpr int kItems = 2;
  constexpr int kOpen = 0;
  constexpr DWORD kEffectMs = 30000;
  if (argc != 3)
    return 2;
  const int index = _wtoi(argv[2]);
  if (index < 0 || index >= kItems)
    return 2;
  HWND main = FindLauncherWindow();
  DWORD pid = 0;
  if (main)
    ::GetWindowThreadProcessId(main, &pid);
  HANDLE process = pid ? ::OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
  if (!process) {
    fwprintf(stderr, L"tvl_driver: no launcher runs\n");
    return 1;
  }
  std::string why;
  if (!WaitFor(kEffectMs, [&] { return tray_menu::FindIcon(&why) != nullptr; })) {
    ::CloseHandle(process);
    fwprintf(stderr, L"tvl_driver: %hs\n", why.c_str());
    return 3;
  }
  ULONGLONG chosen_at = 0;
  const bool chosen = tray_menu::Choose(index, kItems, &why, &chosen_at);
  int status = 0;
  if (!chosen) {
    status = 1;
  } else if (index == kOpen) {
    if (!WaitFor(kEffectMs, [&] {
          DWORD front = 0;
          ::GetWindowThreadProcessId(::GetForegroundWindow(), &front);
          return ::IsWindowVisible(main) && front == pid;
        })) {
      why = "the main window was not shown, in front, after \"open\"";
      status = 1;
    }
  } else if (::WaitForSingleObject(process, kEffectMs) != WAIT_OBJECT_0) {
    why = "the launcher still runs after \"exit\"";
    status = 1;
  } else {
    wprintf(L"exit %llu ms\n", ::GetTickCount64() - chosen_at);
  }
  ::CloseHandle(process);
  if (status != 0)
    fwprintf(stderr, L"tvl_driver: %hs\n", why.c_str());
  return status;
}

// tray-menu-open: one right click on the tray icon; exit 0 once its menu shows
// (it stays open for a picture), 1 when none opened within 5 s.
int TrayMenuOpenCommand() {
  std::string why;
  if (!tray_menu::Open(&why)) {
    fwprintf(stderr, L"tvl_driver: %hs\n", why.c_str());
    return 1;
  }
  return 0;
}

// menu-choose INDEX ITEMS: a click on item INDEX of the shown menu of ITEMS
// items (of one height each); exit 0 once the menu has closed.
int MenuChooseCommand(int argc, wchar_t** argv) {
  if (argc != 4)
    return 2;
  const int index = _wtoi(argv[2]);
  const int items = _wtoi(argv[3]);
  if (index < 0 || items <= index)
    return 2;
  std::string why;
  if (!tray_menu::ChooseInShown(tray_menu::Shown(), index, items, &why)) {
    fwprintf(stderr, L"tvl_driver: %hs\n", why.c_str());
    return 1;
  }
  return 0;
}

int DialogClickCommand(int argc, wchar_t** argv) {
  if (argc < 3)
    return 2;
  const int id = _wtoi(argv[2]);
  HWND button = nullptr;
  const bool found = WaitFor(TimeoutArg(argc, argv, 3), [&] {
    HWND dialog = real_input::ShownWindowOfClass(L"#32770");
    button = dialog ? ::GetDlgItem(dialog, id) : nullptr;
    return button && ::IsWindowEnabled(button);
  });
  if (!found)
    return 1;
  return real_input::Click(real_input::WindowCentreOnScreen(button)) ? 0 : 1;
}

// dialog-click-in CLASS X Y [timeout_ms]: a real click at the client point X, Y
// of the first child of class CLASS (such as the folder browser's tree) of the
// first shown system dialog.
int DialogClickInCommand(int argc, wchar_t** argv) {
  if (argc < 5)
    return 2;
  const wchar_t* class_name = argv[2];
  POINT point = {_wtoi(argv[3]), _wtoi(argv[4])};
  HWND child = nullptr;
  const bool found = WaitFor(TimeoutArg(argc, argv, 5), [&] {
    HWND dialog = real_input::ShownWindowOfClass(L"#32770");
    child = dialog ? ::FindWindowExW(dialog, nullptr, class_name, nullptr) : nullptr;
    return child && ::IsWindowVisible(child) && ::IsWindowEnabled(child);
  });
  if (!found || !::ClientToScreen(child, &point))
    return 1;
  return real_input::Click(point) ? 0 : 1;
}

// The visible control named `name` in the tree of the window answering for
// `class_name`; false when there is none.
bool FindVisible(const wchar_t* name, const wchar_t* class_name, HWND* window, RECT* rect) {
  *window = seam::FindAnsweringWindow(class_name);
  std::string tree;
  seam::ControlInfo control;
  if (!*window || !seam::Ask(*window, seam::kTree, &tree) ||
      !seam::FindVisibleControl(tree, ToUtf8(name), &control)) {
    fwprintf(stderr, L"tvl_driver: no visible control named %ls\n", name);
    return false;
  }
  *rect = control.rect;
  return true;
}

int SettingsStepCommand(const std::wstring& command, int argc, wchar_t** argv) {
  if (argc < 4 || argc > 5)
    return 2;
  const wchar_t* class_name = argc > 4 ? argv[4] : L"";
  HWND window = nullptr;
  RECT rect = {};
  const std::string name = ToUtf8(argv[2]);
  if (command == L"ui-type") {
    if (!FindVisible(argv[2], class_name, &window, &rect) ||
        !real_input::ClickControl(window, name))
      return 1;
    // More deletions on both sides of the caret than a field holds digits.
    for (int i = 0; i < 16; ++i) {
      if (!real_input::Key(VK_BACK) || !real_input::Key(VK_DELETE))
        return 1;
    }
    if (!real_input::Type(argv[3]))
      return 1;
    // The keys are taken once the field shows the text (a field that
    // filters what it takes never does: the wait is bounded, generously, as
    // a loaded machine takes a few dozen keys slowly).
    const std::string typed = ToUtf8(argv[3]);
    WaitFor(30000, [&] {
      std::string tree, text;
      return !seam::Ask(window, seam::kTree, &tree) ||
             (seam::ReadField(tree, name, "text", &text) && text == typed);
    });
    return seam::Sync(window) ? 0 : 1;
  }
  // ui-wheel
  if (!FindVisible(argv[2], class_name, &window, &rect))
    return 1;
  const POINT over = real_input::CentreOnScreen(window, rect);
  if (!real_input::MoveTo(over))
    return 1;
  std::string before;
  if (!seam::Sync(window) || !seam::Ask(window, seam::kTree, &before))
    return 1;
  const int notches = _wtoi(argv[3]);
  for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
    if (!real_input::WheelAt(window, over, notches < 0 ? WHEEL_DELTA : -WHEEL_DELTA))
      return 1;
  }
  if (!seam::Sync(window))
    return 1;
  // Done once the scroll has come to rest: the tree has moved and then reads
  // the same twice in a row, or it has not moved for a second and a half
  // (there was nothing left to scroll). A loaded machine animates slowly.
  const ULONGLONG started = GetTickCount64();
  std::string last = before;
  WaitFor(10000, [&] {
    std::string now;
    if (!seam::Ask(window, seam::kTree, &now))
      return true;
    const bool still = now == last;
    last = std::move(now);
    return still && (last != before || GetTickCount64() - started > 1500);
  });
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fwprintf(stderr,
             L"usage: tvl_driver wait-window|post|close|wait-gone|wait-file|wait-state|close-game|"
             L"end-game|end-process|ui-tree|ui-render|ui-shot|ui-click|ui-wait|ui-value ...\n");
    return 2;
  }
  const std::wstring command = argv[1];
  if (command == L"ui-tree" || command == L"ui-render" || command == L"ui-click" ||
      command == L"ui-dblclick")
    return SeamCommand(command, argc, argv);
  if (command == L"ui-shot")
    return ShotCommand(argc, argv);
  if (command == L"ui-click-at")
    return ClickAtCommand(argc, argv);
  if (command == L"dialog-click")
    return DialogClickCommand(argc, argv);
  if (command == L"tray-menu-open")
    return TrayMenuOpenCommand();
  if (command == L"menu-choose")
    return MenuChooseCommand(argc, argv);
  if (command == L"dialog-click-in")
    return DialogClickInCommand(argc, argv);
  if (command == L"tray-click")
    return TrayClickCommand(argc, argv);
  if (command == L"tray-menu")
    return TrayMenuCommand(argc, argv);
  if (command == L"wait-dialog") {
    return WaitFor(TimeoutArg(argc, argv, 2),
                   [] { return real_input::ShownWindowOfClass(L"#32770") != nullptr; })
               ? 0
               : 1;
  }
  if (command == L"shown") {
    HWND window = FindLauncherWindow();
    return window && ::IsWindowVisible(window) ? 0 : 1;
  }
  if (command == L"ui-wait")
    return WaitForControl(argc, argv);
  if (command == L"ui-value")
    return PrintField(argc, argv);
  if (command == L"ui-type" || command == L"ui-wheel")
    return SettingsStepCommand(command, argc, argv);
  if (command == L"wait-window")
    return WaitFor(TimeoutArg(argc, argv, 2), [] { return FindLauncherWindow() != nullptr; }) ? 0
                                                                                              : 1;
  if (command == L"wait-gone")
    return WaitFor(TimeoutArg(argc, argv, 2), [] { return FindLauncherWindow() == nullptr; }) ? 0
                                                                                              : 1;
  if (command == L"post" || command == L"close") {
    HWND window = FindLauncherWindow();
    if (!window)
      return 1;
    UINT msg = WM_CLOSE;
    WPARAM wp = 0;
    LPARAM lp = 0;
    if (command == L"post") {
      if (argc < 3)
        return 2;
      msg = static_cast<UINT>(_wtoi(argv[2]));
      wp = argc > 3 ? static_cast<WPARAM>(_wtoi64(argv[3])) : 0;
      lp = argc > 4 ? static_cast<LPARAM>(_wtoi64(argv[4])) : 0;
    }
    return PostMessageW(window, msg, wp, lp) ? 0 : 1;
  }
  if (command == L"wait-file") {
    if (argc < 4)
      return 2;
    const std::wstring path = argv[2];
    const std::string text = ToUtf8(argv[3]);
    return WaitFor(TimeoutArg(argc, argv, 4),
                   [&] {
                     std::ifstream in(path.c_str(), std::ios::binary);
                     std::string content((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
                     return content.find(text) != std::string::npos;
                   })
               ? 0
               : 1;
  }
  if (command == L"state") {
    int type = -1;
    int phase = 0;
    if (PublishedState(&type, &phase))
      fwprintf(stdout, L"%d %d\n", type, phase);
    else
      fwprintf(stdout, L"-1\n");
    return 0;
  }
  if (command == L"wait-state") {
    if (argc < 3)
      return 2;
    const int type = _wtoi(argv[2]);
    int seen = -1;
    if (WaitFor(TimeoutArg(argc, argv, 3), [&] { return (seen = PublishedStateType()) == type; }))
      return 0;
    fwprintf(stderr, L"tvl_driver: the published state is %d, not %d\n", seen, type);
    return 1;
  }
  if (command == L"end-process") {
    if (argc < 3)
      return 2;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
      return 1;
    bool all_ended = true;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
      bool named = false;
      for (int i = 2; i < argc; ++i)
        named = named || _wcsicmp(entry.szExeFile, argv[i]) == 0;
      if (!named)
        continue;
      if (HANDLE process =
              OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
        TerminateProcess(process, 9);
        all_ended = WaitForSingleObject(process, 10000) == WAIT_OBJECT_0 && all_ended;
        CloseHandle(process);
      }
    }
    CloseHandle(snapshot);
    return all_ended ? 0 : 1;
  }
  if (command == L"close-game") {
    // The game's "exit" line comes before its process and its instance
    // mutex are gone; until they are, the launcher rightly counts it as
    // running, so a close is only done once both have gone.
    HWND window = FindWindowWithProperty(L"_TVL_GAME_");
    if (!window || !PostMessageW(window, WM_CLOSE, 0, 0))
      return 1;
    return WaitFor(TimeoutArg(argc, argv, 2), [] {
             HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"_Talo_Instance_");
             if (mutex)
               CloseHandle(mutex);
             return !mutex && !FindWindowWithProperty(L"_TVL_GAME_");
           })
               ? 0
               : 1;
  }
  if (command == L"end-game") {
    const ULONGLONG deadline = GetTickCount64() + TimeoutArg(argc, argv, 2);
    ULONGLONG quiet_since = GetTickCount64();
    while (GetTickCount64() < deadline) {
      HWND window = FindWindowWithProperty(L"_TVL_GAME_");
      HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"_Talo_Instance_");
      const bool running = window || mutex;
      if (mutex)
        CloseHandle(mutex);
      if (window) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
          TerminateProcess(process, 9);
          WaitForSingleObject(process, 5000);
          CloseHandle(process);
        }
      }
      if (running)
        quiet_since = GetTickCount64();
      else if (GetTickCount64() - quiet_since >= 500)
        return 0;
      Sleep(20);
    }
    return 1;
  }
  return 2;
}
