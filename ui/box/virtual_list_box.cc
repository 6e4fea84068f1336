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
    provider_->FillElement(element, i);
  }
}

void VirtualListBox::Refresh() {
  const int32_t data = GetDataCount();
  const int32_t elements = GetCount();
  if (data < elements) {
    for (int32_t i = 0; i < elements - data; ++i)
      RemoveElementAt(0);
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
      GetLayout()->ArrangeChildren(items(), pos_);
    for (int32_t i = 0; i < GetCount(); ++i)
      provider_->FillElement(GetItemAt(i), i);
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
      provider_->FillElement(element, row.item);
  }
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
