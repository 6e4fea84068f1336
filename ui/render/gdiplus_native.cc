#include "ui/render/gdiplus_native.h"

namespace ui {
namespace {

// Names of private members may be used in an explicit instantiation; the
// friend function defined by the instantiation hands the member pointer out.
template <typename Tag, typename Tag::Type kMember>
struct MemberAccess {
  friend typename Tag::Type MemberOf(Tag) { return kMember; }
};

struct ImageHandle {
  using Type = Gdiplus::GpImage* Gdiplus::Image::*;
  friend Type MemberOf(ImageHandle);
};
template struct MemberAccess<ImageHandle, &Gdiplus::Image::nativeImage>;

}  // namespace

Gdiplus::GpImage* NativeImage(const Gdiplus::Image* image) {
  return image ? image->*MemberOf(ImageHandle{}) : nullptr;
}

}  // namespace ui
