// The host of the system's windowless text services (the rich-edit library
// "msftedit.dll"): ui::RichEdit has no window of its own, so the text
// services ask this object for everything a window would give them (device
// context, client rectangle, scroll bars, caret, timers, capture, cursor,
// default formats and property bits) and it forwards each request to the
// owning control, its window or its scroll bars.
//
// Ownership: one host per rich edit, made in the control's init hook and
// reference counted; the control holds the one reference and releases it
// when it dies. The host owns the ITextServices reference (released in its
// destructor after deactivating them). The control outlives the host's use
// of it. The text services call back during their own creation, before the
// host holds their pointer: every callback copes with a null pointer.
//
// Formats are cached here and handed to the text services as their
// defaults; the back style and character format are settled before the text
// services are created, since Wine reads them only then. Thread 0 only.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <richedit.h>
#include <textserv.h>

#include <stdint.h>

#include "ui/render/geometry.h"

namespace ui {

class RichEdit;

// Twips from a LOGFONT height in pixels: lfHeight × −1440 ÷ dpi (96 when 0).
LONG FontHeightToTwips(LONG lf_height, int dpi_y);
// HIMETRIC (0.01 mm) from pixels at `dpi` (96 when 0), rounded.
LONG PixelsToHimetric(int pixels, int dpi);
// A COLORREF from ARGB: red and blue exchanged, alpha dropped.
inline COLORREF ArgbToColorRef(uint32_t argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}
// What TxGetScrollBars reports of an edit style.
inline DWORD ScrollBarStyleBits(DWORD style) {
  return style & (WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL);
}
// The distance the text moves down inside a client rectangle of
// `client_height` for vertical alignment `valign` (0 top, 1 centre,
// 2 bottom) and content `natural_height` high; negative when the text is
// taller.
int32_t VerticalTextOffset(int valign, int32_t client_height, int32_t natural_height);

class CTxtWinHost : public ITextHost {
 public:
  // Property flags (bit numbers of the host's own set).
  enum : uint32_t {
    kAutoWordSel = 1u << 0,
    kWordWrap = 1u << 1,
    kAllowBeep = 1u << 2,
    kRich = 1u << 3,
    kSaveSelection = 1u << 4,
    kInPlaceActive = 1u << 5,
    kTransparent = 1u << 6,
    kTimer = 1u << 7,
    kCaptured = 1u << 8,
  };

  CTxtWinHost();
  CTxtWinHost(const CTxtWinHost&) = delete;
  CTxtWinHost& operator=(const CTxtWinHost&) = delete;

  // Builds the formats, takes the style (and initial text) of `create`
  // when given, and creates the text services. False when the library, its
  // export, the interface, the default format or the initial text fails;
  // the caller then releases the host.
  bool Init(RichEdit* control, const CREATESTRUCTW* create);
  ITextServices* GetTextServices() const { return text_services_; }
  // The control is going: callbacks the text services make while they are
  // deactivated and released reach nothing.
  void DetachControl() { control_ = nullptr; }

  void SetClientRect(const Rect& rect);
  const Rect& GetClientRect() const { return client_rect_; }
  // The client rectangle moved for the control's vertical text alignment.
  Rect GetControlRect();
  void SetFont(HFONT font);
  void SetColor(COLORREF color);
  void SetTransparent(bool transparent);
  void SetRich(bool rich);
  void ActivateInPlace();
  // The natural size of the content laid out `width` pixels wide in a box
  // `height` pixels high, or (0, 0) without text services.
  SIZE NaturalSize(LONG width, LONG height = 0);

  // The default character format of `control` (its font and text colour).
  static HRESULT InitDefaultCharFormat(RichEdit* control, CHARFORMAT2W* format);

  uint32_t GetPropertyFlags() const { return flags_; }
  DWORD GetStyle() const { return style_; }
  const CHARFORMAT2W& GetCharFormat() const { return char_format_; }
  const PARAFORMAT2& GetParaFormat() const { return para_format_; }
  void SetParaFormat(const PARAFORMAT2& format) { para_format_ = format; }
  SIZEL GetExtent() const { return extent_; }
  ULONG GetRefCountForTesting() const { return ref_count_; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ITextHost
  HDC TxGetDC() override;
  INT TxReleaseDC(HDC dc) override;
  BOOL TxShowScrollBar(INT bar, BOOL show) override;
  BOOL TxEnableScrollBar(INT bar, INT arrows) override;
  BOOL TxSetScrollRange(INT bar, LONG min_pos, INT max_pos, BOOL redraw) override;
  BOOL TxSetScrollPos(INT bar, INT pos, BOOL redraw) override;
  void TxInvalidateRect(LPCRECT rect, BOOL erase) override;
  void TxViewChange(BOOL update) override;
  BOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) override;
  BOOL TxShowCaret(BOOL show) override;
  BOOL TxSetCaretPos(INT x, INT y) override;
  BOOL TxSetTimer(UINT id, UINT timeout) override;
  void TxKillTimer(UINT id) override;
  void TxScrollWindowEx(INT dx,
                        INT dy,
                        LPCRECT scroll,
                        LPCRECT clip,
                        HRGN update_region,
                        LPRECT update,
                        UINT flags) override;
  void TxSetCapture(BOOL capture) override;
  void TxSetFocus() override;
  void TxSetCursor(HCURSOR cursor, BOOL text) override;
  BOOL TxScreenToClient(LPPOINT point) override;
  BOOL TxClientToScreen(LPPOINT point) override;
  HRESULT TxActivate(LONG* old_state) override;
  HRESULT TxDeactivate(LONG new_state) override;
  HRESULT TxGetClientRect(LPRECT rect) override;
  HRESULT TxGetViewInset(LPRECT rect) override;
  HRESULT TxGetCharFormat(const CHARFORMATW** format) override;
  HRESULT TxGetParaFormat(const PARAFORMAT** format) override;
  COLORREF TxGetSysColor(int index) override;
  HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override;
  HRESULT TxGetMaxLength(DWORD* length) override;
  HRESULT TxGetScrollBars(DWORD* bars) override;
  HRESULT TxGetPasswordChar(TCHAR* ch) override;
  HRESULT TxGetAcceleratorPos(LONG* pos) override;
  HRESULT TxGetExtent(LPSIZEL extent) override;
  HRESULT OnTxCharFormatChange(const CHARFORMATW* format) override;
  HRESULT OnTxParaFormatChange(const PARAFORMAT* format) override;
  HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override;
  HRESULT TxNotify(DWORD code, void* data) override;
  HIMC TxImmGetContext() override;
  void TxImmReleaseContext(HIMC context) override;
  HRESULT TxGetSelectionBarWidth(LONG* width) override;

 private:
  // Deleted only through Release.
  virtual ~CTxtWinHost();
  void SetFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
  bool HasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
  // Pixels per inch of the window's paint DC (96 without one or when 0).
  int DeviceDpi(bool vertical) const;
  void Notify(DWORD bits, DWORD value);
  // Shows the control's caret when the selection is empty, else hides it.
  void ShowCaretForSelection();

  RichEdit* control_ = nullptr;
  ULONG ref_count_ = 0;
  ITextServices* text_services_ = nullptr;
  DWORD style_ = ES_MULTILINE;
  uint32_t flags_ = 0;
  LONG selection_bar_width_ = 0;
  LONG max_length_ = 0x7FFF;
  Rect client_rect_;
  SIZEL extent_ = {0, 0};
  CHARFORMAT2W char_format_;
  PARAFORMAT2 para_format_;
  LONG accelerator_pos_ = -1;
  wchar_t password_char_ = 0;
};

}  // namespace ui
