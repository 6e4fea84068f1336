// Text over a translucent part of a layered window, read back from the
// window's own offscreen render (the bytes the window hands the system):
// the letters are smoothed (edge pixels between the panel's alpha and the
// letters'), their cores opaque, every pixel validly premultiplied, and no
// letter punches a hole into the panel. Arabic titles at 100 % leave as
// much ink over the translucent panel as over an opaque one, so their dots
// are there. The launcher's own bold face is used, as its skin asks for it.
#include <windows.h>

#include <algorithm>
#include <string>

#include "gtest/gtest.h"
#include "tests/ui/window_fixture.h"
#include "tests/ui/zip_builder.h"
#include "ui/box/box.h"
#include "ui/control/label.h"
#include "ui/core/ui_globals.h"
#include "ui/core/named_fonts.h"
#include "ui/core/zip_archive.h"
#include "ui/render/render_context.h"

namespace test {
namespace {

const char kGlobalXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Global>\n"
    "  <Font id=\"title\" name=\"Tarnvale Sans CN Bold\" size=\"12\" bold=\"true\" "
    "default=\"true\"/>\n"
    "  <TextColor name=\"white\" value=\"#FFFFFFFF\"/>\n"
    "  <TextColor name=\"veil\" value=\"#80000000\"/>\n"
    "  <TextColor name=\"black\" value=\"#FF000000\"/>\n"
    "</Global>\n";

// What the pixels of one label's rectangle hold.
struct Ink {
  int most_alpha = 0;
  int least_alpha = 255;
  int letters = 0;      // alpha above the panel's by more than 8
  int edges = 0;        // of those, alpha below 240: partly covered
  int unpremultiplied = 0;
  long long red = 0;    // the sum of red: the letters' coverage (white ink on black)
};

class TranslucentTextTest : public UiTest {
 protected:
  static void SetUpTestSuite() {
    const std::wstring folder = std::wstring(TVL_RESOURCE_FONT_DIR) + L"/";
    for (const wchar_t* file : {L"SourceHanSansCNRegular.ttf", L"SourceHanSansCNBold.ttf"})
      ::AddFontResourceExW((folder + file).c_str(), FR_PRIVATE, nullptr);
  }

  void SetUp() override {
    UiTest::SetUp();
    ZipMember global;
    global.name = "global.xml";
    global.data = kGlobalXml;
    ZipMember english;
    english.name = "resources/lang/en.ini";
    english.data = "STRING_X=x\n";
    archive_ = BuildZip({global, english});
    auto handle = ui::OpenZipArchive(archive_.data(), static_cast<uint32_t>(archive_.size()),
                                     ui::kZipSourceMemory, "");
    ASSERT_NE(nullptr, handle);
    ui::UiGlobals::SetResourceZip(std::move(handle));
    ui::UiGlobals::SetLanguage(L"en");
    ui::UiGlobals::ReloadSkin(L"", nullptr);
    ASSERT_EQ(L"Tarnvale Sans CN Bold", ui::UiGlobals::GetFont(L"title")->face);
    // The launcher draws its text smoothed (its start-up sets this).
    ui::g_textAntiAlias = true;
    ASSERT_NE(nullptr, window_.CreateAndBind(ui::Rect(40, 40, 440, 200), /*layered=*/true));
    window_.SetShadowAttached(false);
  }

  void TearDown() override {
    ui::g_textAntiAlias = true;  // the framework's own default
    ui::UiGlobals::CloseResourceZip();
    UiTest::TearDown();
  }

  // A window with two panels, the first translucent and the second opaque,
  // each holding a label of `text`; shown and painted.
  void ShowPanels(const std::wstring& text) {
    auto* root = new ui::VBox();
    for (const wchar_t* colour : {L"veil", L"black"}) {
      auto* panel = new ui::HBox();
      panel->SetBkColor(colour);
      panel->SetAttribute(L"height", L"40");
      auto* label = new ui::Label();
      label->SetAttribute(L"font", L"title");
      label->SetAttribute(L"normaltextcolor", L"white");
      label->SetAttribute(L"align", L"center");
      label->SetText(text);
      panel->Add(label);
      root->Add(panel);
      labels_.push_back(label);
    }
    window_.AttachRoot(root);
    window_.ShowWindow(true, false);
    ASSERT_TRUE(PumpUntil([&] { return window_.GetPresentCount() > 0; }));
    ASSERT_TRUE(PumpUntil([&] { return !window_.IsLayoutPending(); }));
    const int before = window_.GetPresentCount();
    RECT client = {};
    ::GetClientRect(window_.GetHWND(), &client);
    window_.Invalidate(ui::Rect(client));
    ASSERT_TRUE(PumpUntil([&] { return window_.GetPresentCount() > before; }));
  }

  Ink InkOf(const ui::Label* label, int panel_alpha) const {
    ui::IRenderContext* offscreen = window_.GetOffscreen();
    const ui::Rect r = label->GetPos(true);
    Ink ink;
    for (int y = std::max(0, r.top); y < std::min(r.bottom, offscreen->GetHeight()); ++y) {
      for (int x = std::max(0, r.left); x < std::min(r.right, offscreen->GetWidth()); ++x) {
        const uint8_t* p =
            offscreen->GetBits() + (static_cast<size_t>(y) * offscreen->GetWidth() + x) * 4;
        const int a = p[3];
        ink.most_alpha = std::max(ink.most_alpha, a);
        ink.least_alpha = std::min(ink.least_alpha, a);
        if (p[0] > a + 2 || p[1] > a + 2 || p[2] > a + 2)
          ++ink.unpremultiplied;
        if (a > panel_alpha + 8) {
          ++ink.letters;
          if (a < 240)
            ++ink.edges;
        }
        ink.red += p[2];
      }
    }
    return ink;
  }

  std::string archive_;
  CountingWindow window_;
  std::vector<ui::Label*> labels_;
};

TEST_F(TranslucentTextTest, TitlesOverATranslucentPanelAreSmoothOpaqueAndKeepTheirDots) {
  struct Case {
    const char* what;
    const wchar_t* text;
  } const cases[] = {
      {"English", L"Pre-download"},
      {"Chinese", L"\u9884\u4e0b\u8f7d"},
      // The Arabic pre-download titles: their teh, noon, beh, yeh and qaf
      // carry dots of a pixel or two at 100 %.
      {"Arabic title", L"\u0627\u0644\u062a\u0646\u0632\u064a\u0644 \u0627\u0644\u0645\u0633"
                       L"\u0628\u0642"},
      {"Arabic progress", L"\u062c\u0627\u0631\u064d \u0627\u0644\u062a\u0646\u0632\u064a\u0644 "
                          L"\u0627\u0644\u0645\u0633\u0628\u0642\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    labels_.clear();
    ShowPanels(c.text);
    ASSERT_EQ(2u, labels_.size());
    const Ink veiled = InkOf(labels_[0], 0x80);
    const Ink opaque = InkOf(labels_[1], 0xFF);
    ASSERT_GT(veiled.letters, 20) << "the title drew nothing over the panel";
    // Opaque cores, smoothed edges, no hole where a letter stands.
    EXPECT_GE(veiled.most_alpha, 250);
    EXPECT_GE(veiled.edges * 5, veiled.letters)
        << veiled.edges << " of " << veiled.letters << " letter pixels are partly covered";
    EXPECT_GE(veiled.least_alpha, 0x80 - 2);
    EXPECT_EQ(0, veiled.unpremultiplied);
    // The same ink over both panels: nothing of the letters (no dot) lost.
    ASSERT_GT(opaque.red, 0);
    EXPECT_NEAR(static_cast<double>(veiled.red), static_cast<double>(opaque.red),
                0.03 * static_cast<double>(opaque.red));
    window_.AttachRoot(new ui::VBox());
  }
}

}  // namespace
}  // namespace test
