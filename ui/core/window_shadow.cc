// The window's shadow: the box wrapped round the skin's root, its margins
// while maximised and restored, and the painting of the shadow box.

#include <algorithm>

#include "ui/box/box.h"
#include "ui/box/layout.h"
#include "ui/control/control.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/window.h"
#include "ui/core/window_shadow_box.h"
#include "ui/render/auto_clip.h"

namespace ui {

namespace {

// The rounded corners the default shadow image expects of the skin's root.
constexpr int32_t kDefaultShadowRound = 3;

Rect Scaled(const Rect& rect) {
  RECT r = rect.ToRECT();
  DpiManager::GetInstance()->ScaleRect(&r);
  return Rect(r);
}

}  // namespace

ShadowBox::ShadowBox() : Box(new Layout()) {}

void ShadowBox::Paint(IRenderContext* context, const Rect& rect) {
  Rect content = GetPos(true);
  if (GetLayout()) {
    const Rect padding = GetLayout()->GetPadding();
    content = Rect(content.left + padding.left, content.top + padding.top,
                   content.right - padding.right, content.bottom - padding.bottom);
  }
  const bool inside = rect.left >= content.left && rect.top >= content.top &&
                      rect.right <= content.right && rect.bottom <= content.bottom;
  if (inside)
    return;
  // A box root fills its rectangle through the plain control paint, so an
  // opaque background there hides all of the shadow under it but what its
  // rounded corners leave: the shadow's middle, a window's size of blended
  // pixels, is left out.
  Control* root = GetCount() > 0 ? GetItemAt(0) : nullptr;
  if (root == nullptr || dynamic_cast<Box*>(root) == nullptr ||
      !(root->GetPos(true) == content) || !root->PaintsOpaqueBackground()) {
    Box::Paint(context, rect);
    return;
  }
  for (const Rect& part : ShadowPaintParts(rect, content, root->GetBorderRound())) {
    const AutoClip clip(context, part);
    Box::Paint(context, part);
  }
}

std::vector<Rect> ShadowPaintParts(const Rect& rect, const Rect& content, const Size& round) {
  // A corner square reaches one pixel past the ellipse's size: a rounded
  // clip may leave that pixel uncovered too.
  const int32_t w = std::max(0, std::min(round.width + 1, content.Width() / 2));
  const int32_t h = std::max(0, std::min(round.height + 1, content.Height() / 2));
  const Rect candidates[] = {
      // The margin: above, below, then left and right of the content.
      Rect(rect.left, rect.top, rect.right, content.top),
      Rect(rect.left, content.bottom, rect.right, rect.bottom),
      Rect(rect.left, content.top, content.left, content.bottom),
      Rect(content.right, content.top, rect.right, content.bottom),
      // The content's corners.
      Rect(content.left, content.top, content.left + w, content.top + h),
      Rect(content.right - w, content.top, content.right, content.top + h),
      Rect(content.left, content.bottom - h, content.left + w, content.bottom),
      Rect(content.right - w, content.bottom - h, content.right, content.bottom),
  };
  std::vector<Rect> parts;
  for (const Rect& candidate : candidates) {
    const Rect part = candidate.Intersect(rect);
    if (!part.IsEmpty())
      parts.push_back(part);
  }
  return parts;
}

void Window::SetShadowImage(const std::wstring& image) {
  shadow_.image = image;
  shadow_.uses_default_image = false;
}

void Window::SetShadowCorner(const Rect& corner) {
  shadow_.corner = corner;
  shadow_.scaled_corner = Scaled(corner);
  shadow_.padding = shadow_.scaled_corner;
}

Control* Window::AttachShadow(Control* root) {
  if (!shadow_.attached || !root)
    return root;
  auto* box = new ShadowBox();
  shadow_.box = box;
  box->GetLayout()->SetPadding(shadow_.padding, false);
  const Rect& pad = shadow_.padding;
  const int32_t width = root->GetFixedWidth() > 0 ? root->GetFixedWidth() + pad.left + pad.right
                                                  : root->GetFixedWidth();
  const int32_t height = root->GetFixedHeight() > 0 ? root->GetFixedHeight() + pad.top + pad.bottom
                                                    : root->GetFixedHeight();
  if (box->GetFixedWidth() != width)
    box->SetFixedWidth(width, true, false);
  if (box->GetFixedHeight() != height)
    box->SetFixedHeight(height, false);
  if (shadow_.uses_default_image)
    root->SetBorderRound(Size{kDefaultShadowRound, kDefaultShadowRound});
  box->Add(root);
  box->SetBackgroundImage(shadow_.image);
  return box;
}

void Window::ApplyShadowForSize(bool maximized) {
  shadow_.padding = maximized ? Rect() : shadow_.scaled_corner;
  shadow_.box->GetLayout()->SetPadding(shadow_.padding, false);
  if (shadow_.uses_default_image && shadow_.box->GetCount() > 0) {
    const int32_t round = maximized ? 0 : kDefaultShadowRound;
    shadow_.box->GetItemAt(0)->SetBorderRound(Size{round, round});
  }
}

}  // namespace ui
