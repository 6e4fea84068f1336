/*
 * Forwards image look-ups to UiGlobals, except that a loader installed for tests answers
 * GetControlImage first; cache-only look-ups bypass that loader.
 */
#include "ui/control/control_image_source.h"

#include <utility>

#include "ui/core/image_info.h"
#include "ui/core/ui_globals.h"

namespace ui {
namespace {

// The function-local static is built on first use and starts empty, which selects the framework's
// path.
ControlImageLoader& TestLoader() {
  static ControlImageLoader loader;
  return loader;
}

}  // namespace

std::shared_ptr<ImageInfo> GetControlImage(const std::wstring& full_path) {
  if (TestLoader())
    return TestLoader()(full_path);
  return UiGlobals::GetImage(full_path);
}

std::shared_ptr<ImageInfo> FindCachedControlImage(const std::wstring& full_path) {
  return UiGlobals::FindCachedImage(full_path);
}

void SetControlImageLoaderForTesting(ControlImageLoader loader) {
  TestLoader() = std::move(loader);
}

}  // namespace ui
