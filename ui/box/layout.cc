#include "ui/box/layout.h"

#include <algorithm>
#include <cwchar>

#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/image_descriptor.h"

namespace ui {

int32_t ClampChildWidth(const Control* child, int32_t width) {
  if (width < child->GetMinWidth())
    width = child->GetMinWidth();
  // A negative maximum ("stretch", "auto") is no limit.
  if (child->GetMaxWidth() >= 0 && width > child->GetMaxWidth())
    width = child->GetMaxWidth();
  return width;
}

int32_t ClampChildHeight(const Control* child, int32_t height) {
  if (height < child->GetMinHeight())
    height = child->GetMinHeight();
  if (child->GetMaxHeight() >= 0 && height > child->GetMaxHeight())
    height = child->GetMaxHeight();
  return height;
}

bool Layout::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"padding") {
    SetPadding(Rect(ParseFourInts(value)), true);
    return true;
  }
  if (name == L"childmargin") {
    SetChildMargin(static_cast<int32_t>(std::wcstol(value.c_str(), nullptr, 10)));
    return true;
  }
  return false;
}

void Layout::SetPadding(Rect padding, bool scale_dpi) {
  if (scale_dpi) {
    RECT scaled = padding.ToRECT();
    DpiManager::GetInstance()->ScaleRect(&scaled);
    padding = Rect(scaled);
  }
  padding_ = padding;
  if (owner_ != nullptr)
    owner_->Relayout();
}

void Layout::SetChildMargin(int32_t margin) {
  child_margin_ = DpiManager::GetInstance()->ScaleInt(margin);
  if (owner_ != nullptr)
    owner_->Relayout();
}

Size Layout::PlaceFloatingChild(Control* child, Rect rect) {
  if (!child->IsVisible())
    return Size();
  const Rect m = child->GetMargin();
  const int32_t left = rect.left + m.left;
  const int32_t top = rect.top + m.top;
  const int32_t right = rect.right - m.right;
  const int32_t bottom = rect.bottom - m.bottom;
  const Size available{right - left, bottom - top};
  Size size = child->MeasureSize(available);
  if (child->GetFixedWidth() == kSizeAuto && child->GetFixedHeight() == kSizeAuto &&
      child->GetMaxWidth() == -1 && size.width > std::max(available.width, 0)) {
    // Measure auto-sized text again at the width it gets, so it can wrap.
    child->SetFixedWidth(std::max(available.width, 0), false, false);
    size = child->MeasureSize(available);
    child->SetFixedWidth(kSizeAuto, false, false);
  }
  if (size.width == kSizeStretch)
    size.width = std::max(available.width, 0);
  size.width = ClampChildWidth(child, size.width);
  if (size.height == kSizeStretch)
    size.height = std::max(available.height, 0);
  size.height = ClampChildHeight(child, size.height);

  Rect pos;
  switch (child->GetHorAlignType()) {
    case kHorAlignLeft:
      pos.left = left;
      break;
    case kHorAlignRight:
      pos.left = right - size.width;
      break;
    case kHorAlignCenter:
      pos.left = left + (right - size.width - left) / 2;
      break;
    default:
      pos.left = 0;
      break;
  }
  pos.right = child->GetHorAlignType() <= kHorAlignRight ? pos.left + size.width : 0;
  switch (child->GetVerAlignType()) {
    case kVerAlignTop:
      pos.top = top;
      break;
    case kVerAlignBottom:
      pos.top = bottom - size.height;
      break;
    case kVerAlignCenter:
      pos.top = top + (bottom - size.height - top) / 2;
      break;
    default:
      pos.top = 0;
      break;
  }
  pos.bottom = child->GetVerAlignType() <= kVerAlignBottom ? pos.top + size.height : 0;
  child->SetPos(pos);
  return size;
}

Size Layout::ArrangeChildren(const std::vector<Control*>& children, Rect rect) {
  Size needed;
  for (Control* child : children) {
    if (!child->IsVisible())
      continue;
    const Size size = PlaceFloatingChild(child, rect);
    needed.width = std::max(needed.width, size.width);
    needed.height = std::max(needed.height, size.height);
  }
  return needed;
}

Size Layout::MeasureChildren(const std::vector<Control*>& children, Size available) {
  Size result{-9999, -9999};
  for (Control* child : children) {
    if (!child->IsVisible())
      continue;
    const Size size = child->MeasureSize(available);
    const Rect m = child->GetMargin();
    result.width = std::max(result.width, ClampChildWidth(child, size.width) + m.left + m.right);
    result.height =
        std::max(result.height, ClampChildHeight(child, size.height) + m.top + m.bottom);
  }
  result.width += padding_.left + padding_.right;
  result.height += padding_.top + padding_.bottom;
  return result;
}

// --- VLayout

Size VLayout::ArrangeChildren(const std::vector<Control*>& children, Rect rect) {
  const int32_t width = rect.Width();
  const int32_t height = rect.Height();
  int32_t fixed_total = 0;
  int32_t stretch_count = 0;
  int32_t flow_count = 0;
  for (Control* child : children) {
    if (!child->IsVisible() || child->IsFloat())
      continue;
    ++flow_count;
    const Size size = child->MeasureSize(Size{width, height});
    const Rect m = child->GetMargin();
    if (size.height == kSizeStretch) {
      ++stretch_count;
      fixed_total += m.top + m.bottom;
    } else {
      fixed_total += ClampChildHeight(child, size.height) + m.top + m.bottom;
    }
  }
  if (flow_count >= 1)
    fixed_total += (flow_count - 1) * child_margin_;
  const int32_t expand =
      stretch_count >= 1 ? std::max(0, (height - fixed_total) / stretch_count) : 0;
  int32_t remainder = height - expand * stretch_count - fixed_total;

  int32_t cursor = rect.top;
  int32_t remaining = height;
  Size needed;
  for (Control* child : children) {
    if (!child->IsVisible())
      continue;
    if (child->IsFloat()) {
      PlaceFloatingChild(child, rect);
      continue;
    }
    const Rect m = child->GetMargin();
    remaining -= m.top;
    Size size = child->MeasureSize(Size{width, remaining});
    if (size.height == kSizeStretch) {
      size.height = expand;
      if (remainder > 0) {
        size.height += 1;
        --remainder;
      }
    }
    size.height = ClampChildHeight(child, size.height);
    if (size.width == kSizeStretch)
      size.width = width - m.left - m.right;
    if (size.width < 0)
      size.width = 0;
    size.width = ClampChildWidth(child, size.width);

    int32_t x = 0;
    int32_t x_right = 0;
    switch (child->GetHorAlignType()) {
      case kHorAlignLeft:
        x = rect.left + m.left;
        x_right = x + size.width;
        break;
      case kHorAlignRight:
        x = rect.right - m.right - size.width;
        x_right = x + size.width;
        break;
      case kHorAlignCenter:
        x = rect.left + (width + m.left - m.right - size.width) / 2;
        x_right = x + size.width;
        break;
      default:
        break;
    }
    child->SetPos(Rect(x, cursor + m.top, x_right, cursor + m.top + size.height));
    cursor += m.top + size.height + m.bottom + child_margin_;
    remaining -= size.height + m.bottom + child_margin_;
    needed.height += m.top + size.height + m.bottom;
    needed.width = std::max(needed.width, size.width);
  }
  if (flow_count >= 1)
    needed.height += (flow_count - 1) * child_margin_;
  return needed;
}

Size VLayout::MeasureChildren(const std::vector<Control*>& children, Size available) {
  Size result;
  int32_t count = 0;
  for (Control* child : children) {
    if (!child->IsVisible() || child->IsFloat())
      continue;
    ++count;
    const Size size = child->MeasureSize(available);
    const Rect m = child->GetMargin();
    result.width = std::max(result.width, ClampChildWidth(child, size.width) + m.left + m.right);
    result.height += ClampChildHeight(child, size.height) + m.top + m.bottom;
  }
  if (count >= 2)
    result.height += (count - 1) * child_margin_;
  result.width += padding_.left + padding_.right;
  result.height += padding_.top + padding_.bottom;
  return result;
}

// --- HLayout

Size HLayout::ArrangeChildren(const std::vector<Control*>& children, Rect rect) {
  const int32_t width = rect.Width();
  const int32_t height = rect.Height();
  int32_t fixed_total = 0;
  int32_t stretch_count = 0;
  int32_t flow_count = 0;
  for (Control* child : children) {
    if (!child->IsVisible() || child->IsFloat())
      continue;
    ++flow_count;
    const Size size = child->MeasureSize(Size{width, height});
    const Rect m = child->GetMargin();
    if (size.width == kSizeStretch) {
      ++stretch_count;
      fixed_total += m.left + m.right;
    } else {
      fixed_total += ClampChildWidth(child, size.width) + m.left + m.right;
    }
  }
  if (flow_count >= 1)
    fixed_total += (flow_count - 1) * child_margin_;
  const int32_t expand =
      stretch_count >= 1 ? std::max(0, (width - fixed_total) / stretch_count) : 0;
  int32_t remainder = width - expand * stretch_count - fixed_total;

  int32_t cursor = rect.left;
  int32_t remaining = width;
  Size needed;
  for (Control* child : children) {
    if (!child->IsVisible())
      continue;
    if (child->IsFloat()) {
      PlaceFloatingChild(child, rect);
      continue;
    }
    const Rect m = child->GetMargin();
    remaining -= m.left;
    Size size = child->MeasureSize(Size{remaining, height});
    if (size.width == kSizeStretch) {
      size.width = expand;
      if (remainder > 0) {
        size.width += 1;
        --remainder;
      }
    }
    size.width = ClampChildWidth(child, size.width);
    if (size.height == kSizeStretch)
      size.height = height - m.top - m.bottom;
    if (size.height < 0)
      size.height = 0;
    size.height = ClampChildHeight(child, size.height);

    int32_t y = 0;
    int32_t y_bottom = 0;
    switch (child->GetVerAlignType()) {
      case kVerAlignTop:
        y = rect.top + m.top;
        y_bottom = y + size.height;
        break;
      case kVerAlignBottom:
        y = rect.bottom - m.bottom - size.height;
        y_bottom = y + size.height;
        break;
      case kVerAlignCenter:
        y = rect.top + (height + m.top - m.bottom - size.height) / 2;
        y_bottom = y + size.height;
        break;
      default:
        break;
    }
    child->SetPos(Rect(cursor + m.left, y, cursor + m.left + size.width, y_bottom));
    cursor += m.left + size.width + m.right + child_margin_;
    remaining -= size.width + m.right + child_margin_;
    needed.width += m.left + size.width + m.right;
    needed.height = std::max(needed.height, size.height);
  }
  if (flow_count >= 1)
    needed.width += (flow_count - 1) * child_margin_;
  return needed;
}

Size HLayout::MeasureChildren(const std::vector<Control*>& children, Size available) {
  Size result;
  int32_t count = 0;
  for (Control* child : children) {
    if (!child->IsVisible() || child->IsFloat())
      continue;
    ++count;
    const Size size = child->MeasureSize(available);
    const Rect m = child->GetMargin();
    result.width += ClampChildWidth(child, size.width) + m.left + m.right;
    result.height =
        std::max(result.height, ClampChildHeight(child, size.height) + m.top + m.bottom);
  }
  if (count >= 2)
    result.width += (count - 1) * child_margin_;
  result.width += padding_.left + padding_.right;
  result.height += padding_.top + padding_.bottom;
  return result;
}

}  // namespace ui
