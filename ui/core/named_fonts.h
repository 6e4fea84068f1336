// A font registered by id from the skin's global.xml: the GDI font, made
// once and shared by every text that names the id, so that drawing never
// creates fonts (text is drawn and measured through GDI alone). The registry itself is UiGlobals' (AddFont,
// GetFont, RemoveAllFonts, implemented in named_fonts.cc), with the
// sans-serif last resort and the memory DC fonts are made on.
//
// An entry owns its font; the registry owns the entries. Thread 0 only.
#pragma once

#include <windows.h>

#include <string>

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
};

// The GDI font of GDI+'s generic sans-serif family at `points`: the last
// resort of UiGlobals::AddFont when GDI makes no font of a face. False when
// it cannot be made. GDI+ must be started.
bool MakeSansSerifFonts(int points, bool bold, bool underline, bool italic, HFONT* font);

// The memory DC fonts are made and measured on: made on first use, deleted
// with the fonts (UiGlobals::RemoveAllFonts, so at the framework's
// shut-down).
HDC FontMakingDc();

}  // namespace ui
