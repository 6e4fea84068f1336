// The settings window's list pieces: TabLabel, one tab on the left (markup
// "setting/tab_label.xml", its label "tab_name"), and TabPage, the base of
// the three pages shown one below the other in "setting_pages".
//
// Both are list elements owned by their list (and so by the window's tree).
// A page keeps a plain pointer to its SettingForm, which outlives it (the
// form's window owns the tree); ReleaseControls forgets it. Thread 0 only.
#pragma once

#include <functional>
#include <string>

#include "ui/box/list_container_element.h"
#include "ui/control/button.h"
#include "ui/control/label.h"

class SettingForm;

namespace SettingComponents {

// The first control named `name` in `box`'s subtree, of type T; null when it
// is missing or of another type. Works before the box has a window.
ui::Control* FindIn(ui::Box* box, const std::wstring& name);
template <typename T>
T* FindInAs(ui::Box* box, const std::wstring& name) {
  return dynamic_cast<T*>(FindIn(box, name));
}

class TabLabel : public ui::ListContainerElement {
 public:
  // Finds "tab_name" once the markup is in.
  void BindLabel();
  ui::Label* label() const { return label_; }

 private:
  ui::Label* label_ = nullptr;
};

class TabPage : public ui::ListContainerElement {
 public:
  // Takes `name` as the control's name and remembers the form; pages bind
  // their controls and then call this base.
  virtual void InitPage(const std::wstring& name, SettingForm* form);
  // Forgets the form (pages also forget their controls).
  virtual void ReleaseControls();
  // Enables the page's buttons by the published update state.
  virtual void RefreshState() {}
  // Closes any drop-down the page has open.
  virtual void CloseDropDown() {}

 protected:
  // Finds the button `name` in the page and runs `on_click` for the clicks
  // it raises itself (a click bubbling up from elsewhere passes on); bound
  // through the page's weak flag. Null, and nothing bound, when the page has
  // no such button.
  ui::Button* BindClick(const std::wstring& name, std::function<void()> on_click);

  SettingForm* form_ = nullptr;
};

}  // namespace SettingComponents
