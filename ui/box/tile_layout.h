// The grid layout: rows of equal-width cells filled left to right, each row
// as high as its tallest member, each child centred in its cell (the first
// width-mod-columns cells of a row are one pixel wider). The column count
// comes from "columns", or from the cell width of "itemsize" when that is
// given (it wins, and the derived count is stored). Floating children are
// placed as in Layout, outside the grid.
//
// Layout of the tags "TileBox" (TileBox below) and "TileListBox" (a list
// box). Skin attributes: "itemsize" (width,height; DPI-scaled; only the
// width is used), "columns" (above 0), then Layout's "padding" and
// "childmargin".
//
// Owned by its box, as every layout. Thread 0 only.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "ui/box/box.h"
#include "ui/box/layout.h"

namespace ui {

// The columns a grid of `width` gets from an item width (when 1 or more;
// never below 1), else `columns` as it is.
int32_t ComputeTileColumns(int32_t width, int32_t item_width, int32_t columns);

class TileLayout : public Layout {
 public:
  TileLayout() = default;
  ~TileLayout() override = default;

  bool SetAttribute(const std::wstring& name, const std::wstring& value) override;
  Size ArrangeChildren(const std::vector<Control*>& children, Rect rect) override;
  Size MeasureChildren(const std::vector<Control*>& children, Size available) override;
  void FollowScaleChange(const ScaleChange& change) override;

  int32_t GetColumns() const { return columns_; }
  void SetColumns(int32_t columns);
  Size GetItemSize() const { return item_size_; }
  // Scaled for DPI; relays the owner out when it changed.
  void SetItemSize(Size size);

 private:
  int32_t columns_ = 1;
  Size item_size_;
};

// A plain box with a tile layout ("TileBox").
class TileBox : public Box {
 public:
  TileBox();
};

}  // namespace ui
