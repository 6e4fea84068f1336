// A shown framework window for the label family's tests: a skin archive in
// memory with a global.xml (one font, a few colours) and two language files,
// a white root box, and probes of the offscreen render that count the pixels
// of a colour (±2 per channel) rather than compare glyphs.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/core/window.h"

namespace test {

// Colours of the archive's global.xml.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kGrey = 0xFF808080;

class LabelWindowTest : public UiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Attaches the root, shows the window and waits for its first paint.
  void Show();
  // Lays out and repaints the whole window, and waits until it presented.
  void Repaint();
  // Pixels of `rect` (client coordinates) within 2 per channel of `argb`'s
  // colour.
  int CountColor(const ui::Rect& rect, uint32_t argb) const;
  // The first row of `rect` with a pixel mostly `argb`'s red, green and
  // blue; -1 when none.
  int FirstRowWith(const ui::Rect& rect, uint32_t argb) const;

  std::string archive_;
  CountingWindow window_;
  ui::VBox* root_ = nullptr;
};

}  // namespace test
