// The window's shadow: the box wrapped round the skin's root, its margins
// while maximised and restored, and the painting of the shadow box.

#include "ui/box/box.h"
#include "ui/box/layout.h"
#include "ui/control/control.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/window.h"
#include "ui/core/window_shadow_box.h"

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
  if (!inside)
    Box::Paint(context, rect);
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
