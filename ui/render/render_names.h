// Where the render context finds the GDI+ font behind a font id and the
// value behind a colour name. The framework's named fonts and text colours
// live in its global state above the render layer; its start-up installs
// lookups into them here, so drawing code does not reach upwards. Until then
// no font is found (text draws and measures nothing) and every colour is 0.
// Thread 0 only.
#pragma once

#include <windows.h>

#include <stdint.h>
#include "ui/render/gdiplus_api.h"

#include <functional>
#include <string>

namespace ui {

using RenderFontLookup = std::function<Gdiplus::GpFont*(const std::wstring& id)>;
using RenderColorLookup = std::function<uint32_t(const std::wstring& name)>;

// Either may be empty: lookups through it then find nothing.
void SetRenderNameLookups(RenderFontLookup fonts, RenderColorLookup colors);

// The GDI+ font of `id`, owned by the registry; null when none.
Gdiplus::GpFont* FindRenderFont(const std::wstring& id);
// The ARGB value of `name`; 0 for an unknown name.
uint32_t FindRenderColor(const std::wstring& name);

}  // namespace ui
