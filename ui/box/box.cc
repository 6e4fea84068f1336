/*
 * Keeps an ordered list of child controls and passes binding, visibility, enablement, events and
 * cache calls between them and the surrounding tree. Measuring and placing go to the owned layout,
 * which receives the child list and calls back into each child. Position changes and event
 * handlers can run code that edits the list or destroys the box, so those paths walk copies and
 * check a weak flag before touching members again. Removal takes a child out of the list first and
 * then decides when it is deleted, depending on the window, the delayed setting and a running
 * layout pass.
 */
#include "ui/box/box.h"

#include <algorithm>
#include <utility>

#include "ui/box/list_container_element.h"
#include "ui/box/saturated.h"
#include "ui/core/test_seam.h"
#include "ui/core/window.h"

namespace ui {

// A null argument becomes a base Layout, so later code uses layout_ without a null check. The
// layout needs its owner in order to ask for a relayout when its padding or child margin changes.
Box::Box(Layout* layout) : layout_(layout != nullptr ? layout : new Layout()) {
  layout_->SetOwner(this);
}

Box::~Box() {
  // Children go now, not through the window's queue: the box that would
  // forget them is going.
  std::vector<Control*> children;
  // The list is emptied before the first child goes, so a lookup made while a child is being
  // destroyed finds no pointer to one already deleted.
  children.swap(items_);
  for (Control* child : children) {
    if (auto_destroy_)
      delete child;
    else
      child->SetWindowAndParent(window_, nullptr, false);
  }
}

VBox::VBox() : Box(new VLayout()) {}
HBox::HBox() : Box(new HLayout()) {}

// Children are bound before the box itself. The loop walks the live list, so binding a child must
// not add to or remove from this box's own items.
void Box::SetWindowAndParent(Window* window, Box* parent, bool init) {
  for (Control* child : items_)
    child->SetWindowAndParent(window, this, init);
  Control::SetWindowAndParent(window, parent, init);
}

Size Box::MeasureSize(Size available) {
  Size size{fixed_width_, fixed_height_};
  if (size.width != kSizeAuto && size.height != kSizeAuto)
    return size;
  // The cached size is not keyed by `available`: until needs_measure_ is set again, a call with a
  // different room gets the earlier answer.
  if (!needs_measure_)
    return measured_size_;
  const Rect padding = layout_->GetPadding();
  // Padding comes off the room here, and MeasureChildren adds it back to its result, so the size
  // taken from it below is already the outer size of the box.
  available.width = SaturatedShrink(available.width, padding.left, padding.right);
  available.height = SaturatedShrink(available.height, padding.top, padding.bottom);
  const Size children = layout_->MeasureChildren(items_, available);
  needs_measure_ = false;
  if (size.width == kSizeAuto)
    size.width = children.width;
  if (size.height == kSizeAuto)
    size.height = children.height;
  // A visible auto-sized child that still wants measuring means this result is provisional.
  // Setting the flag again makes the next call measure afresh instead of answering from the cache.
  for (Control* child : items_) {
    if (child->IsVisible() && child->NeedsMeasure() &&
        (child->GetFixedWidth() == kSizeAuto || child->GetFixedHeight() == kSizeAuto)) {
      needs_measure_ = true;
      break;
    }
  }
  measured_size_ = size;
  return size;
}

void Box::SetPos(Rect rect) {
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  Control::SetPos(rect);
  // Control::SetPos may end in the destruction of this box, so the flag has to be tested before
  // items_ is read.
  if (alive.expired() || items_.empty())
    return;
  ArrangeItems(Box::GetContentRect());
}

Size Box::ArrangeItems(Rect rect) {
  // The layout walks a copy: a position-event handler may add or remove
  // siblings meanwhile. A child removed during the pass stays alive
  // (detached, skipped by the layout) until the pass ends.
  const std::vector<Control*> children = items_;
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  ++arranging_;
  const Size size = layout_->ArrangeChildren(children, rect);
  if (alive.expired())
    return Size();
  // Only the outermost pass frees the removed children. An inner pass that cleared them would
  // leave dangling pointers in the copy an outer pass is still walking.
  if (--arranging_ == 0)
    removed_while_arranging_.clear();
  return size;
}

void Box::SetInheritedVisible(bool visible) {
  Control::SetInheritedVisible(visible);
  // Read back after the base call: children follow the visibility the box ended up with, not the
  // argument.
  const bool mine = IsVisible();
  for (Control* child : items_)
    child->SetInheritedVisible(mine);
}

void Box::SetVisible(bool visible) {
  Control::SetVisible(visible);
  const bool mine = IsVisible();
  for (Control* child : items_)
    child->SetInheritedVisible(mine);
}

void Box::SetEnabled(bool enabled) {
  // An unchanged value stops here and leaves the children alone. A real change is pushed to each
  // child, so one that was disabled individually also gets SetEnabled(true) when the box is
  // enabled again.
  if (enabled == enabled_)
    return;
  Control::SetEnabled(enabled);
  for (Control* child : items_)
    child->SetEnabled(enabled);
  if (!items_.empty())
    Invalidate();
}

Rect Box::GetContentRect() const {
  return SaturatedInset(GetPos(true), layout_->GetPadding());
}

bool Box::GetContentScroll(Point*, bool*) const {
  return false;
}

// `data` is a Point only with kFindHitTest; otherwise it is passed through untouched for the
// callback. `offset` shifts the point for the children of this box alone, since each child is
// called with a zero offset.
Control* Box::FindControl(const FindControlCallback& match,
                          void* data,
                          uint32_t flags,
                          Point offset) {
  if ((flags & kFindVisible) != 0 && !IsVisible())
    return nullptr;
  if ((flags & kFindEnabled) != 0 && !IsEnabled())
    return nullptr;
  const bool hit_test = (flags & kFindHitTest) != 0;
  const Point* point = static_cast<const Point*>(data);
  if (hit_test) {
    if (!pos_.Contains(*point))
      return nullptr;
    // With mouse children off the box answers hit tests for itself. Other searches, such as those
    // by name, still descend.
    if (!mouse_child_)
      return Control::FindControl(match, data, flags);
  }
  const bool me_first = (flags & kFindMeFirst) != 0;
  if (me_first) {
    if (Control* found = Control::FindControl(match, data, flags))
      return found;
  }
  const Rect content = GetContentRect();
  Point shifted;
  // The box's own bounds and content area are tested with the unshifted point. With point (10, 20)
  // and offset (0, 100), children are searched at (10, 120) while the content test uses (10, 20).
  if (hit_test)
    shifted = Point{point->x + offset.x, point->y + offset.y};
  void* child_data = hit_test ? static_cast<void*>(&shifted) : data;
  // The list may change under a match callback: walk a copy.
  const std::vector<Control*> children = items_;
  auto visit = [&](Control* child) -> Control* {
    Control* found = child->FindControl(match, child_data, flags, Point());
    if (found == nullptr)
      return nullptr;
    // A hit outside the content area, for instance over the padding, is dropped unless the control
    // found is floating; the search then goes on to the next child.
    if (!hit_test || found->IsFloat() || content.Contains(*point))
      return found;
    return nullptr;
  };
  // Later children are painted over earlier ones, so walking backwards meets the topmost first.
  if ((flags & kFindTopFirst) != 0) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (Control* found = visit(*it))
        return found;
    }
  } else {
    for (Control* child : children) {
      if (Control* found = visit(child))
        return found;
    }
  }
  if (me_first)
    return nullptr;
  return Control::FindControl(match, data, flags);
}

void Box::DispatchEvent(EventArgs* args) {
  // Event types up to this one skip every attached handler list and go straight to HandleEvent.
  if (args->type <= kEvInnerKillFocus) {
    HandleEvent(args);
    return;
  }
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  bool result = true;
  // Runs one list over a copy; false when the box went meanwhile.
  auto run = [&](const EventMap& map, EventType type) {
    auto found = map.find(type);
    if (found != map.end()) {
      // The list is copied because a handler may attach others or destroy the box, and the map
      // with it. `result` keeps what the last list run returned, so a kEvAll list overrides the
      // answer of the list for the specific type.
      EventHandlerList handlers = found->second;
      result = handlers.Invoke(args);
    }
    return !alive.expired();
  };
  if (args->sender == this) {
    // Scripts and tests read what a box delivered (a list's selection, an
    // element's click) from the test seam, as they do a control's.
    TestSeam::NoteEvent(this, args->type);
    if (!run(code_events_, args->type) || !run(code_events_, kEvAll))
      return;
    if (result && (!run(xml_events_, args->type) || !run(xml_events_, kEvAll)))
      return;
  }
  // Bubbled handlers run for the box's own events as well as those from children. The code list
  // runs even when `result` is already false; the XML list and HandleEvent need it true.
  if (!run(code_bubbled_events_, args->type) || !run(code_bubbled_events_, kEvAll))
    return;
  if (result && (!run(xml_bubbled_events_, args->type) || !run(xml_bubbled_events_, kEvAll)))
    return;
  if (result)
    HandleEvent(args);
}

void Box::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (layout_->SetAttribute(name, value))
    return;
  // Only the exact text "true" switches this on; any other value switches it off.
  if (name == L"mousechild")
    SetMouseChildEnabled(value == L"true");
  else
    Control::SetAttribute(name, value);
}

void Box::PaintChildren(IRenderContext* context, const Rect& rect) {
  if (!rect.Intersects(pos_))
    return;
  for (Control* child : items_) {
    if (child->IsVisible())
      child->PaintBlended(context, rect);
  }
}

void Box::LoadBackgroundImage() {
  Control::LoadBackgroundImage();
  for (Control* child : items_)
    child->LoadBackgroundImage();
}

void Box::ReleaseRenderCache() {
  Control::ReleaseRenderCache();
  for (Control* child : items_)
    child->ReleaseRenderCache();
}

void Box::ClearImageCache() {
  Control::ClearImageCache();
  for (Control* child : items_)
    child->ClearImageCache();
}

int32_t Box::FindSelectableIndex(int32_t start, bool forward) const {
  // The box's own children, whatever the box: a list element is
  // selectable in any container that holds it.
  const int32_t count = static_cast<int32_t>(items_.size());
  if (count == 0)
    return -1;
  // With 5 children, a start of 9 becomes 4 and a start of -3 becomes 0.
  start = std::max(0, std::min(start, count - 1));
  auto selectable = [this](int32_t index) {
    Control* item = items_[static_cast<size_t>(index)];
    return dynamic_cast<const ListContainerElement*>(item) != nullptr && item->IsVisible() &&
           item->IsEnabled();
  };
  if (forward) {
    for (int32_t i = start; i < count; ++i) {
      if (selectable(i))
        return i;
    }
    return -1;
  }
  for (int32_t i = start; i >= 0; --i) {
    if (selectable(i))
      return i;
  }
  // Nothing at or before `start` qualified, so this finds the nearest one after it: if only child
  // 3 is selectable, a backward search from 1 returns 3.
  for (int32_t i = 0; i < count; ++i) {
    if (selectable(i))
      return i;
  }
  return -1;
}

Control* Box::GetItemAt(size_t index) const {
  return index < items_.size() ? items_[index] : nullptr;
}

int32_t Box::GetItemIndex(Control* control) const {
  auto found = std::find(items_.begin(), items_.end(), control);
  return found != items_.end() ? static_cast<int32_t>(found - items_.begin()) : -1;
}

bool Box::SetItemIndex(Control* control, size_t index) {
  if (index >= items_.size())
    return false;
  auto found = std::find(items_.begin(), items_.end(), control);
  if (found == items_.end())
    return false;
  Relayout();
  items_.erase(found);
  // `index` is the final position, counted after the erase. Moving A to 2 in [A, B, C] leaves [B,
  // C], and inserting at 2 gives [B, C, A]. The bound checked above keeps this at or before the
  // end.
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), control);
  return true;
}

bool Box::Add(Control* control) {
  return AddAt(control, items_.size());
}

bool Box::AddAt(Control* control, size_t index) {
  // A control is never owned twice: one already in a box is refused.
  if (control == nullptr || index > items_.size() || control->GetParent() != nullptr ||
      control == this || GetItemIndex(control) >= 0) {
    return false;
  }
  // Binding happens before the insertion below, so while the control initialises, this box does
  // not list it yet.
  if (window_ != nullptr) {
    control->SetWindowAndParent(window_, this, true);
    // Flags of 0 filter out nothing, so hidden and disabled controls in the new subtree are
    // offered to the callback too.
    control->FindControl(Window::RegisterNameCallback, window_, 0);
  } else {
    // Without a window the child knows its box but is not initialised: the
    // subtree is bound, and initialised once, when the box gets its window.
    control->SetWindowAndParent(nullptr, this, false);
  }
  if (IsVisible())
    Relayout();
  else
    control->SetInheritedVisible(false);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), control);
  return true;
}

// The caller must already have taken `control` out of items_. With auto destroy off nothing is
// deleted and the caller does the detaching.
void Box::DisposeChild(Control* control) {
  if (!auto_destroy_)
    return;
  if (delayed_destroy_ && window_ != nullptr) {
    control->SetWindowAndParent(window_, nullptr, false);
    window_->QueueControlDeletion(control);
  } else if (arranging_ > 0) {
    // Clearing the parent is what makes the running layout skip this child, which is still in its
    // copied list.
    control->SetWindowAndParent(window_, nullptr, false);
    removed_while_arranging_.emplace_back(control);
  } else {
    delete control;
  }
}

bool Box::Remove(Control* control) {
  auto found = std::find(items_.begin(), items_.end(), control);
  if (control == nullptr || found == items_.end())
    return false;
  Relayout();
  items_.erase(found);
  if (!auto_destroy_)
    control->SetWindowAndParent(window_, nullptr, false);
  DisposeChild(control);
  return true;
}

bool Box::RemoveAt(size_t index) {
  Control* control = GetItemAt(index);
  // The qualified call runs this class's Remove even when a derived box overrides it.
  return control != nullptr && Box::Remove(control);
}

void Box::RemoveAll() {
  std::vector<Control*> children;
  // Disposal works on a local list, so the box already counts as empty while its children are
  // detached or deleted.
  children.swap(items_);
  for (Control* child : children) {
    if (!auto_destroy_)
      child->SetWindowAndParent(window_, nullptr, false);
    DisposeChild(child);
  }
  Relayout();
}

void Box::ReplaceLayout(Layout* layout) {
  // Resetting to the pointer already held would delete the layout in use, so that case is ignored
  // along with null.
  if (layout == nullptr || layout == layout_.get())
    return;
  layout_.reset(layout);
  layout_->SetOwner(this);
}

void Box::SwapItems(Control* first, Control* second) {
  auto a = std::find(items_.begin(), items_.end(), first);
  auto b = std::find(items_.begin(), items_.end(), second);
  if (a == items_.end() || b == items_.end())
    return;
  // Swapping list positions changes the painting and hit-test order as well as the place in the
  // layout.
  std::iter_swap(a, b);
  Relayout();
}

void Box::AttachBubbledEvent(EventType type, EventCallback handler) {
  code_bubbled_events_[type].Add(std::move(handler));
}

void Box::AttachXmlBubbledEvent(EventType type, EventCallback handler) {
  xml_bubbled_events_[type].Add(std::move(handler));
}

}  // namespace ui
