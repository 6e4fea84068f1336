// The test skin (tests/ui/skin) laid out in a resource folder, and the
// skinned window that shows it. Used by the window-base tests, the gallery
// screenshot and the window benchmark.
#pragma once

#include <string>

#include "ui/core/window_impl_base.h"

namespace test {

// Copies the skin files and the fixture images into `root` (which must
// exist) in the layout tests/ui/skin/README.md gives. False when a copy
// fails.
bool InstallTestSkin(const std::wstring& skin_source,
                     const std::wstring& image_source,
                     const std::wstring& root);

// A skinned window of the test skin; deletes itself after its final
// message, like every skinned window.
class TestSkinWindow : public ui::WindowImplBase {
 public:
  explicit TestSkinWindow(std::wstring skin_file = L"skin.xml")
      : skin_file_(std::move(skin_file)) {}
  std::wstring GetWindowClassName() const override { return L"TvlTestSkinWindow"; }
  std::wstring GetSkinFolder() override { return L"test"; }
  std::wstring GetSkinFile() override { return skin_file_; }
  void InitWindow() override { ++init_calls; }

  int init_calls = 0;

 private:
  std::wstring skin_file_;
};

}  // namespace test
