#include "forms/dialogs/pre_dlc_popup_form.h"

#include <memory>

#include "app/launcher_store.h"
#include "forms/dialogs/popup_placement.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/ui_globals.h"

namespace {

void SetLabel(ui::Label* label, const std::wstring& text) {
  if (label)
    label->SetText(text);
}

// The window's rectangle on screen without the shadow padding round it.
RECT VisibleRect(HWND hwnd, ui::Window* window) {
  RECT rect = {};
  ::GetWindowRect(hwnd, &rect);
  if (window && window->IsShadowAttached()) {
    const ui::Rect corner = window->GetShadowCorner();
    rect.left += corner.left;
    rect.top += corner.top;
    rect.right -= corner.right;
    rect.bottom -= corner.bottom;
  }
  return rect;
}

}  // namespace

PreDlcPopupForm::PreDlcPopupForm(LauncherStore* store) : store_(store) {}

PreDlcPopupForm::~PreDlcPopupForm() = default;

bool PreDlcPopupForm::ShowAt(const RECT& anchor,
                             const std::wstring& size,
                             const std::wstring& time,
                             const std::wstring& speed) {
  // The launcher's own main window, as the store knows it, never a window
  // found by a class name that another program could use too.
  HWND main = store_->GetMainWindow();
  if (!main || !::IsWindow(main)) {
    delete this;
    return false;
  }
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  HWND popup = Create(main, L"PreDlcPopupForm", WS_POPUP, 0, true, ui::Rect{});
  if (!popup) {
    // A window that got as far as its final message deleted itself.
    if (!alive.expired())
      delete this;
    return false;
  }
  ::SetFocus(popup);

  const RECT own = VisibleRect(popup, this);
  const RECT main_rect = VisibleRect(main, ui::UiGlobals::FindWindowByHandle(main));
  const ui::DpiManager* dpi = ui::DpiManager::GetInstance();
  const int gap = PopupPlacement::Gap(dpi->IsDpiAware(), dpi->GetScale());
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  RECT work = {};
  if (::GetMonitorInfoW(::MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor))
    work = monitor.rcWork;
  else
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  const POINT at = PopupPlacement::Place(main_rect, anchor.top, width, height, gap, work);
  // The window rectangle includes any shadow padding: move by what it adds.
  RECT window_rect = {};
  ::GetWindowRect(popup, &window_rect);
  ::SetWindowPos(popup, nullptr, at.x - (own.left - window_rect.left),
                 at.y - (own.top - window_rect.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
  ShowWindow(true, true);

  SetLabel(size_label_, size);
  SetLabel(time_label_, time);
  SetLabel(speed_label_, speed);
  return true;
}

void PreDlcPopupForm::InitWindow() {
  size_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_dlc_size"));
  time_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_dlc_time"));
  speed_label_ = dynamic_cast<ui::Label*>(FindControlByName(L"text_dlc_speed"));
  SetLabel(size_label_, L"(0.00GB/0.00GB)");
  SetLabel(time_label_, L"00:00:00");
  SetLabel(speed_label_, L"0.00MB/S");
}

void PreDlcPopupForm::SetTimeAndSpeed(const std::wstring& time, const std::wstring& speed) {
  SetLabel(time_label_, time);
  SetLabel(speed_label_, speed);
}

void PreDlcPopupForm::Close(UINT result) {
  // The owner was never disabled; it only gets the focus back.
  if (HWND owner = ::GetWindow(GetHWND(), GW_OWNER))
    ::SetFocus(owner);
  ui::WindowImplBase::Close(result);
}
