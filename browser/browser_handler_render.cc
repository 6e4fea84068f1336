// The handler's offscreen-rendering side: the geometry the runtime asks for,
// the view rect the control sets, the frames it paints and the cursor.
//
// The view rect lives on the runtime's UI thread (SetViewRect moves itself
// there). Frames are copied on that thread into buffers of their own and
// handed to thread 0 through the frame mailbox.
#include <utility>

#include "base/thread_registry.h"
#include "browser/browser_handler.h"
#include "browser/handler_policies.h"
#include "include/wrapper/cef_closure_task.h"

namespace pux_comp {

namespace {

constexpr int kUiThread = 0;

}  // namespace

void BrowserHandler::SetViewRect(RECT rect) {
  if (!CefCurrentlyOn(TID_UI)) {
    // The task holds a reference, so the handler outlives it.
    CefRefPtr<BrowserHandler> self(this);
    CefPostTask(TID_UI, CefCreateClosureTask(base::BindOnce(&BrowserHandler::SetViewRect, self, rect)));
    return;
  }
  view_rect_ = rect;
  if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
    if (CefRefPtr<CefBrowserHost> host = browser->GetHost())
      host->WasResized();
  }
}

bool BrowserHandler::GetRootScreenRect(CefRefPtr<CefBrowser> /*browser*/, CefRect& rect) {
  HWND root = ::GetAncestor(GetHostWindow(), GA_ROOT);
  RECT window_rect;
  if (!root || !::GetWindowRect(root, &window_rect))
    return false;
  rect = CefRect(window_rect.left, window_rect.top, window_rect.right - window_rect.left,
                 window_rect.bottom - window_rect.top);
  return true;
}

bool BrowserHandler::GetViewRect(CefRefPtr<CefBrowser> /*browser*/, CefRect& rect) {
  if (delegate_.HasDelegate()) {
    rect = CefRect(0, 0, view_rect_.right - view_rect_.left, view_rect_.bottom - view_rect_.top);
    return true;
  }
  RECT client;
  HWND host = GetHostWindow();
  if (!host || !::GetClientRect(host, &client))
    return false;
  rect = CefRect(0, 0, client.right - client.left, client.bottom - client.top);
  return true;
}

bool BrowserHandler::GetScreenPoint(CefRefPtr<CefBrowser> /*browser*/,
                                    int view_x,
                                    int view_y,
                                    int& screen_x,
                                    int& screen_y) {
  HWND host = GetHostWindow();
  if (!::IsWindow(host))
    return false;
  // View coordinates are taken as client coordinates of the host window.
  POINT point = {view_x, view_y};
  ::ClientToScreen(host, &point);
  screen_x = point.x;
  screen_y = point.y;
  return true;
}

void BrowserHandler::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  PostToDelegate(
      [browser, show](HandlerDelegate* delegate) { delegate->OnPopupShow(browser, show); });
}

void BrowserHandler::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {
  PostToDelegate(
      [browser, rect](HandlerDelegate* delegate) { delegate->OnPopupSize(browser, rect); });
}

void BrowserHandler::OnPaint(CefRefPtr<CefBrowser> browser,
                             PaintElementType type,
                             const RectList& dirty_rects,
                             const void* buffer,
                             int width,
                             int height) {
  DelegateSlot<HandlerDelegate>::Snapshot target = delegate_.Get();
  const int64_t bytes = FrameByteCount(width, height);
  if (!target || !browser || !buffer || bytes == 0)
    return;
  try {
    const Frames::Key key(browser->GetIdentifier(), static_cast<int>(type));
    FrameMeta meta{browser, type, dirty_rects};
    // A frame that replaces one thread 0 has not taken yet keeps that frame's
    // dirty areas too.
    auto merge = [](FrameMeta& waiting, FrameMeta& newer) {
      newer.dirty_rects.insert(newer.dirty_rects.end(), waiting.dirty_rects.begin(),
                               waiting.dirty_rects.end());
    };
    // The delivery always takes the frame out, even when the control has
    // gone meanwhile, so that the view's next frame is posted again.
    std::shared_ptr<Frames> frames = frames_;
    HandlerDelegate* delegate = target.delegate;
    std::weak_ptr<pbase::WeakFlag> flag = target.flag;
    frames_->Put(key, std::move(meta), buffer, static_cast<size_t>(bytes), width, height, merge,
                 [&](uint64_t ticket) {
                   return pbase::ThreadRegistry::PostTask(
                       kUiThread, [frames, key, ticket, delegate, flag] {
                         DeliverFrame(frames, key, ticket, flag.expired() ? nullptr : delegate);
                       });
                 });
  } catch (...) {
    // Out of memory on the runtime's thread: the frame is lost, nothing else.
  }
}

void BrowserHandler::DeliverFrame(const std::shared_ptr<Frames>& frames,
                                  Frames::Key key,
                                  uint64_t ticket,
                                  HandlerDelegate* delegate) {
  std::unique_ptr<Frames::Frame> frame = frames->Take(key, ticket);
  if (!frame || !delegate)
    return;
  delegate->OnPaint(frame->meta.browser, frame->meta.type, frame->meta.dirty_rects,
                    frame->pixels.data(), frame->width, frame->height);
  frames->Recycle(std::move(frame));
}

void BrowserHandler::OnCursorChange(CefRefPtr<CefBrowser> /*browser*/,
                                    CefCursorHandle cursor,
                                    CursorType /*type*/,
                                    const CefCursorInfo& /*custom_cursor_info*/) {
  HWND host = GetHostWindow();
  if (host) {
    // The class cursor keeps the page's cursor when the window repaints it.
    ::SetClassLongPtrW(
        host, GCLP_HCURSOR,
        static_cast<LONG_PTR>(static_cast<LONG>(reinterpret_cast<LONG_PTR>(cursor))));
  }
  ::SetCursor(cursor);
}

}  // namespace pux_comp
