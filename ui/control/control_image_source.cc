#include "ui/control/control_image_source.h"

#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>

#include <map>
#include <utility>

#include "ui/core/image_info.h"
#include "ui/core/ui_globals.h"

namespace ui {
namespace {

ControlImageLoader& TestLoader() {
  static ControlImageLoader loader;
  return loader;
}

// Decoded images by full path while some control holds them.
std::map<std::wstring, std::weak_ptr<ImageInfo>>& Cache() {
  static std::map<std::wstring, std::weak_ptr<ImageInfo>> cache;
  return cache;
}

std::shared_ptr<ImageInfo> Decode(const std::wstring& full_path) {
  std::string bytes;
  if (!UiGlobals::ReadResourceFile(full_path, &bytes) || bytes.empty() ||
      bytes.size() > 0x7FFFFFFF) {
    return nullptr;
  }
  IStream* stream = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                        static_cast<UINT>(bytes.size()));
  if (stream == nullptr)
    return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream));
  stream->Release();
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
    return nullptr;
  std::unique_ptr<ImageInfo> image = ImageInfo::LoadFromBitmap(bitmap, full_path);
  return std::shared_ptr<ImageInfo>(std::move(image));
}

}  // namespace

std::shared_ptr<ImageInfo> GetControlImage(const std::wstring& full_path) {
  if (TestLoader())
    return TestLoader()(full_path);
  std::shared_ptr<ImageInfo> cached = FindCachedControlImage(full_path);
  if (cached)
    return cached;
  std::shared_ptr<ImageInfo> image = Decode(full_path);
  if (image)
    Cache()[full_path] = image;
  return image;
}

std::shared_ptr<ImageInfo> FindCachedControlImage(const std::wstring& full_path) {
  auto found = Cache().find(full_path);
  if (found == Cache().end())
    return nullptr;
  std::shared_ptr<ImageInfo> image = found->second.lock();
  if (!image)
    Cache().erase(found);
  return image;
}

void SetControlImageLoaderForTesting(ControlImageLoader loader) {
  TestLoader() = std::move(loader);
}

}  // namespace ui
