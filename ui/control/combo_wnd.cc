#include "ui/control/combo_wnd.h"

#include <vector>

#include "ui/box/box.h"
#include "ui/box/layout.h"
#include "ui/box/list_box.h"
#include "ui/control/combo.h"

namespace ui {

namespace {

// Clears every pointer `window` keeps into `subtree` (hover, press, focus,
// names): the list leaves the popup, and may die before the popup does.
void ForgetSubtree(Window* window, Control* subtree) {
  subtree->FindControl(
      [window](Control* control, void*) -> Control* {
        window->ForgetControl(control);
        return nullptr;
      },
      nullptr, 0);
}

}  // namespace

Rect CComboWnd::DropRect() const {
  HWND owner_hwnd = combo_->GetWindow()->GetHWND();

  // The combo's place in its window's client area.
  Rect place = combo_->GetPos(true);
  const Point scroll = combo_->GetScrollOffset();
  place.Offset(-scroll.x, -scroll.y);

  const Size drop = combo_->GetDropBoxSize();
  const int32_t width = drop.width >= 1 ? drop.width : place.Width();
  std::vector<int32_t> heights;
  ListBox* list = combo_->GetListBox();
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    Control* element = list->GetItemAt(static_cast<size_t>(i));
    if (element != nullptr && element->IsVisible())
      heights.push_back(element->MeasureSize(Size{width, drop.height}).height);
  }
  const int32_t height = ComboDropHeight(heights, list->GetLayout()->GetPadding(), drop.height);

  POINT origin{place.left, place.top};
  ::ClientToScreen(owner_hwnd, &origin);
  Rect on_screen = place;
  on_screen.Offset(origin.x - place.left, origin.y - place.top);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(owner_hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return ComboDropRect(on_screen, drop.width, height, monitor.rcWork.bottom, combo_->IsPopupTop());
}

void CComboWnd::Init(Combo* combo) {
  combo_ = combo;
  HWND owner_hwnd = combo->GetWindow()->GetHWND();
  const Rect rect = DropRect();

  // Creation may end in the final message, which deletes this object.
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  HWND hwnd = Create(owner_hwnd, L"", WS_POPUP, WS_EX_TOOLWINDOW, true, rect);
  if (alive.expired())
    return;
  if (hwnd == nullptr) {
    combo->popup_ = nullptr;
    delete this;
    return;
  }
  // The owner's caption stays active while the popup has the focus.
  HWND top = hwnd;
  while (HWND up = ::GetParent(top))
    top = up;
  ::ShowWindow(hwnd, SW_SHOW);
  if (top != hwnd)
    ::SendMessageW(top, WM_NCACTIVATE, TRUE, 0);
}

void CComboWnd::PlaceAfterScaleChange(const ScaleChange&, const Rect&, const Rect&) {
  Window* owner = combo_ != nullptr ? combo_->GetWindow() : nullptr;
  if (hwnd_ == nullptr || closing_ || owner == nullptr || owner->GetHWND() == nullptr)
    return;
  // The combo's window follows the change before its popup (it was made
  // first), but lays itself out only when it next paints: that paint now,
  // so the combo stands where the new scale puts it.
  if (owner->IsLayoutPending())
    ::SendMessageW(owner->GetHWND(), WM_PAINT, 0, 0);
  const Rect rect = DropRect();
  ::SetWindowPos(hwnd_, nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CComboWnd::GiveBackList() {
  if (combo_ == nullptr)
    return;
  ListBox* list = combo_->GetListBox();
  if (list->GetWindow() != this)
    return;
  ForgetSubtree(this, list);
  combo_->SelectItem(list->GetCurSel());
  if (Box* root = dynamic_cast<Box*>(GetRoot()))
    root->RemoveAt(0);
  list->SetWindowAndParent(nullptr, nullptr, false);
}

void CComboWnd::ReleaseCombo() {
  GiveBackList();
  combo_ = nullptr;
  closing_ = true;
  if (hwnd_ == nullptr || !::IsWindow(hwnd_))
    return;
  // Inside our own message handling the window must outlive the handler.
  if (handling_depth_ > 0)
    ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  else
    ::DestroyWindow(hwnd_);
}

LRESULT CComboWnd::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  ++handling_depth_;
  LRESULT result = 0;
  bool handled = false;
  if (message == WM_CREATE) {
    InitWindow(hwnd_);
    auto* root = new Box(new Layout());
    root->SetAutoDestroy(false);
    if (combo_ != nullptr)
      root->Add(combo_->GetListBox());
    SetShadowAttached(false);
    AttachRoot(root);
    if (combo_ != nullptr && combo_->GetWindow() != nullptr)
      SetResourcePath(combo_->GetWindow()->GetResourcePath());
    handled = true;
  } else if (message == WM_KILLFOCUS) {
    // Once: a posted kill-focus and the real one may both arrive.
    if (reinterpret_cast<HWND>(wparam) != hwnd_ && !closing_) {
      closing_ = true;
      ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      GiveBackList();
    }
  } else if (message == WM_CLOSE) {
    if (combo_ != nullptr) {
      combo_->SetWindowAndParent(combo_->GetWindow(), combo_->GetParent(), false);
      combo_->SetPos(combo_->GetPos(true));
      combo_->SetFocus();
    }
  }
  if (!handled) {
    if (!closing_)
      result = DoHandleMessage(message, wparam, lparam, handled);
    if (!handled)
      result = CallPreviousWndProc(message, wparam, lparam);
  }
  if (--handling_depth_ == 0 && finished_)
    delete this;
  return result;
}

void CComboWnd::OnFinalMessage(HWND hwnd) {
  Window::OnFinalMessage(hwnd);
  // Closed without losing the focus (its owner went first): the list still
  // goes back to the combo, never down with the root.
  GiveBackList();
  if (combo_ != nullptr) {
    combo_->popup_ = nullptr;
    combo_->Invalidate();
    combo_ = nullptr;
  }
  finished_ = true;
  if (handling_depth_ == 0)
    delete this;
}

}  // namespace ui
