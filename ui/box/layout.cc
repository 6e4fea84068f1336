#include "ui/box/layout.h"

#include <algorithm>
#include <cwchar>

#include "ui/box/box.h"
#include "ui/box/saturated.h"
#include "ui/control/button.h"
#include "ui/control/control.h"
#include "ui/control/label.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/image_descriptor.h"

namespace ui {

bool HasLeftOwner(const Control* child, const Box* owner) {
  return owner != nullptr && child->GetParent() != owner;
}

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
  const int32_t left = SaturatedSum({rect.left, m.left});
  const int32_t top = SaturatedSum({rect.top, m.top});
  const int32_t right = SaturatedSum({rect.right, -int64_t{m.right}});
  const int32_t bottom = SaturatedSum({rect.bottom, -int64_t{m.bottom}});
  const Size available{SaturatedSum({right, -int64_t{left}}), SaturatedSum({bottom, -int64_t{top}})};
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
      pos.left = SaturatedSum({right, -int64_t{size.width}});
      break;
    case kHorAlignCenter:
      pos.left = Saturated(left + (int64_t{right} - size.width - left) / 2);
      break;
    default:
      pos.left = 0;
      break;
  }
  pos.right =
      child->GetHorAlignType() <= kHorAlignRight ? SaturatedSum({pos.left, size.width}) : 0;
  switch (child->GetVerAlignType()) {
    case kVerAlignTop:
      pos.top = top;
      break;
    case kVerAlignBottom:
      pos.top = SaturatedSum({bottom, -int64_t{size.height}});
      break;
    case kVerAlignCenter:
      pos.top = Saturated(top + (int64_t{bottom} - size.height - top) / 2);
      break;
    default:
      pos.top = 0;
      break;
  }
  pos.bottom =
      child->GetVerAlignType() <= kVerAlignBottom ? SaturatedSum({pos.top, size.height}) : 0;
  child->SetPos(pos);
  return size;
}

Size Layout::ArrangeChildren(const std::vector<Control*>& children, Rect rect) {
  Size needed;
  for (Control* child : children) {
    if (HasLeftOwner(child, owner_) || !child->IsVisible())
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
    result.width =
        std::max(result.width, SaturatedSum({ClampChildWidth(child, size.width), m.left, m.right}));
    result.height = std::max(result.height,
                             SaturatedSum({ClampChildHeight(child, size.height), m.top, m.bottom}));
  }
  result.width = SaturatedSum({result.width, padding_.left, padding_.right});
  result.height = SaturatedSum({result.height, padding_.top, padding_.bottom});
  return result;
}

namespace {

// One direction of a stacking layout: "main" runs along the stack (down in
// a VLayout, right in an HLayout), "cross" across it. The vertical and the
// horizontal layout are one arithmetic read through one of these.
struct StackAxis {
  bool vertical;

  int32_t Main(Size s) const { return vertical ? s.height : s.width; }
  int32_t Cross(Size s) const { return vertical ? s.width : s.height; }
  Size MakeSize(int32_t main, int32_t cross) const {
    return vertical ? Size{cross, main} : Size{main, cross};
  }
  int32_t MainLead(const Rect& r) const { return vertical ? r.top : r.left; }
  int32_t MainTrail(const Rect& r) const { return vertical ? r.bottom : r.right; }
  int32_t CrossLead(const Rect& r) const { return vertical ? r.left : r.top; }
  int32_t CrossTrail(const Rect& r) const { return vertical ? r.right : r.bottom; }
  Rect MakeRect(int32_t main_lead,
                int32_t cross_lead,
                int32_t main_trail,
                int32_t cross_trail) const {
    return vertical ? Rect(cross_lead, main_lead, cross_trail, main_trail)
                    : Rect(main_lead, cross_lead, main_trail, cross_trail);
  }
  int32_t ClampMain(const Control* child, int32_t length) const {
    return vertical ? ClampChildHeight(child, length) : ClampChildWidth(child, length);
  }
  int32_t ClampCross(const Control* child, int32_t length) const {
    return vertical ? ClampChildWidth(child, length) : ClampChildHeight(child, length);
  }
  // The child's alignment across the stack: kHorAlign* in a VLayout,
  // kVerAlign* in an HLayout (both 0 start, 1 centre, 2 end).
  int32_t CrossAlign(const Control* child) const {
    return vertical ? static_cast<int32_t>(child->GetHorAlignType())
                    : static_cast<int32_t>(child->GetVerAlignType());
  }
};

constexpr int32_t kAlignStart = 0;
constexpr int32_t kAlignCentre = 1;
constexpr int32_t kAlignEnd = 2;
static_assert(kHorAlignLeft == kAlignStart && kVerAlignTop == kAlignStart &&
                  kHorAlignCenter == kAlignCentre && kVerAlignCenter == kAlignCentre &&
                  kHorAlignRight == kAlignEnd && kVerAlignBottom == kAlignEnd,
              "the stack reads both alignments by one number");

// A text label that sizes its width to its text: in a row it gives way to
// the controls beside it, so that a long text (a translation, a title from
// an update) cannot push buttons out of their window. Buttons keep their
// size: they are what must stay reachable.
bool GivesWayInRow(Control* child, const StackAxis& axis) {
  return !axis.vertical && child->GetFixedWidth() == kSizeAuto &&
         dynamic_cast<Label*>(child) != nullptr && dynamic_cast<Button*>(child) == nullptr;
}

// Stacks the flowing children along the axis: stretching ones share what the
// fixed ones leave (the remainder a pixel each to the first), each placed
// across by its alignment; floating children are placed against `rect`.
// When a row's children need more than its length, its labels that give
// way (GivesWayInRow) share only what the others leave, the first taking
// its text's width first; their texts end in an ellipsis where the room ends.
Size ArrangeStack(const std::vector<Control*>& children,
                  Rect rect,
                  int32_t child_margin,
                  const StackAxis& axis,
                  const Box* owner) {
  const Size room{rect.Width(), rect.Height()};
  const int32_t length = axis.Main(room);
  const int32_t breadth = axis.Cross(room);
  int64_t fixed_total = 0;
  int64_t giving_total = 0;
  int32_t stretch_count = 0;
  int32_t flow_count = 0;
  for (Control* child : children) {
    if (!child->IsVisible() || child->IsFloat())
      continue;
    ++flow_count;
    const Size size = child->MeasureSize(room);
    const Rect m = child->GetMargin();
    if (axis.Main(size) == kSizeStretch) {
      ++stretch_count;
      fixed_total += int64_t{axis.MainLead(m)} + axis.MainTrail(m);
    } else {
      const int32_t along = axis.ClampMain(child, axis.Main(size));
      fixed_total += int64_t{along} + axis.MainLead(m) + axis.MainTrail(m);
      if (GivesWayInRow(child, axis))
        giving_total += along;
    }
  }
  if (flow_count >= 1)
    fixed_total += int64_t{flow_count - 1} * child_margin;
  // What the labels that give way may take together.
  int64_t giving_room = giving_total;
  if (giving_total > 0 && fixed_total > length) {
    giving_room = std::max<int64_t>(0, giving_total - (fixed_total - length));
    fixed_total -= giving_total - giving_room;
  }
  const int32_t expand =
      stretch_count >= 1
          ? Saturated(std::max<int64_t>(0, (int64_t{length} - fixed_total) / stretch_count))
          : 0;
  int64_t remainder = int64_t{length} - int64_t{expand} * stretch_count - fixed_total;

  int64_t cursor = axis.MainLead(rect);
  int64_t remaining = length;
  int64_t needed_main = 0;
  int32_t needed_cross = 0;
  for (Control* child : children) {
    if (HasLeftOwner(child, owner) || !child->IsVisible())
      continue;
    if (child->IsFloat()) {
      Layout::PlaceFloatingChild(child, rect);
      continue;
    }
    const Rect m = child->GetMargin();
    remaining -= axis.MainLead(m);
    const Size size = child->MeasureSize(axis.MakeSize(Saturated(remaining), breadth));
    int32_t along = axis.Main(size);
    if (along == kSizeStretch) {
      along = expand;
      if (remainder > 0) {
        along += 1;
        --remainder;
      }
    }
    along = axis.ClampMain(child, along);
    if (along != kSizeStretch && GivesWayInRow(child, axis)) {
      along = Saturated(std::max<int64_t>(0, std::min<int64_t>(along, giving_room)));
      giving_room -= along;
    }
    int32_t across = axis.Cross(size);
    if (across == kSizeStretch)
      across = SaturatedSum({breadth, -int64_t{axis.CrossLead(m)}, -int64_t{axis.CrossTrail(m)}});
    if (across < 0)
      across = 0;
    across = axis.ClampCross(child, across);

    int32_t cross_lead = 0;
    int32_t cross_trail = 0;
    switch (axis.CrossAlign(child)) {
      case kAlignStart:
        cross_lead = SaturatedSum({axis.CrossLead(rect), axis.CrossLead(m)});
        cross_trail = SaturatedSum({cross_lead, across});
        break;
      case kAlignEnd:
        cross_lead = SaturatedSum(
            {axis.CrossTrail(rect), -int64_t{axis.CrossTrail(m)}, -int64_t{across}});
        cross_trail = SaturatedSum({cross_lead, across});
        break;
      case kAlignCentre:
        cross_lead = Saturated(
            axis.CrossLead(rect) +
            (int64_t{breadth} + axis.CrossLead(m) - axis.CrossTrail(m) - across) / 2);
        cross_trail = SaturatedSum({cross_lead, across});
        break;
      default:
        break;
    }
    const int32_t lead = SaturatedSum({cursor, axis.MainLead(m)});
    child->SetPos(axis.MakeRect(lead, cross_lead, SaturatedSum({lead, along}), cross_trail));
    cursor += int64_t{axis.MainLead(m)} + along + axis.MainTrail(m) + child_margin;
    remaining -= int64_t{along} + axis.MainTrail(m) + child_margin;
    needed_main += int64_t{axis.MainLead(m)} + along + axis.MainTrail(m);
    needed_cross = std::max(needed_cross, across);
  }
  if (flow_count >= 1)
    needed_main += int64_t{flow_count - 1} * child_margin;
  return axis.MakeSize(Saturated(needed_main), needed_cross);
}

// The room the flowing children need stacked along the axis, padding
// included. A row measures each child in the room the ones before it leave,
// as ArrangeStack places it: a text that wraps there (a link at the end of a
// row too long for it) makes the row as tall as its lines.
Size MeasureStack(const std::vector<Control*>& children,
                  Size available,
                  int32_t child_margin,
                  const Rect& padding,
                  const StackAxis& axis) {
  int64_t main = 0;
  int32_t cross = 0;
  int32_t count = 0;
  // What a row leaves its next child; a column gives each child all of it.
  int64_t remaining = axis.Main(available);
  for (Control* child : children) {
    if (!child->IsVisible() || child->IsFloat())
      continue;
    ++count;
    const Rect m = child->GetMargin();
    Size room = available;
    if (!axis.vertical && available.width >= 0) {
      remaining -= axis.MainLead(m);
      room.width = Saturated(std::max<int64_t>(0, remaining));
    }
    const Size size = child->MeasureSize(room);
    cross = std::max(cross, SaturatedSum({axis.ClampCross(child, axis.Cross(size)),
                                          axis.CrossLead(m), axis.CrossTrail(m)}));
    const int32_t along = axis.ClampMain(child, axis.Main(size));
    main += int64_t{along} + axis.MainLead(m) + axis.MainTrail(m);
    if (along >= 0)
      remaining -= int64_t{along} + axis.MainTrail(m) + child_margin;
  }
  if (count >= 2)
    main += int64_t{count - 1} * child_margin;
  Size result = axis.MakeSize(Saturated(main), cross);
  result.width = SaturatedSum({result.width, padding.left, padding.right});
  result.height = SaturatedSum({result.height, padding.top, padding.bottom});
  return result;
}

}  // namespace

// VLayout

Size VLayout::ArrangeChildren(const std::vector<Control*>& children, Rect rect) {
  return ArrangeStack(children, rect, child_margin_, StackAxis{true}, owner_);
}

Size VLayout::MeasureChildren(const std::vector<Control*>& children, Size available) {
  return MeasureStack(children, available, child_margin_, padding_, StackAxis{true});
}

// HLayout

Size HLayout::ArrangeChildren(const std::vector<Control*>& children, Rect rect) {
  return ArrangeStack(children, rect, child_margin_, StackAxis{false}, owner_);
}

Size HLayout::MeasureChildren(const std::vector<Control*>& children, Size available) {
  return MeasureStack(children, available, child_margin_, padding_, StackAxis{false});
}

}  // namespace ui
