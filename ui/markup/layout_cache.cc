// Skin layouts built into boxes, and the cache of parsed layouts that list
// rows, tabs and pages are built from again and again: one parsed document
// per path, kept for the life of the process.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ui/box/box.h"
#include "ui/markup/layout_cache.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/ui_globals.h"

namespace ui {

namespace {

// The parsed layouts of the archive open now: a layout of a closed or
// replaced archive (an outside skin dropped for the embedded one) must not
// be built again.
std::map<std::wstring, std::unique_ptr<MarkupBuilder>>& Layouts() {
  static std::map<std::wstring, std::unique_ptr<MarkupBuilder>> layouts;
  static uint32_t generation = 0;
  if (generation != UiGlobals::ResourceZipGeneration()) {
    generation = UiGlobals::ResourceZipGeneration();
    layouts.clear();
  }
  return layouts;
}

// The cached build of `path`: the parsed document when there is one, else a
// fresh parse that is kept when it yields a control.
Control* BuildCached(const std::wstring& path,
                     CreateControlCallback callback,
                     Window* window,
                     Box* box) {
  auto it = Layouts().find(path);
  if (it != Layouts().end())
    return it->second->Build(std::move(callback), window, nullptr, box);
  auto builder = std::make_unique<MarkupBuilder>();
  Control* built = builder->Create(path, std::move(callback), window, nullptr, box);
  if (built)
    Layouts()[path] = std::move(builder);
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
  Layouts().clear();
}

size_t UiGlobals::LayoutCacheSize() {
  return Layouts().size();
}


}  // namespace ui
