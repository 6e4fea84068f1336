// The combo box's drop-down: a layered tool popup (class "ComboWnd") whose
// root, a plain box that does not own its child, holds the combo's list while
// it is open. It closes when it loses the focus (a click elsewhere, a choice,
// the combo's Deactivate), always through WM_KILLFOCUS, which hands the list
// back to the combo, then WM_CLOSE; the window object deletes itself after
// its final message. Created by Combo::Activate; thread 0 only.
#pragma once

#include <windows.h>

#include "ui/core/window.h"

namespace ui {

class Combo;

class CComboWnd : public Window {
 public:
  std::wstring GetWindowClassName() const override { return L"ComboWnd"; }
  void OnFinalMessage(HWND hwnd) override;
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  // Places the drop-down below (or above) `combo`, creates and shows it.
  void Init(Combo* combo);
  // The dying combo's way out: the list goes back to the combo at once, the
  // popup forgets the combo and closes (at once, or once its own message
  // handling has unwound).
  void ReleaseCombo();

 protected:
  // Below (or above) the combo again, at the new scale, once the combo's
  // window has laid itself out at it. The list itself follows as this
  // window's tree (the combo leaves it to the popup while it is open).
  void PlaceAfterScaleChange(const ScaleChange& change,
                             const Rect& old_pad,
                             const Rect& new_pad) override;

 private:
  // Once per popup: gives the list back to the combo (no events).
  void GiveBackList();
  // Where the drop-down goes for the combo as it is laid out now (screen
  // pixels): its elements' heights up to the drop box's, under the combo.
  Rect DropRect() const;

  Combo* combo_ = nullptr;  // not owned
  bool closing_ = false;
  // Messages being handled now; the object outlives them even when the
  // window is destroyed inside one.
  int handling_depth_ = 0;
  bool finished_ = false;
};

}  // namespace ui
