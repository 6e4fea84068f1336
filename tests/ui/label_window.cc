/*
 * Builds a skin archive in memory, gives it to UiGlobals and opens a window whose offscreen pixels
 * tests can probe. SetUp loads the archive, the language and the skin before it creates the window
 * and the root box. A test then fills root_, calls Show, which hands the root to the window, and
 * reads colours with CountColor or FirstRowWith. Both probes read the offscreen bitmap as it
 * stands, so a change made after Show needs Repaint before it can be seen.
 */
#include "tests/ui/label_window.h"

#include <algorithm>
#include <cstdlib>

#include "tests/ui/zip_builder.h"
#include "ui/core/ui_globals.h"
#include "ui/core/zip_archive.h"
#include "ui/render/render_context.h"

namespace test {
namespace {

const char kGlobalXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Global defaultfontcolor=\"red\" disabledfontcolor=\"grey\">\n"
    "  <Font id=\"body\" name=\"Tahoma\" size=\"20\" bold=\"true\" default=\"true\"/>\n"
    "  <TextColor name=\"white\" value=\"#FFFFFFFF\"/>\n"
    "  <TextColor name=\"red\" value=\"#FFFF0000\"/>\n"
    "  <TextColor name=\"blue\" value=\"#FF0000FF\"/>\n"
    "  <TextColor name=\"green\" value=\"#FF00FF00\"/>\n"
    "  <TextColor name=\"grey\" value=\"#FF808080\"/>\n"
    "</Global>\n";

// The bytes lie blue, green, red, so bgra[0] is held against the low byte of `argb`; alpha is not
// compared.
bool Near(const uint8_t* bgra, uint32_t argb, int tolerance) {
  return std::abs(bgra[0] - static_cast<int>(argb & 0xFF)) <= tolerance &&
         std::abs(bgra[1] - static_cast<int>((argb >> 8) & 0xFF)) <= tolerance &&
         std::abs(bgra[2] - static_cast<int>((argb >> 16) & 0xFF)) <= tolerance;
}

}  // namespace

void LabelWindowTest::SetUp() {
  UiTest::SetUp();
  // English lacks the greeting; Thai has it. Both name the farewell.
  auto member = [](const char* name, const char* data) {
    ZipMember m;
    m.name = name;
    m.data = data;
    return m;
  };
  // The bytes go into a member, so they stay in place until TearDown closes the archive opened
  // over them.
  archive_ = BuildZip({member("global.xml", kGlobalXml),
                       member("resources/lang/en.ini", "STRING_BYE=Bye\n"),
                       member("resources/lang/th.ini", "STRING_HELLO=WWWW\nSTRING_BYE=Bye-th\n")});
  auto handle = ui::OpenZipArchive(archive_.data(), static_cast<uint32_t>(archive_.size()),
                                   ui::kZipSourceMemory, "");
  ASSERT_NE(nullptr, handle);
  ui::UiGlobals::SetResourceZip(std::move(handle));
  ui::UiGlobals::SetLanguage(L"en");
  ui::UiGlobals::ReloadSkin(L"", nullptr);
  ASSERT_EQ(kRed, ui::UiGlobals::GetTextColor(L"red"));
  ASSERT_NE(nullptr, window_.CreateAndBind(ui::Rect(40, 40, 340, 240)));
  window_.SetShadowAttached(false);
  root_ = new ui::VBox();
  root_->SetBkColor(L"white");
}

void LabelWindowTest::TearDown() {
  ui::UiGlobals::CloseResourceZip();
  UiTest::TearDown();
}

void LabelWindowTest::Show() {
  window_.AttachRoot(root_);
  window_.ShowWindow(true, false);
  ASSERT_TRUE(PumpUntil([&] { return window_.GetPresentCount() > 0; }));
  Repaint();
}

void LabelWindowTest::Repaint() {
  // Read before Invalidate, so that a present coming at once still counts as newer.
  const int before = window_.GetPresentCount();
  RECT client = {};
  ::GetClientRect(window_.GetHWND(), &client);
  window_.Invalidate(ui::Rect(client));
  ASSERT_TRUE(PumpUntil([&] { return window_.GetPresentCount() > before; }));
  ASSERT_TRUE(PumpUntil([&] { return !window_.IsLayoutPending(); }));
}

int LabelWindowTest::CountColor(const ui::Rect& rect, uint32_t argb) const {
  ui::IRenderContext* offscreen = window_.GetOffscreen();
  int count = 0;
  // The rectangle is clipped to the bitmap: left -5 and right 10 read columns 0 to 9.
  for (int y = std::max(0, rect.top); y < std::min(rect.bottom, offscreen->GetHeight()); ++y) {
    for (int x = std::max(0, rect.left); x < std::min(rect.right, offscreen->GetWidth()); ++x) {
      // Rows are packed without padding, 4 bytes a pixel: in a bitmap 300 wide, (3, 2) begins at
      // byte (2 * 300 + 3) * 4 = 2412.
      const uint8_t* p =
          offscreen->GetBits() + (static_cast<size_t>(y) * offscreen->GetWidth() + x) * 4;
      if (Near(p, argb, 2))
        ++count;
    }
  }
  return count;
}

int LabelWindowTest::FirstRowWith(const ui::Rect& rect, uint32_t argb) const {
  ui::IRenderContext* offscreen = window_.GetOffscreen();
  for (int y = std::max(0, rect.top); y < std::min(rect.bottom, offscreen->GetHeight()); ++y) {
    for (int x = std::max(0, rect.left); x < std::min(rect.right, offscreen->GetWidth()); ++x) {
      const uint8_t* p =
          offscreen->GetBits() + (static_cast<size_t>(y) * offscreen->GetWidth() + x) * 4;
      // The wide tolerance takes in blended glyph edges: for kRed, red from 155 up with green and
      // blue up to 100 passes.
      if (Near(p, argb, 100))
        return y;
    }
  }
  return -1;
}

}  // namespace test
