// A font registered by id from the skin's global.xml: the GDI font and its
// GDI+ twin, made once and shared by every text that names the id, so that
// drawing never creates fonts. The registry itself is UiGlobals' (AddFont,
// GetFont, RemoveAllFonts, implemented in named_fonts.cc).
//
// An entry owns both fonts; the registry owns the entries. Thread 0 only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "ui/render/gdiplus_api.h"

namespace ui {

struct FontEntry {
  FontEntry() = default;
  ~FontEntry();
  FontEntry(const FontEntry&) = delete;
  FontEntry& operator=(const FontEntry&) = delete;

  HFONT font = nullptr;
  // The face after the aliases "system" and "button" were resolved.
  std::wstring face;
  // Pixels, after DPI scaling.
  int size = 0;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  TEXTMETRICW text_metrics = {};
  std::unique_ptr<Gdiplus::Font> gdiplus_font;
};

}  // namespace ui
