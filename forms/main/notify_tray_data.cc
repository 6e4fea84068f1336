#include "forms/main/notify_tray_data.h"

#include <mmsystem.h>

#include <string.h>

#include "app/launcher_message.h"
#include "app/startup_trace.h"
#include "forms/main/tray_menu_owner.h"
#include "ui/core/language_table.h"

// MinGW's mmsystem.h lacks it: the sound plays at the system-sounds volume.
#ifndef SND_SYSTEM
#define SND_SYSTEM 0x00200000
#endif

namespace {

// The window a player sees in front of `window`: the window itself, or while
// a modal window (a box, the settings, the system's folder browser) has
// disabled it, the enabled popup at the end of its chain. A disabled window
// made foreground hands the activation straight on to that popup, and a
// menu shown just before loses the foreground with it and closes.
HWND FrontWindowOf(HWND window) {
  HWND front = window;
  for (int depth = 0; depth < 8 && !::IsWindowEnabled(front); ++depth) {
    HWND popup = ::GetLastActivePopup(front);
    if (!popup || popup == front)
      break;
    front = popup;
  }
  return front;
}

// A UTF-16 field of the request: up to its first zero or its end, whichever
// comes first, so a field without a terminator is cut at its size.
std::wstring ReadField(const unsigned char* record, size_t offset, size_t chars) {
  std::wstring text;
  for (size_t i = 0; i < chars; ++i) {
    const unsigned char* at = record + offset + i * 2;
    const wchar_t c = static_cast<wchar_t>(at[0] | (at[1] << 8));
    if (c == 0)
      break;
    text.push_back(c);
  }
  return text;
}

// Copies `text` into a fixed buffer, cut to fit with its terminator.
template <size_t N>
void CopyBounded(wchar_t (&target)[N], const std::wstring& text) {
  const size_t count = text.size() < N - 1 ? text.size() : N - 1;
  wmemcpy(target, text.data(), count);
  target[count] = 0;
}

}  // namespace

bool ParseTrayBalloonRequest(ULONG_PTR data_id,
                             const void* data,
                             size_t size,
                             TrayBalloonRequest* request) {
  if (data_id != 0 || !data || size != TrayBalloonRequest::kSize)
    return false;
  const auto* record = static_cast<const unsigned char*>(data);
  request->title =
      ReadField(record, TrayBalloonRequest::kTitleOffset, TrayBalloonRequest::kTitleChars);
  request->text =
      ReadField(record, TrayBalloonRequest::kTextOffset, TrayBalloonRequest::kTextChars);
  request->sound =
      ReadField(record, TrayBalloonRequest::kSoundOffset, TrayBalloonRequest::kSoundChars);
  uint64_t window = 0;
  for (int i = 7; i >= 0; --i)
    window = (window << 8) | record[TrayBalloonRequest::kWindowOffset + i];
  request->flash = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
  return true;
}

NotifyTrayData::Menus::Menus() : bar(::CreateMenu()), popup(::CreatePopupMenu()) {
  if (bar && popup &&
      !::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"PopMenu")) {
    ::DestroyMenu(bar);
    bar = nullptr;
  }
}

NotifyTrayData::Menus::~Menus() {
  // The popup belongs to the bar once appended: destroying the bar takes it
  // along, so it is destroyed on its own only when it never joined the bar.
  if (bar)
    ::DestroyMenu(bar);
  else if (popup)
    ::DestroyMenu(popup);
}

NotifyTrayData::NotifyTrayData(HWND window) : hwnd_(window) {}

NotifyTrayData::~NotifyTrayData() {
  // An open menu ends at its loop's next turn; its run still holds the menu
  // and the owner window and finds this object gone.
  if (menu_open_)
    ::EndMenu();
  ClearMenus();
  RemoveIcon();
}

bool NotifyTrayData::AddIcon() {
  nid_ = std::make_unique<NOTIFYICONDATAW>();
  ::ZeroMemory(nid_.get(), sizeof(NOTIFYICONDATAW));
  nid_->cbSize = sizeof(NOTIFYICONDATAW);
  nid_->hWnd = hwnd_;
  nid_->uID = 0;
  nid_->uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
  nid_->uCallbackMessage = LauncherMessage::kTrayNotify;
  nid_->hIcon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(107),
                                                IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                                ::GetSystemMetrics(SM_CYICON), LR_SHARED));
  icon_added_ = ::Shell_NotifyIconW(NIM_ADD, nid_.get()) != FALSE ||
                ::Shell_NotifyIconW(NIM_MODIFY, nid_.get()) != FALSE;
  nid_->uVersion = NOTIFYICON_VERSION_4;
  ::Shell_NotifyIconW(NIM_SETVERSION, nid_.get());
  return icon_added_;
}

void NotifyTrayData::RemoveIcon() {
  if (nid_ && icon_added_)
    ::Shell_NotifyIconW(NIM_DELETE, nid_.get());
  icon_added_ = false;
  nid_.reset();
  hwnd_ = nullptr;
}

void NotifyTrayData::BuildMenus() {
  ClearMenus();
  menus_ = std::make_shared<Menus>();
  if (!menus_->popup)
    return;
  ui::LanguageTable* texts = ui::LanguageTable::GetInstance();
  AddMenuItem(LauncherMessage::kShowMainWindow, texts->GetText(L"STRING_NOTIFYTRAY_OPEN"));
  AddMenuItem(LauncherMessage::kExitLauncher, texts->GetText(L"STRING_NOTIFYTRAY_EXIT"));
}

bool NotifyTrayData::AddMenuItem(uint32_t id, const std::wstring& text) {
  if (!popup_menu() || !::AppendMenuW(popup_menu(), MF_STRING, id, text.c_str()))
    return false;
  menu_items_.emplace(id, text);
  return true;
}

void NotifyTrayData::ClearMenus() {
  menu_items_.clear();
  menus_.reset();
}

void NotifyTrayData::RequestPopupMenu(UINT show_message) {
  // The icon's notice is sent from the tray's thread: answer it before the
  // menu's own loop runs, so the menu is not tracked inside another
  // thread's send. The menu is shown from a message posted now because the
  // display takes a keyboard focus change only when it is no older than
  // the last one, and the system dates the owner's change by the message
  // its thread last took from its queue: a posted message is dated now,
  // after the right click that gave the tray the focus.
  ::ReplyMessage(0);
  if (hwnd_)
    ::PostMessageW(hwnd_, show_message, 0, 0);
}

void NotifyTrayData::ShowPopupMenu() {
  if (!popup_menu() || !hwnd_ || menu_open_)
    return;
  // The menu is owned by a window of its own, never by the shown main
  // window: bringing a shown window to the front moves the display's focus,
  // whose late echo can take a menu that has just opened away again. The
  // owner is shown (one pixel, out of sight) so that it can hold the
  // display's keyboard focus: the keys of the player then reach the menu.
  if (!menu_owner_)
    menu_owner_ = std::make_shared<TrayMenuOwner>();
  const std::shared_ptr<TrayMenuOwner> owner = menu_owner_;
  const std::shared_ptr<Menus> menus = menus_;
  const std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  POINT cursor = {};
  ::GetCursorPos(&cursor);
  HWND owner_window = owner->TakeKeyboard(cursor) ? owner->hwnd() : FrontWindowOf(hwnd_);
  if (owner_window != owner->hwnd())
    ::SetForegroundWindow(owner_window);
  menu_open_ = true;
  ::SetLastError(ERROR_SUCCESS);
  UINT chosen = static_cast<UINT>(::TrackPopupMenuEx(
      menus->popup, TPM_BOTTOMALIGN | TPM_LEFTALIGN | TPM_RETURNCMD, cursor.x, cursor.y,
      owner_window, nullptr));
  const DWORD error = ::GetLastError();
  // Posted, not sent: a menu of a notification icon needs its owner to
  // read its queue once more after the menu is gone, so that the system
  // switches tasks properly and the next menu closes and opens again.
  ::PostMessageW(owner_window, WM_NULL, 0, 0);
  if (alive.expired()) {
    // The tray went while its menu was open: nothing of it is left to use.
    owner->Hide();
    return;
  }
  menu_open_ = false;
  if (chosen == 0 && error != ERROR_SUCCESS)
    StartupTrace::Record("NotifyTrayData::ShowPopupMenu/not shown, error " + std::to_string(error));
  // The main window takes the keyboard before the owner hides: hiding the
  // window in front hands the foreground to the one the system picks next,
  // the tray's own window of another process, whose late focus request
  // would take the display's keyboard from the main window again. So a
  // shown main window comes to the front, and a choice to open it brings it
  // back now, while the owner is still in front.
  if (chosen == LauncherMessage::kShowMainWindow && hwnd_) {
    ::SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    if (alive.expired()) {
      owner->Hide();
      return;
    }
    chosen = 0;
  } else if (hwnd_ && ::IsWindowVisible(hwnd_)) {
    ::SetForegroundWindow(FrontWindowOf(hwnd_));
  }
  owner->Hide();
  if (chosen != 0 && hwnd_)
    ::PostMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

bool NotifyTrayData::ShowBalloon(const TrayBalloonRequest& request) {
  if (!nid_)
    return false;
  CopyBounded(nid_->szInfoTitle, request.title);
  CopyBounded(nid_->szInfo, request.text);
  const UINT flags = nid_->uFlags;
  const DWORD info_flags = nid_->dwInfoFlags;
  nid_->uFlags = NIF_INFO;
  // With a sound of its own the launcher plays it; the shell stays quiet.
  nid_->dwInfoFlags = NIIF_LARGE_ICON | (request.sound.empty() ? 0 : NIIF_NOSOUND);
  const bool shown = ::Shell_NotifyIconW(NIM_MODIFY, nid_.get()) != FALSE;
  nid_->uFlags = flags;
  nid_->dwInfoFlags = info_flags;
  if (!shown)
    return false;
  FLASHWINFO flash = {};
  flash.cbSize = sizeof(flash);
  flash.hwnd = request.flash;
  flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
  flash.uCount = 5;
  flash.dwTimeout = 0;
  if (request.flash && ::IsWindow(request.flash))
    ::FlashWindowEx(&flash);
  // Asynchronous: a long sound must not freeze the window.
  if (!request.sound.empty())
    ::PlaySoundW(request.sound.c_str(), nullptr, SND_FILENAME | SND_SYSTEM | SND_ASYNC);
  return true;
}
