// Where controls get decoded images from: the framework's image cache by
// full path, shared between every control that shows the same file.
//
// A thin seam so that tests can count and answer the look-ups a control
// makes (a missing file must be looked up once, not on every paint).
// Thread 0 only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {

class ImageInfo;

using ControlImageLoader = std::function<std::shared_ptr<ImageInfo>(const std::wstring& path)>;

// The decoded image of `full_path` (decoding it on first use), or empty
// when it is missing or cannot be decoded.
std::shared_ptr<ImageInfo> GetControlImage(const std::wstring& full_path);
// The decoded image when the cache holds one; never decodes.
std::shared_ptr<ImageInfo> FindCachedControlImage(const std::wstring& full_path);

// Replaces the loader behind GetControlImage; an empty one restores the
// framework's. For tests.
void SetControlImageLoaderForTesting(ControlImageLoader loader);

}  // namespace ui
