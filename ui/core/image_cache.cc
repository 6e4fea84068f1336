// The cache of decoded images: one ImageInfo per normalised path, shared by
// every control that shows it and freed with its last holder. The cache keeps
// weak references only, so it never keeps an image alive.
//
// A cached image's deleter erases its own entry; after a skin reload the same
// key may already hold a newer image, which must survive the old one's
// deleter, so only an entry that has expired is erased.

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "ui/core/image_info.h"
#include "ui/core/resource_path.h"
#include "ui/core/ui_globals.h"
#include "ui/render/gdiplus_api.h"

namespace ui {

namespace {

std::map<std::wstring, std::weak_ptr<ImageInfo>>& Cache() {
  static std::map<std::wstring, std::weak_ptr<ImageInfo>> cache;
  return cache;
}

void DeleteCachedImage(ImageInfo* image) {
  if (image->cached() && !image->path().empty()) {
    auto it = Cache().find(image->path());
    if (it != Cache().end() && it->second.expired())
      Cache().erase(it);
  }
  delete image;
}

std::unique_ptr<ImageInfo> DecodeArchiveMember(const std::wstring& key) {
  HGLOBAL data = UiGlobals::GetZipData(key);
  if (!data)
    return nullptr;
  // GetZipData adds one zero byte behind the member; the stream must end
  // with the member itself.
  const SIZE_T size = ::GlobalSize(data);
  std::unique_ptr<Gdiplus::Bitmap> bitmap = DecodeImageBlock(data, size > 0 ? size - 1 : 0);
  return bitmap ? ImageInfo::LoadFromBitmap(bitmap, key) : nullptr;
}

std::unique_ptr<ImageInfo> DecodeFile(const std::wstring& key) {
  std::unique_ptr<Gdiplus::Bitmap> bitmap = DecodeImageFile(key);
  return bitmap ? ImageInfo::LoadFromBitmap(bitmap, key) : nullptr;
}

}  // namespace

std::shared_ptr<ImageInfo> UiGlobals::GetImage(const std::wstring& path) {
  std::wstring key = ResourcePath::Normalize(path);
  if (HasResourceZip())
    key = ResourcePath::ToZipEntryName(key);
  auto it = Cache().find(key);
  if (it != Cache().end()) {
    if (std::shared_ptr<ImageInfo> alive = it->second.lock())
      return alive;
  }
  std::unique_ptr<ImageInfo> image;
  if (HasResourceZip())
    image = DecodeArchiveMember(key);
  if (!image)
    image = DecodeFile(key);
  if (!image)
    return nullptr;
  image->set_cached(true);
  std::shared_ptr<ImageInfo> shared(image.release(), DeleteCachedImage);
  Cache()[key] = shared;
  return shared;
}

std::shared_ptr<ImageInfo> UiGlobals::FindCachedImage(const std::wstring& path) {
  auto it = Cache().find(ResourcePath::Normalize(path));
  return it == Cache().end() ? nullptr : it->second.lock();
}

void UiGlobals::ClearImageCache() {
  Cache().clear();
}

size_t UiGlobals::ImageCacheSize() {
  return Cache().size();
}

}  // namespace ui
