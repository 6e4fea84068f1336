// The layout cache's entry points that the core and the boxes call without
// knowing the markup builder; ui/markup/layout_cache.cc defines them (as it
// does UiGlobals::FillBox and CreateBoxWithCache). Thread 0 only.
#pragma once

#include <stdint.h>

#include <string>

namespace ui {

class Box;
class ChildBox;
class Window;

// The content of a child box loading `path` into `window`, built from the
// cached layout and spent from the window's element budget
// (build_budget.h); null when it yields no box or the budget refuses it.
Box* CreateChildBoxContent(const std::wstring& path, Window* window);

// True when a build is under way: `box` is then initialised again once the
// outermost build has ended, so that a window's own skin is counted before
// the child boxes it holds. Defined beside the builder (markup_builder.cc).
bool LoadChildBoxLater(ChildBox* box);

// Forgets every parsed layout: after the skin changed they are read anew.
void ClearLayoutCache();

// Bytes of markup the cached layouts hold together (at most
// kMaxLayoutCacheBytes); a path is cached once in any spelling.
uint64_t LayoutCacheBytes();

}  // namespace ui
