// Closing the main window: the close request (a confirmation while the
// update flow or a pre-download runs), the close choice (asked once on a
// first run, then the setting decides between the tray and the exit), and the
// tray icon's life, callback and menu commands.
#include <vector>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/startup_trace.h"
#include "forms/main/main_form.h"
#include "forms/main/notify_tray_data.h"

namespace {

// The close request asks first while anything would be cut short: a
// launcher-phase state, a game-phase state from the check to the apply, or a
// pre-download.
bool CloseWouldInterrupt(const PublishedStateInfo& state) {
  if (state.preDownloadExists)
    return true;
  if (state.currentType == 0)
    return false;
  return state.currentPhase == 0 || (state.currentType >= 1 && state.currentType <= 6);
}

}  // namespace

void MainForm::RequestClose() {
  if (store_->GetEnvConfig().closeToHide) {
    CloseToTrayOrExit();
    return;
  }
  if (!CloseWouldInterrupt(store_->GetStateSnapshot())) {
    CloseToTrayOrExit();
    return;
  }
  store_->ShowMsgBox(GetHWND(), L"STRING_NOTICE", L"STRING_CLOSE_CONFIRM_FOR_DOWNLOAD",
                     L"STRING_CANCEL", L"STRING_CONFIRM", ToWeakCallback([this](int32_t result) {
                       if (result != 0)
                         CloseToTrayOrExit();
                     }),
                     true);
}

void MainForm::CloseToTrayOrExit() {
  if (store_->firstRun && store_->askCloseChoice) {
    store_->askCloseChoice = false;
    LauncherStore* store = store_;
    store_->ShowOptionsBox(
        L"STRING_SHUT_OPTION_NOTICE", L"shutdown_options",
        {L"STRING_SHUT_OPTION_TRAYICON", L"STRING_SHUT_OPTION_EXIT"}, L"STRING_CONFIRM",
        ToWeakCallback([this, store](int32_t index) {
          const UINT close =
              index == 1 ? LauncherMessage::kExitLauncher : LauncherMessage::kHideToTray;
          if (!store->SaveEnvConfigChange(
                  [index](EnvConfig* config) { config->closeToHide = index != 1; })) {
            // The choice was not kept, so the next close asks again, as the
            // next start would. This close still goes the chosen way once the
            // player has read why.
            store->askCloseChoice = true;
            store->ShowSettingsSaveError(GetHWND(), ToWeakCallback([this, close](int32_t) {
                                           ::SendMessageW(GetHWND(), close, 0, 0);
                                         }));
            return;
          }
          store->NotifyMainWindow(LauncherMessage::kRefreshState, 0, 0);
          ::SendMessageW(GetHWND(), close, 0, 0);
        }));
    return;
  }
  ::SendMessageW(GetHWND(),
                 store_->GetEnvConfig().closeToHide ? LauncherMessage::kHideToTray
                                                    : LauncherMessage::kExitLauncher,
                 0, 0);
}

void MainForm::CreateTray() {
  HWND window = GetHWND();
  tray_ = std::make_unique<NotifyTrayData>(window);
  ::SetPropW(window, kTrayProperty, tray_.get());
  tray_->AddIcon();
  tray_->BuildMenus();
}

void MainForm::RemoveTray() {
  if (!tray_)
    return;
  tray_->ClearMenus();
  tray_->RemoveIcon();
  tray_.reset();
  ::RemovePropW(GetHWND(), kTrayProperty);
}

bool MainForm::OnTrayNotify(LPARAM lparam) {
  if (!tray_)
    return false;
  switch (LOWORD(lparam)) {
    // Posted, not sent, as the menu's request is (NotifyTrayData::
    // RequestPopupMenu): the window brings itself back from a message dated
    // now, after the click that gave the tray's own window the keyboard.
    case WM_LBUTTONDBLCLK:
      ::PostMessageW(tray_->hwnd(), LauncherMessage::kShowMainWindow, 2, 0);
      return true;
    // The menu opens on the icon's context-menu notice, which the system
    // sends once per right click, on its release. The press is no fit: a
    // right click soon after the one before comes as a double click instead,
    // and at the press the tray's own window is still taking the activation
    // that would close a menu shown meanwhile.
    case WM_CONTEXTMENU:
      StartupTrace::Record("MainForm::OnTrayNotify/context menu");
      tray_->RequestPopupMenu(LauncherMessage::kShowTrayMenu);
      return true;
    default:
      return false;
  }
}

bool MainForm::OnTrayCommand(WPARAM wparam) {
  if (!tray_ || !tray_->HasMenuItem(LOWORD(wparam)))
    return false;
  ::SendMessageW(tray_->hwnd(), LOWORD(wparam), 0, 0);
  return true;
}
