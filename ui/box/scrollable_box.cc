// The scrollable box's still half: its bars and how their ranges follow the
// content, arranging, painting and finding at the scroll position, and its
// attributes. The moving half is scrollable_box_scrolling.cc.
#include "ui/box/scrollable_box.h"

#include <algorithm>
#include <cwchar>

#include "ui/control/scroll_bar.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/image_descriptor.h"
#include "ui/core/test_seam.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace ui {
namespace {

// Children within this distance of the visible band keep their images.
constexpr int32_t kImageBandMargin = 730;

// Cleared by the first scrollable box that paints its children: that box
// runs the image visibility pass once.
bool g_first_paint_pass_pending = true;

// The seam shows each box's position and range.
[[maybe_unused]] const bool kSeamDescriberRegistered = [] {
  // The lambda runs during static initialisation, so linking this file in is enough to register
  // the describer. The cast makes it add nothing for controls that are not scrollable boxes.
  TestSeam::AddDescriber([](Control* control, SeamFields* fields) {
    auto* box = dynamic_cast<ScrollableBox*>(control);
    if (box == nullptr)
      return;
    const Size pos = box->GetScrollPos();
    const Size range = box->GetScrollRange();
    fields->Add("scrollx", pos.width);
    fields->Add("scrolly", pos.height);
    fields->Add("scrollrangex", range.width);
    fields->Add("scrollrangey", range.height);
    // Whether the player sees that there is more: a bar that hides until
    // the pointer comes over the box is not shown.
    if (ScrollBar* bar = box->GetVerticalScrollBar())
      fields->AddBool("vbarshown", bar->IsVisible());
  });
  return true;
}();

}  // namespace

// Lengths 100, 50 and 80 with a margin of 10 give 0, 110 and 170; the last length is not used,
// because no child starts after it.
std::vector<int32_t> ComputeChildScrollOffsets(const std::vector<int32_t>& lengths,
                                               int32_t child_margin) {
  std::vector<int32_t> offsets{0};
  int32_t sum = 0;
  // Comparing i + 1 with the size, instead of i with size - 1, keeps an empty list from wrapping
  // the unsigned subtraction.
  for (size_t i = 0; i + 1 < lengths.size(); ++i) {
    sum += lengths[i] + child_margin;
    offsets.push_back(sum);
  }
  return offsets;
}

ScrollableBox::ScrollableBox(Layout* layout) : Box(layout) {
  // PlayRenderOffsetYAnimation sets the same limit again before each slide, so a change has to be
  // made in both places.
  render_offset_animation_.SetMaxTotalMillSeconds(650);
}

ScrollableBox::~ScrollableBox() {
  // The players are reset before the bars are released, because the scroll animation's callback
  // moves the position that the bars hold.
  scroll_animation_.Reset();
  render_offset_animation_.Reset();
  horizontal_bar_.reset();
  vertical_bar_.reset();
}

VScrollableBox::VScrollableBox() : ScrollableBox(new VLayout()) {}
HScrollableBox::HScrollableBox() : ScrollableBox(new HLayout()) {}

void ScrollableBox::ResetFirstPaintPassForTesting() {
  g_first_paint_pass_pending = true;
}

void ScrollableBox::SetTimerManager(TimerManager* manager) {
  // Remembered as well as passed on, because a bar may be created later; MakeBar then hands it
  // this manager.
  timer_manager_ = manager;
  scroll_animation_.SetTimerManager(manager);
  render_offset_animation_.SetTimerManager(manager);
  for (ScrollBar* bar : {vertical_bar_.get(), horizontal_bar_.get()}) {
    if (bar != nullptr) {
      bar->SetTimerManager(manager);
      bar->animator().SetTimerManager(manager);
    }
  }
}

bool ScrollableBox::IsVerticalActive() const {
  // The range decides, not visibility: a bar that hides until the pointer enters still scrolls and
  // still counts as active.
  return vertical_bar_ && vertical_bar_->GetScrollRange() > 0;
}

bool ScrollableBox::IsHorizontalActive() const {
  return horizontal_bar_ && horizontal_bar_->GetScrollRange() > 0;
}

bool ScrollableBox::GetContentScroll(Point* offset, bool* vertical_range) const {
  const bool vertical = vertical_bar_ && vertical_bar_->GetScrollRange() != 0;
  const bool horizontal = horizontal_bar_ && horizontal_bar_->GetScrollRange() != 0;
  // Both outputs are left untouched when this returns false, so a caller may read them only after
  // a true result.
  if (!vertical && !horizontal)
    return false;
  const Size pos = GetScrollPos();
  *offset = Point{pos.width, pos.height};
  *vertical_range = vertical;
  return true;
}

// Bars

std::unique_ptr<ScrollBar> ScrollableBox::MakeBar(bool horizontal) {
  auto bar = std::make_unique<ScrollBar>();
  bar->SetVisible(false);
  // A fresh bar has nothing to scroll yet.
  if (bar->GetScrollRange() != 0) {
    bar->SetScrollRange(0);
    if (bar->GetScrollPos() > 0)
      bar->SetScrollPos(0);
    bar->SetVisible(false);
    bar->SetPos(bar->GetPos());
  }
  if (horizontal)
    bar->SetHorizontal(true);
  bar->SetOwner(this);
  // The box is the bar's parent (not its box: the bar is no child), so the
  // pointer moving from the content onto a bar never leaves the box.
  bar->SetWindowAndParent(window_, this, false);
  // Without a manager set on the box, the bar and its animator keep the ones they start with.
  if (timer_manager_ != nullptr) {
    bar->SetTimerManager(timer_manager_);
    bar->animator().SetTimerManager(timer_manager_);
  }
  bar->SetClass(horizontal ? L"hscrollbar" : L"vscrollbar");
  return bar;
}

void ScrollableBox::EnableScrollBar(bool vertical, bool horizontal) {
  // A bar that is already in the wanted state is kept with its range and position; switching one
  // off destroys it and its position with it. The layout runs again in either case, even when
  // nothing changed.
  if (vertical && !vertical_bar_)
    vertical_bar_ = MakeBar(false);
  else if (!vertical && vertical_bar_)
    vertical_bar_.reset();
  if (horizontal && !horizontal_bar_)
    horizontal_bar_ = MakeBar(true);
  else if (!horizontal && horizontal_bar_)
    horizontal_bar_.reset();
  Relayout();
}

void ScrollableBox::SetWindowAndParent(Window* window, Box* parent, bool init) {
  // The bars are not in the child list, so the base class does not reach them; operations that
  // apply to all children have to be passed on to them by hand, here and in SetMouseEnabled and
  // ClearImageCache.
  for (ScrollBar* bar : {vertical_bar_.get(), horizontal_bar_.get()}) {
    if (bar != nullptr)
      bar->SetWindowAndParent(window, this, false);
  }
  Box::SetWindowAndParent(window, parent, init);
}

void ScrollableBox::SetMouseEnabled(bool enabled) {
  for (ScrollBar* bar : {vertical_bar_.get(), horizontal_bar_.get()}) {
    if (bar != nullptr)
      bar->SetMouseEnabled(enabled);
  }
  Box::SetMouseEnabled(enabled);
}

// Positioning

void ScrollableBox::SetPos(Rect rect) {
  // This has to be read before the layout, which can change the range. At position 200 of 200,
  // content growing by 50 makes the range 250, and a comparison made afterwards would no longer
  // see the box at its end.
  const bool at_bottom = hold_end_ && IsVerticalActive() &&
                         vertical_bar_->GetScrollPos() == vertical_bar_->GetScrollRange();
  // Laying out can end in this box being destroyed. The flag is taken first and tested after each
  // such step, before any member is touched again.
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  PositionInternally(rect);
  if (alive.expired())
    return;
  // The layout has just run, so the scroll is asked for without another one and without the slide.
  if (at_bottom && IsVerticalActive())
    ScrollToBottom(false, false);
}

void ScrollableBox::PositionInternally(Rect rect) {
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  // The base position comes first because the content rectangle and the bar rectangles are derived
  // from it. Arranging then yields the room the children need, and the bars are settled last from
  // that need.
  Control::SetPos(rect);
  if (alive.expired())
    return;
  const Rect content = GetContentRect();
  const Size required = ArrangeContent(content);
  if (alive.expired())
    return;
  // This can lay the whole box out again through SetPos before it returns, which is why the flag
  // is tested once more before the horizontal bar is settled.
  UpdateVerticalScrollBar(pos_, required.height);
  if (alive.expired())
    return;
  UpdateHorizontalScrollBar(pos_, required.width);
}

Size ScrollableBox::ArrangeContent(Rect rect) {
  if (items().empty())
    return Size();
  // Floating bars lie over the content and take no room. Otherwise a content rectangle ending at
  // 300 with a vertical bar 10 wide is arranged up to 290. A bar that becomes active later in the
  // same pass gets its room from the new layout that SettleScrollBar starts.
  if (!scroll_bar_float_) {
    // The active bars take their room from the content.
    if (IsVerticalActive())
      rect.right -= vertical_bar_->GetFixedWidth();
    if (IsHorizontalActive())
      rect.bottom -= horizontal_bar_->GetFixedHeight();
  }
  const Size required = ArrangeItems(rect);
  const int32_t margin = GetLayout()->GetChildMargin();
  if (items().size() <= 1) {
    child_scroll_offsets_.assign(1, 0);
  } else {
    std::vector<int32_t> lengths;
    // Horizontal scrolling takes precedence: with both bars active the offsets are built from the
    // children's widths.
    if (IsHorizontalActive()) {
      for (Control* child : items())
        lengths.push_back(child->GetPos().Width());
      child_scroll_offsets_ = ComputeChildScrollOffsets(lengths, margin);
    } else if (IsVerticalActive()) {
      for (Control* child : items())
        lengths.push_back(child->GetPos().Height());
      child_scroll_offsets_ = ComputeChildScrollOffsets(lengths, margin);
    }
  }
  return required;
}

void ScrollableBox::UpdateVerticalScrollBar(Rect rect, int32_t required_height) {
  ScrollBar* bar = vertical_bar_.get();
  if (bar == nullptr)
    return;
  const Rect padding = GetLayout()->GetPadding();
  // The room is the box less the layout's padding. A box 300 high with 10 above and below has 280,
  // so children that need 400 overflow by 120, which becomes the scroll range.
  const int32_t content_height = rect.Height() - padding.top - padding.bottom;
  // The bar is placed from the box's outer edge with its own padding; the layout's padding does
  // not move it.
  const Rect bar_rect(rect.right - scroll_bar_padding_.right - bar->GetFixedWidth(),
                      rect.top + scroll_bar_padding_.top, rect.right - scroll_bar_padding_.right,
                      rect.bottom - scroll_bar_padding_.bottom);
  // Widened before the subtraction, because a large need less a negative room would not fit into
  // 32 bits.
  SettleScrollBar(bar, static_cast<int64_t>(required_height) - content_height, bar_rect);
}

void ScrollableBox::UpdateHorizontalScrollBar(Rect rect, int32_t required_width) {
  ScrollBar* bar = horizontal_bar_.get();
  if (bar == nullptr)
    return;
  const Rect padding = GetLayout()->GetPadding();
  const int32_t content_width = rect.Width() - padding.left - padding.right;
  const Rect bar_rect(rect.left + scroll_bar_padding_.left,
                      rect.bottom - scroll_bar_padding_.bottom - bar->GetFixedHeight(),
                      rect.right - scroll_bar_padding_.right,
                      rect.bottom - scroll_bar_padding_.bottom);
  // As for the vertical bar, a positive difference is the distance to scroll and zero or less
  // means that the content fits.
  SettleScrollBar(bar, static_cast<int64_t>(required_width) - content_width, bar_rect);
}

void ScrollableBox::SettleScrollBar(ScrollBar* bar, int64_t overflow, const Rect& bar_rect) {
  // Three outcomes are possible: an idle bar becomes active, an active one is resized, or one
  // whose content fits is reset and hidden. A change that affects the arrangement calls SetPos,
  // which comes back here, so each branch must leave the bar in a state where the nested pass
  // settles.
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();

  if (overflow > 0 && bar->GetScrollRange() == 0) {
    // The bar becomes active: lay the box out again with it.
    bar->SetScrollRange(overflow);
    if (bar->GetScrollPos() != 0)
      bar->SetScrollPos(0);
    // While this is set, the nested layout takes the resize branch even if the content now fits.
    // Without it that pass could hide the bar it was started for, and hiding would start yet
    // another layout.
    bar_update_in_progress_ = true;
    SetPos(pos_);
    // The nested layout may have destroyed the box, and the flag is a member, so it is cleared
    // only if the box is still alive.
    if (!alive.expired())
      bar_update_in_progress_ = false;
    return;
  }
  // An idle bar without overflow has nothing to update; the layout that follows hiding a bar
  // normally ends here.
  if (bar->GetScrollRange() == 0)
    return;
  if (overflow > 0 || bar_update_in_progress_) {
    bar->SetPos(bar_rect);
    // This ends the recursion. An overflow of 120 sets the range to 120 and lays out again; if the
    // nested pass also finds 120, only the bar's rectangle is updated.
    if (bar->GetScrollRange() == overflow)
      return;
    const int64_t old_position = bar->GetScrollPos();
    // Content that fits once the bar took its room has nothing to scroll:
    // the range never goes negative (nor turns a shortfall into a range).
    bar->SetScrollRange(std::max<int64_t>(overflow, 0));
    if (bar->GetScrollRange() == 0 && bar->GetScrollPos() != 0)
      bar->SetScrollPos(0);
    // A position that did not drop needs no new arrangement. If the shorter range moved the
    // position back, the code goes on to the layout at the end.
    if (bar->GetScrollPos() >= old_position)
      return;
  } else {
    // The content fits: back to the start, and the bar goes.
    if (bar->GetScrollPos() != 0)
      bar->SetScrollPos(0);
    if (bar->GetScrollRange() != 0) {
      // The range has to be 0 before the layout below, because ArrangeContent takes the bar's room
      // off the content for as long as the range is above 0.
      bar->SetScrollRange(0);
      bar->SetVisible(false);
      bar->SetPos(bar->GetPos());
    }
  }
  SetPos(pos_);
}

// Attributes

void ScrollableBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"vscrollbar") {
    // The other bar's present state is passed along, so setting one bar's attribute neither
    // creates nor removes the other.
    EnableScrollBar(value == L"true", horizontal_bar_ != nullptr);
  } else if (name == L"vscrollbarstyle") {
    // A style switches its bar on, even after an attribute that switched it off, so the pointer
    // used next has a bar behind it.
    EnableScrollBar(true, horizontal_bar_ != nullptr);
    vertical_bar_->ApplyAttributeList(value);
  } else if (name == L"hscrollbar") {
    EnableScrollBar(vertical_bar_ != nullptr, value == L"true");
  } else if (name == L"hscrollbarstyle") {
    EnableScrollBar(vertical_bar_ != nullptr, true);
    horizontal_bar_->ApplyAttributeList(value);
  } else if (name == L"scrollbarpadding") {
    RECT padding = ParseFourInts(value);
    DpiManager::GetInstance()->ScaleRect(&padding);
    scroll_bar_padding_ = Rect(padding);
  } else if (name == L"vscrollunit") {
    // Text that does not start with a number parses as 0, which makes a default line step move by
    // nothing.
    vertical_unit_ = DpiManager::GetInstance()->ScaleInt(std::wcstol(value.c_str(), nullptr, 10));
  } else if (name == L"hscrollunit") {
    horizontal_unit_ = DpiManager::GetInstance()->ScaleInt(std::wcstol(value.c_str(), nullptr, 10));
  } else if (name == L"scrollbarfloat") {
    // No layout is started here; ArrangeContent reads the value the next time it runs.
    scroll_bar_float_ = value == L"true";
  } else if (name == L"holdend") {
    hold_end_ = value == L"true";
  } else {
    Box::SetAttribute(name, value);
  }
}

// Painting

void ScrollableBox::PaintChildren(IRenderContext* context, const Rect& rect) {
  if (!rect.Intersects(pos_))
    return;
  for (Control* child : items()) {
    if (!child->IsVisible())
      continue;
    // Floating children get the caller's rectangle with the origin unshifted and without this
    // box's content clip.
    if (child->IsFloat()) {
      child->PaintBlended(context, rect);
      continue;
    }
    const Size scroll = GetScrollPos();
    const Rect content = GetContentRect();
    // The clip is set and removed around each scrolled child, not around the loop, so that
    // floating children between them stay unclipped.
    if (clip_)
      context->SetClip(content);
    Rect child_rect = content;
    // The visible part expressed in content coordinates: a content rectangle from 100 to 400 at
    // scroll position 50 becomes 150 to 450. The render offset of a running slide is included here
    // but not in the origin shift.
    child_rect.Offset(scroll.width + render_offset_.x, scroll.height + render_offset_.y);
    const Point old_origin = context->OffsetWindowOrg(Point{scroll.width, scroll.height});
    child->PaintBlended(context, child_rect);
    // The origin must be back before the next child and the bars, since floating children and bars
    // are painted in unshifted coordinates.
    context->SetWindowOrg(old_origin);
    if (clip_)
      context->ClearClip();
  }
  // The bars come after the children so that they lie on top of them.
  if (horizontal_bar_ && horizontal_bar_->IsVisible())
    horizontal_bar_->PaintBlended(context, rect);
  if (vertical_bar_ && vertical_bar_->IsVisible())
    vertical_bar_->PaintBlended(context, rect);
  if (g_first_paint_pass_pending) {
    // Cleared before the pass runs, and shared by all scrollable boxes, so other boxes get their
    // first pass when their position changes.
    g_first_paint_pass_pending = false;
    RunImageVisibilityPass(true);
  }
}

void ScrollableBox::RunImageVisibilityPass(bool forward) {
  const Size scroll = GetScrollPos();
  Rect band = GetPos(true);
  // A box from 0 to 300 at scroll position 1000 shows 1000 to 1300; with the margin the band is
  // 270 to 2030. Only the vertical direction is widened.
  band.Offset(scroll.width + render_offset_.x, scroll.height + render_offset_.y);
  band.top -= kImageBandMargin;
  band.bottom += kImageBandMargin;
  // A copy is walked, so a change to the child list during the pass cannot invalidate the
  // iteration.
  const std::vector<Control*> children = items();
  auto visit = [&band](Control* child) {
    // Hidden and floating children are passed over entirely: their images are neither loaded nor
    // released.
    if (!child->IsVisible() || child->IsFloat())
      return;
    if (child->GetPos().Intersects(band))
      child->LoadBackgroundImage();
    else
      child->ReleaseRenderCache();
  };
  if (forward) {
    for (Control* child : children)
      visit(child);
  } else {
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      visit(*it);
  }
}

void ScrollableBox::ClearImageCache() {
  Box::ClearImageCache();
  if (horizontal_bar_)
    horizontal_bar_->ClearImageCache();
  if (vertical_bar_)
    vertical_bar_->ClearImageCache();
}

// Finding and the pointer

Control* ScrollableBox::FindControl(const FindControlCallback& match,
                                    void* data,
                                    uint32_t flags,
                                    Point) {
  // The offset parameter is left unnamed because it is not used: the box works out the shift from
  // its own scroll position.
  if ((flags & kFindVisible) != 0 && !IsVisible())
    return nullptr;
  if ((flags & kFindEnabled) != 0 && !IsEnabled())
    return nullptr;
  const bool hit_test = (flags & kFindHitTest) != 0;
  auto find_in_bars = [&]() -> Control* {
    for (ScrollBar* bar : {vertical_bar_.get(), horizontal_bar_.get()}) {
      if (bar == nullptr)
        continue;
      if (Control* found = bar->FindControl(match, data, flags))
        return found;
    }
    return nullptr;
  };
  if (hit_test) {
    // For a hit test the data is a Point in the coordinates of this box's rectangle. A point
    // outside ends the search before the bars or children are asked.
    if (!pos_.Contains(*static_cast<const Point*>(data)))
      return nullptr;
    // With mouse input to children switched off the bars can still be hit; any other point goes to
    // the box itself.
    if (!IsMouseChildEnabled()) {
      if (Control* found = find_in_bars())
        return found;
      return Control::FindControl(match, data, flags);
    }
  }
  // The bars are asked first, at the unshifted point, because they are painted over the content
  // and do not scroll.
  if (Control* found = find_in_bars())
    return found;
  const Size scroll = GetScrollPos();
  const Point offset{scroll.width, scroll.height};
  // Only a hit test compares points, so other searches can go through the base class without
  // separate treatment of floating children.
  if (!hit_test || !IsVerticalActive())
    return Box::FindControl(match, data, flags, offset);

  // Floating children do not scroll: they are hit at the window point, and
  // never at the point shifted into content coordinates.
  const std::vector<Control*> children = items();
  auto visit_float = [&](Control* child) -> Control* {
    return child->IsFloat() ? child->FindControl(match, data, flags) : nullptr;
  };
  // Children are painted in list order, so the last one lies on top and a top-first search walks
  // backwards.
  if ((flags & kFindTopFirst) != 0) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (Control* found = visit_float(*it))
        return found;
    }
  } else {
    for (Control* child : children) {
      if (Control* found = visit_float(child))
        return found;
    }
  }
  // Climbs from the candidate to the direct child of this box that contains it and rejects the
  // candidate if that child floats, so controls nested inside a floating child are left out too.
  // For the box itself the climb ends at null and the caller's match decides.
  const FindControlCallback skip_floats = [this, &match](Control* control, void* match_data) {
    Control* walk = control;
    while (walk != nullptr && walk->GetParent() != this)
      walk = walk->GetParent();
    if (walk != nullptr && walk->IsFloat())
      return static_cast<Control*>(nullptr);
    return match(control, match_data);
  };
  return Box::FindControl(skip_floats, data, flags, offset);
}

bool ScrollableBox::OnMouseEnter(EventArgs* args) {
  if (!Control::OnMouseEnter(args))
    return false;
  for (ScrollBar* bar : {vertical_bar_.get(), horizontal_bar_.get()}) {
    // An idle or disabled bar stays as it is, and one that does not hide by itself needs no
    // showing.
    if (bar != nullptr && bar->GetScrollRange() > 0 && bar->IsEnabled() && bar->IsAutoHide())
      bar->SetVisibleAnimated(true);
  }
  return true;
}

bool ScrollableBox::OnMouseLeave(EventArgs* args) {
  if (!Control::OnMouseLeave(args))
    return false;
  for (ScrollBar* bar : {vertical_bar_.get(), horizontal_bar_.get()}) {
    // A thumb in another state than normal, such as one being dragged while the pointer is outside
    // the box, keeps its bar shown.
    if (bar != nullptr && bar->GetScrollRange() > 0 && bar->IsEnabled() && bar->IsAutoHide() &&
        bar->GetThumbState() == kControlStateNormal) {
      bar->SetVisibleAnimated(false);
    }
  }
  return true;
}

}  // namespace ui
