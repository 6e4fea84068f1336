// The framework's native window: one Win32 window, the control tree that
// lives in it and the offscreen render context that tree paints into, with
// the per-window input state (focus, hover, pressed, key, touch and pointer
// controls, mouse capture and tracking, tooltip) and the window's shadow
// record.
//
// Ownership: the window owns its root control (and through it the tree), the
// controls queued for delayed deletion, the render context, the default font
// and the tooltip window. It holds every other control pointer without owning
// it; a dying control clears them through ForgetControl. Message filters are
// not owned.
//
// Concerns are split over several files: window.cc (creation, class
// procedures, binding, focus, tab order, option groups, lifecycle),
// window_input.cc (DoHandleMessage: mouse, keyboard, touch, pointer,
// tooltip), window_paint.cc (Paint and the deferred layout), window_shadow.cc
// (the shadow record and the shadow box it wraps around a skin's root).
//
// Thread 0 only: every member is unsynchronised.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "ui/core/event_handler_list.h"
#include "ui/core/event_type.h"
#include "ui/core/window_messages.h"
#include "ui/render/geometry.h"

namespace ui {

class Box;
class Control;
class IRenderContext;
class ShadowBox;
struct ScaleChange;
struct EventArgs;

// Posted by a box after it queued a removed child: the window deletes the
// queued controls when it handles the message, never inside the call that
// removed them.
constexpr UINT kMsgDeleteQueuedControls = WM_APP + 1;

// The rectangle whose alpha a layered window's paint makes opaque again
// after drawing `dirty`: the dirty part of the root's content with a shadow,
// of the content inset by the alpha-fix corner without one, or the centred
// previous initial size less the edging; `restore` false when none applies.
Rect LayeredRestoreRect(const Rect& dirty,
                        const Rect& content,
                        const Rect& alpha_fix_corner,
                        bool shadow_attached,
                        const Size& previous_initial_size,
                        const Size& window_size,
                        const Rect& edging,
                        bool* restore);

// The part of a layered window's surface that a present hands to the system:
// the dirty rectangle (within the client) when the surface already holds the
// rest, that is after an earlier present of the same client size and window
// alpha; else the whole client. Presenting only what changed keeps a small
// repaint (a progress bar moving by one percent) from copying the whole
// window again.
Rect LayeredPresentRect(const Rect& dirty,
                        const Size& client,
                        bool presented_before,
                        const Size& last_client,
                        int32_t window_alpha,
                        int32_t last_window_alpha);

// The call that hands a layered window's surface to the system
// (UpdateLayeredWindowIndirect); tests replace it to see what a present hands
// over or to make one fail. An empty function restores the system's. Thread 0.
using LayeredPresentFunction = std::function<BOOL(HWND, const UPDATELAYEREDWINDOWINFO*)>;
void SetLayeredPresentForTesting(LayeredPresentFunction present);

// What a window's default font is: face name, pixel height (the negated
// LOGFONT height), bold (weight 700 or more), underline and italic.
struct WindowFontInfo {
  std::wstring face;
  int32_t height = 0;
  bool bold = false;
  bool underline = false;
  bool italic = false;
};

// The record of the GDI font `logfont` describes.
WindowFontInfo DescribeWindowFont(const LOGFONTW& logfont);

// A window's message filter: asked first, for every message, in registration
// order. Setting `handled` ends the walk (except for WM_MOUSEMOVE, which the
// window always goes on to handle).
class IUIMessageFilter {
 public:
  virtual ~IUIMessageFilter() = default;
  virtual LRESULT MessageHandler(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) = 0;
};

// The margin (skin units, each side) an attached shadow takes round the
// skin's root unless the skin gives "shadowcorner".
constexpr int32_t kDefaultShadowMargin = 14;

// The shadow fields of a window: the box drawn round the skin's root, its
// image and the margins it takes.
struct Shadow {
  bool attached = true;
  bool uses_default_image = true;
  std::wstring image = L"file='../public/bk_shadow.png' corner='30,30,30,30'";
  // Current margin round the root (zero while maximised), the configured
  // margin ("shadowcorner", unscaled) and its DPI-scaled copy.
  Rect padding;
  Rect corner;
  Rect scaled_corner;
  // Owned by the control tree (it becomes the root), never by the record.
  ShadowBox* box = nullptr;
};

class Window : public virtual pbase::SupportWeakCallback {
 public:
  Window();
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Overridable operations, in slot order.
  virtual std::wstring GetWindowClassName() const { return std::wstring(); }
  // A system class to superclass; empty registers an own class.
  virtual std::wstring GetSuperClassName() const { return std::wstring(); }
  virtual UINT GetClassStyle() const { return 0; }
  // Registers the class, creates the native window (WS_EX_LAYERED added when
  // `layered`), then clears any WS_CAPTION bits of the created window.
  virtual HWND Create(HWND parent,
                      const std::wstring& name,
                      DWORD style,
                      DWORD ex_style,
                      bool layered,
                      const Rect& rect);
  // Fades the root out and posts WM_CLOSE 300 ms later (at once without a
  // root); the delayed post lapses when the window is gone first.
  virtual void Close(UINT result = IDOK);
  // SW_HIDE, SW_SHOWNORMAL (taking focus) or SW_SHOWNOACTIVATE.
  virtual void ShowWindow(bool show = true, bool take_focus = true);
  // After WM_NCDESTROY: touch unregistration and the window-close listeners.
  virtual void OnFinalMessage(HWND hwnd);
  // DoHandleMessage, then the previous window procedure for what it left.
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // The root's fade-in that the window alpha follows on the first paint.
  virtual void FadeInRoot();

  // Binding and the tree.
  // Binds a freshly created handle: paint DC, render context, touch
  // registration, the framework's window list, then message 3025.
  void InitWindow(HWND hwnd);
  // Makes `root` the root; an old root is queued for deletion (message
  // 32769) and every pointer into the old tree is cleared at once.
  bool AttachRoot(Control* root);
  Control* GetRoot() const { return root_; }
  HWND GetHWND() const { return hwnd_; }
  HDC GetPaintDC() const { return paint_dc_; }
  IRenderContext* GetRenderContext() const { return render_context_.get(); }
  bool IsLayeredWindow() const { return layered_; }
  void CenterWindow();
  // Sets the window's size (shadow padding added when attached), DPI-scaled
  // when `dpi_scale`.
  void SetInitialSize(int32_t cx, int32_t cy, bool dpi_scale = true);

  // Controls the window keeps.
  Control* FindControlByName(const std::wstring& name) const;
  // The top-most visible control whose rectangle holds `point`.
  Control* FindControlAt(const Point& point) const;
  // Called by a dying control: every pointer to it is cleared.
  void ForgetControl(Control* control);
  // Queues `control` for deletion at message 32769 and posts it.
  void QueueControlDeletion(Control* control);

  Control* GetFocusControl() const { return focus_; }
  Control* GetHoverControl() const { return hover_; }
  Control* GetControlUnderMouse() const { return under_mouse_; }
  Control* GetKeyControl() const { return key_down_; }
  void SetKeyControl(Control* control) { key_down_ = control; }
  // The control that received the last press: pointer, touch or mouse.
  Control* GetLastPressedControl() const;
  Point GetLastMousePos() const { return last_mouse_point_; }

  void SetFocusControl(Control* control);
  bool SetNextTabControl(bool forward = true);

  bool IsCaptured() const { return captured_; }
  void SetCapture();
  void ReleaseCapture();

  // Skin settings of the window.
  void SetResourcePath(const std::wstring& path);
  const std::wstring& GetResourcePath() const { return resource_path_; }
  void AddClass(const std::wstring& name, const std::wstring& attributes);
  // False when the window has no class of that name.
  bool GetClassAttributes(const std::wstring& name, std::wstring* attributes) const;

  Size GetMinInfo() const { return min_info_; }
  Size GetMaxInfo() const { return max_info_; }
  // Minimum and maximum track sizes, stored as given (pixels, scaled and
  // with the shadow padding already in).
  void SetMinInfo(int32_t cx, int32_t cy) { min_info_ = Size{cx, cy}; }
  void SetMaxInfo(int32_t cx, int32_t cy) { max_info_ = Size{cx, cy}; }
  Size GetInitialSize() const { return initial_size_; }
  Rect GetSizeBox() const { return size_box_; }
  void SetSizeBox(const Rect& rect) { size_box_ = rect; }
  Rect GetCaptionRect() const { return caption_; }
  void SetCaptionRect(const Rect& rect) { caption_ = rect; }
  Size GetRoundCorner() const { return round_corner_; }
  void SetRoundCorner(int32_t cx, int32_t cy);
  Rect GetMaximizeInfo() const { return maximize_info_; }
  void SetMaximizeInfo(const Rect& rect) { maximize_info_ = rect; }
  Rect GetAlphaFixCorner() const { return alpha_fix_corner_; }
  void SetAlphaFixCorner(const Rect& rect) { alpha_fix_corner_ = rect; }
  Rect GetEdging() const { return edging_; }
  void SetEdging(const Rect& rect);
  double GetHeightPercent() const { return height_percent_; }
  void SetHeightPercent(double percent) { height_percent_ = percent; }
  HFONT GetDefaultFont() const { return default_font_; }
  const WindowFontInfo& GetDefaultFontInfo() const { return default_font_info_; }

  // Shadow.
  bool IsShadowAttached() const { return shadow_.attached; }
  void SetShadowAttached(bool attached) { shadow_.attached = attached; }
  // The margins currently applied round the root (zero without a shadow or
  // while maximised); GetPos(false) of a control subtracts left and top.
  Rect GetShadowCorner() const;
  void SetShadowImage(const std::wstring& image);
  const std::wstring& GetShadowImage() const { return shadow_.image; }
  // "shadowcorner": the configured (unscaled) margin.
  void SetShadowCorner(const Rect& corner);
  // Wraps `root` in the shadow box when the shadow is attached; the control
  // to install as the root.
  Control* AttachShadow(Control* root);
  ShadowBox* GetShadowBox() const { return shadow_.box; }
  Shadow& shadow() { return shadow_; }

  // After a change of the process's scale (UiGlobals::ChangeScale): the
  // window's own lengths, its shadow and its tree follow `change`, the
  // native window takes its new place (PlaceAfterScaleChange) and everything
  // is laid out and painted again.
  void FollowScaleChange(const ScaleChange& change);

  // Layout and painting.
  // Set by a control's RelayoutSelf: the next paint lays the tree out.
  void SetLayoutPending() { layout_pending_ = true; }
  bool IsLayoutPending() const { return layout_pending_; }
  // Invalidates `rect` (client coordinates) without erasing; a layered window
  // also gets a posted WM_PAINT.
  void Invalidate(const Rect& rect);
  // Asks for a paint: a layered window's lays the tree out even when nothing
  // is dirty; an ordinary window is invalidated whole.
  void RequestPaint();
  void Paint();
  // Asks for the paint of `area` (client coordinates) that makes smooth what
  // the last paint left to the system's stretch, after any input waiting.
  void AskResampleFollowUp(const Rect& area);
  // The follow-up paint's timer, for a layered window (window_paint.cc).
  static constexpr UINT_PTR kResampleFollowUpTimer = 0x5246;
  void OnResampleFollowUpTimer();
  // Posts WM_PAINT to a layered window (which the system need not ask to
  // paint), unless one already waits.
  void PostPaint();
  int32_t GetWindowAlpha() const { return window_alpha_; }
  void ApplyFadeAlpha(int32_t alpha);
  // The bitmap of the last paint (BGRA, top-down) for checks and screenshots.
  IRenderContext* GetOffscreen() const { return render_context_.get(); }
  // How many times the window has presented its bitmap; a present the
  // system refused does not count.
  int GetPresentCount() const { return present_count_; }

  // Option groups, filters, listeners.
  bool AddOptionGroup(const std::wstring& group, Control* control);
  std::vector<Control*>* GetOptionGroup(const std::wstring& group);
  void RemoveOptionGroup(const std::wstring& group, Control* control);
  void AddMessageFilter(IUIMessageFilter* filter);
  void RemoveMessageFilter(IUIMessageFilter* filter);
  // Listeners for kEvWindowClose (39) and kEvAll (6) of the window itself.
  void AttachWindowClose(EventCallback callback);
  bool NotifyWindowClose();

  // Messages.
  LRESULT DoHandleMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  LRESULT CallPreviousWndProc(UINT message, WPARAM wparam, LPARAM lparam);
  // Hover bookkeeping for `point`; false when the control under it belongs
  // to another window.
  bool UpdateHover(const Point& point, WPARAM wparam, LPARAM lparam);

  // Callbacks for Control::FindControl (control, data) -> a hit or null.
  static Control* RegisterNameCallback(Control* control, void* window);
  static Control* HitTestCallback(Control* control, void* point);
  // Case-sensitive name match; `name` is a const std::wstring*.
  static Control* NameMatchCallback(Control* control, void* name);
  // Case-insensitive name match, for FindControl by name.
  static Control* MatchControlName(Control* control, void* name);
  static Control* NeedsLayoutCallback(Control* control, void* unused);
  static Control* TabOrderCallback(Control* control, void* state);

  // The framework window owning `hwnd`, or null.
  static Window* FromHandle(HWND hwnd);

  // Test entry points for input Wine never produces: the decoded first
  // touch record or pointer sample as the handlers would read it.
  struct TouchSample {
    Point screen_point;  // pixels
    DWORD flags = 0;     // TOUCHEVENTF_*
  };
  // False when the sample was left to the previous window procedure (the
  // touch input handle is then not closed).
  bool HandleTouchSample(const TouchSample& sample, LPARAM lparam);
  struct PointerSample {
    UINT message = 0;
    bool primary = true;
    Point screen_point;
    float pressure = 0.0f;  // already scaled to 0..1
  };
  LRESULT HandlePointerSample(const PointerSample& sample, LPARAM lparam, bool& handled);

 protected:
  // The native window's new size and place after `change`, its shadow
  // margins having gone from `old_pad` to `new_pad`: by default its new size
  // round the same centre, kept inside its monitor's work area; nothing
  // while maximised or minimised. A popup that belongs to a place in another
  // window puts itself there instead.
  virtual void PlaceAfterScaleChange(const ScaleChange& change,
                                     const Rect& old_pad,
                                     const Rect& new_pad);

  static LRESULT CALLBACK OwnClassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK SuperClassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  // Delivers an event of `type` to `target` with the window's defaults.
  void SendEvent(Control* target,
                 EventType type,
                 const Point& point,
                 wchar_t key = 0,
                 WPARAM wparam = 0,
                 LPARAM lparam = 0,
                 float pressure = 0.0f);
  void ShowTooltip(Control* control);
  // WM_SHOWWINDOW: gives the back buffer up when hidden, repaints it whole
  // when shown without one.
  void OnShowChanged(bool shown);
  void DeleteQueuedControls();
  Point ScreenToClientPoint(const Point& screen) const;
  LRESULT HandleTouchMessage(WPARAM wparam, LPARAM lparam);
  LRESULT HandlePointerMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  // WM_SIZE of a shadowed window: no margin while maximised, the scaled
  // corner again when restored.
  void ApplyShadowForSize(bool maximized);

  HWND hwnd_ = nullptr;
  WNDPROC previous_proc_ = ::DefWindowProcW;
  Control* root_ = nullptr;  // owned
  std::map<EventType, EventHandlerList> window_listeners_;

  Size min_info_;
  Size max_info_;
  Size initial_size_;
  Size previous_initial_size_;
  Rect maximize_info_;
  Rect edging_;
  Rect size_box_;
  Rect alpha_fix_corner_;
  Size round_corner_;
  Rect caption_;
  double height_percent_ = 0.0;

  HDC paint_dc_ = nullptr;
  std::unique_ptr<IRenderContext> render_context_;
  bool layered_ = true;
  int32_t window_alpha_ = 255;
  bool first_paint_ = true;
  int present_count_ = 0;
  // A paint that left resized pieces to the system's stretch asks for the
  // paint that resamples them: whether the next paint is such a one, and how
  // many followed each other. Each makes pieces further (a paint keeps what
  // it made), and they are bounded should other windows keep pushing this
  // one's pieces out.
  bool resample_follow_up_pending_ = false;
  int64_t follow_up_paint_micros_ = 0;
  // The part (client coordinates) a follow-up paint is still to make smooth.
  Rect resample_left_;
  // Whether a WM_PAINT posted to this layered window waits in the queue:
  // one is enough for any number of changes, as they all leave their part
  // invalid, and a queue of them would hold back whatever is posted after.
  bool paint_posted_ = false;
  // Whether the system's copy of a layered window's surface holds the last
  // present: false before the first and after a present that failed, so the
  // next one hands over the whole window.
  bool surface_presented_ = false;
  // What the last present of a layered window handed over (LayeredPresentRect).
  Size last_present_size_;
  int32_t last_present_alpha_ = 255;

  HWND tooltip_ = nullptr;
  TOOLINFOW tool_info_{};
  std::wstring tooltip_text_;

  Control* focus_ = nullptr;
  Control* under_mouse_ = nullptr;
  Control* hover_ = nullptr;
  Control* pressed_ = nullptr;
  Control* key_down_ = nullptr;
  Point last_mouse_point_{-1, -1};
  Control* touch_ = nullptr;
  Point last_touch_point_{-1, -1};
  Control* pointer_ = nullptr;

  bool layout_pending_ = false;
  bool mouse_tracking_ = false;
  bool captured_ = false;

  std::wstring resource_path_;
  HFONT default_font_ = nullptr;
  WindowFontInfo default_font_info_;
  std::map<std::wstring, std::wstring> classes_;
  std::map<std::wstring, std::vector<Control*>> option_groups_;
  std::vector<IUIMessageFilter*> filters_;
  std::vector<std::unique_ptr<Control>> delayed_delete_;
  std::map<std::wstring, Control*> names_;
  pbase::WeakCallbackFlag close_token_;
  Shadow shadow_;
};

}  // namespace ui
