// The main window's side of the settings window: the settings button opens it
// over the main window (disabled until it closes), its answer may let an
// available update start, a state change refreshes its pages, and hiding to
// the tray closes it as its close box would, applying nothing. The open
// settings window is found in the framework's list of this process's
// windows, never by a class name another program could register too.
//
// A language the settings changed is applied by ApplyPendingLanguage once the
// settings window has gone (the framework then tells this window it is the
// top one again), so the re-texting never runs under the settings window's
// own handlers. Thread 0 only.
#include <windows.h>

#include "app/launcher_store.h"
#include "forms/main/main_form.h"
#include "forms/setting/setting_form.h"
#include "ui/control/control.h"
#include "ui/core/event_args.h"

bool MainForm::OnRootClick(ui::EventArgs* args) {
  if (args && args->sender && args->sender->GetName() == L"btn_settings")
    OpenSettings();
  return true;
}

void MainForm::OpenSettings() {
  // One settings window at a time: a click that reaches this window while
  // one is open (the main window is disabled then) changes nothing.
  if (SettingForm::FindOpen())
    return;
  // Noted before the window opens: an update that was already allowed to
  // start by itself needs no nudge when the settings close.
  const bool allowed = AutomaticUpdateAllowed();
  auto* form = new SettingForm(store_);
  form->SetResultCallback(
      ToWeakCallback([this, allowed](int32_t result) { OnSettingsResult(result, allowed); }));
  // ShowModal deletes the form itself when its window cannot be made, and
  // the main window then stays enabled.
  form->ShowModal(GetHWND());
}

bool MainForm::AutomaticUpdateAllowed() const {
  return store_->GetEnvConfig().autoUpdate && !store_->errorShown.load() &&
         store_->msgBoxOpen.load() <= 0 && !store_->IsGameRunning();
}

void MainForm::OnSettingsResult(int32_t result, bool update_was_allowed) {
  if (result == 0 || update_was_allowed)
    return;
  // The settings switched automatic updates on: an available update starts
  // now rather than at the next state change.
  if (AutomaticUpdateAllowed())
    RefreshGameButton();
}

void MainForm::RefreshOpenSettings() {
  if (SettingForm* form = SettingForm::FindOpen())
    form->RefreshPages();
}

void MainForm::CloseOpenSettings() {
  if (SettingForm* form = SettingForm::FindOpen())
    ::SendMessageW(form->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
}
