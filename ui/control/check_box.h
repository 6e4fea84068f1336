// The check box of the label family: a button (button.h) with a selected
// flag. Activating it toggles the flag and announces the change with
// "select" or "unselect" (no click); while selected it paints its selected
// state colours, its selected images (sets 2 and 3 of the state image map,
// instead of 0 and 1) and its selected text colour. Instantiated over
// Control (tag "CheckBox") and over Box (tag "CheckBoxBox"); the option and,
// through it, list items build on it.
//
// Skin attributes: "selected", "selectednormalimage", "selectedhotimage",
// "selectedpushedimage", "selecteddisabledimage", the same four with
// "selectedfore...", "selectedtextcolor", "selectednormalcolor",
// "selectedhotcolor", "selectedpushedcolor", "selecteddisabledcolor"; the
// rest as the label. Events raised: "select" (42), "unselect" (43).
//
// A check box without a window stores its flag silently. Thread 0 only.
#pragma once

#include <string>

#include "ui/control/button.h"
#include "ui/core/state_image.h"

namespace ui {

template <typename B>
class CheckBoxTemplate : public ButtonTemplate<B> {
 public:
  CheckBoxTemplate();
  ~CheckBoxTemplate() override;

  // Overrides
  void Activate() override;
  Image* GetMeasureImage() override;
  bool HasHotAppearance() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintStateColor(IRenderContext* context) override;
  void PaintStateImage(IRenderContext* context) override;
  void PaintText(IRenderContext* context) override;

  // The check box's own virtual operation
  // An unchanged flag does nothing; otherwise it is stored, announced when
  // `trigger_event` and the control has a window, and repainted.
  virtual void SetSelected(bool selected, bool trigger_event = false);

  bool IsSelected() const { return selected_; }
  void SetSelectedStateColor(ControlState state, const std::wstring& color);
  std::wstring GetSelectedStateColor(ControlState state) { return selected_state_colors_[state]; }
  // An empty name is ignored.
  void SetSelectedTextColor(const std::wstring& color);
  const std::wstring& GetSelectedTextColor() const { return selected_text_color_; }

 protected:
  // "select" or "unselect" to itself; false when a handler destroyed it.
  bool SendSelectEvent(bool selected);

  bool selected_ = false;
  std::wstring selected_text_color_;
  StateColorMap selected_state_colors_;
};

extern template class CheckBoxTemplate<Control>;
extern template class CheckBoxTemplate<Box>;

using CheckBox = CheckBoxTemplate<Control>;
using CheckBoxBox = CheckBoxTemplate<Box>;

// Whether `control` is a check box (or option, or list item) of either
// base, and its flag.
bool IsCheckBoxSelected(Control* control, bool* selected);

}  // namespace ui
