// The windowed browser control, for a runtime whose offscreen rendering is
// off: the runtime makes the browser a native child window of the framework
// window, paints and takes input there by itself; the control keeps that
// child window over its own rectangle, shows or hides it with the control
// (hidden, it is 0 x 0) and focuses it with the control.
//
// The child window belongs to the runtime's UI thread; the control only
// moves, sizes, shows and re-parents it. Adds no member to the base; thread 0
// only. No skin attribute of its own; it raises no framework event.
#pragma once

#include <windows.h>

#include "browser/cef_control_base.h"

namespace pux_comp {

class CefNativeControl : public CefControlBase {
 public:
  CefNativeControl();
  ~CefNativeControl() override;

  // The browser's child window; null without an active browser.
  HWND GetBrowserWindow() const;

  // Ui::Control
  void SetWindowAndParent(ui::Window* window, ui::Box* parent, bool init) override;
  void Init() override;
  void SetPos(ui::Rect rect) override;
  void SetVisibleAnimated(bool visible) override;
  void SetInheritedVisible(bool visible) override;
  void HandleEvent(ui::EventArgs* args) override;

  // CefControlBase
  // Opens the tools in a 900 x 700 top-level window "cef_devtools" (once);
  // `view` is not used. Always true.
  bool ShowDevTools(ui::Control* view) override;
  void CreateBrowserInstance() override;

  // The window name and size of the tools' popup window.
  static constexpr const wchar_t* kDevToolsWindowName = L"cef_devtools";
  static constexpr int kDevToolsWidth = 900;
  static constexpr int kDevToolsHeight = 700;

 private:
  // Shows the child window, or shrinks it to 0 x 0 where it is.
  void ApplyVisible(bool visible);
  static void AddClipStyles(HWND window);
};

}  // namespace pux_comp
