#include "ui/box/virtual_list_box.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "ui/control/scroll_bar.h"
#include "ui/core/event_type.h"

namespace ui {

std::vector<VirtualPlacement> PlanVirtualFullPlacement(int32_t scroll_y,
                                                       int32_t height,
                                                       int32_t element_height,
                                                       int32_t elements) {
  std::vector<VirtualPlacement> rows;
  if (element_height <= 0 || elements <= 0)
    return rows;
  const int32_t first = scroll_y / element_height;
  const int32_t above = elements - height / element_height - 1;
  if (above < 0)
    return rows;
  for (int32_t j = 0; j < elements; ++j) {
    const int32_t item = first - above + j;
    rows.push_back(VirtualPlacement{j, item, item * element_height});
  }
  return rows;
}

std::vector<VirtualPlacement> PlanVirtualDownwardPlacement(int32_t scroll_y,
                                                           int32_t element_height,
                                                           int32_t elements) {
  std::vector<VirtualPlacement> rows;
  if (element_height <= 0)
    return rows;
  const int32_t first = scroll_y / element_height;
  for (int32_t k = 0; k < elements; ++k)
    rows.push_back(VirtualPlacement{k, first + k, (first + k) * element_height});
  return rows;
}

Size VirtualLayout::ArrangeChildren(const std::vector<Control*>& children, Rect rect) {
  auto* list = dynamic_cast<VirtualListBox*>(owner_);
  if (list == nullptr || !list->IsVirtual())
    return VLayout::ArrangeChildren(children, rect);
  const int64_t height =
      static_cast<int64_t>(list->GetDataCount()) * std::max(list->GetElementHeight(), 0);
  list->ReArrange(false);
  return Size{rect.Width(),
              static_cast<int32_t>(std::min<int64_t>(height, std::numeric_limits<int32_t>::max()))};
}

VirtualListBox::VirtualListBox() : ListBox(new VirtualLayout()) {}

int32_t VirtualListBox::GetDataCount() const {
  return provider_ != nullptr ? std::max(provider_->GetElementCount(), 0) : 0;
}

bool VirtualListBox::IsVirtual() const {
  return provider_ != nullptr && GetCount() < GetDataCount();
}

void VirtualListBox::SetDataProvider(VirtualListDataProvider* provider) {
  provider_ = provider;
}

void VirtualListBox::SetElementHeight(int32_t height) {
  element_height_ = height;
}

void VirtualListBox::InitElements(int32_t count) {
  element_limit_ = count;
  const int32_t make = std::min(count, GetDataCount());
  for (int32_t i = 0; i < make; ++i) {
    Control* element = provider_->CreateElement();
    if (element == nullptr || !Add(element))
      continue;
    FillElementAt(GetItemIndex(element), i);
  }
}

void VirtualListBox::Refresh() {
  const int32_t data = GetDataCount();
  const int32_t elements = GetCount();
  if (data < elements) {
    for (int32_t i = 0; i < elements - data; ++i) {
      if (!element_items_.empty())
        element_items_.erase(element_items_.begin());
      RemoveElementAt(0);
    }
  } else if (elements < data) {
    const int32_t make = std::min(element_limit_, data) - elements;
    for (int32_t i = 0; i < make; ++i) {
      Control* element = provider_->CreateElement();
      if (element != nullptr)
        Add(element);
    }
  }
  if (GetCount() >= data) {
    if (elements == element_limit_)
      ArrangeItems(pos_);
    for (int32_t i = 0; i < GetCount(); ++i)
      FillElementAt(i, i);
  } else if (data > 0) {
    ReArrange(true);
    Relayout();
  }
}

void VirtualListBox::Apply(const std::vector<VirtualPlacement>& rows) {
  const int32_t data = GetDataCount();
  for (const VirtualPlacement& row : rows) {
    Control* element = GetItemAt(static_cast<size_t>(row.element));
    if (element == nullptr)
      continue;
    element->SetPos(
        Rect(pos_.left, pos_.top + row.top, pos_.right, pos_.top + row.top + element_height_));
    if (row.item >= 0 && row.item < data)
      FillElementAt(row.element, row.item);
  }
}

void VirtualListBox::FillElementAt(int32_t index, int32_t item) {
  Control* element = GetItemAt(static_cast<size_t>(index));
  if (element == nullptr)
    return;
  if (element_items_.size() < static_cast<size_t>(GetCount()))
    element_items_.resize(static_cast<size_t>(GetCount()), -1);
  int32_t& shown = element_items_[static_cast<size_t>(index)];
  if (shown != item && shown != -1) {
    // Recycled: the look of the item it showed goes with that item.
    if (element->GetState() == kControlStateHot || element->GetState() == kControlStatePushed)
      element->SetState(kControlStateNormal);
    element->SetHotAlpha(0);
  }
  shown = item;
  if (GetCurSel() == index && item != selected_item_)
    SetSelectionQuietly(-1);
  else if (GetCurSel() != index && item == selected_item_ && item >= 0)
    SetSelectionQuietly(index);
  provider_->FillElement(element, item);
}

bool VirtualListBox::SelectItem(int32_t index, bool take_focus, bool trigger) {
  // Noted first: the scroll that brings the element into view may recycle
  // it, and the selection then follows the item.
  selected_item_ = index >= 0 && static_cast<size_t>(index) < element_items_.size()
                       ? element_items_[static_cast<size_t>(index)]
                       : -1;
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  const bool selected = ListBox::SelectItem(index, take_focus, trigger);
  if (!alive.expired() && !selected && GetCurSel() < 0)
    selected_item_ = -1;
  return selected;
}

void VirtualListBox::ReArrange(bool force) {
  if (provider_ == nullptr || element_height_ <= 0)
    return;
  const int32_t y = GetScrollPos().height;
  const int32_t n = GetCount();
  // Fewer elements than the view needs would leave rows uncovered and put
  // the first ones before the start: place nothing.
  if (n < pos_.Height() / element_height_ + 1)
    return;
  bool full = force;
  if (!first_placement_done_) {
    first_placement_done_ = true;
    full = true;
  }
  if (!full) {
    if (!IsVirtual() || n == 0 || pos_.Width() < 1)
      return;
    if (y < previous_scroll_) {
      // Scrolling up: nothing to do while the first element covers the top.
      if (y >= GetItemAt(0)->GetPos().top - pos_.top)
        return;
      full = true;
    } else {
      if (GetItemAt(n - 1)->GetPos().bottom - pos_.bottom - y >= 0)
        return;
      Apply(PlanVirtualDownwardPlacement(y, element_height_, n));
      return;
    }
  }
  Apply(PlanVirtualFullPlacement(y, pos_.Height(), element_height_, n));
}

void VirtualListBox::SetScrollPos(Size pos) {
  if (GetVerticalScrollBar() != nullptr)
    previous_scroll_ = static_cast<int32_t>(GetVerticalScrollBar()->GetScrollPos());
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  ListBox::SetScrollPos(pos);
  if (!alive.expired() && IsVirtual())
    ReArrange(false);
}

void VirtualListBox::SetPos(Rect rect) {
  const Rect old = pos_;
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  ListBox::SetPos(rect);
  if (!alive.expired() && rect != old && IsVirtual())
    ReArrange(true);
}

void VirtualListBox::RemoveAll() {
  // The list box's RemoveAll drops the selection.
  ListBox::RemoveAll();
  if (ScrollBar* bar = GetVerticalScrollBar()) {
    if (bar->GetScrollPos() != 0)
      bar->SetScrollPos(0);
  }
  previous_scroll_ = 0;
  first_placement_done_ = false;
  element_items_.clear();
  selected_item_ = -1;
}

void VirtualListBox::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  if (!IsMouseEnabled() && IsMouseEventType(type)) {
    if (parent_ != nullptr)
      parent_->DispatchEvent(args);
    else
      ScrollableBox::HandleEvent(args);
    return;
  }
  if (type == kEvKeyDown) {
    switch (args->key) {
      case VK_END:
        SetScrollPosY(GetScrollRange().height);
        return;
      case VK_HOME:
        SetScrollPosY(0);
        return;
      case VK_UP:
      case VK_DOWN:
        OnArrowKeyDown(args->key);
        return;
      default:
        break;
    }
  } else if (type == kEvKeyUp && (args->key == VK_UP || args->key == VK_DOWN)) {
    OnArrowKeyUp(args->key);
    return;
  }
  ListBox::HandleEvent(args);
}

}  // namespace ui
