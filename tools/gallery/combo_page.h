// The gallery's combo page (skin/gallery/combo.xml): one combo closed and one
// opened from code, in English and Arabic. Written as
// OUT_DIR\combo-{en,ar}.png (the page, both combos showing their choice) and
// OUT_DIR\combo-open-{en,ar}.png (the open combo's drop-down window).
// The page machinery (showing, language switch, saving) is the gallery's,
// handed in as a kit. One thread.
#pragma once

#include <functional>
#include <string>

namespace ui {
class Window;
}

namespace gallery {

struct PageKit {
  // Builds and shows a page of skin/gallery; null on failure.
  std::function<ui::Window*(const std::wstring& file)> show;
  // Switches the interface to the language whose PNG suffix is `suffix`.
  std::function<bool(const wchar_t* suffix, ui::Window* window)> switch_language;
  // Repaints `window` in full and writes OUT_DIR\<stem>-<suffix>.png.
  std::function<bool(ui::Window* window, const wchar_t* stem, const wchar_t* suffix)> save;
  std::function<void(ui::Window* window)> close;
};

bool ComboPage(const PageKit& kit);

}  // namespace gallery
