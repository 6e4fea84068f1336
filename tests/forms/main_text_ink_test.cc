// The real main window in Arabic with the launcher's bundled faces: a text
// whose ink reaches below the face's descent (the dots of a final yeh in
// "التثبيت في:") is shown whole. The install page's title sizes itself to its
// text; the window's offscreen render must show the ink the text has in the
// rows below its line, where a box only as tall as the face's ascent and
// descent cuts the dots off and "في" reads "فى".
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/font_util.h"
#include "app/launcher_message.h"
#include "forms/main/main_form.h"
#include "forms/main/pages/tab_asset_setup.h"
#include "gtest/gtest.h"
#include "tests/forms/main_window_fixture.h"
#include "tests/ui/png_probe.h"
#include "ui/box/tab_box.h"
#include "ui/control/label.h"
#include "ui/control/label_format.h"
#include "ui/core/named_fonts.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"
#include "ui/render/scoped_gdi.h"

namespace test {
namespace {

const wchar_t* const kBundledFaces[] = {L"SourceHanSansCNRegular.ttf", L"SourceHanSansCNBold.ttf",
                                        L"LomaN.ttf", L"LomaB.ttf"};

std::wstring FontFile(const wchar_t* name) {
  return std::wstring(TVL_RESOURCES_DIR) + L"/fonts/" + name;
}

class MainTextInkTest : public MainWindowTest {
 protected:
  // The install page's title while that page is the one shown; thread 0.
  ui::Label* ShownInstallTitle() {
    ui::TabBox* tabs = form_->asset_tabs();
    auto* page = dynamic_cast<MainComponents::TabAssetSetup*>(
        tabs ? tabs->GetItemAt(static_cast<size_t>(std::max(0, tabs->GetCurSel()))) : nullptr);
    return page && page->IsVisible() ? page->title_label() : nullptr;
  }

  static void SetUpTestSuite() {
    for (const wchar_t* file : kBundledFaces)
      ::AddFontResourceExW(FontFile(file).c_str(), FR_PRIVATE, nullptr);
    FontUtil::SetPreferredFaces();
  }
  static void TearDownTestSuite() {
    for (const wchar_t* file : kBundledFaces)
      ::RemoveFontResourceExW(FontFile(file).c_str(), FR_PRIVATE, nullptr);
  }
};

// Bright enough to be the title's white ink over the page's dark panel.
bool IsWhiteInk(uint32_t argb) {
  const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return std::min(r, std::min(g, b)) >= 170;
}

TEST_F(MainTextInkTest, InstallPageTitleShowsTheInkBelowItsLine) {
  {
    pbase::AutoLock hold(store_.lock);
    store_.envConfig.gamePath = L"C:\\Program Files\\Tarnvale Launcher\\Tarnvale Game";
  }
  StartWindow(ShippedResources(), nullptr, L"ar");
  // A game not yet installed: the install page, once the window has faded
  // in and the page is shown.
  Send(LauncherMessage::kGameButtonRefresh);
  ASSERT_TRUE(WaitUntil([this] {
    bool shown = false;
    threads_->RunOn(0, [&] {
      shown = form_->GetPresentCount() > 0 && form_->GetWindowAlpha() == 255 &&
              ShownInstallTitle() != nullptr;
    });
    return shown;
  })) << "the install page is shown";

  ui::Rect box;
  int32_t line_height = 0;
  std::unique_ptr<ui::IRenderContext> alone;
  const int32_t kMargin = 20;
  std::string png;
  ASSERT_TRUE(threads_->RunOn(0, [&] {
    ui::Label* title = ShownInstallTitle();
    ASSERT_NE(nullptr, title);
    const std::wstring text = title->GetText();
    ASSERT_NE(std::wstring::npos, text.find(L"\u0641\u064A")) << "the title holds \"في\"";
    box = title->GetTextRect();
    ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
    ::SelectObject(dc.get(), ui::UiGlobals::GetFont(title->GetFont())->font);
    TEXTMETRICW metrics = {};
    ASSERT_TRUE(::GetTextMetricsW(dc.get(), &metrics));
    line_height = metrics.tmHeight;
    // The same text in the same font and style, alone and unclipped in a
    // rectangle of the title's size: all the ink it has, where it has it.
    alone = ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
    alone->Resize(box.Width() + 2 * kMargin, box.Height() + 4 * kMargin);
    alone->Clear();
    alone->DrawText(ui::Rect(kMargin, kMargin, kMargin + box.Width(), kMargin + box.Height()),
                    text, 0xFFFFFFFF, title->GetFont(), title->GetTextStyle() | ui::kTextNoClip,
                    255, false);
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    png = ui::TestSeam::RenderPng(form_);
  }));
  ASSERT_GT(line_height, 0);
  int width = 0;
  int height = 0;
  const std::vector<uint32_t> window = DecodePngArgb(png, &width, &height);
  ASSERT_FALSE(window.empty());
  ASSERT_LE(box.right, width);
  ASSERT_LE(box.bottom + 2 * kMargin, height);

  // Every firm pixel of the text's ink below its line (the dots) lies in
  // the title's box and shows white in the window at the same place.
  int below_line = 0;
  int shown = 0;
  for (int y = line_height; y < alone->GetHeight() - kMargin; ++y) {
    for (int x = 0; x < box.Width(); ++x) {
      const uint8_t* p =
          alone->GetBits() + (static_cast<size_t>(y + kMargin) * alone->GetWidth() + x + kMargin) * 4;
      if (p[3] < 176)
        continue;
      ++below_line;
      EXPECT_LT(y, box.Height()) << "ink at row " << y << " outside the title's box";
      if (IsWhiteInk(window[static_cast<size_t>(box.top + y) * width + box.left + x]))
        ++shown;
    }
  }
  EXPECT_GT(below_line, 0) << "the text has ink below its line";
  EXPECT_EQ(below_line, shown) << "the window shows that ink";
}

}  // namespace
}  // namespace test
