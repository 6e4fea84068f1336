/*
 * Shows a windowless browser inside a UI control by keeping its latest frames in bitmaps and
 * copying them to the window when the control paints. Position changes go to the handler, which
 * resizes the browser; new frames come back through OnPaint, are stored and trigger a repaint. An
 * open popup, such as a drop-down list, has its own bitmap and a rectangle that decides whether it
 * is stored and drawn. That rectangle must be set before a popup frame arrives, and a view frame
 * must already exist.
 */
#include "browser/cef_control.h"

#include <cstring>

#include "base/thread_registry.h"
#include "ui/core/event_type.h"
#include "ui/render/render_context.h"

namespace pux_comp {

// Turns the popup's position in the view into window coordinates, cutting off what lies left of or
// above the control. With the control at (100, 50) and the popup at (-20, 30), dest_x is 100 and
// src_x is 20, so the first 20 columns are skipped, while dest_y is 50 + 30 = 80.
PopupBlit PlacePopup(int control_left, int control_top, const CefRect& popup) {
  PopupBlit blit;
  blit.width = popup.width;
  blit.height = popup.height;
  if (popup.x < 0) {
    blit.dest_x = control_left;
    blit.src_x = -popup.x;
  } else {
    blit.dest_x = control_left + popup.x;
  }
  if (popup.y < 0) {
    blit.dest_y = control_top;
    blit.src_y = -popup.y;
  } else {
    blit.dest_y = control_top + popup.y;
  }
  return blit;
}

CefControl::CefControl() = default;

CefControl::~CefControl() {
  // Closing comes before detaching. A browser still being created is not active yet and is not
  // closed here; the handler closes it in AfterCreatedOnUi when it finds the control detached.
  if (handler_) {
    if (handler_->GetBrowser())
      handler_->CloseAllBrowsers();
    // Waits for any question to this control on the runtime's thread.
    DetachHandler();
    if (window_)
      window_->RemoveMessageFilter(this);
  }
  popup_bitmap_.Release();
  view_bitmap_.Release();
}

void CefControl::SetWindowAndParent(ui::Window* window, ui::Box* parent, bool init) {
  if (!handler_) {
    CefControlBase::SetWindowAndParent(window, parent, init);
    return;
  }
  // The base call changes window_, so the filter must leave the old window before it and join the
  // new one after it. The handler needs the new handle too, for screen positions and the cursor.
  if (window_)
    window_->RemoveMessageFilter(this);
  CefControlBase::SetWindowAndParent(window, parent, init);
  if (window_) {
    window_->AddMessageFilter(this);
    handler_->SetHostWindow(window_->GetHWND());
  } else {
    handler_->SetHostWindow(nullptr);
  }
}

void CefControl::Init() {
  if (!handler_ && window_)
    window_->AddMessageFilter(this);
  InitCommon();
}

void CefControl::CreateBrowserInstance() {
  // CreateBrowser only starts the creation. GetBrowser stays null until the handler's
  // after-created task has run on thread 0.
  if (!handler_ || handler_->GetBrowser())
    return;
  CefWindowInfo info;
  info.SetAsWindowless(HostWindow(), transparent_);
  CefBrowserHost::CreateBrowser(info, handler_.get(), CefString(), CefBrowserSettings(), nullptr);
}

void CefControl::SetPos(ui::Rect rect) {
  CefControlBase::SetPos(rect);
  if (handler_) {
    // Read back after the base call, which may have adjusted the rectangle. A control at 100, 50
    // to 900, 650 makes the handler report a view of 800 by 600 at the origin.
    const ui::Rect pos = GetPos();
    handler_->SetViewRect(RECT{pos.left, pos.top, pos.right, pos.bottom});
  }
}

void CefControl::SetVisibleAnimated(bool visible) {
  CefControlBase::SetVisibleAnimated(visible);
  if (CefRefPtr<CefBrowser> browser = ActiveBrowser())
    browser->GetHost()->WasHidden(!visible);
}

void CefControl::SetInheritedVisible(bool visible) {
  CefControlBase::SetInheritedVisible(visible);
  if (CefRefPtr<CefBrowser> browser = ActiveBrowser())
    browser->GetHost()->WasHidden(!visible);
}

void CefControl::HandleEvent(ui::EventArgs* args) {
  if (args) {
    if (CefRefPtr<CefBrowser> browser = ActiveBrowser()) {
      // A windowless browser has no window of its own to receive focus, so it must be told;
      // without this the page would show no caret.
      if (args->type == ui::kEvInnerSetFocus)
        browser->GetHost()->SendFocusEvent(true);
      else if (args->type == ui::kEvInnerKillFocus)
        browser->GetHost()->SendFocusEvent(false);
    }
  }
  CefControlBase::HandleEvent(args);
}

void CefControl::StoreFrame(BitmapDC* bitmap, const void* buffer, int width, int height) {
  // Remade whenever its size differs from the frame's, and after a frame it
  // could not hold (a zero size) released it: the next good frame shows.
  if (!bitmap->IsValid() || bitmap->width() != width || bitmap->height() != height)
    bitmap->Init(window_ ? window_->GetPaintDC() : nullptr, width, height);
  // Four bytes per pixel: 800 by 600 is 1,920,000 bytes. The casts come first so that the product
  // is not computed in int.
  if (bitmap->IsValid() && bitmap->bits())
    std::memcpy(bitmap->bits(), buffer,
                static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

void CefControl::OnPaint(CefRefPtr<CefBrowser>,
                         CefRenderHandler::PaintElementType type,
                         const CefRenderHandler::RectList&,
                         const void* buffer,
                         int width,
                         int height) {
  if (!buffer)
    return;
  // The pixels must be copied now, because DeliverFrame recycles their buffer after this call. A
  // popup frame that arrives after the popup was hidden finds an empty rectangle and is dropped.
  if (type == PET_VIEW) {
    StoreFrame(&view_bitmap_, buffer, width, height);
  } else if (view_bitmap_.IsValid() && popup_rect_.width > 0 && popup_rect_.height > 0) {
    StoreFrame(&popup_bitmap_, buffer, width, height);
  }
  Invalidate();
}

void CefControl::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  if (show)
    return;
  // The empty rectangle is what hides the popup: Paint then skips its bitmap, which is kept for
  // the next one.
  popup_rect_ = CefRect(0, 0, 0, 0);
  if (browser)
    browser->GetHost()->Invalidate(PET_VIEW);
}

void CefControl::OnPopupSize(CefRefPtr<CefBrowser>, const CefRect& rect) {
  if (rect.width > 0 && rect.height > 0)
    popup_rect_ = rect;
}

void CefControl::Paint(ui::IRenderContext* context, const ui::Rect& rect) {
  CefControlBase::Paint(context, rect);
  if (!context || !view_bitmap_.IsValid() || !ActiveBrowser())
    return;
  HDC target = context->GetDC();
  if (!target)
    return;
  // The whole control every time: a frame is one copy, cheaper than working
  // out which part of it the paint rectangle needs.
  const ui::Rect pos = GetPos();
  ::BitBlt(target, pos.left, pos.top, pos.Width(), pos.Height(), view_bitmap_.dc(), 0, 0, SRCCOPY);
  // Drawn after the view so that the popup lies on top of the page.
  if (popup_rect_.width > 0 && popup_rect_.height > 0 && popup_bitmap_.IsValid()) {
    const PopupBlit blit = PlacePopup(pos.left, pos.top, popup_rect_);
    ::BitBlt(target, blit.dest_x, blit.dest_y, blit.width, blit.height, popup_bitmap_.dc(),
             blit.src_x, blit.src_y, SRCCOPY);
  }
}

bool CefControl::ShowDevTools(ui::Control* view) {
  auto* target = dynamic_cast<CefControl*>(view);
  // True is returned on every path, so it does not tell the caller that the tools have opened.
  if (devtools_open_ || !target)
    return true;
  CefRefPtr<CefBrowser> browser = ActiveBrowser();
  CefRefPtr<CefBrowser> view_browser = target->ActiveBrowser();
  if (browser && view_browser) {
    CefWindowInfo info;
    info.SetAsWindowless(HostWindow(), transparent_);
    browser->GetHost()->ShowDevTools(info, view_browser->GetHost()->GetClient(),
                                     CefBrowserSettings(), CefPoint(0, 0));
    SetDevToolsOpened();
    return true;
  }
  // Wait for the browser that is missing (the view's first): once it exists,
  // ask again on thread 0 if both controls are still there.
  BrowserHandler* waiting = !view_browser ? target->handler_.get() : handler_.get();
  if (!waiting)
    return true;
  std::weak_ptr<pbase::WeakFlag> view_alive = target->GetWeakFlag();
  auto retry = ToWeakCallback([this, target, view_alive] {
    if (!view_alive.expired())
      ShowDevTools(target);
  });
  // Posted and not called directly, because the task runs inside AfterCreatedOnUi. If the other
  // browser is still missing, the retry simply waits again.
  waiting->AddAfterCreatedTask([retry] { pbase::ThreadRegistry::PostTask(0, retry); });
  return true;
}

}  // namespace pux_comp
