/*
 * Hosts a windowless rich edit: it makes the text services object from msftedit.dll and answers
 * that object's callbacks on behalf of a RichEdit control. Init must come first, since it stores
 * the control, the default formats and the style before the services exist and start asking for
 * them. After that, setters such as SetFont and SetClientRect store the new state and then notify
 * the services, which read it back through the TxGet calls. In the other direction, requests for
 * scroll bars, caret, timers, focus and capture are passed to the control or its window. Much of
 * the code copes with a null control, window or services object, as callbacks also arrive while
 * the services are being created.
 */
#include "ui/control/text_host.h"

#include <string.h>

#include <algorithm>

#include "ui/control/rich_edit.h"
#include "ui/control/scroll_bar.h"
#include "ui/core/named_fonts.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"

namespace ui {
namespace {

// {8D33F740-CF58-11CE-A89D-00AA006CADC5}
constexpr IID kIidTextServices = {0x8D33F740,
                                  0xCF58,
                                  0x11CE,
                                  {0xA8, 0x9D, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};
// {C5BDD8D0-D26E-11CE-A89E-00AA006CADC5}
constexpr IID kIidTextHost = {0xC5BDD8D0,
                              0xD26E,
                              0x11CE,
                              {0xA8, 0x9E, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};

using CreateTextServicesFunction = HRESULT(WINAPI*)(IUnknown*, ITextHost*, IUnknown**);

// The library stays loaded for the life of the process: text services
// made from it may be alive in any control, and loading is cheap once.
CreateTextServicesFunction LoadCreateTextServices() {
  // The static is set on the first call alone, so a failed load is remembered as well: later calls
  // return null without another try, and Init then fails.
  static HMODULE library = ::LoadLibraryW(L"msftedit.dll");
  if (!library)
    return nullptr;
  return reinterpret_cast<CreateTextServicesFunction>(
      reinterpret_cast<void*>(::GetProcAddress(library, "CreateTextServices")));
}

// Size, effects, character set, pitch and face of `font` into `format`.
void ApplyFont(HFONT font, HDC reference_dc, CHARFORMAT2W* format) {
  // A null or unreadable font leaves the format as it was.
  LOGFONTW log = {};
  if (!font || ::GetObjectW(font, sizeof(log), &log) == 0)
    return;
  // With no device context the dpi is 0, which FontHeightToTwips takes as 96.
  const int dpi = reference_dc ? ::GetDeviceCaps(reference_dc, LOGPIXELSY) : 0;
  format->yHeight = FontHeightToTwips(log.lfHeight, dpi);
  // Cleared first, because SetFont applies a font over the earlier one and its bold, italic or
  // underline would otherwise remain.
  format->dwEffects &= ~(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE);
  // Weights from 700 up count as bold; a semibold 600 does not.
  if (log.lfWeight >= FW_BOLD)
    format->dwEffects |= CFE_BOLD;
  if (log.lfItalic)
    format->dwEffects |= CFE_ITALIC;
  if (log.lfUnderline)
    format->dwEffects |= CFE_UNDERLINE;
  format->bCharSet = log.lfCharSet;
  format->bPitchAndFamily = log.lfPitchAndFamily;
  wcsncpy(format->szFaceName, log.lfFaceName, LF_FACESIZE - 1);
  // wcsncpy writes no terminator when the name fills the count, so the last place is set by hand.
  format->szFaceName[LF_FACESIZE - 1] = L'\0';
}

}  // namespace

// A negative lfHeight is a character height in pixels, and an inch has 1440 twips: -12 at 96 dpi
// gives 17280 / 96 = 180 twips, which is 9 points.
LONG FontHeightToTwips(LONG lf_height, int dpi_y) {
  return lf_height * -1440 / (dpi_y ? dpi_y : 96);
}

// An inch is 2540 HIMETRIC units, so 96 pixels at 96 dpi give 2540. MulDiv keeps a 64-bit product
// and rounds to the nearest: one pixel gives 26.
LONG PixelsToHimetric(int pixels, int dpi) {
  return ::MulDiv(pixels, 2540, dpi ? dpi : 96);
}

// For a client height of 100 and text 40 high, centred gives 30 and bottom gives 60. Text taller
// than the client gives a negative offset: at 140 high, -20 and -40.
int32_t VerticalTextOffset(int valign, int32_t client_height, int32_t natural_height) {
  if (valign == kTextVAlignCenter)
    return (client_height - natural_height) / 2;
  if (valign == kTextVAlignBottom)
    return client_height - natural_height;
  return 0;
}

CTxtWinHost::CTxtWinHost() {
  memset(&char_format_, 0, sizeof(char_format_));
  memset(&para_format_, 0, sizeof(para_format_));
}

// The services are deactivated while the host still holds its reference to them, and released
// after that.
CTxtWinHost::~CTxtWinHost() {
  if (text_services_) {
    text_services_->OnTxInPlaceDeactivate();
    text_services_->Release();
  }
}

// On false the host may be partly set up. Services already stored in text_services_ are still
// released by the destructor, for instance when setting the first text fails.
bool CTxtWinHost::Init(RichEdit* control, const CREATESTRUCTW* create) {
  control_ = control;
  // This first reference is the creator's; the Release that brings the count to 0 deletes the
  // host.
  ref_count_ = 1;
  if (FAILED(InitDefaultCharFormat(control, &char_format_)))
    return false;

  memset(&para_format_, 0, sizeof(para_format_));
  para_format_.cbSize = sizeof(PARAFORMAT2);
  para_format_.dwMask = PFM_ALL;
  para_format_.wAlignment = PFA_LEFT;
  para_format_.cTabCount = 1;
  // Tab stops are in twips, so 720 is half an inch.
  para_format_.rgxTabs[0] = 720;

  style_ = ES_MULTILINE;
  SetFlag(kRich, control->IsRich());
  max_length_ = control->GetTextLimit();
  if (create) {
    // The given style replaces the default whole: ES_MULTILINE must be among its bits, or the
    // services are told of a single line. Word wrap is switched on here just when the style has no
    // horizontal scrolling.
    style_ = static_cast<DWORD>(create->style);
    if (!(style_ & (WS_HSCROLL | ES_AUTOHSCROLL)))
      SetFlag(kWordWrap, true);
  }
  // ES_CENTER is tested first and wins when both alignment bits are set.
  if (style_ & ES_CENTER)
    para_format_.wAlignment = PFA_CENTER;
  else if (style_ & ES_RIGHT)
    para_format_.wAlignment = PFA_RIGHT;
  SetFlag(kInPlaceActive, true);

  CreateTextServicesFunction create_services = LoadCreateTextServices();
  if (!create_services)
    return false;
  IUnknown* unknown = nullptr;
  // The services call back into this host during creation, so the formats, style, text limit and
  // control have to be in place by now.
  if (FAILED(create_services(nullptr, this, &unknown)) || !unknown)
    return false;
  void* services = nullptr;
  const HRESULT hr = unknown->QueryInterface(kIidTextServices, &services);
  // QueryInterface gave a reference of its own, so the one on the plain IUnknown can go at once,
  // whether or not the query succeeded.
  unknown->Release();
  if (FAILED(hr) || !services)
    return false;
  text_services_ = static_cast<ITextServices*>(services);

  if (create && create->lpszName && create->lpszName[0]) {
    if (FAILED(text_services_->TxSetText(create->lpszName)))
      return false;
  }
  return true;
}

HRESULT CTxtWinHost::InitDefaultCharFormat(RichEdit* control, CHARFORMAT2W* format) {
  memset(format, 0, sizeof(*format));
  format->cbSize = sizeof(CHARFORMAT2W);
  // The mask names the fields the services are to take from the format; it covers what ApplyFont
  // fills as well as the colour and offset set below.
  format->dwMask = CFM_SIZE | CFM_OFFSET | CFM_FACE | CFM_CHARSET | CFM_COLOR | CFM_BOLD |
                   CFM_ITALIC | CFM_UNDERLINE;
  if (FontEntry* entry = UiGlobals::GetFont(control->GetFontId())) {
    Window* window = control->GetWindow();
    ApplyFont(entry->font, window ? window->GetPaintDC() : nullptr, format);
  }
  format->crTextColor = ArgbToColorRef(UiGlobals::GetTextColor(control->GetCurrentTextColor()));
  format->yOffset = 0;
  return S_OK;
}

// Falls back to 96 without a control, window or paint context, so the callers can convert pixels
// before the control is shown.
int CTxtWinHost::DeviceDpi(bool vertical) const {
  Window* window = control_ ? control_->GetWindow() : nullptr;
  HDC dc = window ? window->GetPaintDC() : nullptr;
  const int dpi = dc ? ::GetDeviceCaps(dc, vertical ? LOGPIXELSY : LOGPIXELSX) : 0;
  return dpi ? dpi : 96;
}

// The first argument names the properties that changed, the second carries their new values.
// Before the services exist this does nothing; they read the stored state once created.
void CTxtWinHost::Notify(DWORD bits, DWORD value) {
  if (text_services_)
    text_services_->OnTxPropertyBitsChange(bits, value);
}

// The rectangle and the extent are stored before the notification, because the services may ask
// for both in answer to it. The extent is in HIMETRIC units: 960 pixels at 96 dpi give 25400.
void CTxtWinHost::SetClientRect(const Rect& rect) {
  client_rect_ = rect;
  extent_.cx = PixelsToHimetric(rect.Width(), DeviceDpi(false));
  extent_.cy = PixelsToHimetric(rect.Height(), DeviceDpi(true));
  Notify(TXTBIT_VIEWINSETCHANGE, TXTBIT_VIEWINSETCHANGE);
}

SIZE CTxtWinHost::NaturalSize(LONG width, LONG height) {
  SIZE size = {0, 0};
  if (!text_services_)
    return size;
  Window* window = control_->GetWindow();
  const SIZEL extent = {-1, -1};
  // The call reads these as the size to fit and overwrites them with the result, so copies go in;
  // on failure the returned size stays 0 by 0.
  LONG w = width;
  LONG h = height;
  if (SUCCEEDED(text_services_->TxGetNaturalSize(DVASPECT_CONTENT,
                                                 window ? window->GetPaintDC() : nullptr, nullptr,
                                                 nullptr, TXTNS_FITTOCONTENT, &extent, &w, &h))) {
    size.cx = w;
    size.cy = h;
  }
  return size;
}

Rect CTxtWinHost::GetControlRect() {
  Rect rect = client_rect_;
  // Top alignment needs no shift and skips the measuring. Otherwise the rectangle moves but keeps
  // its size: with a height of 100, centred text 40 high moves it down by 30.
  if (control_ && control_->GetTextVAlign() != kTextVAlignTop && text_services_) {
    const SIZE natural = NaturalSize(client_rect_.Width());
    rect.Offset(0,
                VerticalTextOffset(control_->GetTextVAlign(), client_rect_.Height(), natural.cy));
  }
  return rect;
}

void CTxtWinHost::SetFont(HFONT font) {
  if (!font)
    return;
  Window* window = control_ ? control_->GetWindow() : nullptr;
  ApplyFont(font, window ? window->GetPaintDC() : nullptr, &char_format_);
  Notify(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetColor(COLORREF color) {
  char_format_.crTextColor = color;
  Notify(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

// The new back style is not part of the notification, hence the 0; the services get it from
// TxGetBackStyle.
void CTxtWinHost::SetTransparent(bool transparent) {
  SetFlag(kTransparent, transparent);
  Notify(TXTBIT_BACKSTYLECHANGE, 0);
}

// Here the bit is itself the state, so the value tells whether rich text is now on or off.
void CTxtWinHost::SetRich(bool rich) {
  SetFlag(kRich, rich);
  Notify(TXTBIT_RICHTEXT, rich ? TXTBIT_RICHTEXT : 0);
}

void CTxtWinHost::ActivateInPlace() {
  // Set before the call so that callbacks made during activation see the host as active; taken
  // back if there are no services or they refuse.
  SetFlag(kInPlaceActive, true);
  if (!text_services_ || FAILED(text_services_->OnTxInPlaceActivate(nullptr)))
    SetFlag(kInPlaceActive, false);
}

// IUnknown

HRESULT CTxtWinHost::QueryInterface(REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidTextHost)) {
    // The caller receives a reference of its own and has to release it.
    AddRef();
    *object = static_cast<ITextHost*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CTxtWinHost::AddRef() {
  return ++ref_count_;
}

ULONG CTxtWinHost::Release() {
  // Kept in a local because the member is gone once the object has deleted itself.
  const ULONG count = --ref_count_;
  if (count == 0)
    delete this;
  return count;
}

// ITextHost

HDC CTxtWinHost::TxGetDC() {
  Window* window = control_ ? control_->GetWindow() : nullptr;
  return window ? window->GetPaintDC() : nullptr;
}

// TxGetDC lends the window's own paint context, so there is nothing to give back; 1 reports
// success.
INT CTxtWinHost::TxReleaseDC(HDC) {
  return 1;
}

BOOL CTxtWinHost::TxShowScrollBar(INT, BOOL) {
  return TRUE;
}

BOOL CTxtWinHost::TxEnableScrollBar(INT bar, INT arrows) {
  if (!control_)
    return TRUE;
  if (arrows == ESB_DISABLE_BOTH) {
    auto clear = [](ScrollBar* scroll_bar) {
      // A range of 0 hides the bar. A bar already at 0 is left alone, which spares it a needless
      // update.
      if (scroll_bar && scroll_bar->GetScrollRange() != 0)
        scroll_bar->SetScrollRange(0);
    };
    if (bar == SB_VERT || bar == SB_BOTH)
      clear(control_->GetVerticalScrollBar());
    if (bar == SB_HORZ || bar == SB_BOTH)
      clear(control_->GetHorizontalScrollBar());
  }
  // Setting the same place again lays the control out anew, as a bar that goes away changes the
  // room left for the text.
  control_->SetPos(control_->GetPos());
  return TRUE;
}

BOOL CTxtWinHost::TxSetScrollRange(INT bar, LONG min_pos, INT max_pos, BOOL) {
  if (!control_)
    return TRUE;
  ScrollBar* scroll_bar = nullptr;
  int64_t range = 0;
  if (bar == SB_VERT) {
    scroll_bar = control_->GetVerticalScrollBar();
    // The bar's range is the content less the visible part: content 0..500 in a client 200 high
    // gives 300. It is widened first so the subtraction cannot overflow.
    range = static_cast<int64_t>(max_pos) - min_pos - client_rect_.Height();
  } else if (bar == SB_HORZ) {
    scroll_bar = control_->GetHorizontalScrollBar();
    range = static_cast<int64_t>(max_pos) - min_pos - client_rect_.Width();
  }
  if (!scroll_bar)
    return TRUE;
  // The content fits, so the bar is hidden through a range of 0.
  if (range < 1) {
    if (scroll_bar->GetScrollRange() != 0)
      scroll_bar->SetScrollRange(0);
    return TRUE;
  }
  // Read before the range changes. A layout is needed when a hidden bar appears; growing the range
  // of a visible one does not call for it.
  const bool was_zero = scroll_bar->GetScrollRange() == 0;
  scroll_bar->SetScrollRange(range);
  if (was_zero)
    control_->SetPos(control_->GetPos());
  return TRUE;
}

BOOL CTxtWinHost::TxSetScrollPos(INT bar, INT pos, BOOL) {
  if (!control_)
    return TRUE;
  ScrollBar* scroll_bar = bar == SB_VERT   ? control_->GetVerticalScrollBar()
                          : bar == SB_HORZ ? control_->GetHorizontalScrollBar()
                                           : nullptr;
  // The bar clamps the position to its range, so the range has to be set before a position further
  // down can hold.
  if (scroll_bar && scroll_bar->GetScrollPos() != pos)
    scroll_bar->SetScrollPos(pos);
  return TRUE;
}

void CTxtWinHost::TxInvalidateRect(LPCRECT rect, BOOL) {
  if (!control_)
    return;
  Window* window = control_->GetWindow();
  if (!window)
    return;
  // No rectangle means the whole client area. The control's scroll offset is then taken off to
  // reach the place where the text is drawn: y = 120 in a view scrolled by 50 is repainted at 70.
  Rect area = rect ? Rect(*rect) : client_rect_;
  const Point offset = control_->GetScrollOffset();
  area.Offset(-offset.x, -offset.y);
  // The window posts a paint message itself when it is layered.
  window->Invalidate(area);
}

void CTxtWinHost::TxViewChange(BOOL) {}

BOOL CTxtWinHost::TxCreateCaret(HBITMAP, INT width, INT height) {
  if (control_)
    control_->SetCaretSize(width, height);
  return TRUE;
}

BOOL CTxtWinHost::TxShowCaret(BOOL show) {
  // The control draws its own caret. Wine moves no caret once a selection
  // appears and only hides it, and it may show a hidden caret again where it
  // is: both count, a shown caret only while nothing is selected.
  if (!control_ || !text_services_)
    return TRUE;
  if (show)
    ShowCaretForSelection();
  else
    control_->ShowCaret(false);
  return TRUE;
}

BOOL CTxtWinHost::TxSetCaretPos(INT x, INT y) {
  if (!control_)
    return TRUE;
  control_->SetCaretPos(x, y);
  // During creation there are no text services yet to ask for a selection.
  if (text_services_)
    ShowCaretForSelection();
  return TRUE;
}

// Equal ends mean an empty selection: 5..5 shows the caret, 5..8 hides it. Callers check the
// control and the services first, as neither is checked here.
void CTxtWinHost::ShowCaretForSelection() {
  const CHARRANGE range = control_->GetSel();
  control_->ShowCaret(range.cpMin == range.cpMax);
}

BOOL CTxtWinHost::TxSetTimer(UINT id, UINT timeout) {
  SetFlag(kTimer, true);
  if (control_)
    control_->SetTimer(id, timeout);
  return TRUE;
}

void CTxtWinHost::TxKillTimer(UINT id) {
  if (control_)
    control_->KillTimer(id);
  SetFlag(kTimer, false);
}

void CTxtWinHost::TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) {}

void CTxtWinHost::TxSetCapture(BOOL capture) {
  Window* window = control_ ? control_->GetWindow() : nullptr;
  if (!window)
    return;
  if (capture)
    window->SetCapture();
  else
    window->ReleaseCapture();
  // Reached with a window alone, so the flag does not claim a capture that was never asked for.
  SetFlag(kCaptured, capture != FALSE);
}

void CTxtWinHost::TxSetFocus() {
  if (control_)
    control_->SetFocus();
}

void CTxtWinHost::TxSetCursor(HCURSOR cursor, BOOL) {
  ::SetCursor(cursor);
}

BOOL CTxtWinHost::TxScreenToClient(LPPOINT point) {
  Window* window = control_ ? control_->GetWindow() : nullptr;
  // Without a window the point stays unconverted and FALSE tells the services so.
  return window ? ::ScreenToClient(window->GetHWND(), point) : FALSE;
}

BOOL CTxtWinHost::TxClientToScreen(LPPOINT point) {
  Window* window = control_ ? control_->GetWindow() : nullptr;
  return window ? ::ClientToScreen(window->GetHWND(), point) : FALSE;
}

HRESULT CTxtWinHost::TxActivate(LONG*) {
  return S_OK;
}

HRESULT CTxtWinHost::TxDeactivate(LONG) {
  return S_OK;
}

HRESULT CTxtWinHost::TxGetClientRect(LPRECT rect) {
  *rect = GetControlRect().ToRECT();
  return S_OK;
}

HRESULT CTxtWinHost::TxGetViewInset(LPRECT rect) {
  *rect = RECT{0, 0, 0, 0};
  return S_OK;
}

// Hands out a pointer to the host's own member, not a copy, so the format must live as long as the
// host. The cast works because CHARFORMAT2W begins with the fields of CHARFORMATW, and cbSize
// tells the services which one it is.
HRESULT CTxtWinHost::TxGetCharFormat(const CHARFORMATW** format) {
  *format = reinterpret_cast<const CHARFORMATW*>(&char_format_);
  return S_OK;
}

HRESULT CTxtWinHost::TxGetParaFormat(const PARAFORMAT** format) {
  *format = reinterpret_cast<const PARAFORMAT*>(&para_format_);
  return S_OK;
}

COLORREF CTxtWinHost::TxGetSysColor(int index) {
  return ::GetSysColor(index);
}

HRESULT CTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* style) {
  *style = HasFlag(kTransparent) ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetMaxLength(DWORD* length) {
  *length = static_cast<DWORD>(max_length_);
  return S_OK;
}

HRESULT CTxtWinHost::TxGetScrollBars(DWORD* bars) {
  *bars = ScrollBarStyleBits(style_);
  return S_OK;
}

HRESULT CTxtWinHost::TxGetPasswordChar(TCHAR* ch) {
  *ch = password_char_;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetAcceleratorPos(LONG* pos) {
  *pos = accelerator_pos_;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetExtent(LPSIZEL extent) {
  *extent = extent_;
  return S_OK;
}

HRESULT CTxtWinHost::OnTxCharFormatChange(const CHARFORMATW*) {
  return S_OK;
}

HRESULT CTxtWinHost::OnTxParaFormatChange(const PARAFORMAT*) {
  return S_OK;
}

// Builds the full set of properties, part from the window style and part from the host's flags,
// then returns the bits asked for: a mask of TXTBIT_READONLY yields that bit or 0, whatever else
// is set.
HRESULT CTxtWinHost::TxGetPropertyBits(DWORD mask, DWORD* bits) {
  DWORD value = 0;
  if (HasFlag(kRich))
    value |= TXTBIT_RICHTEXT;
  if (style_ & ES_MULTILINE)
    value |= TXTBIT_MULTILINE;
  if (style_ & ES_READONLY)
    value |= TXTBIT_READONLY;
  if (style_ & ES_PASSWORD)
    value |= TXTBIT_USEPASSWORD;
  // The style bit is the opposite of the property: ES_NOHIDESEL keeps the selection visible
  // without focus, so its absence sets the hiding bit.
  if (!(style_ & ES_NOHIDESEL))
    value |= TXTBIT_HIDESELECTION;
  if (HasFlag(kAutoWordSel))
    value |= TXTBIT_AUTOWORDSEL;
  if (HasFlag(kWordWrap))
    value |= TXTBIT_WORDWRAP;
  if (HasFlag(kAllowBeep))
    value |= TXTBIT_ALLOWBEEP;
  if (HasFlag(kSaveSelection))
    value |= TXTBIT_SAVESELECTION;
  *bits = value & mask;
  return S_OK;
}

HRESULT CTxtWinHost::TxNotify(DWORD code, void* data) {
  if (code == EN_REQUESTRESIZE && data) {
    const REQRESIZE* request = static_cast<const REQRESIZE*>(data);
    // The right and bottom of the request serve as width and height from the present corner: a
    // client at (10,20) with a request of 200 by 50 becomes (10,20,210,70). This comes before the
    // control is told, so its handler already finds the new size.
    SetClientRect(Rect(client_rect_.left, client_rect_.top, client_rect_.left + request->rc.right,
                       client_rect_.top + request->rc.bottom));
  }
  if (control_)
    control_->OnTextNotify(code, data);
  return S_OK;
}

// Offers the services no input method context, and so the release below has nothing to do.
HIMC CTxtWinHost::TxImmGetContext() {
  return nullptr;
}

void CTxtWinHost::TxImmReleaseContext(HIMC) {}

HRESULT CTxtWinHost::TxGetSelectionBarWidth(LONG* width) {
  *width = selection_bar_width_;
  return S_OK;
}

}  // namespace ui
