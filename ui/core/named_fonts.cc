// UiGlobals' font registry: the configured faces' start-up probes, and the
// fonts global.xml registers by id.
#include "ui/core/named_fonts.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ui/core/dpi_manager.h"
#include "ui/core/named_resources.h"
#include "ui/core/skin_limits.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/render/gdiplus_api.h"

namespace ui {

namespace {

struct FontRegistry {
  bool usable[6] = {false, false, false, false, false, false};
  std::wstring default_id;
  std::map<std::wstring, std::unique_ptr<FontEntry>> fonts;
  // The memory DC fonts are made on: made on first use, kept while fonts
  // are made (start-up, every skin reload), let go with the fonts.
  HDC dc = nullptr;
};

FontRegistry& Registry() {
  static FontRegistry registry;
  return registry;
}

// Decided once per process.
const std::wstring& Fallback() {
  static const std::wstring face = FallbackFontFace(IsWindows6OrGreater(0));
  return face;
}

LOGFONTW StockLogFont() {
  LOGFONTW font = {};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
  font.lfCharSet = DEFAULT_CHARSET;
  return font;
}

void CopyFace(const std::wstring& face, LOGFONTW* font) {
  // Longer names cannot name a face: they are cut, as the structure holds.
  const size_t length = std::min<size_t>(face.size(), LF_FACESIZE - 1);
  face.copy(font->lfFaceName, length);
  font->lfFaceName[length] = L'\0';
}

// Whether GDI+ finds a font for the description: a face the configuration
// names is used only then. The font made to ask is not kept.
bool GdiplusMakesFont(const LOGFONTW& logfont) {
  const Gdiplus::Font probe(FontMakingDc(), &logfont);
  return probe.GetLastStatus() == Gdiplus::Ok;
}

FontAliasFaces AliasFaces(int first) {
  FontAliasFaces alias;
  for (int i = 0; i < 3; ++i) {
    alias.faces[i] = UiGlobals::GetConfiguredFontFace(first + i);
    alias.usable[i] = Registry().usable[first + i];
  }
  return alias;
}

}  // namespace

bool MakeSansSerifFonts(int points, bool bold, bool underline, bool italic, HFONT* font) {
  // The generic family is asked for anew each time, never kept: a family
  // made in one GDI+ session is gone after the framework's shut-down.
  Gdiplus::GpFontFamily* generic = nullptr;
  if (Gdiplus::DllExports::GdipGetGenericFontFamilySansSerif(&generic) != Gdiplus::Ok ||
      generic == nullptr) {
    return false;
  }
  WCHAR name[LF_FACESIZE] = {};
  const Gdiplus::Status named =
      Gdiplus::DllExports::GdipGetFamilyName(generic, name, LANG_NEUTRAL);
  Gdiplus::DllExports::GdipDeleteFontFamily(generic);
  if (named != Gdiplus::Ok)
    return false;
  const Gdiplus::FontFamily family(name);
  if (family.GetLastStatus() != Gdiplus::Ok)
    return false;
  const INT style = (bold ? Gdiplus::FontStyleBold : 0) | (italic ? Gdiplus::FontStyleItalic : 0) |
                    (underline ? Gdiplus::FontStyleUnderline : 0);
  std::unique_ptr<Gdiplus::Font> made(
      new Gdiplus::Font(&family, static_cast<Gdiplus::REAL>(points), style, Gdiplus::UnitPoint));
  if (made->GetLastStatus() != Gdiplus::Ok)
    return false;
  Gdiplus::Graphics graphics(FontMakingDc());
  LOGFONTW logfont = {};
  if (made->GetLogFontW(&graphics, &logfont) != Gdiplus::Ok)
    return false;
  HFONT gdi = ::CreateFontIndirectW(&logfont);
  if (gdi == nullptr)
    return false;
  *font = gdi;
  return true;
}

HDC FontMakingDc() {
  FontRegistry& registry = Registry();
  if (registry.dc == nullptr)
    registry.dc = ::CreateCompatibleDC(nullptr);
  return registry.dc;
}

FontEntry::~FontEntry() {
  if (font != nullptr)
    ::DeleteObject(font);
}

void UiGlobals::ProbeConfiguredFontFaces() {
  FontRegistry& registry = Registry();
  for (int group = 0; group < 6; group += 3) {
    // Bold and italic stay set for the probes after them in the group.
    LOGFONTW logfont = StockLogFont();
    logfont.lfHeight = -12;
    for (int i = 0; i < 3; ++i) {
      registry.usable[group + i] = false;
      const std::wstring& face = GetConfiguredFontFace(group + i);
      if (face.empty())
        continue;
      CopyFace(face, &logfont);
      if (i == 1)
        logfont.lfWeight += 700;
      if (i == 2)
        logfont.lfItalic = TRUE;
      registry.usable[group + i] = GdiplusMakesFont(logfont);
    }
  }
}

bool UiGlobals::IsConfiguredFontFaceUsable(int index) {
  return index >= 0 && index < 6 && Registry().usable[index];
}

namespace {

// The entry's font for a face already resolved, `units` (skin pixels) at
// the process's current scale; null when neither the face nor the last
// resort makes one.
std::unique_ptr<FontEntry> MakeFontEntry(const std::wstring& resolved,
                                         int units,
                                         bool bold,
                                         bool underline,
                                         bool italic) {
  LOGFONTW logfont = StockLogFont();
  CopyFace(resolved, &logfont);
  const int scaled = DpiManager::GetInstance()->ScaleInt(units);
  logfont.lfHeight = -scaled;
  if (bold)
    logfont.lfWeight += 700;
  if (underline)
    logfont.lfUnderline = TRUE;
  if (italic)
    logfont.lfItalic = TRUE;

  auto entry = std::make_unique<FontEntry>();
  entry->font = ::CreateFontIndirectW(&logfont);
  // The size as given, in points: the sans-serif family is the last resort,
  // not a faithful copy.
  if (entry->font == nullptr && !MakeSansSerifFonts(units, bold, underline, italic, &entry->font))
    return nullptr;
  entry->face = resolved;
  entry->units = units;
  entry->size = scaled;
  entry->bold = bold;
  entry->underline = underline;
  entry->italic = italic;
  return entry;
}

}  // namespace

HFONT UiGlobals::AddFont(const std::wstring& id_in,
                         const std::wstring& face,
                         int size,
                         bool bold,
                         bool underline,
                         bool italic,
                         bool is_default) {
  FontRegistry& registry = Registry();
  // A font past the bound would cost hundreds of megabytes to draw with.
  if (size < kMinFontSize || size > kMaxFontSize)
    return nullptr;
  const std::wstring id = id_in.empty() ? std::to_wstring(registry.fonts.size()) : id_in;
  const std::wstring resolved =
      ResolveFontFace(face, bold, italic, AliasFaces(0), AliasFaces(3), Fallback());
  std::unique_ptr<FontEntry> entry = MakeFontEntry(resolved, size, bold, underline, italic);
  if (!entry)
    return nullptr;
  if (registry.fonts.count(id) != 0)
    return nullptr;
  HFONT font = entry->font;
  registry.fonts.emplace(id, std::move(entry));
  if (is_default)
    registry.default_id = id;
  return font;
}

namespace {

// The device contexts that live as long as a window and may hold a named
// font between two uses: each window's own, which the text hosts hand to
// the text services to draw and measure with, and the one fonts are made on.
std::vector<HDC> LongLivedDcs() {
  std::vector<HDC> dcs;
  for (Window* window : UiGlobals::GetWindows()) {
    if (window != nullptr && window->GetPaintDC() != nullptr)
      dcs.push_back(window->GetPaintDC());
  }
  if (Registry().dc != nullptr)
    dcs.push_back(Registry().dc);
  return dcs;
}

}  // namespace

void UiGlobals::RescaleFonts() {
  const std::vector<HDC> dcs = LongLivedDcs();
  for (auto& named : Registry().fonts) {
    FontEntry* entry = named.second.get();
    std::unique_ptr<FontEntry> fresh =
        MakeFontEntry(entry->face, entry->units, entry->bold, entry->underline, entry->italic);
    if (!fresh)
      continue;  // the old size is better than no text
    // A font still selected into a DC cannot be deleted (Windows refuses,
    // Wine waits until it leaves the DC): it would stay for good. Such a DC
    // takes the same font at the new size in its place.
    for (HDC dc : dcs) {
      if (entry->font != nullptr && ::GetCurrentObject(dc, OBJ_FONT) == entry->font)
        ::SelectObject(dc, fresh->font);
    }
    // The entry stays where it is (texts hold its id, the render context
    // may hold it); the old font goes with `fresh`.
    std::swap(entry->font, fresh->font);
    entry->size = fresh->size;
  }
}

FontEntry* UiGlobals::GetFont(const std::wstring& id) {
  FontRegistry& registry = Registry();
  auto it = registry.fonts.find(id.empty() ? registry.default_id : id);
  return it == registry.fonts.end() ? nullptr : it->second.get();
}

void UiGlobals::RemoveAllFonts() {
  FontRegistry& registry = Registry();
  registry.fonts.clear();
  if (registry.dc != nullptr) {
    ::DeleteDC(registry.dc);
    registry.dc = nullptr;
  }
}

}  // namespace ui
