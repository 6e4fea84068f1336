// MainForm's message switch: what the store, the update pipeline, the tray,
// a second launcher and the game send to the main window, and the replies to
// the game (through the store, which sends them from thread 1 with a time-out
// so a hung game never holds anything up). Every handled message returns 0;
// the rest goes to the framework's window base.
#include "forms/main/main_form.h"

#include "app/first_present_mark.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/startup_trace.h"
#include "app/util/utf8_path.h"
#include "base/thread_registry.h"
#include "browser/async_modal_runner_manager.h"
#include "forms/main/notify_tray_data.h"
#include "forms/main/pages/game_button_rules.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/core/window_messages.h"
#include "update/patch/binpatch.h"

namespace {

// The message the shell broadcasts when it starts a new taskbar (after a
// crash of the shell, for instance): every icon must be added again.
UINT TaskbarCreatedMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

// The main window's timer that has a window brought back from the tray take
// the keyboard again, how often it asks, and for how long.
//
// Under Wine without a window manager, the display moves its keyboard focus
// only for a request dated no earlier than the last focus change. A click on
// the tray icon gives the tray's window the display's focus, dated by the
// click; the launcher's own request, made as it answers that click, is dated
// by its process's reckoning of the display's clock, which Wine takes from
// the first display event the process saw and refines only with later ones
// of its own windows. A launcher that saw few can reckon a few hundred
// milliseconds early: the display ignores its request, and the keys go on
// reaching the tray although the system counts the main window as in front.
// Asked again every tenth of a second, one request is soon dated after the
// click and taken; a key reaching the window shows that it was, and ends
// the asking.
constexpr UINT_PTR kRetakeKeyboardTimer = 0x5452;
constexpr UINT kRetakeKeyboardIntervalMs = 100;
constexpr int kRetakeKeyboardTimes = 10;
// A press longer than this (30 s) is no player's click; the retake is let go.
constexpr int kRetakeKeyboardMostHeldTicks = 300;

// A mouse button is down, or a window of this thread holds the mouse (a
// press on a control, a caption drag).
bool PressUnderWay() {
  return ::GetCapture() != nullptr || (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 ||
         (::GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0 ||
         (::GetAsyncKeyState(VK_MBUTTON) & 0x8000) != 0;
}

// Whether the system counts no window in front: so it does once the
// display's focus went to a window it does not count as one, the tray's
// among them, whose click the restore answers.
bool NoWindowInFront() {
  HWND front = ::GetForegroundWindow();
  return !front || front == ::GetDesktopWindow();
}

// Asks the system once more to give `window` the keyboard, so that it asks
// the display again with the time of now: the focus is let go first, since
// the system skips a change to the window that has it already. Nothing is
// done unless `window` takes input and is still the one in front, or no
// window is (the tray's click can leave the display's focus where the
// system sees none, and then the window takes the front again): never when
// a question of the launcher or another program has the foreground since.
// Nor while a press is under way: the window lets a press go when it loses
// the focus, so the player's click would come to nothing; false then, for
// the caller to ask again once the button is up.
bool RetakeKeyboardUnlessAnotherInFront(HWND window) {
  if (!::IsWindowVisible(window) || ::IsIconic(window) || !::IsWindowEnabled(window))
    return true;
  const bool in_front = ::GetForegroundWindow() == window;
  if (!in_front && !NoWindowInFront())
    return true;
  if (PressUnderWay())
    return false;
  if (!in_front)
    ::SetForegroundWindow(window);
  // A child window the player gave the keys keeps them.
  HWND focused = ::GetFocus();
  if (focused != window && !::IsChild(window, focused))
    focused = window;
  ::SetFocus(nullptr);
  ::SetFocus(focused);
  return true;
}

// The class of the window in front, for the launcher's steps: "none" when
// no window is (the system counts none in front once the display's focus
// left the window it had for a window of another program).
std::string FrontWindowClass() {
  HWND front = ::GetForegroundWindow();
  if (!front || front == ::GetDesktopWindow())
    return "none";
  wchar_t name[64] = {};
  ::GetClassNameW(front, name, 64);
  std::string text;
  for (const wchar_t* c = name; *c; ++c)
    text += *c < 128 ? static_cast<char>(*c) : '?';
  return text;
}

}  // namespace

LRESULT MainForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // The start-up benchmark's mark, once the first frame is on the screen.
  if (message == WM_PAINT) {
    const LRESULT result = ui::WindowImplBase::HandleMessage(message, wparam, lparam);
    if (GetPresentCount() > 0)
      FirstPresentMark::Note();
    return result;
  }
  if (message != 0 && message == TaskbarCreatedMessage()) {
    if (tray_)
      tray_->AddIcon();
    return 0;
  }
  switch (message) {
    case WM_TIMER:
      if (wparam != kRetakeKeyboardTimer)
        break;
      OnRetakeKeyboardTick();
      return 0;
    // A key the display gave the window: it has the keyboard, and asking
    // for it again is over.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (retake_ticks_ >= 0)
        StopRetakingKeyboard("MainWindow/a key reached the window");
      break;
    case LauncherMessage::kTrayNotify:
      OnTrayNotify(lparam);
      return 0;
    case LauncherMessage::kShowTrayMenu:
      if (tray_)
        tray_->ShowPopupMenu();
      return 0;
    case LauncherMessage::kShowMainWindow:
      ShowMainWindow(wparam, lparam);
      return 0;
    case LauncherMessage::kHideToTray:
      HideToTray();
      return 0;
    case LauncherMessage::kExitLauncher:
      ExitLauncher();
      return 0;
    case LauncherMessage::kClearHover:
      return 0;
    case LauncherMessage::kRefreshState:
      OnRefreshState();
      return 0;
    case LauncherMessage::kCheckProgress:
      OnCheckProgress(wparam, lparam);
      return 0;
    case LauncherMessage::kDownloadSpeed:
      OnDownloadSpeed(wparam, lparam);
      return 0;
    case LauncherMessage::kDownloadProgress:
      OnDownloadProgress(wparam, lparam);
      return 0;
    case LauncherMessage::kDownloadPaused:
      OnDownloadPaused(lparam);
      return 0;
    case LauncherMessage::kReloadAll:
      OnReloadAll();
      return 0;
    case LauncherMessage::kPeriodicRefresh:
      OnPeriodicRefresh();
      return 0;
    case LauncherMessage::kGameButtonRefresh:
      RefreshGameButton();
      return 0;
    case LauncherMessage::kPreDownloadStatus:
      OnPreDownloadStatus(wparam, lparam);
      return 0;
    case LauncherMessage::kPreDownloadTick:
      if (++ticks_ <= 2)
        StartupTrace::Record(ticks_ == 1 ? "MainWindow/500 ms tick"
                                         : "MainWindow/500 ms tick again");
      OnPreDownloadTick();
      // An icon the shell refused is asked for again, so the window can
      // always come back from the tray.
      if (tray_ && !tray_->icon_added())
        tray_->AddIcon();
      return 0;
    case LauncherMessage::kGameRegister:
      store_->RegisterGameWindow(reinterpret_cast<HWND>(lparam));
      return 0;
    case LauncherMessage::kGameAskPreDownloadState:
      ReplyPreDownloadState();
      return 0;
    case LauncherMessage::kGameAskPreDownloadValues:
      ReplyPreDownloadValues();
      return 0;
    case LauncherMessage::kGameAskSpeed:
      ReplyGameSpeed();
      return 0;
    case LauncherMessage::kGameEcho:
      store_->NotifyGame(LauncherMessage::kGameEcho, 0, 0);
      return 0;
    case ui::kMsgTopWindowChanged:
      ApplyPendingLanguage();
      return 0;
    case WM_COMMAND:
      if (OnTrayCommand(wparam))
        return 0;
      break;
    case WM_COPYDATA: {
      TrayBalloonRequest request;
      const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (tray_ && copy &&
          ParseTrayBalloonRequest(copy->dwData, copy->lpData, copy->cbData, &request))
        tray_->ShowBalloon(request);
      return 0;
    }
    default:
      break;
  }
  return ui::WindowImplBase::HandleMessage(message, wparam, lparam);
}

void MainForm::OnRetakeKeyboardTick() {
  ++retake_ticks_;
  const bool none_in_front = NoWindowInFront();
  // While the player presses, the timer ticks on and asks after the press.
  if (!RetakeKeyboardUnlessAnotherInFront(GetHWND())) {
    if (retake_ticks_ < kRetakeKeyboardMostHeldTicks) {
      if (retake_ticks_ % 10 == 1)  // once a second
        StartupTrace::Record("MainWindow/a press under way; the keyboard is taken after it");
      return;
    }
    StopRetakingKeyboard("MainWindow/a press held too long; the keyboard is left as it is");
    return;
  }
  if (::GetForegroundWindow() != GetHWND()) {
    StopRetakingKeyboard("MainWindow/not in front to take the keyboard again; in front: " +
                         FrontWindowClass());
    return;
  }
  if (++retakes_ == 1) {
    StartupTrace::Record(none_in_front
                             ? "MainWindow/no window in front; takes the front and the keyboard "
                               "again"
                             : "MainWindow/takes the keyboard again");
  }
  if (retakes_ >= kRetakeKeyboardTimes)
    StopRetakingKeyboard("MainWindow/asked for the keyboard " + std::to_string(retakes_) +
                         " times");
}

void MainForm::StopRetakingKeyboard(const std::string& why) {
  ::KillTimer(GetHWND(), kRetakeKeyboardTimer);
  retake_ticks_ = -1;
  StartupTrace::Record(why);
}

void MainForm::ShowMainWindow(WPARAM w, LPARAM l) {
  StartupTrace::Note("MainWindow/shown from the tray");
  HWND window = GetHWND();
  ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(window);
  // A window another process restored before this message came (a second
  // start) is in front already, and the system skips a change to it: ask
  // once more, dated by this message.
  RetakeKeyboardUnlessAnotherInFront(window);
  retake_ticks_ = 0;
  retakes_ = 0;
  ::SetTimer(window, kRetakeKeyboardTimer, kRetakeKeyboardIntervalMs, nullptr);
  hidden_to_tray_ = false;
  UpdatePosterTimer();
  // The click that hid the window may have left the close button hot; a
  // button at rest is not repainted (each present of the window is dear).
  if (close_button_ && (close_button_->GetState() != ui::kControlStateNormal ||
                        close_button_->GetHotAlpha() != 0)) {
    close_button_->SetState(ui::kControlStateNormal);
    close_button_->SetHotAlpha(0);
    close_button_->Invalidate();
  }
  if (MainComponents::FlowIsBusy(store_->GetStateSnapshot()))
    return;
  if (w == 1)
    store_->StartGameUpdate(l == 1, false);
  else if (w == 2)
    store_->StartLauncherUpdateCheck();
}

void MainForm::HideToTray() {
  StartupTrace::Note("MainWindow/hidden to the tray");
  CloseOpenSettings();
  ::ShowWindow(GetHWND(), SW_HIDE);
  hidden_to_tray_ = true;
  UpdatePosterTimer();
}

void MainForm::ExitLauncher() {
  // A patch under way on thread 1 stops at its next chunk, so the end is not
  // held up by it.
  binpatch::g_abortPatch = true;
  // A folder browser still open is ended first, while the window that owns
  // it is still there to take it back, and within a bound.
  pux_comp::AsyncModalRunnerManager::GetInstance()->CloseAll();
  Close(0);
}

void MainForm::OnRefreshState() {
  RefreshTitles();
  RefreshGameButton();
  if (version_label_) {
    std::string version;
    {
      pbase::AutoLock hold(store_->lock);
      version = store_->displayVersion;
    }
    version_label_->SetUTF8Text(version);
  }
  RefreshOpenSettings();
}

bool MainForm::PreDownloadIsDownloading() const {
  const PublishedStateInfo state = store_->GetStateSnapshot();
  return state.preDownloadExists && state.preDownloadStep == 5;
}

void MainForm::OnDownloadSpeed(WPARAM w, LPARAM l) {
  const int32_t seconds = static_cast<int32_t>(w);
  if (PreDownloadIsDownloading()) {
    ShowPreDownloadSpeed(seconds, static_cast<int32_t>(l));
    return;
  }
  if (game_button_ && asset_tabs_)
    ShowAssetSpeed(seconds, static_cast<double>(l));
}

void MainForm::OnDownloadProgress(WPARAM w, LPARAM l) {
  const int64_t total = static_cast<int64_t>(w);
  const int64_t done = static_cast<int64_t>(l);
  if (PreDownloadIsDownloading()) {
    ShowPreDownloadSizes(total, done);
    return;
  }
  // A report with more done than there is to do is not believed.
  if (game_button_ && asset_tabs_ && total >= done)
    ShowAssetProgress(total, done);
}

void MainForm::OnDownloadPaused(LPARAM paused) {
  if (PreDownloadIsDownloading()) {
    SetPreDownloadPaused(paused);
    return;
  }
  if (!game_button_ || !asset_tabs_)
    return;
  SetAssetPagePaused(paused);
  if (paused == 1) {
    // A second pause report must not save the paused text itself, or the
    // resume would leave the button on it.
    const std::wstring current = game_button_->GetTextId();
    if (current != kPausedTextId)
      saved_game_button_text_id_ = current;
    game_button_->SetTextId(kPausedTextId);
  } else {
    game_button_->SetTextId(saved_game_button_text_id_);
  }
}

void MainForm::OnReloadAll() {
  RefreshTitles();
  RefreshPosters();
  RefreshNews();
  LoadWebPanel();
  RefreshGameButton();
  RefreshPreDownloadTexts(-11);
  RefreshJumpLinks();
}

void MainForm::OnPeriodicRefresh() {
  RefreshPosters();
  RefreshNews();
  LoadWebPanel();
}

void MainForm::ApplyPendingLanguage() {
  if (!store_->languageChanged.exchange(false))
    return;
  std::wstring language;
  FileUtil::Utf8ToWidePath(store_->GetEnvConfig().language, &language);
  LauncherStore* store = store_;
  // Outside this message: the switch reloads the skin and repaints every
  // window, which must not happen under a window's own message.
  if (!pbase::ThreadRegistry::PostTask(0, [store, language] { store->ApplyLanguage(language); }))
    store_->languageChanged = true;
}
