// How a built control tree follows a change of the process's display scale
// (a DPI change at run time): every length a node keeps in pixels is taken
// from the old scale to the new one, every image destination is parsed again
// at the new scale, and the next layout measures everything again. Fonts are
// the named fonts' business (UiGlobals::RescaleFonts); a node only asks for
// its text to be measured again. Thread 0, like the tree.

#include "ui/box/box.h"
#include "ui/box/layout.h"
#include "ui/box/list_box.h"
#include "ui/box/scrollable_box.h"
#include "ui/box/tile_layout.h"
#include "ui/control/combo.h"
#include "ui/control/combo_wnd.h"
#include "ui/control/control.h"
#include "ui/control/place_holder.h"
#include "ui/control/rich_edit.h"
#include "ui/control/scroll_bar.h"
#include "ui/control/slider.h"
#include "ui/control/text_host.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/named_fonts.h"
#include "ui/core/ui_globals.h"

namespace ui {

void PlaceHolder::FollowScaleChange(const ScaleChange& change) {
  // Auto and stretch (negative) and "no limit" stay what they are.
  fixed_width_ = change.Extent(fixed_width_, kDefaultMaxSize);
  fixed_height_ = change.Extent(fixed_height_, kDefaultMaxSize);
  min_width_ = change.Extent(min_width_, kDefaultMaxSize);
  min_height_ = change.Extent(min_height_, kDefaultMaxSize);
  max_width_ = change.Extent(max_width_, kDefaultMaxSize);
  max_height_ = change.Extent(max_height_, kDefaultMaxSize);
  needs_measure_ = true;
  needs_arrange_ = true;
  cache_dirty_ = true;
}

void Control::FollowScaleChange(const ScaleChange& change) {
  PlaceHolder::FollowScaleChange(change);
  margin_ = change.Edges(margin_);
  side_border_sizes_ = change.Edges(side_border_sizes_);
  border_size_ = change.Length(border_size_);
  border_round_ = change.Pair(border_round_);
  render_offset_ = change.Offset(render_offset_);
  tooltip_width_ = change.Length(tooltip_width_);
  background_image_.FollowScaleChange();
  state_images_.FollowScaleChange();
}

void Layout::FollowScaleChange(const ScaleChange& change) {
  padding_ = change.Edges(padding_);
  child_margin_ = change.Length(child_margin_);
}

void TileLayout::FollowScaleChange(const ScaleChange& change) {
  Layout::FollowScaleChange(change);
  item_size_ = change.Pair(item_size_);
}

void Box::FollowScaleChange(const ScaleChange& change) {
  Control::FollowScaleChange(change);
  if (layout_)
    layout_->FollowScaleChange(change);
  for (Control* item : items_)
    item->FollowScaleChange(change);
}

void ScrollableBox::FollowScaleChange(const ScaleChange& change) {
  Box::FollowScaleChange(change);
  scroll_bar_padding_ = change.Edges(scroll_bar_padding_);
  vertical_unit_ = change.Length(vertical_unit_);
  horizontal_unit_ = change.Length(horizontal_unit_);
  if (vertical_bar_)
    vertical_bar_->FollowScaleChange(change);
  if (horizontal_bar_)
    horizontal_bar_->FollowScaleChange(change);
}

void ScrollBar::FollowScaleChange(const ScaleChange& change) {
  Control::FollowScaleChange(change);
  line_size_ = change.Length(line_size_);
  thumb_min_length_ = change.Length(thumb_min_length_);
  for (StateImage* images :
       {&bk_images_, &button1_images_, &button2_images_, &thumb_images_, &rail_images_})
    images->FollowScaleChange();
}

void Slider::FollowScaleChange(const ScaleChange& change) {
  Progress::FollowScaleChange(change);
  thumb_size_ = change.Pair(thumb_size_);
  bar_padding_ = change.Edges(bar_padding_);
  thumb_images_.FollowScaleChange();
}

void Combo::FollowScaleChange(const ScaleChange& change) {
  Box::FollowScaleChange(change);
  drop_box_size_ = change.Pair(drop_box_size_);
  text_padding_ = change.Edges(text_padding_);
  // The drop-down list is no child of the combo. While the drop-down is
  // open the list is in the popup's tree, which follows the change as a
  // window of its own: taken here too, it would be scaled twice.
  if (list_ && (popup_ == nullptr || list_->GetWindow() != popup_))
    list_->FollowScaleChange(change);
}

void RichEdit::FollowScaleChange(const ScaleChange& change) {
  ScrollableBox::FollowScaleChange(change);
  text_padding_ = change.Edges(text_padding_);
  focused_image_.FollowScaleChange();
  // The text services keep the font they were given, made at the old scale.
  if (host_) {
    if (FontEntry* entry = UiGlobals::GetFont(font_id_))
      host_->SetFont(entry->font);
  }
}

}  // namespace ui
