// The pixel sizes the skin's named fonts take at every UI scale a monitor
// gives, read from the carried theme's global.xml, for the text tests that
// go over every size the launcher draws at.
#pragma once

#include <windows.h>

#include <regex>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "ui/core/dpi_manager.h"

namespace render_test {

// A size a named font takes, and whether the skin asks for it bold.
struct NamedSize {
  int pixels;
  bool bold;
  bool operator<(const NamedSize& other) const {
    return pixels != other.pixels ? pixels < other.pixels : bold < other.bold;
  }
};

// Every size of every font of `global_xml` at 75 % to 100 % in steps of 5,
// then 125 % to 200 % in steps of 25.
inline std::set<NamedSize> NamedFontSizesAtEveryScale(const std::wstring& global_xml) {
  std::set<NamedSize> sizes;
  const std::string markup = test::ReadFileContent(global_xml);
  EXPECT_FALSE(markup.empty());
  const std::regex font("<Font [^>]*size=\"([0-9]+)\"[^>]*>");
  ui::DpiManager* dpi = ui::DpiManager::GetInstance();
  dpi->SetDpiAware(true);
  for (auto it = std::sregex_iterator(markup.begin(), markup.end(), font);
       it != std::sregex_iterator(); ++it) {
    const int units = std::stoi((*it)[1]);
    const bool bold = it->str().find("bold=\"true\"") != std::string::npos;
    for (int scale : {75, 80, 85, 90, 95, 100, 125, 150, 175, 200}) {
      dpi->SetScale(scale);
      sizes.insert(NamedSize{dpi->ScaleInt(units), bold});
    }
  }
  dpi->SetScale(100);
  dpi->SetDpiAware(false);
  return sizes;
}

}  // namespace render_test
