// The handler's offscreen side: the geometry it reports, the view rect it is
// given, frames (each whole, at its own size; empty ones dropped), the page's
// popup and the cursor.
#include <string>
#include <vector>

#include "tests/browser/handler_fixture.h"

namespace test {
namespace {

using Entries = std::vector<std::string>;

class BrowserRenderTest : public HandlerFixture {
 protected:
  // Calls `body` on the runtime's UI thread and waits for it.
  void OnRuntime(const std::function<void()>& body) {
    ASSERT_TRUE(runtime_.PostToUi(body));
    ASSERT_TRUE(runtime_.FlushUi());
  }

  CefRect ViewRect(bool* answered) {
    CefRect rect(-1, -1, -1, -1);
    OnRuntime([&] { *answered = handler_->GetViewRect(nullptr, rect); });
    return rect;
  }

  std::string Paint(int id, cef_paint_element_type_t type, int width, int height) {
    runtime_.Paint(id, type, width, height);
    EXPECT_TRUE(runtime_.FlushUi());
    const auto paints = runtime_.paints(id);
    return std::string("paint ") + std::to_string(id) + (type == PET_VIEW ? " view " : " popup ") +
           std::to_string(width) + "x" + std::to_string(height) + " #" +
           std::to_string(paints.empty() ? 0 : paints.back().serial);
  }
};

TEST_F(BrowserRenderTest, ViewRectIsTheControlsSizeAtTheOriginOnceTheRuntimeHasIt) {
  const int id = CreateBrowser();
  bool answered = false;
  EXPECT_EQ(CefRect(0, 0, 40, 30), ViewRect(&answered));
  EXPECT_TRUE(answered);

  OnUi([this] { handler_->SetViewRect(RECT{10, 20, 110, 70}); });
  Settle();
  EXPECT_EQ(CefRect(0, 0, 100, 50), ViewRect(&answered));
  EXPECT_EQ("WasResized()", runtime_.host_calls(id).back());
  // The next frame has the new size.
  EXPECT_EQ(100, runtime_.paints(id).back().width);

  // Before any view rect a control's handler reports an empty view.
  CefRefPtr<pux_comp::BrowserHandler> fresh;
  OnUi([&] {
    fresh = new pux_comp::BrowserHandler();
    fresh->SetHandlerDelegate(delegate_.get());
  });
  CefRect rect(-1, -1, -1, -1);
  OnRuntime([&] { answered = fresh->GetViewRect(nullptr, rect); });
  EXPECT_TRUE(answered);
  EXPECT_EQ(CefRect(0, 0, 0, 0), rect);
  OnUi([&] {
    fresh->SetHandlerDelegate(nullptr);
    fresh = nullptr;
  });
}

TEST_F(BrowserRenderTest, WithoutAControlTheViewIsTheHostsClientArea) {
  OnUi([this] { handler_->SetHandlerDelegate(nullptr); });
  bool answered = false;
  EXPECT_EQ(CefRect(0, 0, 320, 200), ViewRect(&answered));
  EXPECT_TRUE(answered);
  OnUi([this] { handler_->SetHostWindow(nullptr); });
  ViewRect(&answered);
  EXPECT_FALSE(answered);
}

TEST_F(BrowserRenderTest, ScreenGeometryComesFromTheHostWindow) {
  HWND child = nullptr;
  POINT expected = {5, 5};
  RECT root_rect = {};
  OnUi([&] {
    child = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 50, 60, 100, 80, host_,
                              nullptr, nullptr, nullptr);
    handler_->SetHostWindow(child);
    ::ClientToScreen(child, &expected);
    ::GetWindowRect(host_, &root_rect);
  });
  int x = 0, y = 0;
  CefRect root;
  bool point_ok = false, root_ok = false;
  OnRuntime([&] {
    // The view rect's place is not added: view points are the host's client points.
    point_ok = handler_->GetScreenPoint(nullptr, 5, 5, x, y);
    root_ok = handler_->GetRootScreenRect(nullptr, root);
  });
  EXPECT_TRUE(point_ok);
  EXPECT_EQ(expected.x, x);
  EXPECT_EQ(expected.y, y);
  EXPECT_TRUE(root_ok);
  EXPECT_EQ(CefRect(root_rect.left, root_rect.top, 320, 200), root);

  OnUi([&] { ::DestroyWindow(child); });
  OnRuntime([&] {
    point_ok = handler_->GetScreenPoint(nullptr, 5, 5, x, y);
    root_ok = handler_->GetRootScreenRect(nullptr, root);
  });
  EXPECT_FALSE(point_ok);
  EXPECT_FALSE(root_ok);
}

TEST_F(BrowserRenderTest, FramesOfNoSizeAreDropped) {
  const int id = CreateBrowser();
  const size_t before = log_->With("paint").size();
  Paint(id, PET_VIEW, 0, 50);
  Paint(id, PET_VIEW, 50, 0);
  Paint(id, PET_VIEW, -3, 4);
  Paint(id, PET_POPUP, -1, -1);
  const std::string whole = Paint(id, PET_VIEW, 20, 10);
  Settle();
  const Entries paints = log_->With("paint");
  ASSERT_EQ(before + 1, paints.size());
  EXPECT_EQ(whole, paints.back());
}

TEST_F(BrowserRenderTest, ALargerFrameWhileThreadZeroIsBusyNeverArrivesThroughAStaleBuffer) {
  const int id = CreateBrowser();
  const size_t before = log_->With("paint").size();
  std::string small, large, popup;
  OnUi([&] {
    small = Paint(id, PET_VIEW, 20, 10);
    popup = Paint(id, PET_POPUP, 8, 6);
    large = Paint(id, PET_VIEW, 80, 60);
  });
  Settle();
  const Entries all = log_->With("paint");
  const Entries paints(all.begin() + before, all.end());
  for (const std::string& paint : paints)
    EXPECT_EQ(std::string::npos, paint.find("TORN")) << paint;
  // The newest frame of each view reaches the control, whole and at its size;
  // a frame it replaced may have come first, never after it.
  Entries views, popups;
  for (const std::string& paint : paints)
    (paint.find(" view ") != std::string::npos ? views : popups).push_back(paint);
  ASSERT_FALSE(views.empty());
  EXPECT_EQ(large, views.back()) << testing::PrintToString(paints);
  for (size_t i = 0; i + 1 < views.size(); ++i)
    EXPECT_EQ(small, views[i]);
  EXPECT_EQ(Entries{popup}, popups);

  // A smaller frame after the large one is whole at its own size too.
  const std::string after = Paint(id, PET_VIEW, 5, 3);
  Settle();
  EXPECT_EQ(after, log_->With("paint").back());
}

// Frames and notifications reach the control in the order the runtime raised
// them, even when a newer view frame replaces one still waiting.
TEST_F(BrowserRenderTest, ANewerViewFrameNeverOvertakesAnEarlierPopupFrameOrNotification) {
  const int id = CreateBrowser();
  const size_t before = log_->entries().size();
  std::string small, popup, large;
  OnUi([&] {
    small = Paint(id, PET_VIEW, 20, 10);
    popup = Paint(id, PET_POPUP, 8, 6);
    runtime_.HidePagePopup(id);
    ASSERT_TRUE(runtime_.FlushUi());
    large = Paint(id, PET_VIEW, 30, 20);
  });
  Settle();
  const Entries all = log_->entries();
  Entries seen;
  for (size_t i = before; i < all.size(); ++i) {
    if (all[i].rfind("paint", 0) == 0 || all[i].rfind("popup-show", 0) == 0)
      seen.push_back(all[i]);
  }
  EXPECT_EQ((Entries{popup, "popup-show 1 false", large}), seen);
}

TEST_F(BrowserRenderTest, PagePopupAndCursorReachTheControlAndTheHost) {
  const int id = CreateBrowser();
  runtime_.ShowPagePopup(id, CefRect(4, 5, 60, 70));
  runtime_.HidePagePopup(id);
  Settle();
  EXPECT_EQ((Entries{"popup-show 1 true", "popup-size 1 4,5 60x70", "popup-show 1 false"}),
            log_->With("popup-"));

  HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
  LONG_PTR before = 0;
  OnUi([&] { before = ::GetClassLongPtrW(host_, GCLP_HCURSOR); });
  runtime_.ChangeCursor(id, hand);
  Settle();
  OnUi([&] {
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(hand), ::GetClassLongPtrW(host_, GCLP_HCURSOR));
    ::SetClassLongPtrW(host_, GCLP_HCURSOR, before);
  });
  EXPECT_EQ(0, log_->wrong_thread());
}

}  // namespace
}  // namespace test
