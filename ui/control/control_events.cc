// Events of a control: the dispatch order of handlers, the default
// reactions and the state steps (normal, hot, pushed) they cause. An event
// the control does not consume climbs to its parent.
//
// Handlers may destroy the control (close the window, remove the control):
// dispatch holds only a weak reference and copies each handler list before
// running it, and returns as soon as the control is gone.
#include <windows.h>

#include <utility>

#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/core/animation_player.h"
#include "ui/core/event_type.h"
#include "ui/core/test_seam.h"
#include "ui/core/window.h"

namespace ui {

void Control::AttachEvent(EventType type, EventCallback handler) {
  code_events_[type].Add(std::move(handler));
}

void Control::AttachXmlEvent(EventType type, EventCallback handler) {
  xml_events_[type].Add(std::move(handler));
}

void Control::DetachEvent(EventType type) {
  code_events_.erase(type);
}

void Control::SendEvent(EventType type,
                        WPARAM wparam,
                        LPARAM lparam,
                        wchar_t key,
                        Point mouse_point,
                        float pressure) {
  EventArgs args;
  args.type = type;
  args.sender = this;
  args.timestamp = ::GetTickCount();
  args.mouse_point = mouse_point;
  args.key = key;
  args.wparam = wparam;
  args.lparam = lparam;
  args.pressure = pressure;
  DispatchEvent(&args);
}

// Runs the list of `type` in `map`, if any, over a copy (a handler may
// attach more or destroy the map's owner). Sets `result` only when a list
// ran.
static void InvokeHandlers(const EventMap& map, EventType type, EventArgs* args, bool* result) {
  auto found = map.find(type);
  if (found == map.end())
    return;
  EventHandlerList handlers = found->second;
  *result = handlers.Invoke(args);
}

void Control::DispatchEvent(EventArgs* args) {
  if (args->type <= kEvInnerKillFocus) {
    HandleEvent(args);
    return;
  }
  if (args->sender != this) {
    HandleEvent(args);
    return;
  }
  // Scripts and tests read what a click delivered from the test seam.
  TestSeam::NoteEvent(this, args->type);
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  bool result = true;
  InvokeHandlers(code_events_, args->type, args, &result);
  if (alive.expired())
    return;
  InvokeHandlers(code_events_, kEvAll, args, &result);
  if (alive.expired())
    return;
  if (result) {
    InvokeHandlers(xml_events_, args->type, args, &result);
    if (alive.expired())
      return;
    InvokeHandlers(xml_events_, kEvAll, args, &result);
    if (alive.expired())
      return;
  }
  if (result)
    HandleEvent(args);
}

void Control::HandleEvent(EventArgs* args) {
  auto pass_to_parent = [this, args] {
    if (parent_ != nullptr)
      parent_->DispatchEvent(args);
  };
  const EventType type = args->type;

  if (!mouse_enabled_ && IsMouseEventType(type)) {
    pass_to_parent();
    return;
  }
  if (type == kEvSetCursor) {
    switch (cursor_type_) {
      case kCursorHand:
        ::SetCursor(::LoadCursorW(nullptr, IsEnabled() ? IDC_HAND : IDC_ARROW));
        return;
      case kCursorArrow:
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return;
      case kCursorHandIbeam:
        ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
        return;
      default:
        pass_to_parent();
        return;
    }
  }
  if (type == kEvInnerSetFocus) {
    if (IsEnabled()) {
      hot_alpha_ = 255;
      state_ = kControlStateHot;
      Invalidate();
      focused_ = true;
      Invalidate();
    }
    return;
  }
  if (type == kEvInnerKillFocus) {
    if (IsEnabled()) {
      hot_alpha_ = 0;
      state_ = kControlStateNormal;
      Invalidate();
      focused_ = false;
      Invalidate();
    }
    return;
  }
  if (type == kEvInnerMenu && IsEnabled()) {
    if (menu_used_) {
      EventArgs menu;
      menu.type = kEvMenu;
      menu.sender = this;
      menu.wparam = args->wparam;
      menu.lparam = args->lparam;
      menu.mouse_point = window_ != nullptr ? window_->GetLastMousePos() : Point();
      menu.timestamp = ::GetTickCount();
      DispatchEvent(&menu);
      return;
    }
    pass_to_parent();
    return;
  }
  // Enter and leave come for the hover control and its ancestors; a
  // control reacts only when the pointer really crossed its own edge.
  if (type == kEvMouseEnter) {
    if (args->sender != this && window_ != nullptr) {
      Control* hover = window_->GetHoverControl();
      if (hover == nullptr)
        return;
      Control* walk = hover;
      while (walk != nullptr && walk != this)
        walk = walk->GetParent();
      if (walk == nullptr)
        return;
    }
    std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
    OnMouseEnter(args);
    if (!alive.expired())
      pass_to_parent();
    return;
  }
  if (type == kEvMouseLeave) {
    if (args->sender != this && window_ != nullptr && window_->GetHoverControl() != nullptr) {
      for (Control* walk = window_->GetHoverControl(); walk != nullptr; walk = walk->GetParent()) {
        if (walk == this)
          return;
      }
    }
    std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
    OnMouseLeave(args);
    if (!alive.expired())
      pass_to_parent();
    return;
  }
  if (type == kEvButtonDown || type == kEvInnerDoubleClick) {
    OnButtonDown(args);
    return;
  }
  if (type == kEvButtonUp) {
    OnButtonUp(args);
    return;
  }
  if (type == kEvPointerDown && receive_pointer_) {
    OnButtonDown(args);
    return;
  }
  if (type == kEvPointerUp && receive_pointer_) {
    OnButtonUp(args);
    return;
  }
  pass_to_parent();
}

bool Control::OnMouseEnter(EventArgs*) {
  if (!IsEnabled() || state_ != kControlStateNormal)
    return false;
  state_ = kControlStateHot;
  if (!HasHotAppearance())
    return true;
  animator_.MouseEnter();
  Invalidate();
  return true;
}

bool Control::OnMouseLeave(EventArgs*) {
  if (!IsEnabled() || state_ != kControlStateHot)
    return false;
  state_ = kControlStateNormal;
  if (!HasHotAppearance())
    return true;
  animator_.MouseLeave();
  Invalidate();
  return true;
}

bool Control::OnButtonDown(EventArgs*) {
  if (!IsEnabled())
    return false;
  state_ = kControlStatePushed;
  pressed_ = true;
  Invalidate();
  return true;
}

bool Control::OnButtonUp(EventArgs* args) {
  if (!pressed_)
    return false;
  pressed_ = false;
  animator_.MouseUp();
  Invalidate();
  if (!ContainsPoint(args->mouse_point)) {
    state_ = kControlStateNormal;
    hot_alpha_ = 0;
    return false;
  }
  if (args->type == kEvPointerUp) {
    state_ = kControlStateNormal;
    hot_alpha_ = 0;
  } else {
    state_ = kControlStateHot;
    hot_alpha_ = 255;
  }
  Activate();
  return true;
}

}  // namespace ui
