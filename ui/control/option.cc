// The option template's behaviour, instantiated here for its two bases.
#include "ui/control/option.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "ui/core/window.h"

namespace ui {
namespace {

// Deselects a member of a group through its own SetSelected.
void DeselectMember(Control* member, bool trigger_event) {
  // The group holds plain Control pointers, so the type is found by casting, and a member of
  // neither type is left as it is. For an option this runs its own override with false, a branch
  // that does not walk the group, so deselecting cannot recurse through the members.
  if (auto* check = dynamic_cast<CheckBox*>(member))
    check->SetSelected(false, trigger_event);
  else if (auto* check_box = dynamic_cast<CheckBoxBox*>(member))
    check_box->SetSelected(false, trigger_event);
}

// Looks the group up afresh on each call, since a handler may have emptied or dropped it. The
// control is only compared by address, never dereferenced.
bool IsMember(Window* window, const std::wstring& group, Control* control) {
  std::vector<Control*>* members = window->GetOptionGroup(group);
  return members && std::find(members->begin(), members->end(), control) != members->end();
}

}  // namespace

template <typename B>
OptionTemplate<B>::~OptionTemplate() {
  // Base destructors run after this body, so window_ and group_ can still be used here.
  LeaveGroup();
}

template <typename B>
void OptionTemplate<B>::SetWindow(Window* window) {
  // Leaving comes before the base call because LeaveGroup finds the old group through window_.
  if (window != this->window_)
    LeaveGroup();
  CheckBoxTemplate<B>::SetWindow(window);
}

template <typename B>
void OptionTemplate<B>::SetWindowAndParent(Window* window, Box* parent, bool init) {
  // A group of the old window must not keep a pointer it cannot follow.
  if (window != this->window_)
    LeaveGroup();
  CheckBoxTemplate<B>::SetWindowAndParent(window, parent, init);
  // A group named while there was no window was only stored in group_; this is where it is joined.
  if (init)
    JoinGroup();
}

template <typename B>
void OptionTemplate<B>::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"group")
    SetGroup(value);
  else
    CheckBoxTemplate<B>::SetAttribute(name, value);
}

template <typename B>
void OptionTemplate<B>::SetSelected(bool selected, bool trigger_event) {
  // Stored before any event goes out, so handlers already read the new state. Without a window
  // there is no group walk and no event.
  this->selected_ = selected;
  Window* window = this->window_;
  if (window != nullptr) {
    if (selected) {
      if (!group_.empty()) {
        if (std::vector<Control*>* members = window->GetOptionGroup(group_)) {
          // Handlers of the members' events may add, remove or destroy
          // members, or this option: walk a copy, each member held weakly.
          std::vector<std::pair<Control*, std::weak_ptr<pbase::WeakFlag>>> walk;
          for (Control* member : *members) {
            if (member != this)
              walk.emplace_back(member, member->GetWeakFlag());
          }
          std::weak_ptr<pbase::WeakFlag> alive = this->GetWeakFlag();
          // A copy, since a handler may change group_ or destroy this option while the walk still
          // needs the name.
          const std::wstring group = group_;
          for (const auto& member : walk) {
            // The weak flag is tested first, as the address of a destroyed member could belong to
            // a new control by now. IsMember then catches a member that is alive but has left.
            if (member.second.expired() || !IsMember(window, group, member.first))
              continue;
            DeselectMember(member.first, trigger_event);
            if (alive.expired())
              return;
          }
        }
      }
      // After a false result no member of this object is touched, not even through Invalidate.
      if (trigger_event && !this->SendSelectEvent(true))
        return;
    } else if (!this->SendSelectEvent(false)) {
      return;
    }
  }
  this->Invalidate();
}

template <typename B>
void OptionTemplate<B>::Activate() {
  if (!this->CanActivate())
    return;
  std::weak_ptr<pbase::WeakFlag> alive = this->GetWeakFlag();
  LabelTemplate<B>::Activate();
  // Click handlers run inside the label's Activate and may destroy the option or change what
  // CanActivate answers, so both are asked again.
  if (!alive.expired() && this->CanActivate())
    SetSelected(true, true);
}

template <typename B>
void OptionTemplate<B>::SetGroup(const std::wstring& group) {
  if (group.empty()) {
    if (group_.empty())
      return;
    LeaveGroup();
    group_.clear();
  } else {
    if (group == group_)
      return;
    // Must run while group_ still holds the old name, or the old group would keep the pointer.
    LeaveGroup();
    group_ = group;
  }
  JoinGroup();
  // A selected option entering a group deselects the members already there. When the name was
  // cleared, JoinGroup does nothing and this only announces the current flag.
  SetSelected(this->selected_, true);
}

template <typename B>
void OptionTemplate<B>::LeaveGroup() {
  if (!group_.empty() && this->window_ != nullptr)
    this->window_->RemoveOptionGroup(group_, this);
}

template <typename B>
void OptionTemplate<B>::JoinGroup() {
  if (!group_.empty() && this->window_ != nullptr)
    this->window_->AddOptionGroup(group_, this);
}

// The header declares both instances extern, so the member bodies are emitted here; a further base
// needs a line in both places.
template class OptionTemplate<Control>;
template class OptionTemplate<Box>;

}  // namespace ui
