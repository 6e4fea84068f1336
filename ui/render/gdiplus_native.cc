#include "ui/render/gdiplus_native.h"

namespace ui {
namespace {

// Names of private members may be used in an explicit instantiation; the
// friend function defined by the instantiation hands the member pointer out.
template <typename Tag, typename Tag::Type kMember>
struct MemberAccess {
  friend typename Tag::Type MemberOf(Tag) { return kMember; }
};

struct FontHandle {
  using Type = Gdiplus::GpFont* Gdiplus::Font::*;
  friend Type MemberOf(FontHandle);
};
template struct MemberAccess<FontHandle, &Gdiplus::Font::nativeFont>;

struct ImageHandle {
  using Type = Gdiplus::GpImage* Gdiplus::Image::*;
  friend Type MemberOf(ImageHandle);
};
template struct MemberAccess<ImageHandle, &Gdiplus::Image::nativeImage>;

}  // namespace

Gdiplus::GpFont* NativeFont(const Gdiplus::Font* font) {
  return font ? font->*MemberOf(FontHandle{}) : nullptr;
}

Gdiplus::GpImage* NativeImage(const Gdiplus::Image* image) {
  return image ? image->*MemberOf(ImageHandle{}) : nullptr;
}

}  // namespace ui
