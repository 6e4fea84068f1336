// The install-folder window ("setup/skin.xml"): shows the folder the game
// will be installed into, the space an install needs and the space free on
// that drive, lets the player pick another parent folder through the system's
// folder browser (shown by the modal runner on a thread of its own) and ends
// with install (1) or cancel (0). A folder picked in the browser is completed
// with the game's folder name and stored in the settings at once, before
// install is pressed; it stays stored when the player then cancels.
//
// Made with new by its opener; from ShowModal on the window owns itself and
// the framework deletes it after its final message. The owner stays disabled
// (ModalOwners) while it is open. The result reaches the opener's callback as
// a task posted to thread 0 after the window began closing. Thread 0 only;
// the browser's result comes back to thread 0 bound to this window's weak
// flag, so a result for a window that has gone is dropped.
//
// Skin controls: "text_set_path", "lable_need_space", "lable_free_space"
// (labels, names as the skin spells them); clicks on "btn_ok" (install),
// "btn_change" (pick a folder) and "btn_close" (cancel) bubble to the root.
// Keys: Enter installs, Escape cancels; the system close cancels.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <string>

#include "forms/dialogs/modal_form.h"
#include "ui/control/label.h"

class LauncherStore;

class SetupPathForm : public ModalForm {
 public:
  explicit SetupPathForm(LauncherStore* store);
  ~SetupPathForm() override;

  // Shows `folder` and its drive's figures. With `chosen` the folder comes
  // from the browser: it is completed and, when its drive can be measured,
  // stored as the game folder first. A folder that is too long or whose drive
  // cannot be measured gets a notice box and changes nothing.
  void SetPath(const std::wstring& folder, bool chosen);

  void OnInstall();
  void OnCancel();
  // Opens the folder browser for the game's parent folder.
  void OnChangeFolder();

  // ui::WindowImplBase:
  std::wstring GetWindowClassName() const override { return L"SetupPathForm"; }
  void InitWindow() override;
  std::wstring GetSkinFolder() override { return L"setup"; }
  std::wstring GetSkinFile() override { return L"skin.xml"; }

 private:
  bool OnClicked(ui::EventArgs* args);
  // The one-button error box over this window with the text `content_id`.
  void ShowNotice(const wchar_t* content_id);

  LauncherStore* store_;
  ui::Label* path_label_ = nullptr;
  ui::Label* need_label_ = nullptr;
  ui::Label* free_label_ = nullptr;
};
