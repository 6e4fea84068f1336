// How the pages open the small windows they lead to: the install-folder
// window (from the install page), the pre-download confirmation (from the
// pre-download start page) and the pre-download hover popup (from the
// progress page). The pages ask through this table so that they do not
// depend on how those windows are built; the program installs the real
// windows, tests install their own stand-ins.
//
// Each opener creates its window owned by `owner`, stores `result` in it,
// disables the owner, centres the window on it and shows it with the focus;
// it returns false (and calls nothing) when the window cannot be made. The
// result (1 confirm, 0 cancel) arrives later as a task on thread 0, never
// from inside the click. Thread 0 only.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/render/geometry.h"

namespace MainComponents {

using WindowResult = std::function<void(int32_t result)>;

// The hover popup over the pre-download area, while the pointer rests on the
// progress page's hint box. Owned by the page that opened it.
class PreDownloadPopup {
 public:
  virtual ~PreDownloadPopup() = default;
  // Shows the popup by `area` (the pre-download tab box, in the main
  // window's client coordinates, without shadow).
  virtual void ShowAt(HWND owner,
                      const ui::Rect& area,
                      const std::wstring& size_text,
                      const std::wstring& time_text,
                      const std::wstring& speed_text) = 0;
  virtual void SetSizeText(const std::wstring& size_text) = 0;
  virtual void SetTimeAndSpeed(const std::wstring& time_text, const std::wstring& speed_text) = 0;
  // Closes the window with `result`; the object stays until deleted.
  virtual void Close(int32_t result) = 0;
};

struct PageWindows {
  std::function<bool(HWND owner, WindowResult result)> open_setup_path;
  std::function<bool(HWND owner, WindowResult result)> open_predownload_confirm;
  // Null when no popup can be made.
  std::function<std::unique_ptr<PreDownloadPopup>()> make_popup;
};

// The table the pages use. Empty entries open nothing.
PageWindows& GetPageWindows();

}  // namespace MainComponents
