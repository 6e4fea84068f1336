/*
 * Lays children out in a grid and estimates that grid's height for measuring. Both passes first
 * run ComputeTileColumns and store its result in columns_, so a usable item width replaces
 * whatever count was set before. Arranging is one walk over the children that looks ahead at the
 * start of each row to learn its height, while measuring only counts children and multiplies. The
 * setters store their value and relay the owner out, if there is one.
 */
#include "ui/box/tile_layout.h"

#include <algorithm>
#include <cwchar>
#include <limits>

#include "ui/box/saturated.h"
#include "ui/control/control.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/image_descriptor.h"

namespace ui {

namespace {

// Offered as the height when a row is sized, so that the limit comes from the cell width alone.
constexpr int32_t kUnboundedHeight = 9999;

bool InGrid(const Control* child) {
  return child->IsVisible() && !child->IsFloat();
}

}  // namespace

int32_t ComputeTileColumns(int32_t width, int32_t item_width, int32_t columns) {
  if (item_width < 1)
    return columns;
  // An item width of 120 gives 4 columns in 500 pixels; in 100 pixels the quotient is 0 and
  // becomes 1, because callers divide by the result.
  const int32_t derived = width / item_width;
  return derived > 0 ? derived : 1;
}

bool TileLayout::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"itemsize") {
    // The first two of the four numbers land in left and top and serve as width and height.
    const RECT four = ParseFourInts(value);
    SetItemSize(Size{four.left, four.top});
    return true;
  }
  if (name == L"columns") {
    SetColumns(static_cast<int32_t>(std::wcstol(value.c_str(), nullptr, 10)));
    return true;
  }
  return Layout::SetAttribute(name, value);
}

void TileLayout::SetColumns(int32_t columns) {
  // Keeps columns_ at 1 or more, as both passes divide by it. Text that wcstol reads as 0 is
  // ignored here too.
  if (columns <= 0)
    return;
  columns_ = columns;
  if (owner_ != nullptr)
    owner_->Relayout();
}

void TileLayout::SetItemSize(Size size) {
  POINT scaled{size.width, size.height};
  DpiManager::GetInstance()->ScaleSize(&scaled);
  const Size stored{scaled.x, scaled.y};
  // Compares scaled with scaled, so setting the same size again at the same scale costs no
  // relayout.
  if (stored == item_size_)
    return;
  item_size_ = stored;
  if (owner_ != nullptr)
    owner_->Relayout();
}

Size TileLayout::ArrangeChildren(const std::vector<Control*>& children, Rect rect) {
  // Every sum saturates: skin sizes, margins and the child margin may each
  // be at the 32-bit limit.
  const int32_t width = SaturatedSpan(rect.left, rect.right);
  columns_ = ComputeTileColumns(width, item_size_.width, columns_);
  const int32_t columns = columns_;
  const int32_t cell_width = width / columns;
  // A width of 503 in 5 columns gives cells of 100 and 3 left over: three cells of 101, then two
  // of 100.
  const int32_t extra = width % columns;
  const int32_t half_margin = child_margin_ / 2;

  int32_t row_top = rect.top;
  int32_t cell_left = rect.left;
  int32_t n = 0;
  int32_t row_height = 0;
  int32_t extra_left = extra;
  int32_t needed_height = 0;

  for (size_t at = 0; at < children.size(); ++at) {
    Control* child = children[at];
    if (HasLeftOwner(child, owner_) || !child->IsVisible())
      continue;
    if (child->IsFloat()) {
      PlaceFloatingChild(child, rect);
      continue;
    }
    int32_t cell_right = SaturatedSum({cell_left, cell_width});
    if (extra_left > 0) {
      cell_right = SaturatedSum({cell_right, 1});
      --extra_left;
    }
    // The height must be known before the first child of the row is placed, since every member is
    // measured and centred against it. The scan skips what the outer loop skips and does not count
    // it, so hidden or floating children take no place in the row.
    if (n % columns == 0) {
      // The row's height: its tallest member with its margins.
      int32_t member = 0;
      for (size_t next = at; next < children.size() && member < columns; ++next) {
        Control* cell_child = children[next];
        if (HasLeftOwner(cell_child, owner_) || !InGrid(cell_child))
          continue;
        const Rect m = cell_child->GetMargin();
        const bool edge = member == 0 || member == columns - 1;
        const int32_t gap = edge ? half_margin : child_margin_;
        int32_t available = SaturatedSum(
            {cell_right, -int64_t{cell_left}, -int64_t{m.left}, -int64_t{m.right}, -int64_t{gap}});
        available = ClampChildWidth(cell_child, available);
        Size size = cell_child->MeasureSize(Size{available, kUnboundedHeight});
        const int32_t height = ClampChildHeight(cell_child, size.height);
        row_height = std::max(row_height, SaturatedSum({height, m.top, m.bottom}));
        ++member;
      }
    }
    const Rect m = child->GetMargin();
    const int32_t inner_left = SaturatedSum({cell_left, half_margin, m.left});
    const int32_t inner_right = SaturatedSum({cell_right, -int64_t{half_margin}, -int64_t{m.right}});
    const int32_t inner_top = SaturatedSum({row_top, m.top});
    const int32_t inner_width = SaturatedSpan(inner_left, inner_right);
    const int32_t inner_height = SaturatedShrink(row_height, m.top, 0);
    Size size = child->MeasureSize(Size{inner_width, inner_height});
    // Stretch markers become real sizes before the clamps see them.
    if (size.width == kSizeStretch)
      size.width = inner_width;
    if (size.height == kSizeStretch)
      size.height = inner_height;
    size.width = ClampChildWidth(child, size.width);
    size.height = ClampChildHeight(child, size.height);
    // Between 100 and 200, a child 60 wide starts at (100 + 200 - 60) / 2 = 120.
    const int32_t x = Saturated((int64_t{inner_left} + inner_right - size.width) / 2);
    const int32_t y =
        Saturated((int64_t{inner_top} + row_top + row_height - size.height) / 2);
    child->SetPos(Rect(x, y, SaturatedSum({x, size.width}), SaturatedSum({y, size.height})));
    // Taken before row_top moves on, so no margin is counted after the last row: two rows of 50
    // with a margin of 10 need 110.
    needed_height = SaturatedSum({row_top, row_height, -int64_t{rect.top}});

    ++n;
    if (n % columns != 0) {
      cell_left = cell_right;
    } else {
      row_top = SaturatedSum({row_top, row_height, child_margin_});
      // Each row hands out the spare pixels afresh, which keeps the columns aligned.
      extra_left = extra;
      cell_left = rect.left;
      row_height = 0;
    }
  }
  return Size{width, needed_height};
}

Size TileLayout::MeasureChildren(const std::vector<Control*>& children, Size available) {
  Size size = owner_ != nullptr ? owner_->Control::MeasureSize(available) : Size();
  size.height = 0;
  if (owner_ != nullptr)
    columns_ = ComputeTileColumns(owner_->GetFixedWidth(), item_size_.width, columns_);
  int32_t count = 0;
  for (const Control* child : children) {
    if (child->IsVisible())
      ++count;
  }
  if (count > 0) {
    // In 64 bits: a skin may ask for 2147483647 columns or a row that high.
    const int64_t rows = (static_cast<int64_t>(count) + columns_ - 1) / columns_;
    // Rounded up, 7 children in 3 columns make 3 rows. Every row is taken to be as high as the
    // first child's fixed height: at 40, with a margin of 10 and padding of 5 above and below,
    // that is 120 + 20 + 10 = 150.
    const int64_t height = rows * children.front()->GetFixedHeight() + (rows - 1) * child_margin_ +
                           padding_.top + padding_.bottom;
    size.height = static_cast<int32_t>(
        std::max<int64_t>(0, std::min<int64_t>(height, std::numeric_limits<int32_t>::max())));
  }
  return size;
}

TileBox::TileBox() : Box(new TileLayout()) {}

}  // namespace ui
