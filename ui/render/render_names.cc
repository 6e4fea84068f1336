/*
 * Forwards font and colour queries to two replaceable callbacks kept as function-local statics,
 * testing each for emptiness because calling an empty std::function throws.
 */
#include "ui/render/render_names.h"

#include <utility>

namespace ui {
namespace {

// Built on first call, so static initialisation order does not matter.
RenderFontLookup& Fonts() {
  static RenderFontLookup lookup;
  return lookup;
}

RenderColorLookup& Colors() {
  static RenderColorLookup lookup;
  return lookup;
}

}  // namespace

void SetRenderNameLookups(RenderFontLookup fonts, RenderColorLookup colors) {
  Fonts() = std::move(fonts);
  Colors() = std::move(colors);
}

Gdiplus::GpFont* FindRenderFont(const std::wstring& id) {
  return Fonts() ? Fonts()(id) : nullptr;
}

uint32_t FindRenderColor(const std::wstring& name) {
  return Colors() ? Colors()(name) : 0;
}

}  // namespace ui
