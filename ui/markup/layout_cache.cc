// Skin layouts built into boxes, and the cache of parsed layouts that list
// rows, tabs and pages are built from again and again: one parsed document
// per file, whatever the spelling of its path, kept while the archive they
// came from is open, and at most kMaxLayoutCacheBytes of markup over all of
// them.

#include <stdint.h>
#include <wchar.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ui/box/box.h"
#include "ui/markup/layout_cache.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/resource_path.h"
#include "ui/core/skin_limits.h"
#include "ui/core/ui_globals.h"

namespace ui {

namespace {

// The parsed layouts of the archive open now: a layout of a closed or
// replaced archive (an outside skin dropped for the embedded one) must not
// be built again.
// Paths as the archive and the file system find them: "main/./a.xml",
// "main\\a.xml" and "MAIN/A.XML" name one file.
struct IgnoringCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return ::_wcsicmp(a.c_str(), b.c_str()) < 0;
  }
};

struct LayoutCache {
  std::map<std::wstring, std::unique_ptr<MarkupBuilder>, IgnoringCase> layouts;
  // Markup bytes of the kept layouts together.
  uint64_t bytes = 0;
};

LayoutCache& Cache() {
  static LayoutCache cache;
  static uint32_t generation = 0;
  if (generation != UiGlobals::ResourceZipGeneration()) {
    generation = UiGlobals::ResourceZipGeneration();
    cache.layouts.clear();
    cache.bytes = 0;
  }
  return cache;
}

std::wstring CacheKey(const std::wstring& path) {
  return ResourcePath::ToZipEntryName(ResourcePath::Normalize(path));
}

// The cached build of `path`: the parsed document when there is one, else a
// fresh parse that is kept when it yields a control and the cache has room
// for it.
Control* BuildCached(const std::wstring& path,
                     CreateControlCallback callback,
                     Window* window,
                     Box* box) {
  const std::wstring key = CacheKey(path);
  {
    LayoutCache& cache = Cache();
    auto it = cache.layouts.find(key);
    if (it != cache.layouts.end())
      return it->second->Build(std::move(callback), window, nullptr, box);
  }
  auto builder = std::make_unique<MarkupBuilder>();
  Control* built = builder->Create(path, std::move(callback), window, nullptr, box);
  // The build may have filled the cache (a child box inside it), or been
  // made for another archive: it is looked up again.
  LayoutCache& cache = Cache();
  const uint64_t size = builder->document().source_size();
  if (built && cache.layouts.count(key) == 0 && size <= kMaxLayoutCacheBytes &&
      cache.bytes <= kMaxLayoutCacheBytes - size) {
    cache.bytes += size;
    cache.layouts[key] = std::move(builder);
  }
  return built;
}

}  // namespace

Box* UiGlobals::CreateBoxWithCache(const std::wstring& path, CreateControlCallback callback) {
  Control* built = BuildCached(path, std::move(callback), nullptr, nullptr);
  Box* box = dynamic_cast<Box*>(built);
  if (!box)
    delete built;
  return box;
}

Box* CreateChildBoxContent(const std::wstring& path, Window* window) {
  ChildLayoutLoad load(window, path);
  if (load.refused())
    return nullptr;
  Control* built = BuildCached(path, nullptr, nullptr, nullptr);
  Box* box = dynamic_cast<Box*>(built);
  if (load.Overran() || !box) {
    delete built;
    return nullptr;
  }
  return box;
}

void UiGlobals::FillBox(Box* box, const std::wstring& path, CreateControlCallback callback) {
  if (!box)
    return;
  MarkupBuilder builder;
  builder.Create(path, std::move(callback), box->GetWindow(), nullptr, box);
}

void UiGlobals::FillBoxWithCache(Box* box,
                                 const std::wstring& path,
                                 CreateControlCallback callback) {
  if (!box)
    return;
  BuildCached(path, std::move(callback), box->GetWindow(), box);
}

void ClearLayoutCache() {
  Cache().layouts.clear();
  Cache().bytes = 0;
}

size_t UiGlobals::LayoutCacheSize() {
  return Cache().layouts.size();
}

uint64_t LayoutCacheBytes() {
  return Cache().bytes;
}


}  // namespace ui
