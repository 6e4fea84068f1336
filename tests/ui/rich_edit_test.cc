// The rich edit over the system's windowless text services (Wine's
// riched20 here): the host's arithmetic and interface, text in and out,
// digits-only typing and pasting, the Enter and Tab rules, focus with the
// caret blink and the touch keyboard, the text services' own timers, the
// input-method position, and what the control draws. Real windows, real
// key, char and IME messages and the real clipboard; time moves by hand.
#include <windows.h>

#include <imm.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/label_window.h"
#include "tests/support/gdi_objects.h"
#include "tests/ui/manual_timers.h"
#include "tests/ui/scoped_dpi_scale.h"
#include "tests/ui/window_fixture.h"
#include "ui/control/label.h"
#include "ui/control/onscreen_keyboard.h"
#include "ui/control/rich_edit.h"
#include "ui/control/scroll_bar.h"
#include "ui/box/scrollable_box.h"
#include "ui/control/text_host.h"
#include "ui/core/dpi_manager.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/named_fonts.h"
#include "ui/core/ui_globals.h"
#include "ui/core/test_seam.h"
#include "ui/render/render_context.h"

namespace {

using ui::Rect;

// Plain arithmetic

TEST(RichEditMath, UnitsAndOffsets) {
  EXPECT_EQ(300, ui::FontHeightToTwips(-20, 96));
  EXPECT_EQ(300, ui::FontHeightToTwips(-20, 0)) << "0 dpi reads as 96";
  EXPECT_EQ(200, ui::FontHeightToTwips(-20, 144));
  EXPECT_EQ(2540, ui::PixelsToHimetric(96, 96));
  EXPECT_EQ(2540, ui::PixelsToHimetric(96, 0));
  EXPECT_EQ(26, ui::PixelsToHimetric(1, 96)) << "rounded, not cut";
  struct Case {
    int valign, client, natural, offset;
  } const cases[] = {
      {ui::kTextVAlignTop, 100, 20, 0},     {ui::kTextVAlignCenter, 100, 20, 40},
      {ui::kTextVAlignBottom, 100, 20, 80}, {ui::kTextVAlignCenter, 20, 60, -20},
      {ui::kTextVAlignBottom, 20, 60, -40},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.offset, ui::VerticalTextOffset(c.valign, c.client, c.natural)) << c.valign;
  EXPECT_EQ(0x3020C0u, ui::ScrollBarStyleBits(0xFFFFFFFFu));
  EXPECT_EQ(static_cast<COLORREF>(0x00332211), ui::ArgbToColorRef(0x80112233));
}

TEST(RichEditMath, AlignWordsApplyInOrder) {
  struct Case {
    const wchar_t* value;
    DWORD style;
    ui::TextVAlign valign;
  } const cases[] = {
      {L"hcenter,vcenter", ES_CENTER, ui::kTextVAlignCenter},
      {L"left,right", ES_RIGHT, ui::kTextVAlignTop},
      {L"right,bottom", ES_RIGHT, ui::kTextVAlignBottom},
      {L"left", 0, ui::kTextVAlignTop},
      {L"nonsense", ES_CENTER, ui::kTextVAlignTop},
  };
  for (const Case& c : cases) {
    DWORD style = ES_CENTER;
    ui::TextVAlign valign = ui::kTextVAlignTop;
    ui::ApplyAlignWords(c.value, &style, &valign);
    EXPECT_EQ(c.style, style & (ES_CENTER | ES_RIGHT)) << c.value;
    EXPECT_EQ(c.valign, valign) << c.value;
  }
}

TEST(RichEditMath, GdiTouchedPixelsBecomeOpaque) {
  // BGRA: untouched opaque, GDI-drawn over opaque, untouched transparent,
  // GDI-drawn over transparent, a translucent one left alone.
  const uint8_t before[] = {9, 9, 9, 255, 255, 255, 255, 255, 0,  0,
                            0, 0, 0, 0,   0,   0,   10,  10,  10, 128};
  uint8_t after[] = {9, 9, 9, 255, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 200, 0, 10, 10, 10, 128};
  ui::RepairGdiAlpha(before, after, 5);
  EXPECT_EQ(255, after[3]);
  EXPECT_EQ(255, after[7]);
  EXPECT_EQ(0, after[11]) << "nothing drawn: still transparent";
  EXPECT_EQ(255, after[15]);
  EXPECT_EQ(128, after[19]);
  EXPECT_EQ(200, after[6]) << "colours stay";
}

TEST(RichEditMath, DigitsOnlyRules) {
  EXPECT_EQ(L"123", ui::KeepDigits(L"a1b2c3"));
  EXPECT_EQ(L"", ui::KeepDigits(L"abc \x0661"));
  EXPECT_TRUE(ui::NumberFieldDropsChar(L'a'));
  EXPECT_TRUE(ui::NumberFieldDropsChar(L' '));
  EXPECT_TRUE(ui::NumberFieldDropsChar(L'\x0661')) << "only ASCII digits count";
  EXPECT_FALSE(ui::NumberFieldDropsChar(L'7'));
  EXPECT_FALSE(ui::NumberFieldDropsChar(L'\b')) << "Backspace must still work";
  EXPECT_FALSE(ui::NumberFieldDropsChar(0x16)) << "Ctrl+V's character";
}

// Pixels of `rect` in `window`'s render within 2 per channel of `argb`,
// opaque ones only.
int CountColorIn(const ui::Window& window, const Rect& rect, uint32_t argb) {
  ui::IRenderContext* offscreen = window.GetOffscreen();
  int count = 0;
  for (int y = std::max(0, rect.top); y < std::min(rect.bottom, offscreen->GetHeight()); ++y) {
    for (int x = std::max(0, rect.left); x < std::min(rect.right, offscreen->GetWidth()); ++x) {
      const uint8_t* p =
          offscreen->GetBits() + (static_cast<size_t>(y) * offscreen->GetWidth() + x) * 4;
      count += std::abs(p[0] - static_cast<int>(argb & 0xFF)) <= 2 &&
               std::abs(p[1] - static_cast<int>((argb >> 8) & 0xFF)) <= 2 &&
               std::abs(p[2] - static_cast<int>((argb >> 16) & 0xFF)) <= 2 && p[3] == 255;
    }
  }
  return count;
}

// The clipboard, saved and put back around each test that uses it

class ClipboardKeeper {
 public:
  ClipboardKeeper() : saved_(ui::GetClipboardText()) {}
  ~ClipboardKeeper() { ui::SetClipboardText(saved_); }

 private:
  std::wstring saved_;
};

// A rich edit in a real window

// Records what the control sends to the text services.
class RecordingEdit : public ui::RichEdit {
 public:
  HRESULT SendTextServicesMessage(UINT message,
                                  WPARAM wparam,
                                  LPARAM lparam,
                                  LRESULT* result) override {
    sent.push_back({message, wparam});
    return ui::RichEdit::SendTextServicesMessage(message, wparam, lparam, result);
  }
  void Invalidate() override {
    ++invalidations;
    ui::RichEdit::Invalidate();
  }
  int Count(UINT message, WPARAM wparam) const {
    int n = 0;
    for (const auto& m : sent)
      n += m.first == message && m.second == wparam;
    return n;
  }
  std::vector<std::pair<UINT, WPARAM>> sent;
  int invalidations = 0;
};

class RichEditTest : public test::LabelWindowTest {
 protected:
  void SetUp() override {
    test::LabelWindowTest::SetUp();
    ui::RichEdit::SetKeyStateReaderForTesting(
        [this](int key, bool) { return keys_down_.count(key) != 0; });
    ui::OnScreenKeyboardManager::GetInstance()->SetTimerManagerForTesting(timers_.manager());
  }
  void TearDown() override {
    ui::RichEdit::SetKeyStateReaderForTesting(nullptr);
    ui::OnScreenKeyboardManager::GetInstance()->SetTimerManagerForTesting(nullptr);
    ui::OnScreenKeyboardManager::GetInstance()->ResetForTesting();
    test::LabelWindowTest::TearDown();
  }

  // A rich edit of 200 x 40 at the top left of the shown window, with the
  // given attributes applied before it is initialised.
  RecordingEdit* AddEdit(
      const std::vector<std::pair<std::wstring, std::wstring>>& attributes = {}) {
    auto* edit = new RecordingEdit();
    edit->SetTimerManager(timers_.manager());
    edit->SetFixedWidth(200, true, false);
    edit->SetFixedHeight(40, false);
    for (const auto& a : attributes)
      edit->SetAttribute(a.first, a.second);
    edit->AttachEvent(ui::kEvTextChange, Counter(ui::kEvTextChange));
    edit->AttachEvent(ui::kEvReturn, Counter(ui::kEvReturn));
    edit->AttachEvent(ui::kEvTab, Counter(ui::kEvTab));
    root_->Add(edit);
    return edit;
  }
  ui::EventCallback Counter(ui::EventType type) {
    return [this, type](ui::EventArgs*) {
      ++raised_[type];
      return true;
    };
  }
  void Char(wchar_t ch) { ::SendMessageW(window_.GetHWND(), WM_CHAR, ch, 1); }
  void KeyDown(WPARAM key) { ::SendMessageW(window_.GetHWND(), WM_KEYDOWN, key, 1); }

  test::ManualTimers timers_;
  std::set<int> keys_down_;
  std::map<int, int> raised_;
};

TEST_F(RichEditTest, TextServicesLoadAndAnswerOnlyTheirInterfaces) {
  RecordingEdit* edit = AddEdit();
  Show();
  ui::CTxtWinHost* host = edit->GetHost();
  ASSERT_NE(nullptr, host) << "msftedit.dll's CreateTextServices works under Wine";
  ASSERT_NE(nullptr, host->GetTextServices());
  EXPECT_TRUE(edit->IsInitialized());

  const ULONG count = host->GetRefCountForTesting();
  void* object = reinterpret_cast<void*>(1);
  const IID other = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(E_NOINTERFACE, host->QueryInterface(other, &object));
  EXPECT_EQ(nullptr, object);
  EXPECT_EQ(E_NOINTERFACE, host->QueryInterface(IID_IDispatch, &object));
  EXPECT_EQ(count, host->GetRefCountForTesting()) << "a refusal keeps the count";

  ASSERT_EQ(S_OK, host->QueryInterface(IID_IUnknown, &object));
  EXPECT_EQ(static_cast<ITextHost*>(host), object);
  EXPECT_EQ(count + 1, host->GetRefCountForTesting());
  host->Release();
  EXPECT_EQ(count, host->GetRefCountForTesting());

  // The formats and bits the host hands over.
  EXPECT_EQ(sizeof(CHARFORMAT2W), host->GetCharFormat().cbSize);
  EXPECT_EQ(300, host->GetCharFormat().yHeight) << "the 20 px default font, in twips";
  EXPECT_EQ(static_cast<COLORREF>(RGB(255, 0, 0)), host->GetCharFormat().crTextColor);
  EXPECT_EQ(sizeof(PARAFORMAT2), host->GetParaFormat().cbSize);
  EXPECT_EQ(720, host->GetParaFormat().rgxTabs[0]);
  DWORD bits = 0;
  host->TxGetPropertyBits(0xFFFFFFFF, &bits);
  EXPECT_EQ(static_cast<DWORD>(TXTBIT_MULTILINE | TXTBIT_HIDESELECTION | TXTBIT_WORDWRAP), bits);
  TXTBACKSTYLE style = TXTBACK_OPAQUE;
  host->TxGetBackStyle(&style);
  EXPECT_EQ(TXTBACK_TRANSPARENT, style);
  EXPECT_EQ(Rect(0, 0, 200, 40), host->GetClientRect());
}

TEST_F(RichEditTest, SetTextBeforeAndAfterInitialisation) {
  // Before its tree is bound to a window a control is not initialised: the
  // text is only kept, and handed to the text services as their initial
  // text.
  auto* edit = new RecordingEdit();
  edit->SetText(L"early");
  EXPECT_FALSE(edit->IsInitialized());
  EXPECT_EQ(L"", edit->GetText()) << "no text services yet";
  edit->AttachEvent(ui::kEvTextChange, Counter(ui::kEvTextChange));
  root_->Add(edit);
  EXPECT_FALSE(edit->IsInitialized()) << "its box has no window yet";
  Show();
  EXPECT_TRUE(edit->IsInitialized());
  EXPECT_EQ(L"early", edit->GetText());
  EXPECT_EQ(0, raised_[ui::kEvTextChange]) << "the initial text is no change";

  edit->SetText(L"later");
  EXPECT_EQ(L"later", edit->GetText());
  EXPECT_EQ(1, raised_[ui::kEvTextChange]);

  // Arabic, CJK and a pair of surrogates survive UTF-8 both ways.
  const std::string utf8 =
      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x98\x80";
  edit->SetUTF8Text(utf8);
  EXPECT_EQ(utf8, edit->GetUTF8Text());
  EXPECT_EQ(2, raised_[ui::kEvTextChange]);
  EXPECT_EQ(11, edit->GetTextLength()) << "UTF-16 units";
}

TEST_F(RichEditTest, DigitsOnlyTypingAndPaste) {
  ClipboardKeeper keep;
  RecordingEdit* edit = AddEdit({{L"number", L"true"}, {L"multiline", L"false"}});
  Show();
  window_.SetFocusControl(edit);
  for (wchar_t ch : std::wstring(L"4a2 "))
    Char(ch);
  EXPECT_EQ(L"42", edit->GetText()) << "a letter or a blank inserts nothing";
  // Wine deletes on the key; the character that follows must pass too.
  KeyDown(VK_BACK);
  Char(L'\b');
  EXPECT_EQ(L"4", edit->GetText()) << "Backspace works";

  ASSERT_TRUE(ui::SetClipboardText(L"a1b2c3"));
  keys_down_ = {VK_CONTROL};
  KeyDown('V');
  keys_down_.clear();
  EXPECT_EQ(L"4123", edit->GetText());
  EXPECT_EQ(L"a1b2c3", ui::GetClipboardText()) << "the clipboard is left as it was";

  const int changes = raised_[ui::kEvTextChange];
  ASSERT_TRUE(ui::SetClipboardText(L"no digits"));
  keys_down_ = {VK_CONTROL};
  KeyDown('V');
  keys_down_.clear();
  EXPECT_EQ(L"4123", edit->GetText());
  EXPECT_EQ(changes, raised_[ui::kEvTextChange]);
}

TEST_F(RichEditTest, EveryWayOfPastingIntoANumberFieldInsertsOnlyDigits) {
  ClipboardKeeper keep;
  RecordingEdit* edit = AddEdit({{L"number", L"true"}, {L"multiline", L"false"}});
  RecordingEdit* plain = AddEdit({{L"multiline", L"false"}});
  Show();
  struct Case {
    const char* name;
    std::set<int> modifiers;
    WPARAM key;     // a key press, or
    UINT message;   // a message to the text services (a menu's paste)
  } const cases[] = {
      {"Ctrl+V", {VK_CONTROL}, 'V', 0},
      {"Shift+Insert", {VK_SHIFT}, VK_INSERT, 0},
      {"WM_PASTE", {}, 0, WM_PASTE},
      {"EM_PASTESPECIAL", {}, 0, EM_PASTESPECIAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (RecordingEdit* field : {edit, plain}) {
      window_.SetFocusControl(field);
      field->SetText(L"4");
      field->SetSel(1, 1);
      ASSERT_TRUE(ui::SetClipboardText(L"a1b2c3"));
      if (c.message != 0) {
        LRESULT result = 0;
        field->SendTextServicesMessage(c.message, c.message == EM_PASTESPECIAL ? CF_UNICODETEXT : 0,
                                       0, &result);
      } else {
        keys_down_ = c.modifiers;
        KeyDown(c.key);
        keys_down_.clear();
      }
      EXPECT_EQ(L"a1b2c3", ui::GetClipboardText()) << "the clipboard is left as it was";
      if (field == edit)
        EXPECT_EQ(L"4123", field->GetText());
    }
  }
  // A paste the number field answers itself is not handed on.
  EXPECT_EQ(0, edit->Count(WM_KEYDOWN, VK_INSERT));
}

TEST_F(RichEditTest, EnterAndTabRules) {
  // "wantreturnmsg" x "returnmsgwantctrl" x Ctrl x Shift: the return event,
  // else the key goes to the text services (which insert a line break).
  struct Case {
    bool want_return, want_ctrl, ctrl, shift;
    bool raises;
  } const cases[] = {
      {false, false, false, false, false}, {false, false, true, false, false},
      {true, false, false, false, true},   {true, false, true, false, false},
      {true, false, false, true, false},   {true, true, true, false, true},
      {true, true, false, false, false},   {true, true, true, true, false},
  };
  std::vector<RecordingEdit*> edits;
  for (const Case& c : cases) {
    edits.push_back(AddEdit({{L"wantreturnmsg", c.want_return ? L"true" : L"false"},
                             {L"returnmsgwantctrl", c.want_ctrl ? L"true" : L"false"}}));
  }
  Show();
  for (size_t i = 0; i < edits.size(); ++i) {
    const Case& c = cases[i];
    RecordingEdit* edit = edits[i];
    window_.SetFocusControl(edit);
    raised_.clear();
    edit->sent.clear();
    keys_down_.clear();
    if (c.ctrl)
      keys_down_.insert(VK_CONTROL);
    if (c.shift)
      keys_down_.insert(VK_SHIFT);
    KeyDown(VK_RETURN);
    EXPECT_EQ(c.raises ? 1 : 0, raised_[ui::kEvReturn]) << "case " << i;
    EXPECT_EQ(c.raises ? 0 : 1, edit->Count(WM_KEYDOWN, VK_RETURN)) << "case " << i;
  }

  // Tab: a control that does not want it raises "tab" and inserts nothing.
  keys_down_ = {VK_TAB};
  RecordingEdit* no_tab = edits[0];
  no_tab->SetAttribute(L"wanttab", L"false");
  window_.SetFocusControl(no_tab);
  no_tab->SetText(L"");
  raised_.clear();
  Char(L'\t');
  EXPECT_EQ(1, raised_[ui::kEvTab]);
  EXPECT_EQ(L"", no_tab->GetText());
  // One that wants it takes the character.
  RecordingEdit* tab = edits[1];
  window_.SetFocusControl(tab);
  tab->SetText(L"");
  raised_.clear();
  Char(L'\t');
  EXPECT_EQ(0, raised_[ui::kEvTab]);
  EXPECT_EQ(L"\t", tab->GetText());

  // The Tab key itself: a field that wants it keeps the focus, one that does
  // not hands the focus on.
  KeyDown(VK_TAB);
  EXPECT_EQ(tab, window_.GetFocusControl());
  window_.SetFocusControl(no_tab);
  KeyDown(VK_TAB);
  EXPECT_NE(no_tab, window_.GetFocusControl());
  EXPECT_NE(nullptr, window_.GetFocusControl());
}

TEST_F(RichEditTest, FocusBlinksTheCaretAndLosingItStopsAndHidesTheKeyboard) {
  RecordingEdit* edit = AddEdit({{L"text", L"abc"}});
  RecordingEdit* other = AddEdit();
  Show();
  EXPECT_FALSE(edit->IsCaretVisible());
  const size_t idle = timers_.manager()->queued();

  window_.SetFocusControl(edit);
  EXPECT_TRUE(edit->IsFocused());
  EXPECT_TRUE(edit->IsCaretVisible());
  EXPECT_GT(edit->GetCaretRect().Height(), 0) << "the text services placed a caret";
  timers_.Advance(496);
  EXPECT_TRUE(edit->IsCaretVisible());
  timers_.Advance(16);
  EXPECT_FALSE(edit->IsCaretVisible()) << "flips every 500 ms";
  timers_.Advance(500);
  EXPECT_TRUE(edit->IsCaretVisible());
  // A selection hides the caret; an empty one brings it back.
  edit->SetSel(0, 2);
  EXPECT_FALSE(edit->IsCaretVisible());
  timers_.Advance(1000);
  EXPECT_FALSE(edit->IsCaretVisible()) << "no blink over a selection";
  edit->SetSel(1, 1);
  EXPECT_TRUE(edit->IsCaretVisible());
  // The text services hide the caret and show it again where it is.
  edit->GetHost()->TxShowCaret(FALSE);
  EXPECT_FALSE(edit->IsCaretVisible());
  edit->GetHost()->TxShowCaret(TRUE);
  EXPECT_TRUE(edit->IsCaretVisible());
  edit->SetSel(0, 2);
  edit->GetHost()->TxShowCaret(TRUE);
  EXPECT_FALSE(edit->IsCaretVisible()) << "never over a selection";
  edit->SetSel(1, 1);

  // A touch press asks for the keyboard; losing the focus lets it go.
  ui::OnScreenKeyboardManager* keyboard = ui::OnScreenKeyboardManager::GetInstance();
  ui::SetVersionCheckForTesting([](uint16_t, uint16_t, uint16_t) { return true; });
  keyboard->ResetForTesting();
  edit->SendEvent(ui::kEvPointerDown, 0, 0, 0, ui::Point{5, 5});
  EXPECT_TRUE(keyboard->IsRequestedVisible());
  edit->SendEvent(ui::kEvPointerUp, 0, 0, 0, ui::Point{5, 5});

  window_.SetFocusControl(other);
  EXPECT_FALSE(edit->IsFocused());
  EXPECT_FALSE(edit->IsCaretVisible());
  EXPECT_FALSE(keyboard->IsRequestedVisible());
  timers_.Advance(1500);
  EXPECT_FALSE(edit->IsCaretVisible()) << "no blink without the focus";

  window_.SetFocusControl(nullptr);
  timers_.Advance(600);
  EXPECT_EQ(idle, timers_.manager()->queued()) << "an idle rich edit keeps no timer";
  ui::SetVersionCheckForTesting(nullptr);
}

TEST_F(RichEditTest, TextServicesTimersArriveAndStop) {
  RecordingEdit* edit = AddEdit();
  Show();
  ui::CTxtWinHost* host = edit->GetHost();
  ASSERT_NE(nullptr, host);
  host->TxSetTimer(7, 50);
  EXPECT_NE(0u, host->GetPropertyFlags() & ui::CTxtWinHost::kTimer);
  timers_.Advance(48);
  EXPECT_EQ(0, edit->Count(WM_TIMER, 7));
  timers_.Advance(16);
  EXPECT_EQ(1, edit->Count(WM_TIMER, 7));
  timers_.Advance(64);
  EXPECT_EQ(2, edit->Count(WM_TIMER, 7)) << "repeats";
  // Asked again: still one timer, on the new period.
  host->TxSetTimer(7, 200);
  EXPECT_EQ(1u, edit->RunningTimerCount());
  timers_.Advance(192);
  EXPECT_EQ(2, edit->Count(WM_TIMER, 7));
  timers_.Advance(16);
  EXPECT_EQ(3, edit->Count(WM_TIMER, 7));
  host->TxKillTimer(7);
  EXPECT_EQ(0u, host->GetPropertyFlags() & ui::CTxtWinHost::kTimer);
  EXPECT_EQ(0u, edit->RunningTimerCount());
  timers_.Advance(600);
  EXPECT_EQ(3, edit->Count(WM_TIMER, 7));
  host->TxKillTimer(99);  // never set: ignored
}

TEST_F(RichEditTest, NothingFiresAfterTheControlIsGone) {
  RecordingEdit* edit = AddEdit({{L"text", L"abc"}});
  Show();
  window_.SetFocusControl(edit);
  edit->GetHost()->TxSetTimer(3, 20);
  ASSERT_TRUE(edit->IsCaretVisible());
  root_->Remove(edit);
  ASSERT_TRUE(test::PumpUntil([&] { return root_->GetCount() == 0; }));
  test::PumpFor(20);
  timers_.Advance(2000);  // would crash on a dangling blink or timer
  SUCCEED();
}

TEST_F(RichEditTest, InputMethodWindowFollowsTheCaret) {
  RecordingEdit* edit = AddEdit({{L"text", L"abc"}});
  Show();
  window_.SetFocusControl(edit);
  edit->SetCaretPos(30, 12);
  ::SendMessageW(window_.GetHWND(), WM_IME_STARTCOMPOSITION, 0, 0);
  EXPECT_TRUE(edit->IsImeComposing());
  HIMC context = ::ImmGetContext(window_.GetHWND());
  ASSERT_NE(nullptr, context);
  COMPOSITIONFORM form = {};
  ASSERT_TRUE(::ImmGetCompositionWindow(context, &form));
  ::ImmReleaseContext(window_.GetHWND(), context);
  EXPECT_EQ(static_cast<DWORD>(CFS_POINT), form.dwStyle);
  EXPECT_EQ(30, form.ptCurrentPos.x);
  EXPECT_EQ(12, form.ptCurrentPos.y);
  ::SendMessageW(window_.GetHWND(), WM_IME_ENDCOMPOSITION, 0, 0);
  EXPECT_FALSE(edit->IsImeComposing());
}

TEST_F(RichEditTest, DrawsTextPromptAndCaret) {
  root_->SetBkColor(L"white");
  RecordingEdit* text = AddEdit({{L"text", L"WWWW"}});
  RecordingEdit* prompt = AddEdit({{L"prompttext", L"WWWW"}, {L"promptcolor", L"blue"}});
  RecordingEdit* silent = AddEdit({{L"prompttext", L"WWWW"}});
  RecordingEdit* read_only =
      AddEdit({{L"prompttext", L"WWWW"}, {L"promptcolor", L"blue"}, {L"readonly", L"true"}});
  Show();
  const Rect text_area = text->GetPos();
  EXPECT_GT(CountColor(text_area, test::kRed), 40) << "the text, in the default red";
  // Opaque too: the render feeds layered windows, where alpha 0 is a hole.
  int opaque_red = 0;
  ui::IRenderContext* offscreen = window_.GetOffscreen();
  for (int y = text_area.top; y < text_area.bottom; ++y) {
    for (int x = text_area.left; x < text_area.right; ++x) {
      const uint8_t* p =
          offscreen->GetBits() + (static_cast<size_t>(y) * offscreen->GetWidth() + x) * 4;
      opaque_red += p[2] > 200 && p[1] < 60 && p[0] < 60 && p[3] == 255;
    }
  }
  EXPECT_GT(opaque_red, 40);
  EXPECT_GT(CountColor(prompt->GetPos(), test::kBlue), 40) << "an empty field shows its prompt";
  EXPECT_EQ(0, CountColor(silent->GetPos(), test::kBlue)) << "no prompt colour, no prompt";
  EXPECT_EQ(0, CountColor(read_only->GetPos(), test::kBlue)) << "read-only shows no prompt";

  // Disabled: the text services take the disabled colour.
  text->SetAttribute(L"disabledtextcolor", L"green");
  raised_.clear();
  const int invalidations = text->invalidations;
  text->SetEnabled(false);
  EXPECT_EQ(invalidations, text->invalidations) << "the text services repaint, not the control";
  EXPECT_EQ(0, raised_[ui::kEvTextChange]) << "a colour is no text change";
  EXPECT_EQ(ui::kControlStateDisabled, text->GetState());
  Repaint();
  EXPECT_GT(CountColor(text_area, test::kGreen), 40);
  EXPECT_EQ(0, CountColor(text_area, test::kRed));
  text->SetEnabled(true);

  // A focused field draws its caret in the caret colour.
  prompt->SetAttribute(L"caretcolor", L"green");
  window_.SetFocusControl(prompt);
  Repaint();
  const Rect caret = prompt->GetCaretRect();
  ASSERT_GT(caret.Height(), 0);
  EXPECT_GT(CountColor(Rect(caret.left - 1, caret.top, caret.left + 2, caret.bottom), test::kGreen),
            caret.Height() / 2);
}

TEST_F(RichEditTest, AFocusedFieldWithoutAFocusedImageKeepsItsRestingImage) {
  // opaque.png is blue at its left edge, alpha.png red on its left half
  // below the top 8 rows; both are stretched over the 200 x 40 field.
  const std::wstring dir = std::wstring(TVL_FIXTURE_IMAGE_DIR) + L"/";
  RecordingEdit* edit =
      AddEdit({{L"normalimage", dir + L"opaque.png"}, {L"hotimage", dir + L"alpha.png"}});
  Show();
  const Rect pos = edit->GetPos();
  const Rect probe(pos.left + 2, pos.top + 15, pos.left + 20, pos.top + 25);
  constexpr uint32_t kImageBlue = 0xFF0A78F0;
  auto look = [&] {
    Repaint();
    if (CountColor(probe, kImageBlue) > probe.Width() * probe.Height() / 2)
      return "resting";
    if (CountColor(probe, test::kRed) > probe.Width() * probe.Height() / 2)
      return "hot";
    return "other";
  };
  edit->SetState(ui::kControlStateHot);
  edit->SetHotAlpha(255);
  EXPECT_STREQ("hot", look()) << "not focused: the state's image";
  window_.SetFocusControl(edit);
  edit->SetState(ui::kControlStateHot);
  edit->SetHotAlpha(255);
  EXPECT_STREQ("resting", look()) << "focused without a focused image";
}

TEST_F(RichEditTest, VerticalAlignmentMovesTheTextRectangle) {
  RecordingEdit* top = AddEdit({{L"text", L"x"}, {L"multiline", L"false"}});
  RecordingEdit* centre =
      AddEdit({{L"text", L"x"}, {L"align", L"vcenter"}, {L"multiline", L"false"}});
  RecordingEdit* bottom =
      AddEdit({{L"text", L"x"}, {L"align", L"bottom"}, {L"multiline", L"false"}});
  Show();
  RECT t = {}, c = {}, b = {};
  top->GetHost()->TxGetClientRect(&t);
  centre->GetHost()->TxGetClientRect(&c);
  bottom->GetHost()->TxGetClientRect(&b);
  const int free = (b.top - bottom->GetPos().top);
  EXPECT_EQ(top->GetPos().top, t.top);
  EXPECT_GT(free, 0);
  EXPECT_NEAR(free / 2, c.top - centre->GetPos().top, 1);
  EXPECT_EQ(b.bottom - b.top, 40) << "moved, not shrunk";
}

TEST_F(RichEditTest, ScrollBarFollowsTheTextServices) {
  RecordingEdit* edit = AddEdit({{L"vscrollbar", L"true"}, {L"autovscroll", L"true"}});
  Show();
  ui::ScrollBar* bar = edit->GetVerticalScrollBar();
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(0, bar->GetScrollRange());
  edit->SetText(L"1\n2\n3\n4\n5\n6\n7\n8");
  Repaint();
  EXPECT_GT(bar->GetScrollRange(), 0) << "eight lines overflow 40 px";
  // Content exactly as high as the client: range 0, not a visible 0 range.
  edit->GetHost()->TxSetScrollRange(SB_VERT, 0, 40, TRUE);
  EXPECT_EQ(0, bar->GetScrollRange());
  // ESB_ENABLE_BOTH changes no range.
  edit->GetHost()->TxSetScrollRange(SB_VERT, 0, 100, TRUE);
  EXPECT_EQ(60, bar->GetScrollRange());
  edit->GetHost()->TxEnableScrollBar(SB_VERT, ESB_ENABLE_BOTH);
  EXPECT_EQ(60, bar->GetScrollRange());
  edit->GetHost()->TxEnableScrollBar(SB_VERT, ESB_DISABLE_BOTH);
  EXPECT_EQ(0, bar->GetScrollRange());
}

TEST_F(RichEditTest, SkinBuildsARichEditAndTheSeamReadsIt) {
  ui::Control* built = ui::MarkupBuilder::CreateControlByTag(L"RichEdit");
  ASSERT_NE(nullptr, dynamic_cast<ui::RichEdit*>(built));
  delete built;
  RecordingEdit* edit = AddEdit({{L"text", L"seam"}, {L"name", L"edit"}});
  Show();
  edit->SetSel(1, 3);
  EXPECT_EQ(L"ea", edit->GetSelText());
  const std::string json = ui::TestSeam::DescribeControl(edit);
  EXPECT_NE(std::string::npos, json.find("\"text\":\"seam\"")) << json;
  EXPECT_NE(std::string::npos, json.find("\"selstart\":1")) << json;
  EXPECT_NE(std::string::npos, json.find("\"selend\":3")) << json;
}

TEST_F(RichEditTest, ReadOnlySelectsAllOnDoubleClickAndDropsTheSelectionWithTheFocus) {
  RecordingEdit* edit = AddEdit({{L"text", L"locked"}, {L"readonly", L"true"}});
  RecordingEdit* other = AddEdit();
  Show();
  window_.SetFocusControl(edit);
  Char(L'x');
  EXPECT_EQ(L"locked", edit->GetText()) << "the text services refuse typing";
  edit->SendEvent(ui::kEvInnerDoubleClick, 0, 0, 0, ui::Point{5, 5});
  EXPECT_EQ(L"locked", edit->GetSelText());
  window_.SetFocusControl(other);
  EXPECT_EQ(L"", edit->GetSelText());
}

TEST_F(RichEditTest, MouseGoesToTheTextServicesAndCtrlWheelDoesNothing) {
  RecordingEdit* edit = AddEdit({{L"text", L"1\n2\n3\n4\n5\n6"}, {L"vscrollbar", L"true"}});
  Show();
  ui::OnScreenKeyboardManager* keyboard = ui::OnScreenKeyboardManager::GetInstance();
  ui::SetVersionCheckForTesting([](uint16_t, uint16_t, uint16_t) { return true; });
  keyboard->ResetForTesting();
  const Rect pos = edit->GetPos();
  ::SendMessageW(window_.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON,
                 test::MakePoint(pos.left + 3, pos.top + 5));
  ::SendMessageW(window_.GetHWND(), WM_LBUTTONUP, 0, test::MakePoint(pos.left + 3, pos.top + 5));
  EXPECT_EQ(1, edit->Count(WM_LBUTTONDOWN, MK_LBUTTON));
  EXPECT_EQ(edit, window_.GetFocusControl());
  EXPECT_EQ(0, edit->GetSel().cpMin) << "the click put the caret before the first line";
  EXPECT_FALSE(keyboard->IsRequestedVisible()) << "a mouse press asks for no keyboard";
  ui::SetVersionCheckForTesting(nullptr);

  edit->sent.clear();
  keys_down_ = {VK_CONTROL};
  edit->SendEvent(ui::kEvScrollWheel, static_cast<WPARAM>(-120));
  timers_.Advance(500);
  EXPECT_TRUE(edit->sent.empty()) << "Ctrl with the wheel neither scrolls nor zooms";
}

TEST_F(RichEditTest, MeasuresItsContentAndSurvivesHostileAttributes) {
  auto* edit = new RecordingEdit();
  edit->SetTimerManager(timers_.manager());
  edit->SetAttribute(L"width", L"auto");
  edit->SetAttribute(L"height", L"auto");
  edit->SetAttribute(L"text", L"WWWW");
  edit->SetAttribute(L"padding", L"3,1,4,1");
  root_->Add(edit);
  RecordingEdit* fixed_width = AddEdit({{L"height", L"auto"}, {L"text", L"one"}});
  RecordingEdit* fixed_height = AddEdit({{L"width", L"auto"}, {L"text", L"WW WW"}});
  for (const wchar_t* value : {L"", L"x", L"1,2", L"-5,-5,-5,-5", L"99999999999,1,1,1"}) {
    RecordingEdit* hostile = AddEdit(
        {{L"textpadding", value}, {L"linespace", value}, {L"align", value}, {L"multiline", value}});
    EXPECT_NE(0u, hostile->GetStyle() & ES_MULTILINE) << "only \"false\" clears it";
  }
  RecordingEdit* spaced = AddEdit({{L"linespace", L"600"}, {L"text", L"a\nb"}});
  Show();
  ASSERT_NE(nullptr, spaced->GetHost());
  EXPECT_EQ(600, spaced->GetHost()->GetParaFormat().dyLineSpacing);

  // The text services measure with the window's device context: the
  // text's natural width, the one GDI gives in the field's font.
  HDC dc = ::CreateCompatibleDC(nullptr);
  ui::FontEntry* font = ui::UiGlobals::GetFont(L"");
  ASSERT_NE(nullptr, font);
  HGDIOBJ old_font = ::SelectObject(dc, font->font);
  SIZE extent = {};
  ::GetTextExtentPoint32W(dc, L"WWWW", 4, &extent);
  SIZE spaced_extent = {};
  ::GetTextExtentPoint32W(dc, L"WW WW", 5, &spaced_extent);
  ::SelectObject(dc, old_font);
  ::DeleteDC(dc);
  ASSERT_GT(extent.cx, 20);
  const ui::Size size = edit->MeasureSize(ui::Size{300, 200});
  EXPECT_NEAR(extent.cx + 3 + 4, size.width, 2);
  EXPECT_EQ(ui::kSizeAuto, size.height) << "both auto: only the width is measured";
  // At its fixed height a two-word line is measured whole, not wrapped.
  const ui::Size line = fixed_height->MeasureSize(ui::Size{300, 200});
  EXPECT_NEAR(spaced_extent.cx, line.width, 2);
  EXPECT_EQ(40, line.height);
  const int one_line = fixed_width->MeasureSize(ui::Size{300, 200}).height;
  EXPECT_GT(one_line, 10);
  fixed_width->SetText(L"one\ntwo\nthree");
  EXPECT_GT(fixed_width->MeasureSize(ui::Size{300, 200}).height, 2 * one_line);
  Repaint();
}

TEST_F(RichEditTest, WithoutTextServicesEveryOperationIsEmpty) {
  // Never initialised: no host.
  RecordingEdit edit;
  EXPECT_EQ(S_FALSE, edit.SendTextServicesMessage(EM_GETLIMITTEXT, 0, 0, nullptr));
  EXPECT_EQ(L"", edit.GetSelText());
  EXPECT_EQ(L"", edit.GetText());
  EXPECT_EQ("", edit.GetUTF8Text());
  edit.SetText(L"kept");
  edit.SetAttribute(L"disabledtextcolor", L"grey");
  edit.SetTextColor(L"blue");
  EXPECT_EQ(L"blue", edit.GetCurrentTextColor());
  edit.SetEnabled(false);
  EXPECT_EQ(L"grey", edit.GetCurrentTextColor());
  EXPECT_EQ(ui::kControlStateDisabled, edit.GetState());
}

// Counts the notifications the window receives, by code.
class NotifyCounter : public ui::IUIMessageFilter {
 public:
  LRESULT MessageHandler(UINT message, WPARAM, LPARAM lparam, bool&) override {
    if (message == WM_NOTIFY && lparam)
      codes.push_back(reinterpret_cast<NMHDR*>(lparam)->code);
    return 0;
  }
  std::vector<UINT> codes;
};

TEST_F(RichEditTest, OnlyTextChangesUntilACallerWidensTheEventMask) {
  RecordingEdit* edit = AddEdit({{L"text", L"abcdef"}});
  Show();
  NotifyCounter notes;
  window_.AddMessageFilter(&notes);
  edit->SetSel(1, 3);
  EXPECT_TRUE(notes.codes.empty()) << "the control asks for EN_CHANGE only";

  LRESULT result = 0;
  edit->SendTextServicesMessage(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE, &result);
  edit->SetSel(2, 4);
  ASSERT_FALSE(notes.codes.empty());
  EXPECT_EQ(static_cast<UINT>(EN_SELCHANGE), notes.codes.back());
  window_.RemoveMessageFilter(&notes);
}

// Records the link notifications the window receives and the reflection
// its WM_NOTIFY handling sends on.
class LinkNotifyRecorder : public ui::IUIMessageFilter {
 public:
  LRESULT MessageHandler(UINT message, WPARAM wparam, LPARAM lparam, bool&) override {
    if (message == WM_NOTIFY && wparam == EN_LINK && lparam) {
      const auto* note = reinterpret_cast<const ui::RichEditLinkNotify*>(lparam);
      codes.push_back(note->header.code);
      sources.push_back(note->header.hwndFrom);
      if (note->header.code == EN_LINK)
        texts.push_back(note->text);
    } else if (message == WM_NOTIFY + 0x2000 && wparam == EN_LINK) {
      ++reflected;
    }
    return 0;
  }
  std::vector<UINT> codes;
  std::vector<HWND> sources;
  std::vector<std::wstring> texts;
  int reflected = 0;
};

TEST_F(RichEditTest, ALinkNotificationIsAHeaderEveryHandlerCanRead) {
  RecordingEdit* edit = AddEdit({{L"text", L"see ab here"}});
  Show();
  LinkNotifyRecorder notes;
  window_.AddMessageFilter(&notes);
  ENLINK link = {};
  link.msg = WM_LBUTTONDOWN;
  link.chrg = {4, 6};
  edit->OnTextNotify(EN_LINK, &link);
  EXPECT_TRUE(notes.codes.empty()) << "only the release of a link is announced";
  link.msg = WM_LBUTTONUP;
  edit->OnTextNotify(EN_LINK, &link);
  window_.RemoveMessageFilter(&notes);
  ASSERT_EQ(1u, notes.codes.size());
  EXPECT_EQ(static_cast<UINT>(EN_LINK), notes.codes[0]);
  EXPECT_EQ(window_.GetHWND(), notes.sources[0]);
  ASSERT_EQ(1u, notes.texts.size());
  EXPECT_EQ(L"ab", notes.texts[0]);
  EXPECT_EQ(1, notes.reflected) << "the window's handler reflects it to the window itself";
}

// A DPI change makes every named font again and deletes the old ones. A
// text host's device context (the window's, which the text services draw
// and measure with) may still have the old font selected: deleted there, it
// would stay (Windows refuses, Wine defers it until it leaves the DC), once
// per change. Ten changes with the field's font left selected in that DC
// give back everything they made, and the old font is gone at once.
TEST_F(RichEditTest, TenDpiChangesLeaveTheGdiObjectCountAsItWas) {
  test::ScopedDpiScale at_100(96);
  RecordingEdit* edit = AddEdit();
  edit->SetText(L"Some text in the field");
  auto* label = new ui::Label();
  label->SetText(L"A label beside it");
  root_->Add(label);
  Show();
  auto change_to = [&](int32_t percent) {
    ui::UiGlobals::ChangeScale(percent);
    ASSERT_EQ(percent, ui::DpiManager::GetInstance()->GetScale());
    Repaint();
  };
  // What a first change makes once (caches of the other scale) stays.
  change_to(150);
  change_to(100);
  HDC dc = window_.GetPaintDC();
  ASSERT_NE(nullptr, dc);
  const ui::FontEntry* font = ui::UiGlobals::GetFont(edit->GetFontId());
  ASSERT_NE(nullptr, font);
  const HGDIOBJ kept = ::SelectObject(dc, font->font);
  const int before = test::LiveGdiObjects();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 10; ++i) {
    HFONT old = font->font;
    change_to(i % 2 == 0 ? 150 : 100);
    EXPECT_NE(old, font->font) << i;
    EXPECT_EQ(0u, ::GetObjectType(old)) << i << ": the old font is gone";
    // The DC holds the font's new making, as the text host will draw with.
    EXPECT_EQ(font->font, ::GetCurrentObject(dc, OBJ_FONT)) << i;
  }
  EXPECT_EQ(before, test::LiveGdiObjects());
  ::SelectObject(dc, kept);
}

TEST_F(RichEditTest, LayeredWindowRepaintsTypedText) {
  test::CountingWindow layered;
  ASSERT_NE(nullptr, layered.CreateAndBind(Rect(60, 60, 300, 140), true));
  auto* root = new ui::VBox();
  root->SetBkColor(L"white");
  auto* edit = new RecordingEdit();
  edit->SetTimerManager(timers_.manager());
  root->Add(edit);
  layered.AttachRoot(root);
  layered.ShowWindow(true, false);
  ASSERT_TRUE(test::PumpUntil([&] { return layered.GetPresentCount() > 0; }));
  layered.SetFocusControl(edit);
  ASSERT_TRUE(test::PumpUntil([&] { return !layered.IsLayoutPending(); }));
  const int before = layered.GetPresentCount();
  ::SendMessageW(layered.GetHWND(), WM_CHAR, L'W', 1);
  EXPECT_EQ(L"W", edit->GetText());
  // The system sends no WM_PAINT to a layered window; the host's
  // invalidation posts one.
  EXPECT_TRUE(test::PumpUntil([&] { return layered.GetPresentCount() > before; }));
  EXPECT_GT(CountColorIn(layered, edit->GetPos(), test::kRed), 10);
}

}  // namespace

// A selected text is drawn marked, in the system's highlight colour, and the
// caret and the pointer still meet the text where it is, whether the field
// sits at the top of its box or in a box scrolled down to it.
TEST_F(RichEditTest, ASelectionIsDrawnMarkedAndTheFieldStaysInPlaceWhenItsBoxScrolls) {
  root_->SetBkColor(L"white");
  auto* box = new ui::VScrollableBox();
  box->SetFixedHeight(100, false);
  box->SetAttribute(L"vscrollbar", L"true");
  auto* above = new ui::Control();
  above->SetFixedHeight(60, false);
  box->Add(above);
  auto* edit = new RecordingEdit();
  edit->SetTimerManager(timers_.manager());
  edit->SetFixedWidth(200, true, false);
  edit->SetFixedHeight(40, false);
  for (const auto& a : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"text", L"10240"}, {L"font", L"system_16"}, {L"multiline", L"false"},
           {L"align", L"hcenter,vcenter"}, {L"normaltextcolor", L"black"}})
    edit->SetAttribute(a.first, a.second);
  box->Add(edit);
  auto* below = new ui::Control();
  below->SetFixedHeight(100, false);
  box->Add(below);
  root_->Add(box);
  Show();
  window_.SetFocusControl(edit);
  const COLORREF system = ::GetSysColor(COLOR_HIGHLIGHT);
  const uint32_t highlight =
      0xFF000000 | GetRValue(system) << 16 | GetGValue(system) << 8 | GetBValue(system);

  for (const int scroll : {0, 50}) {
    SCOPED_TRACE(testing::Message() << "scrolled by " << scroll);
    box->SetScrollPosY(scroll);
    ASSERT_EQ(scroll, box->GetScrollPos().height);
    const Rect pos = edit->GetPos();
    Rect on_screen = pos;
    on_screen.Offset(0, -scroll);

    edit->SetSel(0, -1);
    Repaint();
    // The caret's place tells where the text's line is.
    edit->SetSel(0, 0);
    const Rect start = edit->GetCaretRect();
    edit->SetSel(5, 5);
    const Rect end = edit->GetCaretRect();
    ASSERT_GT(end.left, start.left);
    EXPECT_TRUE(start.top >= pos.top && end.bottom <= pos.bottom && start.left >= pos.left &&
                end.right <= pos.right)
        << "caret " << start.left << "," << start.top << " outside the field at " << pos.top;
    edit->SetSel(0, -1);
    Repaint();
    Rect text(start.left, start.top, end.left, end.bottom);
    text.Offset(0, -scroll);
    EXPECT_GT(CountColor(text, highlight), text.Width() * text.Height() / 2)
        << "the selected digits are marked";
    EXPECT_EQ(0, CountColor(on_screen, 0xFF000000)) << "no digit is drawn unmarked";
    // Whatever the window still animates from its showing ends; the
    // field's own paint asks for no further paint.
    bool settled = false;
    for (int look = 0; look < 10 && !settled; ++look) {
      const int presents = window_.GetPresentCount();
      test::PumpUntil([] { return false; }, 500);
      settled = presents == window_.GetPresentCount();
    }
    EXPECT_TRUE(settled) << "the window keeps painting";

    // A press at the left of the first digit puts the caret there.
    const ui::Point before_first{start.left - 2, (start.top + start.bottom) / 2};
    edit->SendEvent(ui::kEvButtonDown, 0, 0, 0, before_first);
    edit->SendEvent(ui::kEvButtonUp, 0, 0, 0, before_first);
    EXPECT_EQ(0, edit->GetSel().cpMin);
    EXPECT_EQ(0, edit->GetSel().cpMax);
  }
}
