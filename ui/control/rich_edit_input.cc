// RichEdit as an input field: framework events become the window messages
// the text services expect; Enter, Tab, digits-only typing and pasting
// follow the control's own rules; the caret blinks; the timers the text
// services ask for run on the framework's timer manager; their
// notifications become framework events and window notifications.
#include <windows.h>

#include <imm.h>
#include <stdio.h>

#include <vector>

#include "base/message_loop.h"
#include "ui/control/onscreen_keyboard.h"
#include "ui/control/rich_edit.h"
#include "ui/control/text_host.h"
#include "ui/core/event_type.h"
#include "ui/core/own_notification.h"
#include "ui/core/string_util.h"
#include "ui/core/timer_manager.h"
#include "ui/core/window.h"

namespace ui {
namespace {

// One flip of the caret per interval, so a full on-and-off blink takes 1000 ms.
constexpr uint32_t kCaretBlinkMs = 500;

// Both system calls set the top bit of a SHORT while the key is down, which makes the value
// negative. The async form reads the key as it is now; the other reads it as of the input messages
// this thread has already taken.
bool SystemKeyState(int virtual_key, bool async) {
  return (async ? ::GetAsyncKeyState(virtual_key) : ::GetKeyState(virtual_key)) < 0;
}

// Handed out by reference so that SetKeyStateReaderForTesting can replace it. There is one reader
// for the whole process, so a replacement affects every RichEdit until it is reset.
KeyStateReader& KeyReader() {
  static KeyStateReader reader = SystemKeyState;
  return reader;
}

// Closes the clipboard when it goes out of scope.
class ClipboardScope {
 public:
  // Opening fails while another window holds the clipboard, so callers must check is_open() before
  // they touch any data.
  ClipboardScope() : open_(::OpenClipboard(nullptr) != FALSE) {}
  ~ClipboardScope() {
    if (open_)
      ::CloseClipboard();
  }
  // A copy would close the clipboard a second time.
  ClipboardScope(const ClipboardScope&) = delete;
  ClipboardScope& operator=(const ClipboardScope&) = delete;
  bool is_open() const { return open_; }

 private:
  bool open_;
};

// The text of a locked global block of `format`; empty when there is none.
std::wstring ReadClipboardFormat(UINT format) {
  // The clipboard must already be open. The handle stays the clipboard's property: it is unlocked
  // below but must not be freed.
  HANDLE data = ::GetClipboardData(format);
  if (!data)
    return std::wstring();
  const void* locked = ::GlobalLock(data);
  if (!locked)
    return std::wstring();
  // The block may lack its terminating zero: read no further than its size.
  const SIZE_T bytes = ::GlobalSize(data);
  std::wstring text;
  if (format == CF_UNICODETEXT) {
    const wchar_t* chars = static_cast<const wchar_t*>(locked);
    // Whole characters only: a block of 11 bytes gives at most 5, and the odd byte is ignored.
    const SIZE_T count = bytes / sizeof(wchar_t);
    SIZE_T length = 0;
    while (length < count && chars[length])
      ++length;
    text.assign(chars, length);
  } else {
    const char* chars = static_cast<const char*>(locked);
    SIZE_T length = 0;
    while (length < bytes && chars[length])
      ++length;
    std::string narrow(chars, length);
    // CF_TEXT holds bytes rather than UTF-16, so they are converted through the system's ANSI code
    // page.
    StringUtil::MultiByteToWide(narrow, &text, CP_ACP);
  }
  ::GlobalUnlock(data);
  return text;
}

}  // namespace

bool SetClipboardText(const std::wstring& text) {
  ClipboardScope clipboard;
  if (!clipboard.is_open())
    return false;
  ::EmptyClipboard();
  // One more character for the terminating zero that CF_UNICODETEXT needs: "abc" takes 4 * 2 = 8
  // bytes.
  const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block)
    return false;
  void* locked = ::GlobalLock(block);
  if (!locked) {
    ::GlobalFree(block);
    return false;
  }
  memcpy(locked, text.c_str(), bytes);
  ::GlobalUnlock(block);
  // Once this succeeds the system owns the block and it must not be freed here. After a failure it
  // still belongs to this function, hence the GlobalFree.
  if (!::SetClipboardData(CF_UNICODETEXT, block)) {
    ::GlobalFree(block);
    return false;
  }
  return true;
}

// An empty result stands for an empty clipboard, one without text and one that could not be
// opened; callers cannot tell these apart.
std::wstring GetClipboardText() {
  ClipboardScope clipboard;
  if (!clipboard.is_open())
    return std::wstring();
  if (::IsClipboardFormatAvailable(CF_UNICODETEXT))
    return ReadClipboardFormat(CF_UNICODETEXT);
  if (::IsClipboardFormatAvailable(CF_TEXT))
    return ReadClipboardFormat(CF_TEXT);
  return std::wstring();
}

void RichEdit::SetKeyStateReaderForTesting(KeyStateReader reader) {
  // An empty reader restores the system one, so IsKeyDown always has something to call.
  KeyReader() = reader ? std::move(reader) : KeyStateReader(SystemKeyState);
}

bool RichEdit::IsKeyDown(int virtual_key, bool async) const {
  return KeyReader()(virtual_key, async);
}

void RichEdit::RaiseEvent(EventType type) {
  // The event carries the window's last mouse position, so a control outside a window raises
  // nothing.
  Window* window = GetWindow();
  if (!window)
    return;
  SendEvent(type, 0, 0, 0, window->GetLastMousePos());
}

bool RichEdit::NotifyTextChanged() {
  RaiseEvent(kEvTextChange);
  return true;
}

void RichEdit::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  // A disabled control, or a mouse event on a control closed to the mouse, goes to the parent, and
  // none of the cases below run.
  if (!IsEnabled() || (!IsMouseEnabled() && IsMouseEventType(type))) {
    if (parent_)
      parent_->DispatchEvent(args);
    else
      Control::HandleEvent(args);
    return;
  }
  LRESULT result = 0;
  switch (type) {
    case kEvInnerDoubleClick:
      // The range 0 to -1 is rich edit's way to say "all the text", so a double click in a
      // read-only field selects everything instead of one word.
      if (read_only_)
        SetSel(0, -1);
      else
        ForwardMouseMessage(WM_LBUTTONDBLCLK, args);
      return;
    case kEvInnerSetFocus:
      // Without a host there are no text services to tell and no caret to blink, but the focus
      // flag and the repaint still apply.
      if (host_) {
        host_->ActivateInPlace();
        SendTextServicesMessage(WM_SETFOCUS, 0, 0, &result);
        ShowCaret(true);
      }
      focused_ = true;
      Invalidate();
      return;
    case kEvInnerKillFocus:
      if (host_) {
        host_->ActivateInPlace();
        SendTextServicesMessage(WM_KILLFOCUS, 0, 0, &result);
        caret_visible_ = false;
        // Clearing caret_visible_ alone would not do: the next BlinkTick would flip it back on.
        caret_flag_.Cancel();
        Invalidate();
      }
      focused_ = false;
      if (read_only_)
        SetSel(-1, 0);
      Invalidate();
      OnScreenKeyboardManager::GetInstance()->ShowOSK(false);
      return;
    case kEvKeyDown:
      OnKeyDown(args);
      return;
    case kEvChar: {
      const wchar_t ch = static_cast<wchar_t>(args->wparam);
      // A Tab press also arrives as a character. Unless the field wants tabs, it becomes kEvTab
      // and is not typed.
      if (IsKeyDown(VK_TAB, false) && !want_tab_) {
        RaiseEvent(kEvTab);
        return;
      }
      // The filter runs before the text services see the character, so a dropped one never reaches
      // the text.
      if (number_only_ && NumberFieldDropsChar(ch))
        return;
      SendTextServicesMessage(WM_CHAR, args->wparam, args->lparam, &result);
      return;
    }
    case kEvMouseMove:
      ForwardMouseMessage(WM_MOUSEMOVE, args);
      return;
    case kEvButtonDown:
    case kEvPointerDown:
      // Tested before anything is forwarded, so a press on a custom link neither reaches the text
      // services nor brings up the on-screen keyboard.
      if (!HitTestCustomLink(args->mouse_point).empty()) {
        RaiseEvent(kEvLinkClick);
        return;
      }
      if (type == kEvPointerDown)
        OnScreenKeyboardManager::GetInstance()->ShowOSK(true);
      ForwardMouseMessage(WM_LBUTTONDOWN, args);
      return;
    case kEvButtonUp:
    case kEvPointerUp:
      ForwardMouseMessage(WM_LBUTTONUP, args);
      return;
    case kEvRButtonDown:
      ForwardMouseMessage(WM_RBUTTONDOWN, args);
      return;
    case kEvRButtonUp:
      ForwardMouseMessage(WM_RBUTTONUP, args);
      return;
    case kEvScrollWheel:
      // With Ctrl held the wheel event is consumed here without scrolling.
      if (IsKeyDown(VK_CONTROL, true))
        return;
      ScrollableBox::HandleEvent(args);
      return;
    case kEvSetCursor: {
      if (!HitTestCustomLink(args->mouse_point).empty()) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return;
      }
      // Mouse points are relative to the visible area; adding the scroll offset turns them into
      // the content coordinates used for the text, as ForwardMouseMessage does.
      Point point = args->mouse_point;
      const Point offset = GetScrollOffset();
      point.x += offset.x;
      point.y += offset.y;
      Window* window = GetWindow();
      if (host_ && window && host_->GetClientRect().Contains(point)) {
        const RECT client = host_->GetClientRect().ToRECT();
        // OnTxSetCursor takes a null client rectangle from an in-place active host and needs the
        // real one otherwise.
        const bool active = (host_->GetPropertyFlags() & CTxtWinHost::kInPlaceActive) != 0;
        host_->GetTextServices()->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr,
                                                window->GetPaintDC(), nullptr,
                                                active ? nullptr : &client, point.x, point.y);
      } else {
        ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
      }
      return;
    }
    case kEvImeStart: {
      Window* window = GetWindow();
      HWND hwnd = window ? window->GetHWND() : nullptr;
      if (hwnd) {
        if (HIMC context = ::ImmGetContext(hwnd)) {
          const Point offset = GetScrollOffset();
          COMPOSITIONFORM form = {};
          form.dwStyle = CFS_POINT;
          // The reverse of the mouse conversion: content to view. The floor of 1 keeps the
          // composition window on screen when the caret is scrolled out: a caret at 30 with an
          // offset of 100 gives 1, not -70.
          form.ptCurrentPos.x = std::max(caret_x_ - offset.x, 1);
          form.ptCurrentPos.y = std::max(caret_y_ - offset.y, 1);
          ::ImmSetCompositionWindow(context, &form);
          ::ImmReleaseContext(hwnd, context);
        }
      }
      ime_composing_ = true;
      return;
    }
    case kEvImeEnd:
      ime_composing_ = false;
      return;
    default:
      ScrollableBox::HandleEvent(args);
      return;
  }
}

void RichEdit::OnKeyDown(EventArgs* args) {
  LRESULT result = 0;
  if (args->wparam == VK_RETURN && !IsKeyDown(VK_SHIFT, true) && want_return_msg_) {
    const bool ctrl = IsKeyDown(VK_CONTROL, true);
    // Enter is reported only when Ctrl matches the setting. With return_msg_want_ctrl_ set,
    // Ctrl+Enter raises kEvReturn and plain Enter goes on to the text services; with it clear, the
    // reverse holds. Shift+Enter always goes on.
    if (return_msg_want_ctrl_ == ctrl) {
      RaiseEvent(kEvReturn);
      return;
    }
  }
  // The text services paste on Ctrl+V and Shift+Insert by themselves.
  const bool paste_key =
      (args->wparam == 'V' && IsKeyDown(VK_CONTROL, false)) ||
      (args->wparam == VK_INSERT && IsKeyDown(VK_SHIFT, false) && !IsKeyDown(VK_CONTROL, false));
  // The services would insert the clipboard unfiltered, so a digits-only field keeps the key from
  // them and pastes by itself.
  if (number_only_ && paste_key) {
    PasteDigits();
    return;
  }
  SendTextServicesMessage(WM_KEYDOWN, args->wparam, args->lparam, &result);
}

void RichEdit::PasteDigits() {
  // A clipboard without digits leaves the text and the selection as they were.
  const std::wstring digits = KeepDigits(GetClipboardText());
  if (digits.empty())
    return;
  LRESULT result = 0;
  // Replaces the selection, or inserts at the caret when there is none; TRUE lets the user undo
  // it.
  SendTextServicesMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(digits.c_str()), &result);
}

void RichEdit::ForwardMouseMessage(UINT message, EventArgs* args) {
  const Point offset = GetScrollOffset();
  const int x = args->mouse_point.x + offset.x;
  const int y = args->mouse_point.y + offset.y;
  LRESULT result = 0;
  // Mouse messages carry x in the low and y in the high 16 bits of the parameter.
  SendTextServicesMessage(message, args->wparam,
                          MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), &result);
}

// Caret and timers

BOOL RichEdit::ShowCaret(bool show) {
  // Cancelling first keeps a single blink timer however often the caret is shown; two would flip
  // it twice per interval.
  caret_flag_.Cancel();
  caret_visible_ = show;
  if (show) {
    TimerManager& timers = timers_ ? *timers_ : TimerManager::GetInstance();
    timers.AddTimer(caret_flag_.GetWeakFlag(), ToWeakCallback([this] { BlinkTick(); }),
                    kCaretBlinkMs, -1);
  }
  Invalidate();
  return TRUE;
}

void RichEdit::BlinkTick() {
  caret_visible_ = !caret_visible_;
  Invalidate();
}

void RichEdit::SetTimer(UINT id, UINT ms) {
  // One flag per timer id. Setting an id again cancels its earlier timer, so SetTimer(1, 100)
  // followed by SetTimer(1, 200) leaves only the 200 ms one.
  auto& flag = timer_flags_[id];
  if (flag)
    flag->Cancel();
  else
    flag = std::make_unique<pbase::WeakCallbackFlag>();
  TimerManager& timers = timers_ ? *timers_ : TimerManager::GetInstance();
  // The tick returns as WM_TIMER with the same id, which is how the text services know which timer
  // fired.
  timers.AddTimer(flag->GetWeakFlag(), ToWeakCallback([this, id] {
                    LRESULT result = 0;
                    SendTextServicesMessage(WM_TIMER, id, 0, &result);
                  }),
                  ms, -1);
}

void RichEdit::KillTimer(UINT id) {
  // An id that was never set, or was already killed, is ignored.
  auto it = timer_flags_.find(id);
  if (it == timer_flags_.end())
    return;
  it->second->Cancel();
  timer_flags_.erase(it);
}

// Notifications and links

void RichEdit::OnTextNotify(DWORD code, void* data) {
  Window* window = GetWindow();
  switch (code) {
    case EN_CHANGE:
      NotifyTextChanged();
      return;
    case EN_MSGFILTER:
    case EN_SELCHANGE:
    case EN_DROPFILES:
    case EN_PROTECTED:
    case EN_STOPNOUNDO:
    case EN_SAVECLIPBOARD:
    case EN_OLEOPFAILED:
    case EN_OBJECTPOSITIONS:
    case EN_DRAGDROPDONE: {
      // These records begin with an NMHDR. The control has no window of its own, so the header is
      // filled in place with the hosting window as the sender.
      if (!data || !window || !window->GetHWND())
        return;
      HWND hwnd = window->GetHWND();
      auto* header = static_cast<NMHDR*>(data);
      header->hwndFrom = hwnd;
      header->idFrom = static_cast<UINT_PTR>(::GetWindowLongPtrW(hwnd, GWLP_ID));
      header->code = code;
      ::SendMessageW(hwnd, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
      return;
    }
    case EN_LINK: {
      // The window reads a link's record only when the whole of it is
      // readable: the larger of the two records the code may carry.
      static_assert(sizeof(RichEditLinkNotify) <= NotificationRecordSize(EN_LINK),
                    "a link's record is read as far as its code says");
      auto* link = static_cast<ENLINK*>(data);
      // EN_LINK also reports moves and presses over a link; only the button's release counts as a
      // click.
      if (!link || link->msg != WM_LBUTTONUP)
        return;
      // The record names a character range, not its text, so the range is selected to read it. The
      // selection stays on the link.
      SetSel(link->chrg.cpMin, link->chrg.cpMax);
      const std::wstring text = GetSelText();
      std::string narrow;
      StringUtil::WideToMultiByte(text, &narrow, CP_UTF8);
      printf("[Link]%s\n", narrow.c_str());
      if (window && window->GetHWND()) {
        HWND hwnd = window->GetHWND();
        RichEditLinkNotify note = {};
        note.header.hwndFrom = hwnd;
        note.header.idFrom = static_cast<UINT_PTR>(::GetWindowLongPtrW(hwnd, GWLP_ID));
        note.header.code = EN_LINK;
        // Points into the local string, so the receiver must copy it if it needs the text after
        // SendMessageW returns.
        note.text = text.c_str();
        ::SendMessageW(hwnd, WM_NOTIFY, EN_LINK, reinterpret_cast<LPARAM>(&note));
      }
      return;
    }
    default:
      return;
  }
}

// HitTestCustomLink returns an empty string for "no link", so a link needs a non-empty url to be
// noticed.
void RichEdit::AddCustomLink(CHARRANGE range, const std::wstring& url) {
  custom_links_.emplace_back(range, url);
}

std::wstring RichEdit::HitTestCustomLink(Point point) {
  if (custom_links_.empty())
    return std::wstring();
  const Point offset = GetScrollOffset();
  POINTL where = {point.x + offset.x, point.y + offset.y};
  LRESULT character = 0;
  if (SendTextServicesMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&where), &character) !=
      S_OK)
    return std::wstring();
  for (const auto& link : custom_links_) {
    // The end is exclusive: a range of 5 to 8 covers characters 5, 6 and 7. Where ranges overlap,
    // the link added first wins.
    if (character >= link.first.cpMin && character < link.first.cpMax)
      return link.second;
  }
  return std::wstring();
}

}  // namespace ui
