// The main window's tray icon: the icon record in the notification area, its
// right-click menu ("open" and "exit", each item id a LauncherMessage the
// window is sent) and the balloon another program (the game) asks for with
// WM_COPYDATA. The record layout of that request and its checks are plain
// functions (ParseTrayBalloonRequest), tested without a window.
//
// Owned by MainForm from the end of its InitWindow to its OnClose; its
// address is also the window property "NotifyTrayData". It may go while its
// menu is open (an exit or a close dispatched by the menu's loop): the menu is
// then ended, and the menu and its owner window live until the menu's run has
// returned. Thread 0 only.
#pragma once

#include <windows.h>

#include <shellapi.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "base/weak_callback.h"

class TrayMenuOwner;

// The WM_COPYDATA balloon request (dwData 0): 2696 bytes, little-endian.
struct TrayBalloonRequest {
  static constexpr size_t kTitleOffset = 0;
  static constexpr size_t kTitleChars = 64;
  static constexpr size_t kTextOffset = 128;
  static constexpr size_t kTextChars = 256;
  static constexpr size_t kSoundOffset = 640;
  static constexpr size_t kSoundChars = 1024;
  static constexpr size_t kWindowOffset = 2688;
  static constexpr size_t kSize = 2696;

  std::wstring title;
  std::wstring text;
  std::wstring sound;
  HWND flash = nullptr;
};

// Reads a balloon request out of a WM_COPYDATA payload. Only a request with
// data id 0 and exactly the record's size is taken; every text is cut at its
// first zero or at its field's end, so nothing is read past the record.
bool ParseTrayBalloonRequest(ULONG_PTR data_id,
                             const void* data,
                             size_t size,
                             TrayBalloonRequest* request);

class NotifyTrayData : public pbase::SupportWeakCallback {
 public:
  explicit NotifyTrayData(HWND window);
  ~NotifyTrayData();
  NotifyTrayData(const NotifyTrayData&) = delete;
  NotifyTrayData& operator=(const NotifyTrayData&) = delete;

  // Adds the icon (the executable's icon group 107) and switches it to the
  // version-4 behaviour; false when the shell refused it. Called again after
  // the shell announced a new taskbar (which knows no icon) or after a
  // failed add; an icon the shell still holds is kept and counts as added.
  bool AddIcon();
  bool icon_added() const { return icon_added_; }
  // Removes the icon from the notification area; called once, on close.
  void RemoveIcon();
  // Builds the menu bar holding the popup with "open" and "exit".
  void BuildMenus();
  // Appends a string item; the pair is remembered only when that worked, and
  // an id already present keeps its first text.
  bool AddMenuItem(uint32_t id, const std::wstring& text);
  void ClearMenus();
  bool HasMenuItem(uint32_t id) const { return menu_items_.count(id) != 0; }
  const std::map<uint32_t, std::wstring>& menu_items() const { return menu_items_; }
  HMENU popup_menu() const { return menus_ ? menus_->popup : nullptr; }
  HWND hwnd() const { return hwnd_; }

  // Answers the icon's context-menu notice and posts `show_message` to the
  // window, whose handling calls ShowPopupMenu.
  void RequestPopupMenu(UINT show_message);
  // Tracks the popup menu at the cursor, owned by a window of the tray's own
  // that holds the keyboard meanwhile; the chosen item's command is posted
  // to the window, and a shown window has the keyboard back afterwards.
  void ShowPopupMenu();
  // Shows the balloon; when the shell took it, flashes the request's window
  // and plays its sound (asynchronously, so the UI never waits for it).
  // False when the shell did not show it.
  bool ShowBalloon(const TrayBalloonRequest& request);

 private:
  // The menu bar and the popup it holds; destroyed with the last holder.
  struct Menus {
    Menus();
    ~Menus();
    Menus(const Menus&) = delete;
    Menus& operator=(const Menus&) = delete;
    HMENU bar = nullptr;
    HMENU popup = nullptr;
  };

  std::unique_ptr<NOTIFYICONDATAW> nid_;
  HWND hwnd_;
  // Shared with a menu's run, so that neither goes while the menu is open.
  std::shared_ptr<Menus> menus_;
  // Made at the first menu.
  std::shared_ptr<TrayMenuOwner> menu_owner_;
  std::map<uint32_t, std::wstring> menu_items_;
  bool icon_added_ = false;
  bool menu_open_ = false;
};
