// The base of every skinned top-level window: a frameless, self-drawn
// ui::Window that builds its skin file when the native window is created,
// wraps the skin's root in the shadow box, wires the caption buttons
// ("closebtn", "minbtn", "maxbtn", "restorebtn"), answers the non-client
// messages itself (hit-testing against the skin's caption and size box,
// maximise placement, track sizes, the rounded region) and follows DPI
// changes.
//
// A form names its skin folder and file, creates controls for its own tags
// and overrides the message slots it cares about. The window object deletes
// itself after its final message; the caption-button and create-control
// callbacks hold only a weak reference to it. Thread 0 only.
#pragma once

#include <functional>
#include <string>

#include "ui/core/window.h"

namespace ui {

// Caption of the box that reports a skin that cannot be built.
extern const wchar_t kSkinErrorCaption[];

class WindowImplBase : public Window, public IUIMessageFilter {
 public:
  WindowImplBase() = default;
  ~WindowImplBase() override = default;

  std::wstring GetWindowClassName() const override = 0;
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  void OnFinalMessage(HWND hwnd) override;
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  // Runs after the skin was built and attached.
  virtual void InitWindow() {}
  // Builds the skin again in place of the tree the window holds (after the
  // skin archive changed under it), keeping the native window, its place and
  // whether it is shown. The old tree is queued for deletion. False, with
  // the old tree kept, when the skin cannot be built.
  bool RebuildSkin();
  // RebuildSkin's steps for a form: before, let go of every pointer into
  // the old tree and note what the player sees; after, bind the new tree
  // and show the same. The base's after-step is InitWindow.
  virtual void ReleaseSkinControls() {}
  virtual void OnSkinRebuilt() { InitWindow(); }
  virtual LONG GetStyle();
  virtual std::wstring GetResourceId() const { return std::wstring(); }
  virtual Control* CreateControl(const std::wstring& /*tag*/) { return nullptr; }
  virtual LRESULT OnClose(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnDestroy(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnNcActivate(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnNcCalcSize(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnWindowPosChanging(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnNcPaint(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnNcLButtonDblClk(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnNcHitTest(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnGetMinMaxInfo(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnMouseWheel(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnMouseHover(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnDpiChanged(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnSize(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnChar(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnSysCommand(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnKeyDown(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnKillFocus(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnSetFocus(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnLButtonDown(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnLButtonUp(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnMouseMove(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  // Restores a minimised window, shows a hidden one and brings it forward.
  virtual void ActivateWindow();
  virtual void SetWindowText(const std::wstring& text);
  virtual std::wstring GetSkinFolder() = 0;
  virtual std::wstring GetSkinFile() = 0;

  LRESULT MessageHandler(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;

  // The caption buttons' click: close, minimise, maximise, restore.
  bool OnButtonClick(EventArgs* args);

  // WM_NCHITTEST's answer for a client point, as plain arithmetic: `client`
  // is the client rectangle already shrunk by the shadow padding;
  // `caption_passes` says whether the control under the point lets the
  // caption drag through it (asked only inside the caption).
  static LRESULT HitTest(const Point& point,
                         const Rect& client,
                         bool maximized,
                         const Rect& size_box,
                         const Rect& caption,
                         const std::function<bool()>& caption_passes);

 protected:
  LRESULT OnCreate(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);

 private:
  // The skin file built for this window and wrapped in its shadow; null,
  // the failure reported, when it cannot be built.
  Control* BuildSkin();
  void WireCaptionButtons();
};

}  // namespace ui
