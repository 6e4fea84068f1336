/*
 * Runs the launcher's plain main window on the UI thread and turns window messages into calls on
 * the launcher store. Create leads Windows into WindowProc, which ties the handle to the object
 * through the window's user data; from then on HandleMessage dispatches to the private methods.
 * Update and pre-download requests check a snapshot of the published state before they start work.
 * Closing, destruction from outside and the destructor all go through Detach, which cuts the links
 * between window, object and store before the handle is forgotten.
 */
#include "forms/stand_in_main_window.h"

#include <string>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/single_instance_name.h"
#include "app/startup_trace.h"
#include "app/util/utf8_path.h"
#include "base/thread_registry.h"
#include "ui/core/window_messages.h"
#include "update/binpatch.h"
#include "update/state.h"

namespace {

// Outer size in pixels, frame and caption included, since it goes straight to CreateWindowExW; the
// client area that Paint fills is smaller.
constexpr int kWidth = 960;
constexpr int kHeight = 560;

HINSTANCE ModuleInstance() {
  return ::GetModuleHandleW(nullptr);
}

bool RegisterWindowClass(WNDPROC window_proc) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  // Registering the same class name twice in a module fails, so a later window reuses the class
  // that is already there.
  if (::GetClassInfoExW(ModuleInstance(), StandInMainWindow::kWindowClassName, &window_class))
    return true;
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = ModuleInstance();
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = StandInMainWindow::kWindowClassName;
  return ::RegisterClassExW(&window_class) != 0;
}

}  // namespace

constexpr wchar_t StandInMainWindow::kWindowClassName[];
constexpr wchar_t StandInMainWindow::kWindowName[];

// Without a presenter from the caller, boxes_ points at the object's own member, so it stays valid
// exactly as long as the object.
StandInMainWindow::StandInMainWindow(LauncherStore* store, BoxPresenter* boxes)
    : store_(store), boxes_(boxes ? boxes : &skinned_boxes_) {}

// Detaching first zeroes the user data, so the messages DestroyWindow sends go to DefWindowProcW
// and not into an object being destroyed.
StandInMainWindow::~StandInMainWindow() {
  if (hwnd_) {
    HWND window = hwnd_;
    Detach();
    ::DestroyWindow(window);
  }
}

bool StandInMainWindow::Create() {
  // A second call while the window exists answers false and leaves that window alone.
  if (hwnd_ || !RegisterWindowClass(&WindowProc))
    return false;
  // Preset so that a failed work area query centres the window on its own size, which puts it at
  // 0,0.
  RECT work_area = {0, 0, kWidth, kHeight};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
  // A work area of 1920 by 1040 at 0,0 gives x = 480 and y = 240. Adding left and top keeps the
  // window clear of a taskbar docked on those sides.
  const int x = work_area.left + (work_area.right - work_area.left - kWidth) / 2;
  const int y = work_area.top + (work_area.bottom - work_area.top - kHeight) / 2;
  HWND window = ::CreateWindowExW(0, kWindowClassName, kWindowName, kStyle, x, y, kWidth, kHeight,
                                  nullptr, nullptr, ModuleInstance(), this);
  if (!window)
    return false;
  // hwnd_ is already set here: WM_NCCREATE stored it while CreateWindowExW was still running.
  ShowAndActivate();
  return true;
}

// static
LRESULT CALLBACK StandInMainWindow::WindowProc(HWND hwnd,
                                               UINT message,
                                               WPARAM wparam,
                                               LPARAM lparam) {
  // The object pointer passed to CreateWindowExW arrives with this message. Storing it now lets
  // the following ones, WM_CREATE included, reach the object.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<StandInMainWindow*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<StandInMainWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Null for messages sent ahead of WM_NCCREATE, such as WM_GETMINMAXINFO, and again once Detach
  // has run.
  if (!self)
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  return self->HandleMessage(message, wparam, lparam);
}

LRESULT StandInMainWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      store_->SetMainWindow(hwnd_);
      store_->SetBoxPresenter(boxes_);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_NCDESTROY: {
      // Destroyed from outside (the system, a parent): the object forgets the
      // window, so nothing calls into a window that no longer exists.
      HWND window = hwnd_;
      // Detach clears hwnd_, so the default handling below needs the copy taken before it.
      Detach();
      return ::DefWindowProcW(window, message, wparam, lparam);
    }
    case LauncherMessage::kShowMainWindow:
      ShowAndActivate();
      StartRequestedUpdate(wparam, lparam);
      return 0;
    case LauncherMessage::kHideToTray:
      HideToTray();
      return 0;
    case kStartPreDownloadMessage:
      StartRequestedPreDownload();
      return 0;
    case kQueryStateMessage: {
      const PublishedStateInfo state = store_->GetStateSnapshot();
      // Type in the low word, phase in the high word: type 3 in phase 2 answers 0x00020003.
      return MAKELRESULT(state.currentType, state.currentPhase);
    }
    case LauncherMessage::kExitLauncher:
      // Ends the launcher the way the close box does; a patch in progress on
      // thread 1 stops at its next chunk, so the end is not held up by it.
      binpatch::g_abortPatch = true;
      ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      return 0;
    case ui::kMsgTopWindowChanged:
      ApplyChangedLanguage();
      return 0;
    case LauncherMessage::kPreDownloadTick:
      // No framework window tells this one about others coming and going, so
      // the tick looks for a changed language too.
      ApplyChangedLanguage();
      ++pre_download_ticks_;
      // Only the first two ticks are traced; later ones just raise the count.
      if (pre_download_ticks_ == 1)
        StartupTrace::Record("MainWindow/500 ms tick");
      else if (pre_download_ticks_ == 2)
        StartupTrace::Record("MainWindow/500 ms tick again");
      return 0;
    case LauncherMessage::kGameRegister:
      store_->RegisterGameWindow(reinterpret_cast<HWND>(lparam));
      return 0;
    case LauncherMessage::kGameAskPreDownloadState:
    case LauncherMessage::kGameAskPreDownloadValues:
    case LauncherMessage::kGameAskSpeed:
    case LauncherMessage::kGameEcho:
      AnswerGame(message);
      return 0;
    default:
      break;
  }
  // Launcher messages in this range without a case above are answered with 0 and kept from the
  // default procedure.
  if (message >= LauncherMessage::kTrayNotify && message <= LauncherMessage::kGameEcho)
    return 0;
  return ::DefWindowProcW(hwnd_, message, wparam, lparam);
}

void StandInMainWindow::ShowAndActivate() {
  ::ShowWindow(hwnd_, ::IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(hwnd_);
}

void StandInMainWindow::StartRequestedUpdate(WPARAM what, LPARAM start_game) {
  // Any other value makes the message a plain show request.
  if (what != 1 && what != 2)
    return;
  // A running update (any state of the launcher phase, or the game phase from
  // its check to its apply) is never restarted from here.
  const PublishedStateInfo state = store_->GetStateSnapshot();
  // Type 7 in phase 1 counts as idle; type 3 in phase 1 and type 7 in phase 0 do not. Type 0 is
  // idle in either phase.
  const bool idle = state.currentType == 0 ||
                    (state.currentPhase != 0 && (state.currentType < 1 || state.currentType > 6));
  if (!idle)
    return;
  if (what == 1)
    store_->StartGameUpdate(start_game == 1, false);
  else
    store_->StartLauncherUpdateCheck();
}

void StandInMainWindow::StartRequestedPreDownload() {
  // The page offers the pre-download only in the game phase's idle state; an
  // update that begins later stops the run and keeps it wanted.
  const PublishedStateInfo state = store_->GetStateSnapshot();
  if (state.currentType != StateType::EnterGame || state.currentPhase != UpdatePhase::Game)
    return;
  // Set before the start call, so the wish is already recorded when the store begins.
  store_->preDownloadWanted = true;
  store_->StartPreDownload();
}

// The asking message itself returns 0; the reply travels separately as a message through
// NotifyGame. An echo is answered with its own message id.
void StandInMainWindow::AnswerGame(UINT question) {
  switch (question) {
    case LauncherMessage::kGameAskPreDownloadState:
      store_->NotifyGame(LauncherMessage::kGamePreDownloadState, 0, 0);
      break;
    case LauncherMessage::kGameAskPreDownloadValues:
      store_->NotifyGame(LauncherMessage::kGamePreDownloadValues, 0, 0);
      break;
    case LauncherMessage::kGameAskSpeed:
      store_->NotifyGame(LauncherMessage::kGameSpeed, 0, 0);
      break;
    case LauncherMessage::kGameEcho:
      store_->NotifyGame(LauncherMessage::kGameEcho, 0, 0);
      break;
    default:
      break;
  }
}

void StandInMainWindow::ApplyChangedLanguage() {
  // Reading and clearing in one step means a change made after this point sets the flag again and
  // is picked up by the next call.
  if (!store_->languageChanged.exchange(false))
    return;
  std::wstring language;
  FileUtil::Utf8ToWidePath(store_->GetEnvConfig().language, &language);
  // The task captures the store and a copy of the language, not this window, which may be gone by
  // the time it runs.
  LauncherStore* store = store_;
  if (!pbase::ThreadRegistry::PostTask(0, [store, language] { store->ApplyLanguage(language); }))
    store_->languageChanged = true;  // thread 0 is not running its loop yet
}

void StandInMainWindow::HideToTray() {
  // The settings window closes as if its close box were used.
  if (HWND settings = ::FindWindowW(L"SettingForm", nullptr))
    ::SendMessageW(settings, WM_SYSCOMMAND, SC_CLOSE, 0);
  ::ShowWindow(hwnd_, SW_HIDE);
}

void StandInMainWindow::OnClose() {
  // Kept because Detach clears hwnd_ before the window is destroyed. The quit message is posted
  // here and not on WM_DESTROY, so destroying the window by other routes leaves the loop running.
  HWND window = hwnd_;
  ::RemovePropW(window, kLauncherInstanceName);
  if (store_->GetMainWindow() == window)
    store_->SetMainWindow(nullptr);
  Detach();
  ::DestroyWindow(window);
  ::PostQuitMessage(0);
}

// Safe to repeat: once hwnd_ is null it does nothing.
void StandInMainWindow::Detach() {
  if (!hwnd_)
    return;
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  // The store's presenter and main window are cleared only while they are still this window's, so
  // a successor that has registered itself stays in place.
  if (store_->boxPresenter == boxes_)
    store_->SetBoxPresenter(nullptr);
  if (store_->GetMainWindow() == hwnd_)
    store_->SetMainWindow(nullptr);
  ::RemovePropW(hwnd_, kLauncherInstanceName);
  hwnd_ = nullptr;
}

void StandInMainWindow::Paint() {
  PAINTSTRUCT paint;
  // BeginPaint also validates the dirty area; without it Windows would keep sending WM_PAINT.
  HDC dc = ::BeginPaint(hwnd_, &paint);
  RECT client;
  ::GetClientRect(hwnd_, &client);
  HBRUSH background = ::CreateSolidBrush(RGB(24, 30, 40));
  ::FillRect(dc, &client, background);
  ::DeleteObject(background);

  std::wstring version;
  {
    // Held just for the copy, so no drawing happens under the store's lock.
    pbase::AutoLock hold(store_->lock);
    version.assign(store_->launcherVersion.begin(), store_->launcherVersion.end());
  }
  const std::wstring text = L"Tarnvale Launcher\n" + version;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(230, 220, 190));
  RECT text_rect = client;
  // Starts 20 pixels above the middle to leave room for two lines: a client height of 520 gives a
  // top of 240.
  text_rect.top = client.bottom / 2 - 20;
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &text_rect, DT_CENTER | DT_NOPREFIX);
  ::EndPaint(hwnd_, &paint);
}
