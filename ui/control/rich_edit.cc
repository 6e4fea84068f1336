// RichEdit: attributes, text operations, layout and painting. Input, the
// caret blink, timers and notifications are in rich_edit_input.cc.
#include "ui/control/rich_edit.h"

#include <string.h>

#include <vector>

#include "ui/box/layout.h"
#include "ui/control/scroll_bar.h"
#include "ui/control/text_host.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/image_descriptor.h"
#include "ui/core/language_table.h"
#include "ui/core/named_fonts.h"
#include "ui/core/string_util.h"
#include "ui/core/test_seam.h"
#include "ui/core/timer_manager.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace ui {
namespace {

// Colour names skip leading blanks and control characters.
std::wstring TrimColorName(const std::wstring& value) {
  // Anything up to U+0020 counts as blank, so tabs and line breaks go too, while trailing blanks
  // stay: L"\t red " gives L"red ". A value made of blanks alone ends with start == size, for
  // which substr returns an empty string.
  size_t start = 0;
  while (start < value.size() && value[start] <= L' ')
    ++start;
  return value.substr(start);
}

// Tools and tests read the text and the selection from the seam's tree.
[[maybe_unused]] const bool kSeamDescriberRegistered = [] {
  TestSeam::AddDescriber([](Control* control, SeamFields* fields) {
    auto* edit = dynamic_cast<RichEdit*>(control);
    // The cast filters by type: for a control that is not a RichEdit the describer adds no fields.
    if (edit == nullptr)
      return;
    fields->Add("text", edit->GetText());
    const CHARRANGE selection = edit->GetSel();
    fields->Add("selstart", static_cast<int>(selection.cpMin));
    fields->Add("selend", static_cast<int>(selection.cpMax));
    fields->Add("prompttext", edit->GetPromptText());
    fields->AddBool("focused", edit->IsFocused());
  });
  return true;
}();

}  // namespace

// The tests are independent, not an else chain, so a later word overrides an earlier one on the
// same axis: "left right" ends with ES_RIGHT. An axis that no word mentions keeps its value. Left
// has no bit of its own (ES_LEFT is 0); it is the absence of ES_CENTER and ES_RIGHT, which is why
// the center and right cases each clear the other's bit.
void ApplyAlignWords(const std::wstring& value, DWORD* style, TextVAlign* valign) {
  if (value.find(L"left") != std::wstring::npos)
    *style &= ~(ES_CENTER | ES_RIGHT);
  if (value.find(L"hcenter") != std::wstring::npos)
    *style = (*style | ES_CENTER) & ~ES_RIGHT;
  if (value.find(L"right") != std::wstring::npos)
    *style = (*style | ES_RIGHT) & ~ES_CENTER;
  if (value.find(L"top") != std::wstring::npos)
    *valign = kTextVAlignTop;
  if (value.find(L"vcenter") != std::wstring::npos)
    *valign = kTextVAlignCenter;
  if (value.find(L"bottom") != std::wstring::npos)
    *valign = kTextVAlignBottom;
}

std::wstring KeepDigits(const std::wstring& text) {
  std::wstring digits;
  for (wchar_t ch : text) {
    // The comparison is with the ASCII digits, so digits of other scripts are dropped, and so are
    // signs and separators: L"-3.50" becomes L"350".
    if (ch >= L'0' && ch <= L'9')
      digits.push_back(ch);
  }
  return digits;
}

void RepairGdiAlpha(const uint8_t* before, uint8_t* after, size_t count) {
  for (size_t i = 0; i < count; ++i, before += 4, after += 4) {
    if (after[3] != 0)
      continue;
    // Either sign marks the pixel as drawn on: alpha that fell from nonzero to 0, or a changed
    // colour. For example 10,20,30,255 turning into 10,20,30,0 gets alpha 255, while 10,20,30,0
    // that stays the same keeps 0 and remains transparent.
    if (before[3] != 0 || before[0] != after[0] || before[1] != after[1] || before[2] != after[2])
      after[3] = 255;
  }
}

RichEdit::RichEdit() : ScrollableBox(new Layout()) {
  // The three colours start equal, so SetTextColor with the default name returns early until a
  // skin or caller sets another one.
  current_text_color_ = UiGlobals::GetDefaultTextColor();
  normal_text_color_ = current_text_color_;
  disabled_text_color_ = current_text_color_;
}

RichEdit::~RichEdit() {
  // The caret and timer flags go first, so that no pending callback can reach the control while
  // the host is being taken down.
  caret_flag_.Cancel();
  timer_flags_.clear();
  if (host_) {
    CTxtWinHost* host = host_;
    // host_ is cleared before the detach and the release, so a call that comes back into the
    // control meanwhile finds no host and returns early. The release gives up the reference taken
    // when OnInit created the host.
    host_ = nullptr;
    host->DetachControl();
    host->Release();
  }
}

void RichEdit::SetTimerManager(TimerManager* manager) {
  // The pointer is kept here for the control's own timers and also handed to the base, so both run
  // on the same manager.
  timers_ = manager;
  ScrollableBox::SetTimerManager(manager);
}

// Init, attributes

void RichEdit::OnInit() {
  // A second run would overwrite host_ and lose the reference to the first host.
  if (initialized_)
    return;
  // The style bits and text gathered so far travel to the host in this structure. Until this point
  // attributes such as "multiline" have only changed style_, and SetText has only stored text_.
  CREATESTRUCTW create = {};
  create.style = static_cast<LONG>(style_);
  create.lpszName = text_.c_str();
  auto* host = new CTxtWinHost();
  // Wine reads the back style only while it creates the text services.
  host->SetTransparent(true);
  // The member is set before Init because Init is given this control, whose methods work through
  // host_. On failure it is cleared again before the reference is released.
  host_ = host;
  if (!host->Init(this, &create)) {
    host_ = nullptr;
    host->Release();
  }
  if (host_) {
    host_->SetTransparent(true);
    LRESULT result = 0;
    // An lParam of 0 switches the language options off, automatic font changes among them. The
    // event mask that follows asks for change notifications.
    SendTextServicesMessage(EM_SETLANGOPTIONS, 0, 0, &result);
    SendTextServicesMessage(EM_SETEVENTMASK, 0, ENM_CHANGE, &result);
    host_->ActivateInPlace();
    for (ScrollBar* bar : {GetHorizontalScrollBar(), GetVerticalScrollBar()}) {
      // A scroll range of 0 is how ContentArea and SetPos recognise a bar that takes no room, so
      // both bars start that way.
      if (bar && bar->GetScrollRange() != 0)
        bar->SetScrollRange(0);
    }
    if (line_spacing_ >= 0) {
      PARAFORMAT2 format = {};
      format.cbSize = sizeof(format);
      format.dwMask = PFM_LINESPACING;
      format.bLineSpacingRule = 4;
      format.dyLineSpacing = line_spacing_;
      SendTextServicesMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format), &result);
      // The host gets the paragraph format only after the text services accepted it, so the two do
      // not disagree.
      if (result == 1)
        host_->SetParaFormat(format);
    }
  }
  // This is set even when the host could not be made: creation is not tried again, and the methods
  // that need a host return early.
  initialized_ = true;
}

// Any value other than "true" switches the bar off. EnableScrollBar takes the state of both bars
// at once, so the current presence of the other bar is passed along to keep it unchanged.
void RichEdit::ApplyScrollBarAttribute(bool vertical, const std::wstring& value) {
  const DWORD bit = vertical ? WS_VSCROLL : WS_HSCROLL;
  const DWORD other = vertical ? WS_HSCROLL : WS_VSCROLL;
  if (value == L"true") {
    style_ |= bit | ES_DISABLENOSCROLL;
    if (vertical)
      EnableScrollBar(true, GetHorizontalScrollBar() != nullptr);
    else
      EnableScrollBar(GetVerticalScrollBar() != nullptr, true);
    return;
  }
  style_ &= ~bit;
  // ES_DISABLENOSCROLL is shared by the two bars and goes only with the last one. With both on,
  // switching the horizontal bar off leaves WS_VSCROLL and ES_DISABLENOSCROLL set.
  if (!(style_ & other))
    style_ &= ~ES_DISABLENOSCROLL;
  if (vertical)
    EnableScrollBar(false, GetHorizontalScrollBar() != nullptr);
  else
    EnableScrollBar(GetVerticalScrollBar() != nullptr, false);
}

void RichEdit::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"vscrollbar") {
    ApplyScrollBarAttribute(true, value);
  } else if (name == L"autovscroll") {
    // Values other than "true" and "false" leave the bit as it was, unlike "vscrollbar", where
    // they switch the bar off.
    if (value == L"true" || value == L"false")
      ApplyStyleBit(ES_AUTOVSCROLL, value == L"true");
  } else if (name == L"hscrollbar") {
    ApplyScrollBarAttribute(false, value);
  } else if (name == L"autohscroll") {
    if (value == L"true" || value == L"false")
      ApplyStyleBit(ES_AUTOHSCROLL, value == L"true");
  } else if (name == L"multiline") {
    if (value == L"true" || value == L"false")
      ApplyStyleBit(ES_MULTILINE, value == L"true");
  } else if (name == L"linespace") {
    // wcstol answers 0 for text that is not a number, and OnInit treats 0 as a spacing that was
    // set; a negative value leaves the spacing alone.
    line_spacing_ = static_cast<int32_t>(wcstol(value.c_str(), nullptr, 10));
  } else if (name == L"textpadding") {
    const RECT four = ParseFourInts(value);
    const DpiManager* dpi = DpiManager::GetInstance();
    // The padding is stored already scaled for the DPI, because SetPos subtracts it from pixel
    // rectangles as it stands.
    text_padding_ = Rect(dpi->ScaleInt(four.left), dpi->ScaleInt(four.top),
                         dpi->ScaleInt(four.right), dpi->ScaleInt(four.bottom));
    if (GetFixedWidth() == kSizeAuto || GetFixedHeight() == kSizeAuto)
      RelayoutAncestor();
    else
      Invalidate();
  } else if (name == L"readonly" || name == L"password" || name == L"number") {
    if (value != L"true" && value != L"false")
      return;
    // Each setting is kept twice. The style bit is what the host is created with, while the flag
    // is read directly by this control, for example by PaintStateImage for read_only_ and by
    // SendTextServicesMessage for number_only_.
    const bool on = value == L"true";
    if (name == L"readonly") {
      ApplyStyleBit(ES_READONLY, on);
      read_only_ = on;
    } else if (name == L"password") {
      ApplyStyleBit(ES_PASSWORD, on);
      password_ = on;
    } else {
      ApplyStyleBit(ES_NUMBER, on);
      number_only_ = on;
    }
  } else if (name == L"align") {
    ApplyAlignWords(value, &style_, &valign_);
  } else if (name == L"normaltextcolor") {
    normal_text_color_ = TrimColorName(value);
    // Only the colour of the current state is applied now. The other one waits until SetEnabled
    // switches to it.
    if (IsEnabled())
      SetTextColor(normal_text_color_);
  } else if (name == L"disabledtextcolor") {
    disabled_text_color_ = TrimColorName(value);
    if (!IsEnabled())
      SetTextColor(disabled_text_color_);
  } else if (name == L"caretcolor") {
    caret_color_ = TrimColorName(value);
  } else if (name == L"promptmode") {
    if (value == L"true")
      prompt_allowed_ = true;
  } else if (name == L"promptcolor") {
    prompt_color_ = TrimColorName(value);
  } else if (name == L"prompttext") {
    SetPromptText(value);
  } else if (name == L"prompttextid") {
    SetPromptTextId(value);
  } else if (name == L"focusedimage") {
    focused_image_.descriptor.Reset();
    // The cached image was made from the old descriptor, so it is dropped before the new value is
    // parsed.
    focused_image_.ClearCache();
    focused_image_.descriptor.Parse(value);
    Invalidate();
  } else if (name == L"font") {
    font_id_ = value;
    if (host_) {
      // An id with no font entry leaves the host's font alone. font_id_ is changed regardless, and
      // PaintPrompt draws with it.
      if (FontEntry* entry = UiGlobals::GetFont(font_id_))
        host_->SetFont(entry->font);
    }
  } else if (name == L"text") {
    SetText(value);
  } else if (name == L"textid") {
    SetText(LanguageTable::GetInstance()->GetText(value));
  } else if (name == L"wanttab") {
    want_tab_ = value == L"true";
  } else if (name == L"wantreturnmsg") {
    want_return_msg_ = value == L"true";
  } else if (name == L"returnmsgwantctrl") {
    return_msg_want_ctrl_ = value == L"true";
  } else if (name == L"rich") {
    rich_ = value == L"true";
    if (host_)
      host_->SetRich(rich_);
  } else if (name == L"vscrollbarstyle" || name == L"hscrollbarstyle" ||
             name == L"scrollbarpadding" || name == L"vscrollunit" || name == L"hscrollunit" ||
             name == L"scrollbarfloat" || name == L"holdend") {
    // The scrollable box's own settings do not apply to a rich edit.
  } else {
    Box::SetAttribute(name, value);
  }
}

// Text

HRESULT RichEdit::SendTextServicesMessage(UINT message,
                                          WPARAM wparam,
                                          LPARAM lparam,
                                          LRESULT* result) {
  // *result is not written on this path, so callers preset what they read afterwards:
  // GetTextLength starts from 0 and GetSel from (0, 0).
  if (!host_ || !host_->GetTextServices())
    return S_FALSE;
  // PasteDigits must not insert by sending a paste message through this method: with number_only_
  // set it would come straight back here and recurse.
  if (number_only_ && IsPasteMessage(message)) {
    PasteDigits();
    if (result)
      *result = 0;
    return S_OK;
  }
  LRESULT ignored = 0;
  return host_->GetTextServices()->TxSendMessage(message, wparam, lparam,
                                                 result ? result : &ignored);
}

void RichEdit::SetText(const std::wstring& text) {
  // Before OnInit, storing the text is enough, since it becomes the creation text. Afterwards
  // text_ holds the last text set here, not what the user typed since; GetText asks the text
  // services instead.
  text_ = text;
  if (!initialized_)
    return;
  // The range (0, -1) selects everything, so the replacement below swaps the whole text. Its FALSE
  // argument keeps the change out of the undo history.
  SetSel(0, -1);
  LRESULT result = 0;
  SendTextServicesMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()), &result);
  // The links are stored as character ranges of the old text and would point at unrelated
  // characters in the new one.
  custom_links_.clear();
}

void RichEdit::SetUTF8Text(const std::string& text) {
  std::wstring wide;
  // If the conversion fails, the current text stays.
  if (StringUtil::MultiByteToWide(text, &wide, CP_UTF8))
    SetText(wide);
}

int32_t RichEdit::GetTextLength() {
  // Code page 1200 is UTF-16. GetText uses the same code page and likewise asks for no CR/LF
  // expansion, so the length counted here fits the text copied there.
  GETTEXTLENGTHEX query = {GTL_DEFAULT, 1200};
  LRESULT length = 0;
  if (SendTextServicesMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0, &length) !=
      S_OK)
    return 0;
  return static_cast<int32_t>(length);
}

std::wstring RichEdit::GetText() {
  if (!host_)
    return std::wstring();
  const int32_t length = GetTextLength();
  if (length <= 0)
    return std::wstring();
  // One extra element holds the terminator, and the zero fill keeps the string terminated even if
  // nothing is copied. The size passed below is in bytes: 5 characters need 6 elements, or 12
  // bytes.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  GETTEXTEX query = {};
  query.cb = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  query.flags = GT_DEFAULT;
  query.codepage = 1200;
  LRESULT copied = 0;
  SendTextServicesMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&query),
                          reinterpret_cast<LPARAM>(buffer.data()), &copied);
  return std::wstring(buffer.data());
}

std::string RichEdit::GetUTF8Text() {
  std::string narrow;
  StringUtil::WideToMultiByte(GetText(), &narrow, CP_UTF8);
  return narrow;
}

CHARRANGE RichEdit::GetSel() {
  CHARRANGE range = {0, 0};
  LRESULT result = 0;
  SendTextServicesMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range), &result);
  return range;
}

void RichEdit::SetSel(LONG start, LONG end) {
  CHARRANGE range = {start, end};
  LRESULT result = 0;
  SendTextServicesMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range), &result);
}

std::wstring RichEdit::GetSelText() {
  if (!host_)
    return std::wstring();
  const CHARRANGE range = GetSel();
  const LONG length = range.cpMax - range.cpMin;
  if (length <= 0)
    return std::wstring();
  // EM_GETSELTEXT is given no buffer size, so the buffer must be sized from the selection
  // beforehand, with one more element for the terminator.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  LRESULT result = 0;
  SendTextServicesMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()), &result);
  return std::wstring(buffer.data());
}

void RichEdit::SetTextColor(const std::wstring& color) {
  // Colour names are compared, not the values they stand for, so a name whose value has changed is
  // not applied again by setting the same name.
  if (color == current_text_color_)
    return;
  // The name is stored even without a host, so that a host made later can read it through
  // GetCurrentTextColor.
  current_text_color_ = color;
  if (!host_)
    return;
  const COLORREF value = ArgbToColorRef(UiGlobals::GetTextColor(color));
  host_->SetColor(value);
  // Wine changes only the default format on the property bit; the text
  // already there keeps its colour. Plain text has one format: recolour it.
  if (!rich_) {
    // SCF_ALL recolours the text already there. Rich text skips this step, as it would wipe out
    // colours given to single ranges.
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR;
    format.crTextColor = value;
    LRESULT result = 0;
    SendTextServicesMessage(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format), &result);
  }
}

void RichEdit::SetEnabled(bool enabled) {
  if (enabled == enabled_)
    return;
  // Nothing is invalidated here: the text services repaint what the new
  // text colour changes.
  enabled_ = enabled;
  if (enabled) {
    state_ = kControlStateNormal;
    SetTextColor(normal_text_color_);
  } else {
    state_ = kControlStateDisabled;
    SetTextColor(disabled_text_color_);
  }
}

void RichEdit::SetPromptText(const std::wstring& text) {
  if (text == prompt_text_)
    return;
  prompt_text_ = text;
  Invalidate();
}

void RichEdit::SetPromptTextId(const std::wstring& id) {
  if (id == prompt_text_id_)
    return;
  prompt_text_id_ = id;
  Invalidate();
}

std::wstring RichEdit::GetPromptText() const {
  // A literal prompt wins over the id. The id is looked up on each call rather than cached, so the
  // prompt follows the language table at the next paint.
  if (prompt_text_.empty() && !prompt_text_id_.empty())
    return LanguageTable::GetInstance()->GetText(prompt_text_id_);
  return prompt_text_;
}

// Measuring and layout

namespace {

// Wider than any line a field shows, and small enough for the text services'
// pixel arithmetic.
constexpr LONG kUnwrappedWidth = 32767;

}  // namespace

Size RichEdit::MeasureSize(Size available) {
  const int32_t width = GetFixedWidth();
  const int32_t height = GetFixedHeight();
  // With both sides fixed there is nothing to measure. Without a host nothing can be measured, so
  // an auto side is returned as kSizeAuto.
  if ((width != kSizeAuto && height != kSizeAuto) || !host_)
    return Size{width, height};
  const Rect padding = GetLayout()->GetPadding();
  Size size{width, height};
  if (width == kSizeAuto) {
    // The text's natural width: laid out wider than any line, nothing
    // wraps, and the width the text services answer is the widest line's.
    // (Measured at width 0 a wrapping field would answer its widest
    // character.)
    const SIZE natural = host_->NaturalSize(kUnwrappedWidth, height != kSizeAuto ? height : 0);
    // The layout padding comes on top of the text width: text 120 wide with 4 on each side gives
    // 128.
    size.width = natural.cx + padding.left + padding.right;
  } else {
    const SIZE natural = host_->NaturalSize(width);
    size.height = natural.cy + padding.top + padding.bottom;
  }
  (void)available;
  return size;
}

Rect RichEdit::ContentArea() const {
  Rect area = pos_;
  const Rect padding = GetLayout()->GetPadding();
  area.left += padding.left;
  area.top += padding.top;
  area.right -= padding.right;
  area.bottom -= padding.bottom;
  ScrollBar* vertical = GetVerticalScrollBar();
  // A bar takes room only while its range is nonzero. With pos_ from 0 to 200, a right padding of
  // 5 and a bar 10 wide, the area ends at 185.
  if (vertical && vertical->GetScrollRange() != 0)
    area.right -= vertical->GetFixedWidth();
  ScrollBar* horizontal = GetHorizontalScrollBar();
  if (horizontal && horizontal->GetScrollRange() != 0)
    area.bottom -= horizontal->GetFixedHeight();
  return area;
}

void RichEdit::SetPos(Rect rect) {
  Control::SetPos(rect);
  const Rect area = ContentArea();
  ScrollBar* vertical = GetVerticalScrollBar();
  ScrollBar* horizontal = GetHorizontalScrollBar();
  if (host_) {
    // This is read before SetClientRect because the new rectangle can change the bar's range; the
    // test below compares before and after.
    const bool vertical_had_range = vertical && vertical->GetScrollRange() != 0;
    Rect text = area;
    text.left += text_padding_.left;
    text.top += text_padding_.top;
    text.right -= text_padding_.right;
    text.bottom -= text_padding_.bottom;
    host_->SetClientRect(text);
    if (vertical &&
        ((vertical_had_range && vertical->GetScrollRange() == 0) || fixing_vertical_bar_)) {
      // The text is measured at the width it would have with the bar gone: 180 for the text and 10
      // for the bar give 190. In a height of 100, a result of 120 still needs the bar and raises
      // the flag, which keeps this check and the one in Paint running; 90 drops the flag and sets
      // the range to 0.
      const SIZE natural = host_->NaturalSize(text.Width() + vertical->GetFixedWidth());
      if (natural.cy > text.Height()) {
        vertical->SetScrollPos(0);
        fixing_vertical_bar_ = true;
      } else if (fixing_vertical_bar_) {
        fixing_vertical_bar_ = false;
        vertical->SetScrollRange(0);
      }
    }
  }
  if (vertical && vertical->GetScrollRange() != 0)
    vertical->SetPos(
        Rect(area.right, area.top, area.right + vertical->GetFixedWidth(), area.bottom));
  if (horizontal && horizontal->GetScrollRange() != 0)
    horizontal->SetPos(
        Rect(area.left, area.bottom, area.right, area.bottom + horizontal->GetFixedHeight()));
  for (Control* child : items()) {
    if (!child->IsVisible())
      continue;
    // Floating children are placed against the whole control. The others each get the full content
    // area, so they overlap instead of being stacked.
    if (child->IsFloat())
      Layout::PlaceFloatingChild(child, pos_);
    else
      child->SetPos(area);
  }
}

void RichEdit::SetScrollPos(Size pos) {
  ScrollBar* vertical = GetVerticalScrollBar();
  ScrollBar* horizontal = GetHorizontalScrollBar();
  int64_t dy = 0;
  int64_t dx = 0;
  if (vertical && vertical->GetScrollRange() != 0) {
    const int64_t old = vertical->GetScrollPos();
    vertical->SetScrollPos(pos.height);
    // The position is read back because the bar may not accept the requested one. When it did not
    // really move, the difference is 0 and no message is sent.
    dy = vertical->GetScrollPos() - old;
  }
  if (horizontal && horizontal->GetScrollRange() != 0) {
    const int64_t old = horizontal->GetScrollPos();
    horizontal->SetScrollPos(pos.width);
    dx = horizontal->GetScrollPos() - old;
  }
  LRESULT result = 0;
  if (dy != 0) {
    // Despite its name this is the new position, as the bar has already moved. It is saved because
    // the text services can move the bar back while they handle the message.
    const int64_t before = vertical->GetScrollPos();
    SendTextServicesMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, before), 0, &result);
    // Plain text may stop short of the bar's end; the bar keeps its place.
    if (!rich_ && dy > 0 && vertical->GetScrollPos() < before)
      vertical->SetScrollPos(before);
  }
  if (dx != 0)
    SendTextServicesMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, horizontal->GetScrollPos()), 0,
                            &result);
}

void RichEdit::PageUp() {
  // The paging and edge methods from here to ScrollToRight do not touch the bars. They pass the
  // command on, and the text services work out the distance; without a host nothing happens.
  LRESULT result = 0;
  SendTextServicesMessage(WM_VSCROLL, SB_PAGEUP, 0, &result);
}

void RichEdit::PageDown() {
  LRESULT result = 0;
  SendTextServicesMessage(WM_VSCROLL, SB_PAGEDOWN, 0, &result);
}

void RichEdit::ScrollToTop() {
  LRESULT result = 0;
  SendTextServicesMessage(WM_VSCROLL, SB_TOP, 0, &result);
}

void RichEdit::PageLeft() {
  LRESULT result = 0;
  SendTextServicesMessage(WM_HSCROLL, SB_PAGELEFT, 0, &result);
}

void RichEdit::PageRight() {
  LRESULT result = 0;
  SendTextServicesMessage(WM_HSCROLL, SB_PAGERIGHT, 0, &result);
}

void RichEdit::ScrollToLeft() {
  LRESULT result = 0;
  SendTextServicesMessage(WM_HSCROLL, SB_LEFT, 0, &result);
}

void RichEdit::ScrollToRight() {
  LRESULT result = 0;
  SendTextServicesMessage(WM_HSCROLL, SB_RIGHT, 0, &result);
}

// Painting

void RichEdit::Paint(IRenderContext* context, const Rect& rect) {
  if (!rect.Intersects(pos_))
    return;
  // The base painting comes first so that the text is drawn on top of it, and it happens even when
  // there is no host.
  Control::Paint(context, rect);
  if (!host_)
    return;
  const Rect bounds_rect = host_->GetControlRect();
  // The text services draw with GDI, which leaves the alpha of what it drew
  // at 0: a layered window would show holes where the text is. The pixels
  // of the area are kept to tell which ones GDI touched.
  const Point origin = context->GetWindowOrg();
  // The area is moved from window coordinates to bitmap pixels: with a window origin of (0, 50),
  // row 70 is bitmap row 20. Cutting it to the bitmap's size afterwards keeps the row copies below
  // inside the buffer.
  Rect area = rect.Intersect(pos_);
  area.Offset(-origin.x, -origin.y);
  area = area.Intersect(Rect(0, 0, context->GetWidth(), context->GetHeight()));
  uint8_t* bits = context->GetBits();
  std::vector<uint8_t> before;
  if (bits && !area.IsEmpty()) {
    before.resize(static_cast<size_t>(area.Width()) * area.Height() * 4);
    for (int32_t y = area.top; y < area.bottom; ++y) {
      // The copy is packed to the area's width, while the bitmap's rows span the context's full
      // width. In a context 100 wide, row 2 of an area starting at x 10 begins at byte (200 + 10)
      // * 4 = 840.
      memcpy(&before[static_cast<size_t>(y - area.top) * area.Width() * 4],
             bits + (static_cast<size_t>(y) * context->GetWidth() + area.left) * 4,
             static_cast<size_t>(area.Width()) * 4);
    }
  }
  DrawTextServices(context->GetDC(), bounds_rect, rect);
  // GDI may batch its drawing, so it is flushed before the pixels are read directly. An empty copy
  // means there were no bits or no visible area, and nothing to repair.
  if (!before.empty()) {
    ::GdiFlush();
    for (int32_t y = area.top; y < area.bottom; ++y) {
      RepairGdiAlpha(&before[static_cast<size_t>(y - area.top) * area.Width() * 4],
                     bits + (static_cast<size_t>(y) * context->GetWidth() + area.left) * 4,
                     static_cast<size_t>(area.Width()));
    }
  }
  // While SetPos is still settling the vertical bar, each paint measures the text at the width
  // without it. Once the text fits, a new layout gives SetPos the chance to drop the flag and the
  // bar's range.
  if (fixing_vertical_bar_) {
    ScrollBar* vertical = GetVerticalScrollBar();
    const int32_t bar_width = vertical ? vertical->GetFixedWidth() : 0;
    const SIZE natural = host_->NaturalSize(bounds_rect.Width() + bar_width);
    if (natural.cy <= bounds_rect.Height())
      Relayout();
  }
}

// Under a window origin other than 0, as a scrolled box paints with, Wine's
// text services lose the marking of a selection: the text draws unmarked and
// only the paragraph end shows selected. They therefore draw with the origin
// at 0 and their rectangles moved by it instead. They keep the rectangle of
// the last draw as their own, for the caret and the pointer, so a second
// call that draws nothing gives them back the control's.
void RichEdit::DrawTextServices(HDC dc, const Rect& bounds, const Rect& update) {
  POINT origin = {};
  ::SetWindowOrgEx(dc, 0, 0, &origin);
  Rect moved_bounds = bounds;
  Rect moved_update = update;
  // Subtracting the origin keeps the output on the same pixels: under an origin of (0, 40), a top
  // of 60 is drawn at 20 with the origin at 0.
  moved_bounds.Offset(-origin.x, -origin.y);
  moved_update.Offset(-origin.x, -origin.y);
  RECTL drawn = {moved_bounds.left, moved_bounds.top, moved_bounds.right, moved_bounds.bottom};
  RECT drawn_update = moved_update.ToRECT();
  ITextServices* services = host_->GetTextServices();
  services->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr, &drawn, nullptr,
                   &drawn_update, nullptr, 0, TXTVIEW_ACTIVE);
  ::SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
  // With no origin to undo, the rectangle just drawn with is already the control's own, and the
  // second call is not needed.
  if (origin.x == 0 && origin.y == 0)
    return;
  RECTL own = {bounds.left, bounds.top, bounds.right, bounds.bottom};
  RECT nothing = {0, 0, 0, 0};
  services->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr, &own, nullptr, &nothing,
                   nullptr, 0, TXTVIEW_ACTIVE);
}

void RichEdit::PaintStateImage(IRenderContext* context) {
  // A read-only field returns before both the state image and the prompt, so it shows neither.
  if (read_only_)
    return;
  if (!IsFocused()) {
    Control::PaintStateImage(context);
  } else if (!focused_image_.descriptor.file.empty()) {
    DrawImage(context, focused_image_);
  } else {
    // Without a focused look the field keeps its resting one, whatever the
    // pointer does over it.
    PaintStateImagesOf(context, kControlStateNormal, HotFade());
  }
  PaintPrompt(context);
}

void RichEdit::PaintPrompt(IRenderContext* context) {
  // The host is checked first because GetTextLength also answers 0 when there is none, which would
  // look like an empty field.
  if (!host_ || GetTextLength() != 0)
    return;
  const std::wstring prompt = GetPromptText();
  // There is no default prompt colour: without "promptcolor" no prompt is drawn.
  if (prompt.empty() || prompt_color_.empty())
    return;
  context->DrawText(host_->GetControlRect(), prompt, UiGlobals::GetTextColor(prompt_color_),
                    font_id_, DT_NOCLIP, 255, false);
}

void RichEdit::PaintChildren(IRenderContext* context, const Rect& rect) {
  if (!rect.Intersects(pos_))
    return;
  if (caret_visible_ && !ime_composing_) {
    const uint32_t color =
        caret_color_.empty() ? 0xFF000000u : UiGlobals::GetTextColor(caret_color_);
    // The rectangle has no width, so it describes a vertical line whose thickness is the caret's
    // width. That width starts at 0, hence the minimum of 1.
    context->DrawLine(Rect(caret_x_, caret_y_, caret_x_, caret_y_ + caret_height_),
                      caret_width_ > 0 ? caret_width_ : 1, color);
  }
  const Rect area = ContentArea();
  const bool overlaps = rect.Intersects(area);
  for (Control* child : items()) {
    if (!child->IsVisible())
      continue;
    // Floating children are painted without the content clip, because they may lie over the
    // padding or the bars.
    if (child->IsFloat()) {
      if (rect.Intersects(child->GetPos()))
        child->PaintBlended(context, rect);
      continue;
    }
    if (!overlaps || !rect.Intersects(child->GetPos()))
      continue;
    // The clip is set and cleared around each child, so a floating child later in the list is not
    // cut by it.
    context->SetClip(area);
    child->PaintBlended(context, rect);
    context->ClearClip();
  }
  // The bars are painted after the children and so stay on top of any that reach over them.
  ScrollBar* vertical = GetVerticalScrollBar();
  if (vertical && vertical->IsVisible() && rect.Intersects(vertical->GetPos()))
    vertical->PaintBlended(context, rect);
  ScrollBar* horizontal = GetHorizontalScrollBar();
  if (horizontal && horizontal->IsVisible() && rect.Intersects(horizontal->GetPos()))
    horizontal->PaintBlended(context, rect);
}

void RichEdit::ClearImageCache() {
  ScrollableBox::ClearImageCache();
  // The focused image belongs to this class, so its cache is cleared here in addition to what the
  // base clears.
  focused_image_.ClearCache();
}

}  // namespace ui
