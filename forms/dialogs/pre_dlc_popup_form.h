// The pre-download popup ("predlc/popup_skin.xml"): a borderless window shown
// above the main window's pre-download area while the pointer rests on the
// progress page's hint box, with the downloaded and total sizes, the time
// left and the speed. Placed right-aligned with the main window less a small
// DPI-scaled gap, just above the pre-download area, and kept inside the
// monitor's work area (popup_placement.h).
//
// Made with new by the progress page, which calls ShowAt at once and closes
// it (Close with 1) when the pointer leaves; the framework deletes it after
// its final message. The main window is its owner but is never disabled.
// Thread 0 only.
//
// Skin controls: "text_dlc_size", "text_dlc_time", "text_dlc_speed" (labels).
// It handles no events.
#pragma once

#include <windows.h>

#include <string>

#include "ui/control/label.h"
#include "ui/core/window_impl_base.h"

class LauncherStore;

class PreDlcPopupForm : public ui::WindowImplBase {
 public:
  explicit PreDlcPopupForm(LauncherStore* store);
  ~PreDlcPopupForm() override;
  PreDlcPopupForm(const PreDlcPopupForm&) = delete;
  PreDlcPopupForm& operator=(const PreDlcPopupForm&) = delete;

  // Creates the popup over the store's main window and shows it above
  // `anchor` (the pre-download area, in the main window's client pixels)
  // with the three texts. Without a main window, or when the window cannot
  // be made, nothing is shown, false is returned and the object is gone.
  bool ShowAt(const RECT& anchor,
              const std::wstring& size,
              const std::wstring& time,
              const std::wstring& speed);
  // Sets the time and speed labels that exist.
  void SetTimeAndSpeed(const std::wstring& time, const std::wstring& speed);

  // ui::WindowImplBase:
  std::wstring GetWindowClassName() const override { return L"PreDlcPopupForm"; }
  void Close(UINT result = IDOK) override;
  void InitWindow() override;
  std::wstring GetSkinFolder() override { return L"predlc"; }
  std::wstring GetSkinFile() override { return L"popup_skin.xml"; }

 private:
  LauncherStore* store_;
  ui::Label* size_label_ = nullptr;
  ui::Label* time_label_ = nullptr;
  ui::Label* speed_label_ = nullptr;
};
