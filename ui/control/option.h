// The radio button of the label family: a check box (check_box.h) that
// belongs to a named group of its window, in which selecting one member
// deselects the others. Activating it sends a click and then selects it
// (never deselects). Instantiated over Control (tag "Option") and over Box
// (tag "OptionBox"); list items derive from the Box instance.
//
// The groups belong to the window (Window::AddOptionGroup and friends) and
// hold plain pointers: the option is a member exactly while it has a window
// and a non-empty group name, and leaves when the name changes, when it
// moves to another window and when it is destroyed. Selecting walks a copy
// of the group, skipping members that left it or were destroyed meanwhile,
// so a handler may edit the group during the walk.
//
// Skin attributes: "group"; the rest as the check box. Events raised:
// click (41), then "unselect" (43) for each member it deselects, then
// "select" (42) for itself, in that order.
//
// Thread 0 only.
#pragma once

#include <string>

#include "ui/control/check_box.h"

namespace ui {

template <typename B>
class OptionTemplate : public CheckBoxTemplate<B> {
 public:
  OptionTemplate() = default;
  ~OptionTemplate() override;

  // Overrides
  void SetWindow(Window* window) override;
  void SetWindowAndParent(Window* window, Box* parent, bool init) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  // Always stores and, with a window, always announces a deselection (even
  // of an option that was not selected); a selection deselects the rest of
  // the group first.
  void SetSelected(bool selected, bool trigger_event = false) override;
  void Activate() override;

  // The option's own virtual operations
  virtual std::wstring GetGroup() const { return group_; }
  // Leaves the old group, joins the new one (with a window) and applies the
  // current flag within it, announcing it.
  virtual void SetGroup(const std::wstring& group);

 private:
  // Leaves the group of the window the option is bound to.
  void LeaveGroup();
  void JoinGroup();

  std::wstring group_;
};

extern template class OptionTemplate<Control>;
extern template class OptionTemplate<Box>;

using Option = OptionTemplate<Control>;
using OptionBox = OptionTemplate<Box>;

}  // namespace ui
