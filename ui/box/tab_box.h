// A box that shows one of its children (a page) at a time: the launcher's
// asset and pre-download page stacks. The selected page is visible, opaque
// and takes the mouse; every other page is transparent and mouse-deaf and,
// unless the box slides between pages, hidden. With "fadeswitch" a switch
// slides the new page in and the old one out horizontally, and no page is
// ever hidden, only made transparent.
//
// Tags: "TabBox" (every page fills the whole content rectangle), "HTabBox"
// and "VTabBox" (pages stacked by the horizontal or vertical layout).
//
// Skin attributes (before Box's):
//   "selectedid"  the selected index, stored only: pages added later are
//                 shown or hidden against it (no event)
//   "fadeswitch"  "true": slide instead of hiding and showing
// Events raised: "select" (42) on the tab box itself from SelectItem, with
// wParam the new index and lParam the old one (-1 when none); never when a
// removal moves the selection. The test seam adds "selected" (the index).
//
// The slides are the pages' own horizontal slide players (ControlAnimator);
// the completion that makes a page transparent after it slid out is bound to
// the tab box's weak flag and acts on that page wherever removals moved it
// (a page removed during its slide ends transparent too). Owns its pages as any box. Thread 0 only.
#pragma once

#include <stdint.h>

#include <string>

#include "ui/box/box.h"

namespace ui {

class TabBox : public Box {
 public:
  // Takes `layout` (a base Layout when null).
  explicit TabBox(Layout* layout = nullptr);

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  bool Add(Control* page) override;
  bool AddAt(Control* page, size_t index) override;
  bool Remove(Control* page) override;
  bool RemoveAt(size_t index) override;
  void RemoveAll() override;

  // Shows page `index` and hides (or slides out) the others; "select" is
  // sent when the selection changed. False for an index out of range; true
  // without any change for the current page.
  bool SelectItem(int32_t index);
  // Makes the page at `index` transparent and mouse-deaf (it stays visible).
  void HideTabItem(int32_t index);

  int32_t GetCurSel() const { return current_sel_; }
  bool IsFadeSwitch() const { return fade_switch_; }
  void SetFadeSwitch(bool fade_switch) { fade_switch_ = fade_switch; }

 private:
  // A page other than the selected one as it is added.
  void HideAsNonSelected(Control* page);
  // Opaque and taking the mouse again.
  static void MakeReachable(Control* page);
  // Transparent and mouse-deaf.
  static void MakeUnreachable(Control* page);
  void SlideIn(Control* page, bool forward);
  // When the slide ends, the page is made unreachable unless it has become
  // the selected page or joined another box meanwhile.
  void SlideOut(Control* page, bool forward);

  int32_t current_sel_ = -1;
  bool fade_switch_ = false;
};

// The speed coefficient of a page slide: over W pixels a slide takes
// sqrt(W / 0.0045) ms (about 459 ms for a 950-pixel page).
constexpr double kTabSlideAcceleration = 0.015;

}  // namespace ui
