// ui::Window: creation and the class procedures, binding a handle, the root
// and its names, focus and tab order, option groups, filters, listeners and
// the window's lifecycle. Input is in window_input.cc, painting in
// window_paint.cc, the shadow in window_shadow.cc.

#include "ui/core/window.h"

#include <algorithm>
#include <utility>

#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/core/animation_player.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/event_args.h"
#include "ui/core/test_seam.h"
#include "ui/core/timer_manager.h"
#include "ui/core/ui_globals.h"
#include "ui/core/user32_entries.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace ui {

namespace {

// A null module name gives the handle of the process's executable, even when this code runs in a
// DLL. Create registers its classes and creates its windows under this one handle, so the two
// always agree.
HINSTANCE ModuleInstance() {
  return ::GetModuleHandleW(nullptr);
}

// The state TabOrderCallback walks the tree with.
struct TabOrderState {
  // The control the walk starts from. While it is null, the first control that can take focus ends
  // the walk, whatever the direction.
  Control* focus = nullptr;
  // The latest focusable control passed so far: the answer to a backward step once the walk
  // reaches `focus`.
  Control* last = nullptr;
  bool forward = true;
  // Set when a forward walk passes `focus`, so that the next focusable control is returned.
  bool next_is_it = false;
};

// How long a closing window's root fades before WM_CLOSE is posted.
constexpr uint32_t kCloseFadeMs = 300;

}  // namespace

Window::Window() {
  // The unscaled margin is kept beside its scaled copy. At a scale of 150% a corner of 14 gives a
  // scaled corner of 21, and the padding starts at that value.
  shadow_.corner =
      Rect(kDefaultShadowMargin, kDefaultShadowMargin, kDefaultShadowMargin, kDefaultShadowMargin);
  RECT scaled = shadow_.corner.ToRECT();
  DpiManager::GetInstance()->ScaleRect(&scaled);
  shadow_.scaled_corner = Rect(scaled);
  shadow_.padding = shadow_.scaled_corner;

  LOGFONTW logfont = {};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(logfont), &logfont);
  logfont.lfCharSet = DEFAULT_CHARSET;
  // The configured face replaces the stock one, while the height, weight and style stay those of
  // the stock GUI font. lstrcpynW cuts a longer name to 31 characters plus the terminator, so the
  // LOGFONT array cannot overflow.
  const std::wstring& face = UiGlobals::GetDefaultWindowFontFace();
  if (!face.empty())
    ::lstrcpynW(logfont.lfFaceName, face.c_str(), LF_FACESIZE);
  default_font_ = ::CreateFontIndirectW(&logfont);
  default_font_info_ = DescribeWindowFont(logfont);
}

WindowFontInfo DescribeWindowFont(const LOGFONTW& logfont) {
  WindowFontInfo info;
  info.face = logfont.lfFaceName;
  // GDI stores a character height as a negative number, so an lfHeight of -12 is recorded as 12.
  info.height = -logfont.lfHeight;
  info.bold = logfont.lfWeight >= FW_BOLD;
  info.underline = logfont.lfUnderline != 0;
  info.italic = logfont.lfItalic != 0;
  return info;
}

Window::~Window() {
  // Cancelled first, so that a close still waiting for its fade posts nothing for a window that is
  // going away.
  close_token_.Cancel();
  shadow_.box = nullptr;
  // Emptied here and not left to the member destructors. Members die in reverse order of
  // declaration, so names_ would be gone before this list, and a dying control reaches names_
  // through ForgetControl.
  delayed_delete_.clear();
  if (root_) {
    // root_ is cleared before the tree is deleted, so code that runs during the deletion finds no
    // root instead of a half-destroyed one. The tree dies in the body because its controls still
    // call back into this window's members.
    Control* root = root_;
    root_ = nullptr;
    delete root;
  }
  TestSeam::ForgetEvents(this);
  if (default_font_)
    ::DeleteObject(default_font_);
  if (tooltip_ && ::IsWindow(tooltip_))
    ::DestroyWindow(tooltip_);
  if (paint_dc_)
    ::ReleaseDC(hwnd_, paint_dc_);
  render_context_.reset();
  const std::vector<Window*>& windows = UiGlobals::GetWindows();
  // Looked up before the removal. A window that never went through InitWindow is not in the list,
  // and its end must not tell another window that the top window changed.
  const bool listed = std::find(windows.begin(), windows.end(), this) != windows.end();
  UiGlobals::RemoveWindow(this);
  if (listed && !UiGlobals::GetWindows().empty()) {
    // The most recently added of the remaining windows is told, and only while its native window
    // still exists.
    HWND last = UiGlobals::GetWindows().back()->GetHWND();
    if (last && ::IsWindow(last))
      ::SendMessageW(last, kMsgTopWindowChanged, 0, 0);
  }
}

HWND Window::Create(HWND parent,
                    const std::wstring& name,
                    DWORD style,
                    DWORD ex_style,
                    bool layered,
                    const Rect& rect) {
  const std::wstring class_name = GetWindowClassName();
  const std::wstring super_name = GetSuperClassName();
  if (!super_name.empty()) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    // System classes such as EDIT are found with a null instance; a class that this process
    // registered itself needs the module handle, hence the second try.
    if (!::GetClassInfoExW(nullptr, super_name.c_str(), &wc) &&
        !::GetClassInfoExW(ModuleInstance(), super_name.c_str(), &wc)) {
      return nullptr;
    }
    // Every message that this window leaves unhandled ends in the system class's own procedure.
    // This is set for each window, even when the class below is already registered. Without a
    // superclass the member keeps its initial DefWindowProcW.
    previous_proc_ = wc.lpfnWndProc;
    wc.lpfnWndProc = &Window::SuperClassProc;
    wc.hInstance = ModuleInstance();
    wc.lpszClassName = class_name.c_str();
    // The class is registered by the first window that uses the name. For later windows the call
    // fails with ERROR_CLASS_ALREADY_EXISTS, which counts as success, and they share the first
    // registration, its style included.
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return nullptr;
  } else {
    // No background brush is set, so DefWindowProcW erases nothing and the window's own painting
    // supplies every pixel.
    WNDCLASSW wc = {};
    wc.style = GetClassStyle();
    wc.lpfnWndProc = &Window::OwnClassProc;
    wc.hInstance = ModuleInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = class_name.c_str();
    if (!::RegisterClassW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return nullptr;
  }
  layered_ = layered;
  if (layered)
    ex_style |= WS_EX_LAYERED;
  // A window whose creation fails may delete itself inside CreateWindowExW
  // (a skinned window does, after its final message): touch no member then.
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  // `this` travels as the creation parameter, and the class procedure picks it up in WM_NCCREATE.
  // Messages are therefore handled by this object before CreateWindowExW returns.
  HWND hwnd =
      ::CreateWindowExW(ex_style, class_name.c_str(), name.c_str(), style, rect.left, rect.top,
                        rect.Width(), rect.Height(), parent, nullptr, ModuleInstance(), this);
  if (alive.expired())
    return nullptr;
  hwnd_ = hwnd;
  if (hwnd_ && ::IsWindow(hwnd_)) {
    const LONG current = ::GetWindowLongW(hwnd_, GWL_STYLE);
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. The test is true if either is
    // set, so a window created with just WS_BORDER loses that too.
    if (current & WS_CAPTION)
      ::SetWindowLongW(hwnd_, GWL_STYLE, current & ~WS_CAPTION);
  }
  return hwnd_;
}

LRESULT CALLBACK Window::OwnClassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* window = nullptr;
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    // WM_NCCREATE brings the object that Create passed. hwnd_ is set here because handlers that
    // run during creation need it before Create can store it. Anything sent earlier, such as
    // WM_GETMINMAXINFO, finds no object and goes to DefWindowProcW.
    window = static_cast<Window*>(create->lpCreateParams);
    if (window) {
      window->hwnd_ = hwnd;
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
  } else {
    window = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY && window) {
      // WM_NCDESTROY bypasses HandleMessage, so message filters do not see it. The order matters:
      // the previous procedure needs the object's pointer, then the link is cut, and
      // OnFinalMessage comes last because an override may delete the window. After it just the
      // saved result is used.
      LRESULT result = ::CallWindowProcW(window->previous_proc_, hwnd, message, wparam, lparam);
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      window->OnFinalMessage(hwnd);
      return result;
    }
  }
  if (window)
    return window->HandleMessage(message, wparam, lparam);
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK Window::SuperClassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The object is kept in a window property, not in GWLP_USERDATA as for an own class, which
  // leaves that slot to the superclassed control.
  static const wchar_t kProperty[] = L"WndX";
  Window* window = nullptr;
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    window = static_cast<Window*>(create->lpCreateParams);
    if (window) {
      window->hwnd_ = hwnd;
      ::SetPropW(hwnd, kProperty, window);
    }
  } else {
    window = static_cast<Window*>(::GetPropW(hwnd, kProperty));
    if (message == WM_NCDESTROY && window) {
      LRESULT result = ::CallWindowProcW(window->previous_proc_, hwnd, message, wparam, lparam);
      ::RemovePropW(hwnd, kProperty);
      // Cleared before the final message, so OnFinalMessage must work with the handle it is given
      // and not with hwnd_.
      window->hwnd_ = nullptr;
      window->OnFinalMessage(hwnd);
      return result;
    }
  }
  if (window)
    return window->HandleMessage(message, wparam, lparam);
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT Window::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  bool handled = false;
  LRESULT result = DoHandleMessage(message, wparam, lparam, handled);
  if (handled)
    return result;
  return CallPreviousWndProc(message, wparam, lparam);
}

LRESULT Window::CallPreviousWndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  return ::CallWindowProcW(previous_proc_, hwnd_, message, wparam, lparam);
}

void Window::OnFinalMessage(HWND hwnd) {
  // Null on a system without touch registration; the step is then skipped. The parameter is used
  // because hwnd_ is already null for a superclassed window.
  if (auto unregister = User32Entries::Get().unregister_touch_window)
    unregister(hwnd);
  NotifyWindowClose();
}

void Window::ShowWindow(bool show, bool take_focus) {
  if (!hwnd_ || !::IsWindow(hwnd_))
    return;
  ::ShowWindow(hwnd_, !show ? SW_HIDE : take_focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
}

void Window::Close(UINT result) {
  if (!hwnd_ || !::IsWindow(hwnd_))
    return;
  if (root_ && IsWindows6OrGreater(0)) {
    root_->SetVisibleAnimated(false);
    // The timer captures the handle by value and not the window object. `result` reaches the
    // WM_CLOSE handler as its wparam.
    HWND hwnd = hwnd_;
    TimerManager::GetInstance().AddTimer(
        close_token_.GetWeakFlag(), [hwnd, result] { ::PostMessageW(hwnd, WM_CLOSE, result, 0); },
        kCloseFadeMs, 1);
    return;
  }
  ::PostMessageW(hwnd_, WM_CLOSE, result, 0);
}

void Window::CenterWindow() {
  RECT window_rect = {};
  ::GetWindowRect(hwnd_, &window_rect);
  const int width = window_rect.right - window_rect.left;
  const int height = window_rect.bottom - window_rect.top;
  // An owned window is centred over its owner, on the owner's monitor; one without an owner is
  // centred in the work area of its own monitor.
  HWND owner = ::GetWindow(hwnd_, GW_OWNER);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : hwnd_, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT work = monitor.rcWork;
  RECT area = work;
  // A minimised owner's rectangle is not where the user last saw it, so the work area stands in
  // for it.
  if (owner && !::IsIconic(owner))
    ::GetWindowRect(owner, &area);
  // Midpoint less half the size: for an area from 100 to 900 and a width of 400, x is 500 - 200 =
  // 300.
  Point at{(area.left + area.right) / 2 - width / 2, (area.top + area.bottom) / 2 - height / 2};
  if (!owner)
    at = PlaceInside(at, Size{width, height}, Rect(work));
  ::SetWindowPos(hwnd_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::InitWindow(HWND hwnd) {
  hwnd_ = hwnd;
  if (paint_dc_)
    ::ReleaseDC(hwnd_, paint_dc_);
  paint_dc_ = ::GetDC(hwnd_);
  // A registered factory decides the kind of render context; without one the GDI+ context is used.
  if (IRenderFactory* factory = UiGlobals::GetRenderFactory())
    render_context_ = factory->CreateRenderContext();
  else
    render_context_ = std::make_unique<RenderContext_GdiPlus>();
  if (auto register_touch = User32Entries::Get().register_touch_window)
    register_touch(hwnd_, 0);
  // The window joins the list only once its DC and render context exist, since from here on
  // FromHandle and the other windows can reach it. The message is sent, not posted, so it has been
  // handled when InitWindow returns.
  UiGlobals::AddWindow(this);
  ::SendMessageW(hwnd_, kMsgTopWindowChanged, 0, 0);
}

bool Window::AttachRoot(Control* root) {
  // Done while the old tree is still in place, so the control losing focus receives its kill-focus
  // events as usual. The other input pointers are just dropped, without events.
  SetFocusControl(nullptr);
  key_down_ = nullptr;
  under_mouse_ = nullptr;
  hover_ = nullptr;
  pressed_ = nullptr;
  touch_ = nullptr;
  pointer_ = nullptr;
  if (root_ && root_ != root) {
    Control* old = root_;
    root_ = nullptr;
    // A name the new tree lacks must not find a control of the old one.
    names_.clear();
    old->SetWindowAndParent(this, nullptr, false);
    QueueControlDeletion(old);
  }
  // Both flags are set even for a null root; a null root then returns false, with the old tree
  // already detached and queued.
  root_ = root;
  layout_pending_ = true;
  first_paint_ = true;
  if (!root_)
    return false;
  root_->SetWindowAndParent(this, root_->GetParent(), true);
  // Refills names_ from the whole new tree; the callback returns null for each control so that the
  // walk does not stop early.
  root_->FindControl(&Window::RegisterNameCallback, this, 0);
  // The system never asks a layered window to paint: the first paint that
  // lays the new tree out must be asked for.
  if (layered_ && hwnd_)
    PostPaint();
  return true;
}

void Window::QueueControlDeletion(Control* control) {
  if (!control)
    return;
  // The queue takes ownership, so a control must be queued once only and not be deleted by the
  // caller. With no native window yet nothing is posted, and the control waits for a later message
  // or for the destructor.
  delayed_delete_.emplace_back(control);
  if (hwnd_)
    ::PostMessageW(hwnd_, kMsgDeleteQueuedControls, 0, 0);
}

void Window::DeleteQueuedControls() {
  // Deleting may queue further controls (a dying box's children); take the
  // list first so those wait for their own message.
  std::vector<std::unique_ptr<Control>> doomed;
  doomed.swap(delayed_delete_);
  doomed.clear();
}

void Window::SetInitialSize(int32_t cx, int32_t cy, bool dpi_scale) {
  if (dpi_scale) {
    cx = DpiManager::GetInstance()->ScaleInt(cx);
    cy = DpiManager::GetInstance()->ScaleInt(cy);
  }
  if (shadow_.attached) {
    // The padding is already in pixels, so it is added after the scaling. At 150% with margins of
    // 21, a request for 400 by 300 becomes 600 by 450 and then 642 by 492.
    cx += shadow_.padding.left + shadow_.padding.right;
    cy += shadow_.padding.top + shadow_.padding.bottom;
  }
  // The size being replaced is remembered only if both its sides are set, so the first call leaves
  // no previous size.
  if (initial_size_.width != 0 && initial_size_.height != 0)
    previous_initial_size_ = initial_size_;
  initial_size_ = Size{cx, cy};
  // The native window is resized here only while it has no root; afterwards the call just records
  // the size.
  if (!root_ && hwnd_)
    ::SetWindowPos(hwnd_, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void Window::SetRoundCorner(int32_t cx, int32_t cy) {
  round_corner_ =
      Size{DpiManager::GetInstance()->ScaleInt(cx), DpiManager::GetInstance()->ScaleInt(cy)};
}

void Window::SetEdging(const Rect& rect) {
  RECT scaled = rect.ToRECT();
  DpiManager::GetInstance()->ScaleRect(&scaled);
  edging_ = Rect(scaled);
}

Control* Window::FindControlByName(const std::wstring& name) const {
  // An exact, case-sensitive lookup in the table that AttachRoot fills; it does not walk the tree.
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

Control* Window::FindControlAt(const Point& point) const {
  if (!root_)
    return nullptr;
  // The callback's data pointer is not const, hence the local copy.
  Point p = point;
  return root_->FindControl(&Window::HitTestCallback, &p,
                            kFindVisible | kFindHitTest | kFindTopFirst);
}

void Window::ForgetControl(Control* control) {
  if (!control)
    return;
  for (Control** slot :
       {&focus_, &key_down_, &under_mouse_, &hover_, &pressed_, &touch_, &pointer_}) {
    if (*slot == control)
      *slot = nullptr;
  }
  if (!control->GetName().empty()) {
    auto it = names_.find(control->GetName());
    // Names need not be unique: the entry may by now belong to another control of the same name
    // and must then stay.
    if (it != names_.end() && it->second == control)
      names_.erase(it);
  }
}

Control* Window::GetLastPressedControl() const {
  if (pointer_)
    return pointer_;
  if (touch_)
    return touch_;
  return pressed_;
}

void Window::SendEvent(Control* target,
                       EventType type,
                       const Point& point,
                       wchar_t key,
                       WPARAM wparam,
                       LPARAM lparam,
                       float pressure) {
  if (!target)
    return;
  // The arguments live on this stack frame, so a handler must copy what it wants to keep. Nothing
  // touches the target after the dispatch, as a handler may have disposed of it.
  EventArgs args;
  args.type = type;
  args.sender = target;
  args.timestamp = ::GetTickCount();
  args.mouse_point = point;
  args.key = key;
  args.wparam = wparam;
  args.lparam = lparam;
  args.pressure = pressure;
  target->DispatchEvent(&args);
}

void Window::SetFocusControl(Control* control) {
  // Native focus is fetched first, and only for a real change to a control; clearing the focus
  // does not pull the keyboard to this window.
  if (hwnd_ && ::GetFocus() != hwnd_ && control && control != focus_)
    ::SetFocus(hwnd_);
  if (control == focus_)
    return;
  if (focus_) {
    SendEvent(focus_, kEvInnerKillFocus, last_mouse_point_);
    // Read again because the handler of the first event may have cleared focus_, for example
    // through ForgetControl. It is set to null before the second event, whose handlers thus see no
    // focused control.
    if (Control* still = focus_) {
      focus_ = nullptr;
      SendEvent(still, kEvKillFocus, last_mouse_point_);
    }
  }
  // A control that is hidden, disabled or in another window is refused, but the old one has lost
  // its focus by then, so the window is left with none.
  if (!control || control->GetWindow() != this || !control->IsVisible() || !control->IsEnabled()) {
    return;
  }
  focus_ = control;
  SendEvent(focus_, kEvInnerSetFocus, last_mouse_point_);
  // The inner event's handler may have dropped the focus again, in which case the second event is
  // not sent.
  if (focus_)
    SendEvent(focus_, kEvSetFocus, last_mouse_point_);
}

Control* Window::TabOrderCallback(Control* control, void* data) {
  auto* state = static_cast<TabOrderState*>(data);
  if (control == state->focus) {
    // Going backward from B in the order A, B, C returns A. From A nothing has been passed yet, so
    // null lets the walk run on to the end and `last` finishes as C.
    if (!state->forward)
      return state->last;
    state->next_is_it = true;
    return nullptr;
  }
  if (control->CanTakeFocus()) {
    state->last = control;
    if (state->next_is_it || state->focus == nullptr)
      return control;
  }
  return nullptr;
}

bool Window::SetNextTabControl(bool forward) {
  if (!root_)
    return true;
  if (layout_pending_ && forward) {
    // The paint lays the tree out first; what the layout moves invalidates
    // itself, so only a paint is asked for, not the whole window (a tab
    // page switch would otherwise repaint all of it).
    RequestPaint();
    return true;
  }
  constexpr uint32_t kFlags = kFindVisible | kFindEnabled | kFindMeFirst;
  TabOrderState state;
  state.focus = focus_;
  state.forward = forward;
  Control* next = root_->FindControl(&Window::TabOrderCallback, &state, kFlags);
  if (!next) {
    if (forward) {
      // Forward from the last control found nothing. A second walk with no starting control
      // returns the first focusable one, so from C the focus wraps to A.
      TabOrderState wrap;
      wrap.forward = true;
      next = root_->FindControl(&Window::TabOrderCallback, &wrap, kFlags);
    } else {
      // Backward from the first control: the walk ran to its end, so `last` holds the final
      // focusable control, or null if there is no other.
      next = state.last;
    }
  }
  if (next)
    SetFocusControl(next);
  return true;
}

void Window::SetCapture() {
  ::SetCapture(hwnd_);
  captured_ = true;
}

void Window::ReleaseCapture() {
  // Either sign of capture is enough, as the flag and the system's state can differ when capture
  // was set or lost outside these two methods.
  if (captured_ || ::GetCapture() == hwnd_)
    ::ReleaseCapture();
  captured_ = false;
}

void Window::SetResourcePath(const std::wstring& path) {
  resource_path_ = path;
  // A stored path ends in a separator, so a file name can be appended directly. An empty path
  // stays empty, since a lone backslash would mean the root of the drive.
  if (!resource_path_.empty() && resource_path_.back() != L'\\' && resource_path_.back() != L'/')
    resource_path_.push_back(L'\\');
}

void Window::AddClass(const std::wstring& name, const std::wstring& attributes) {
  // A later definition of the same name replaces the earlier one.
  classes_[name] = attributes;
}

bool Window::GetClassAttributes(const std::wstring& name, std::wstring* attributes) const {
  auto it = classes_.find(name);
  if (it == classes_.end())
    return false;
  // The output pointer may be null when the caller only asks whether the class exists.
  if (attributes)
    *attributes = it->second;
  return true;
}

bool Window::AddOptionGroup(const std::wstring& group, Control* control) {
  // Indexing creates the group on first use. A control already in it is not added twice, and false
  // tells the caller so.
  std::vector<Control*>& members = option_groups_[group];
  if (std::find(members.begin(), members.end(), control) != members.end())
    return false;
  members.push_back(control);
  return true;
}

std::vector<Control*>* Window::GetOptionGroup(const std::wstring& group) {
  auto it = option_groups_.find(group);
  // The pointer leads into the map: adding other groups does not disturb it, but it dangles once
  // RemoveOptionGroup drops the group with its last member.
  return it == option_groups_.end() ? nullptr : &it->second;
}

void Window::RemoveOptionGroup(const std::wstring& group, Control* control) {
  auto it = option_groups_.find(group);
  if (it == option_groups_.end())
    return;
  auto member = std::find(it->second.begin(), it->second.end(), control);
  if (member != it->second.end())
    it->second.erase(member);
  if (it->second.empty())
    option_groups_.erase(it);
}

void Window::AddMessageFilter(IUIMessageFilter* filter) {
  filters_.push_back(filter);
}

void Window::RemoveMessageFilter(IUIMessageFilter* filter) {
  // Adding does not check for duplicates and this removes one entry, so a filter added twice has
  // to be removed twice.
  auto it = std::find(filters_.begin(), filters_.end(), filter);
  if (it != filters_.end())
    filters_.erase(it);
}

void Window::AttachWindowClose(EventCallback callback) {
  window_listeners_[kEvWindowClose].Add(std::move(callback));
}

bool Window::NotifyWindowClose() {
  EventArgs args;
  args.type = kEvWindowClose;
  args.mouse_point = last_mouse_point_;
  args.timestamp = ::GetTickCount();
  // Listeners for the close event run before those for all events, and both receive kEvWindowClose
  // as the type. Using find keeps a type without listeners from gaining an empty entry.
  for (EventType type : {kEvWindowClose, kEvAll}) {
    auto it = window_listeners_.find(type);
    if (it != window_listeners_.end())
      it->second.Invoke(&args);
  }
  return true;
}

void Window::FadeInRoot() {
  if (!root_ || !IsWindows6OrGreater(0))
    return;
  root_->animator().SetFadeAlpha(true);
  // The window starts fully transparent. The callback is installed before the animation is started
  // below, so its alpha values reach window_alpha_, and being weak it lapses with the window.
  window_alpha_ = 0;
  if (AnimationPlayer* player = root_->animator().GetPlayer(kAnimationAlpha))
    player->SetCallback(ToWeakCallback([this](int alpha) { ApplyFadeAlpha(alpha); }));
  root_->SetVisibleAnimated(true);
}

void Window::ApplyFadeAlpha(int32_t alpha) {
  if (!root_)
    return;
  window_alpha_ = alpha;
  // A new window alpha changes every pixel of the tree, so the root's whole rectangle is
  // invalidated.
  Rect pos = root_->GetPos(true);
  RECT rect = pos.ToRECT();
  ::InvalidateRect(hwnd_, &rect, FALSE);
  if (layered_)
    PostPaint();
}

void Window::Invalidate(const Rect& rect) {
  if (!hwnd_)
    return;
  RECT r = rect.ToRECT();
  ::InvalidateRect(hwnd_, &r, FALSE);
  if (layered_)
    PostPaint();
}

void Window::PostPaint() {
  if (paint_posted_)
    return;
  // The flag records only a post that succeeded; after a failed one the next call tries again.
  paint_posted_ = ::PostMessageW(hwnd_, WM_PAINT, 0, 0) != FALSE;
}

void Window::RequestPaint() {
  if (!hwnd_)
    return;
  // The system sends an ordinary window WM_PAINT only for an invalid part;
  // its repaint is a cheap blit, so it is simply repainted whole.
  if (layered_)
    PostPaint();
  else
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

Control* Window::RegisterNameCallback(Control* control, void* data) {
  auto* window = static_cast<Window*>(data);
  // With duplicate names the control visited last wins, and FindControlByName returns that one.
  if (!control->GetName().empty())
    window->names_[control->GetName()] = control;
  return nullptr;
}

Control* Window::HitTestCallback(Control* control, void* data) {
  const Point& point = *static_cast<Point*>(data);
  return control->GetPos(true).Contains(point) ? control : nullptr;
}

Control* Window::NameMatchCallback(Control* control, void* data) {
  const auto& name = *static_cast<const std::wstring*>(data);
  // Unnamed controls are passed over, so a search for an empty name finds nothing.
  return !control->GetName().empty() && control->GetName() == name ? control : nullptr;
}

Control* Window::MatchControlName(Control* control, void* data) {
  const auto& name = *static_cast<const std::wstring*>(data);
  // lstrcmpiW compares without regard to case by the user's locale, so "btnOK" matches "BTNok".
  return !control->GetName().empty() && ::lstrcmpiW(control->GetName().c_str(), name.c_str()) == 0
             ? control
             : nullptr;
}

Control* Window::NeedsLayoutCallback(Control* control, void*) {
  return control->IsArranged() ? control : nullptr;
}

Window* Window::FromHandle(HWND hwnd) {
  return UiGlobals::FindWindowByHandle(hwnd);
}

Rect Window::GetShadowCorner() const {
  // The padding is returned and not scaled_corner, because only the padding follows the window's
  // state.
  return shadow_.attached ? shadow_.padding : Rect();
}

}  // namespace ui
