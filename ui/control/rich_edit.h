// The framework's text-entry control (skin tag "RichEdit"): a scrollable
// box whose text, caret position, selection, undo and clipboard work are
// done by the system's windowless text services through its host
// (ui::CTxtWinHost). The control draws background, state images, the
// focused image, the prompt text and its own blinking caret, and turns
// framework events into the messages the text services expect.
//
//   rich_edit.cc        attributes, text operations, layout, painting
//   rich_edit_input.cc  events, keys, digits-only input and paste, caret
//                       blink, the text services' timers, notifications
//
// Skin attributes: "vscrollbar", "autovscroll", "hscrollbar", "autohscroll",
// "multiline", "linespace", "textpadding", "readonly", "password", "number",
// "align", "normaltextcolor", "disabledtextcolor", "caretcolor",
// "promptmode", "promptcolor", "prompttext", "prompttextid", "focusedimage",
// "font", "text", "textid", "wanttab", "wantreturnmsg",
// "returnmsgwantctrl", "rich"; the rest as Box. Style settings reach the
// text services when the host is made (the init hook), so skins set them
// first.
// Events raised on itself: text change (44), "return" (45), "tab" (46),
// custom link click (47). A link of the text services is announced to the
// window as WM_NOTIFY (wParam EN_LINK) with a RichEditLinkNotify.
//
// Ownership: the control holds the host's one reference; the caret blink and
// every text-services timer run on the framework's timer manager under weak
// flags the control owns, so nothing fires after it is gone, and an idle
// control without focus has no timer at all. Thread 0 only.
#pragma once

#include <windows.h>

#include <richedit.h>

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "ui/box/scrollable_box.h"
#include "ui/core/image_descriptor.h"

namespace ui {

class CTxtWinHost;
class TimerManager;

// Raised when a button or pointer press lands on a custom link.
constexpr EventType kEvLinkClick = static_cast<EventType>(47);

// Vertical placement of the text inside the control.
enum TextVAlign : int32_t { kTextVAlignTop = 0, kTextVAlignCenter = 1, kTextVAlignBottom = 2 };

// The edit style and vertical alignment after applying an "align" value:
// the words "left", "hcenter", "right", "top", "vcenter", "bottom" are
// looked for in this order and each one found applies.
void ApplyAlignWords(const std::wstring& value, DWORD* style, TextVAlign* valign);

// The digits '0'..'9' of `text`, in order.
std::wstring KeepDigits(const std::wstring& text);

// Whether a number-only field drops `ch`: printable characters that are not
// digits; control characters (Backspace, Ctrl+letters) go through.
inline bool NumberFieldDropsChar(wchar_t ch) {
  return ch >= 0x20 && !(ch >= L'0' && ch <= L'9');
}

// GDI writes alpha 0 into every pixel it touches of a 32-bit bitmap. After
// the text services drew, a pixel of `after` whose alpha is 0 and that GDI
// changed (it had alpha, or its colour differs from `before`) becomes
// opaque; untouched pixels keep their alpha. Both are BGRA rows of `count`
// pixels.
void RepairGdiAlpha(const uint8_t* before, uint8_t* after, size_t count);

// Puts `text` on the clipboard as CF_UNICODETEXT; false when the clipboard
// cannot be had. Closes it in every case.
bool SetClipboardText(const std::wstring& text);
// The clipboard's text (CF_UNICODETEXT, else CF_TEXT from the system code
// page); empty when there is none or the clipboard cannot be had.
std::wstring GetClipboardText();

// Whether `message` asks the text services to paste from the clipboard
// (WM_PASTE, EM_PASTESPECIAL): a number-only field answers it itself.
inline bool IsPasteMessage(UINT message) {
  return message == WM_PASTE || message == EM_PASTESPECIAL;
}

// The WM_NOTIFY record of a link click (wParam EN_LINK): a notification
// header (from the control's window, its id, code EN_LINK) followed by the
// link text, so any WM_NOTIFY handler may read it as a header.
struct RichEditLinkNotify {
  NMHDR header;
  const wchar_t* text;
};

// How the control reads the keyboard's modifier state: `async` selects
// GetAsyncKeyState over GetKeyState. True while the key is down.
using KeyStateReader = std::function<bool(int virtual_key, bool async)>;

class RichEdit : public ScrollableBox {
 public:
  RichEdit();
  ~RichEdit() override;

  // Overrides
  void OnInit() override;
  Size MeasureSize(Size available) override;
  void SetPos(Rect rect) override;
  void FollowScaleChange(const ScaleChange& change) override;
  void SetEnabled(bool enabled) override;
  bool CanTakeFocus() const override { return IsEnabled(); }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(IRenderContext* context, const Rect& rect) override;
  void PaintChildren(IRenderContext* context, const Rect& rect) override;
  void ClearImageCache() override;
  void HandleEvent(EventArgs* args) override;
  void PaintStateImage(IRenderContext* context) override;
  void SetScrollPos(Size pos) override;
  void PageUp() override;
  void PageDown() override;
  void ScrollToTop() override;
  void PageLeft() override;
  void PageRight() override;
  void ScrollToLeft() override;
  void ScrollToRight() override;

  // The rich edit's own virtual operations, in their fixed order
  virtual void SetTextColor(const std::wstring& color);
  virtual std::string GetUTF8Text();
  virtual void SetUTF8Text(const std::string& text);
  // The text services' TxSendMessage; S_FALSE (1) and nothing without a
  // host. A number-only field answers a paste message itself (PasteDigits),
  // whoever sends it: a key, a menu or program code.
  virtual HRESULT SendTextServicesMessage(UINT message,
                                          WPARAM wparam,
                                          LPARAM lparam,
                                          LRESULT* result);
  virtual void OnTextNotify(DWORD code, void* data);
  virtual bool NotifyTextChanged();

  // Text
  void SetText(const std::wstring& text);
  std::wstring GetText();
  int32_t GetTextLength();
  std::wstring GetSelText();
  // The selection as (start, end) characters; (0, 0) without a host.
  CHARRANGE GetSel();
  void SetSel(LONG start, LONG end);
  void SetPromptText(const std::wstring& text);
  void SetPromptTextId(const std::wstring& id);
  std::wstring GetPromptText() const;

  // Input (rich_edit_input.cc)
  void OnKeyDown(EventArgs* args);
  // Inserts the digits of the clipboard's text in place of the selection
  // (nothing when there is none); the clipboard stays as it was.
  void PasteDigits();
  void ForwardMouseMessage(UINT message, EventArgs* args);
  BOOL ShowCaret(bool show);
  void SetTimer(UINT id, UINT ms);
  void KillTimer(UINT id);
  // The URL of the custom link under `point`, or empty.
  std::wstring HitTestCustomLink(Point point);
  void AddCustomLink(CHARRANGE range, const std::wstring& url);

  // What the host reads and sets
  CTxtWinHost* GetHost() const { return host_; }
  const std::wstring& GetCurrentTextColor() const { return current_text_color_; }
  const std::wstring& GetFontId() const { return font_id_; }
  bool IsRich() const { return rich_; }
  int32_t GetTextLimit() const { return text_limit_; }
  TextVAlign GetTextVAlign() const { return valign_; }
  DWORD GetStyle() const { return style_; }
  void SetCaretPos(int32_t x, int32_t y) {
    caret_x_ = x;
    caret_y_ = y;
  }
  void SetCaretSize(int32_t width, int32_t height) {
    caret_width_ = width;
    caret_height_ = height;
  }
  Rect GetCaretRect() const {
    return Rect(caret_x_, caret_y_, caret_x_ + caret_width_, caret_y_ + caret_height_);
  }
  bool IsCaretVisible() const { return caret_visible_; }
  bool IsImeComposing() const { return ime_composing_; }
  bool IsReadOnly() const { return read_only_; }
  bool IsNumberOnly() const { return number_only_; }
  bool IsPassword() const { return password_; }
  bool WantsTab() const { return want_tab_; }
  bool WantsReturnMsg() const { return want_return_msg_; }
  bool ReturnMsgWantsCtrl() const { return return_msg_want_ctrl_; }
  bool IsInitialized() const { return initialized_; }
  Rect GetTextPadding() const { return text_padding_; }
  int32_t GetLineSpacing() const { return line_spacing_; }
  size_t RunningTimerCount() const { return timer_flags_.size(); }

  // The timer manager of the caret blink, the text services' timers and the
  // scroll animations (the process's by default; tests drive their own).
  void SetTimerManager(TimerManager* manager);
  // The modifier-key reader (the system's by default; tests inject theirs).
  static void SetKeyStateReaderForTesting(KeyStateReader reader);

 protected:
  bool IsKeyDown(int virtual_key, bool async) const;
  // Raises `type` on itself, when in a window.
  void RaiseEvent(EventType type);
  void BlinkTick();
  // The area of the layout step: the position minus padding and bars.
  Rect ContentArea() const;

 private:
  void ApplyStyleBit(DWORD bit, bool on) { style_ = on ? (style_ | bit) : (style_ & ~bit); }
  void ApplyScrollBarAttribute(bool vertical, const std::wstring& value);
  void PaintPrompt(IRenderContext* context);
  void DrawTextServices(HDC dc, const Rect& bounds, const Rect& update);

  CTxtWinHost* host_ = nullptr;
  bool fixing_vertical_bar_ = false;
  bool want_tab_ = true;
  bool want_return_msg_ = false;
  bool return_msg_want_ctrl_ = false;
  bool rich_ = false;
  bool read_only_ = false;
  bool password_ = false;
  bool number_only_ = false;
  bool initialized_ = false;
  bool prompt_allowed_ = false;
  bool caret_visible_ = false;
  bool ime_composing_ = false;
  int32_t caret_x_ = 0;
  int32_t caret_y_ = 0;
  int32_t caret_width_ = 0;
  int32_t caret_height_ = 0;
  std::wstring font_id_;
  int32_t text_limit_ = 32767;
  DWORD style_ = ES_MULTILINE;
  TextVAlign valign_ = kTextVAlignTop;
  std::wstring current_text_color_;
  std::wstring normal_text_color_;
  std::wstring disabled_text_color_;
  std::wstring prompt_color_;
  std::wstring caret_color_;
  std::wstring text_;
  std::wstring prompt_text_;
  std::wstring prompt_text_id_;
  pbase::WeakCallbackFlag caret_flag_;
  int32_t line_spacing_ = -1;
  Rect text_padding_;
  std::map<UINT, std::unique_ptr<pbase::WeakCallbackFlag>> timer_flags_;
  std::vector<std::pair<CHARRANGE, std::wstring>> custom_links_;
  Image focused_image_;
  TimerManager* timers_ = nullptr;
};

}  // namespace ui
