// Texts follow the display scale: every label of the main window and of the
// settings window, built from the shipped theme with the launcher's bundled
// faces, measured through its window's render context at 100 % and again
// after the process's scale changes to 75, 95, 125, 150 and 200 % (as on a
// small screen or a display of more dots per inch). The font each text is
// drawn with is the scale times the size at 100 % within a pixel, no
// character spacing appears that 100 % does not have, and the width the text is laid
// out and drawn in is the width GDI's own layout gives it in the font of
// that scale (its glyphs were placed for an em a pixel off the font's, so
// "Check for Updates" in bold of 16 px stood 0.83 times as wide at 95 %,
// 15 px, and "Pre-download" in bold of 12 px 1.16 times at 125 %, 15 px).
// Neither window is
// built again for a scale: the windows follow the change as the launcher's
// do.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "forms/main/main_form.h"
#include "forms/setting/setting_form.h"
#include "app/font_util.h"
#include "gtest/gtest.h"
#include "tests/forms/form_fixture.h"
#include "ui/box/box.h"
#include "ui/control/label.h"
#include "ui/control/label_format.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/named_fonts.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/text_effect.h"

namespace {

// The font one label's text is drawn with.
struct Measured {
  std::wstring where;  // window, control name and text, for the messages
  int32_t gdi_em = 0;     // the GDI font's em height, pixels
  int32_t spacing = 0;    // pixels its text effect adds after each character
  int32_t width = 0;      // the text's width on one line, pixels
  int32_t gdi_width = 0;  // the same in GDI's own layout, measured alike
};

// The width GDI's own layout gives `text` on one line in `logfont`
// smoothed, as the render context reports a width (a pixel more).
int32_t GdiLayoutWidth(const std::wstring& text, LOGFONTW logfont) {
  logfont.lfQuality = ANTIALIASED_QUALITY;
  ui::ScopedGdiFont font(::CreateFontIndirectW(&logfont));
  ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
  if (!font || !dc)
    return 0;
  const ui::ScopedSelect font_in(dc.get(), font.get());
  SIZE size = {};
  if (!::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size))
    return 0;
  return size.cx + 1;
}

// The label's own text, or a sample for a label without one yet (filled by
// the code later): its font is checked all the same.
std::wstring SampleOf(ui::Label* label) {
  const std::wstring text = label->GetText();
  return text.empty() ? std::wstring(L"Tarnvale 42") : text;
}

void MeasureLabels(ui::Window* window,
                   ui::Control* control,
                   const std::wstring& window_name,
                   std::vector<Measured>* out) {
  if (!control)
    return;
  auto* label = dynamic_cast<ui::Label*>(control);
  const ui::FontEntry* font = label ? ui::UiGlobals::GetFont(label->GetFont()) : nullptr;
  if (font && font->font) {
    Measured measured;
    const std::wstring text = SampleOf(label);
    measured.where = window_name + L" " + control->GetName() + L" \"" + text + L"\"";
    LOGFONTW logfont = {};
    ::GetObjectW(font->font, sizeof(logfont), &logfont);
    measured.gdi_em = -logfont.lfHeight;
    if (label->GetTextEffect())
      measured.spacing = label->GetTextEffect()->GetCharacterSpacing();
    measured.width =
        window->GetRenderContext()->MeasureText(text, label->GetFont(), ui::kTextSingleLine, 0).Width();
    measured.gdi_width = GdiLayoutWidth(text, logfont);
    out->push_back(measured);
  }
  if (auto* box = dynamic_cast<ui::Box*>(control)) {
    for (int32_t i = 0; i < box->GetCount(); ++i)
      MeasureLabels(window, box->GetItemAt(static_cast<size_t>(i)), window_name, out);
  }
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

class TextSizeTest : public test::FormWindowTest {
 protected:
  static void SetUpTestSuite() {
    const std::wstring folder = std::wstring(TVL_RESOURCES_DIR) + L"/fonts/";
    for (const wchar_t* file : {L"SourceHanSansCNRegular.ttf", L"SourceHanSansCNBold.ttf",
                                L"LomaN.ttf", L"LomaB.ttf"}) {
      ::AddFontResourceExW((folder + file).c_str(), FR_PRIVATE, nullptr);
    }
    FontUtil::SetPreferredFaces();
  }
};

TEST_F(TextSizeTest, EveryLabelFollowsTheScale) {
  HWND main = OnUi([this] {
    ui::DpiManager::GetInstance()->SetDpiAware(true);
    ui::UiGlobals::ChangeScale(100);
    return (new MainForm(&store_))->CreateAndShow();
  });
  ASSERT_NE(nullptr, main);
  HWND settings = OnUi([this] {
    auto* window = new SettingForm(&store_);
    return window->ShowModal(owner_) ? window->GetHWND() : nullptr;
  });
  ASSERT_NE(nullptr, settings);

  const auto measure_all = [&] {
    std::vector<Measured> all;
    threads_->RunOn(0, [&] {
      for (ui::Window* window : ui::UiGlobals::GetWindows()) {
        if (window->GetHWND() == main || window->GetHWND() == settings) {
          MeasureLabels(window, window->GetRoot(), window->GetHWND() == main ? L"main" : L"settings",
                        &all);
        }
      }
    });
    return all;
  };
  const std::vector<Measured> at_100 = measure_all();
  ASSERT_GT(at_100.size(), 20u);

  for (int32_t scale : {100, 75, 95, 125, 150, 200}) {
    threads_->RunOn(0, [scale] { ui::UiGlobals::ChangeScale(scale); });
    int32_t now = 0;
    threads_->RunOn(0, [&now] { now = ui::DpiManager::GetInstance()->GetScale(); });
    ASSERT_EQ(scale, now);
    const std::vector<Measured> scaled = measure_all();
    ASSERT_EQ(at_100.size(), scaled.size());
    for (size_t i = 0; i < scaled.size(); ++i) {
      const Measured& m = scaled[i];
      SCOPED_TRACE(Narrow(m.where) + " at " + std::to_string(scale) + " %");
      // The font the text is drawn with is the scale times the size at
      // 100 %.
      const double em = at_100[i].gdi_em * scale / 100.0;
      EXPECT_LE(std::fabs(m.gdi_em - em), 1.0) << "GDI font " << m.gdi_em << " px, " << em;
      // Letters keep their spacing: none is added to make up a width.
      EXPECT_EQ(at_100[i].spacing, m.spacing) << "character spacing";
      // The text is as wide as the system lays it out in that font: each
      // letter as wide as GDI draws it at that size. (Hinted letters are
      // not exactly the scale times as wide: each rounds to a whole pixel
      // at its size, and "Checking game files" stands about 0.9 times as wide
      // at 150 % as the scale makes of 100 %, in GDI's own text too.) Only
      // the face's kerning, which GDI's layout leaves out, may differ: a
      // pixel or two, a few hundredths of a long text.
      const double width = m.gdi_width;
      EXPECT_LE(std::fabs(m.width - width), std::max(2.0, width * 0.04))
          << "text " << m.width << " px wide, GDI's " << width;
    }
  }
  threads_->RunOn(0, [] { ui::UiGlobals::ChangeScale(100); });
}

}  // namespace
