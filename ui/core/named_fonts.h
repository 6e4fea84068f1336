// A font registered by id from the skin's global.xml: the GDI font and its
// GDI+ twin, made once and shared by every text that names the id, so that
// drawing never creates fonts. The registry itself is UiGlobals' (AddFont,
// GetFont, RemoveAllFonts, implemented in named_fonts.cc), with the
// sans-serif last resort and the memory DC fonts are made on.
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
  // Pixels, after DPI scaling; `units` as the skin gave it (pixels at
  // 96 dpi), from which a change of scale makes the fonts again.
  int size = 0;
  int units = 0;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  TEXTMETRICW text_metrics = {};
  std::unique_ptr<Gdiplus::Font> gdiplus_font;
};

// A font of GDI+'s generic sans-serif family at `points`, and the GDI font
// GDI+ derives from it: the last resort of UiGlobals::AddFont when a face
// makes no GDI+ font. False when either cannot be made. GDI+ must be started.
bool MakeSansSerifFonts(int points,
                        bool bold,
                        bool underline,
                        bool italic,
                        HFONT* font,
                        std::unique_ptr<Gdiplus::Font>* gdiplus_font);

// The memory DC fonts are made and measured on: made on first use, deleted
// with the fonts (UiGlobals::RemoveAllFonts, so at the framework's
// shut-down).
HDC FontMakingDc();

}  // namespace ui
