// The offscreen browser control and what it shares with the windowed one:
// loading before the browser exists, a control gone before its browser,
// address changes, the frames drawn into the window's render, the page's
// popup, and the developer tools.
#include <algorithm>
#include <string>
#include <vector>

#include "browser/cef_control.h"
#include "tests/browser/control_fixture.h"

namespace test {
namespace {

using cef_test::PatternPixel;
using Strings = std::vector<std::string>;

// The calls that start with `prefix`.
Strings Only(const Strings& calls, const std::string& prefix) {
  Strings out;
  for (const auto& call : calls)
    if (call.compare(0, prefix.size(), prefix) == 0)
      out.push_back(call);
  return out;
}

int Count(const Strings& calls, const std::string& prefix) {
  int n = 0;
  for (const auto& call : calls)
    n += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  return n;
}

class CefControlTest : public BrowserControlFixture {
 protected:
  // A control in the window; its browser is created and has loaded `url`
  // when given.
  int MakeControl(const std::string& url = "http://page.test/") {
    OnUi([&] {
      control_ = new pux_comp::CefControl();
      ShowControl(control_);
      if (!url.empty())
        control_->LoadURL(url);
    });
    Settle();
    return OnlyBrowser();
  }

  // The render's pixel at client x, y (0 when outside).
  uint32_t PixelAt(const std::vector<uint32_t>& pixels, int width, int x, int y) {
    const size_t index = static_cast<size_t>(y) * width + x;
    return index < pixels.size() ? pixels[index] : 0;
  }

  int LastSerial(int id, cef_paint_element_type_t type) {
    int serial = 0;
    for (const auto& paint : runtime_.paints(id))
      if (paint.type == type)
        serial = paint.serial;
    return serial;
  }

  pux_comp::CefControl* control_ = nullptr;
};

TEST_F(CefControlTest, LoadBeforeTheBrowserExistsLoadsOnceAfterItIsCreated) {
  std::vector<std::string> order;
  OnUi([&] {
    control_ = new pux_comp::CefControl();
    control_->SetAfterCreatedCallback([&](CefRefPtr<CefBrowser>) { order.push_back("created"); });
    control_->SetLoadStartCallback([&] { order.push_back("load start"); });
    // Before Init there is no handler: the address is dropped.
    control_->LoadURL("http://dropped.test/");
    ShowControl(control_);
    EXPECT_EQ(nullptr, control_->handler()->GetBrowser());
    control_->LoadURL("http://first.test/");
    control_->LoadURL("http://second.test/");
  });
  Settle();
  const int id = OnlyBrowser();
  ASSERT_GT(id, 0);
  // Deferred loads all run, in order, once, after the created callback.
  EXPECT_EQ((Strings{"LoadURL(http://first.test/)", "LoadURL(http://second.test/)"}),
            Only(runtime_.host_calls(id), "LoadURL"));
  ASSERT_FALSE(order.empty());
  EXPECT_EQ("created", order.front());
  EXPECT_EQ("http://second.test/", runtime_.url(id));

  // With a browser the load is immediate, and asking for the browser again
  // makes no second one.
  OnUi([&] {
    control_->LoadURL("http://third.test/");
    control_->RecreateBrowser();
  });
  Settle();
  EXPECT_EQ("http://third.test/", runtime_.url(id));
  EXPECT_EQ(1u, runtime_.browser_ids().size());
}

TEST_F(CefControlTest, ControlGoneBeforeItsBrowserLoadsNothingAndTheLateBrowserCloses) {
  CefRefPtr<pux_comp::BrowserHandler> handler;
  OnUi([&] {
    control_ = new pux_comp::CefControl();
    ShowControl(control_);
    control_->LoadURL("http://never.test/");
    handler = control_->handler();
    // Destroyed at once, before the runtime made the browser. (A box deletes a
    // removed control by a posted message by default, and the browser's
    // arrival may be queued ahead of it: the control, still alive, would load
    // its address and close the browser only when it went.)
    root_->SetDelayedDestroy(false);
    root_->Remove(control_);
  });
  Settle();
  const int id = OnlyBrowser();
  ASSERT_GT(id, 0);
  EXPECT_EQ(0, Count(runtime_.host_calls(id), "LoadURL")) << testing::PrintToString(runtime_.host_calls(id));
  EXPECT_TRUE(runtime_.is_closed(id));
  OnUi([&] {
    EXPECT_EQ(nullptr, handler->GetHandlerDelegate());
    EXPECT_EQ(nullptr, handler->GetHostWindow());
    // The window goes on handling messages without the control's filter.
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MakePoint(150, 100));
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, MakePoint(150, 100));
    handler = nullptr;
  });
}

TEST_F(CefControlTest, AddressChangesOfSubFramesAndFragmentsLeaveTheMainUrlAlone) {
  cef_test::TestPage page;
  page.sub_frames = {"http://frame.test/"};
  runtime_.AddPage("http://main.test/", page);
  Strings any;
  std::vector<std::pair<std::string, std::string>> main_changes;
  OnUi([&] {
    control_ = new pux_comp::CefControl();
    control_->SetUrlChangeCallback(
        [&](const std::wstring& url) { any.push_back(CefString(url).ToString()); });
    control_->SetMainUrlChangeCallback([&](const CefString& from, const CefString& to) {
      main_changes.emplace_back(from.ToString(), to.ToString());
    });
    ShowControl(control_);
    control_->LoadURL("http://main.test/");
  });
  Settle();
  const int id = OnlyBrowser();
  ASSERT_GT(id, 0);
  // Both frames were reported; only the main frame changed the stored URL.
  EXPECT_EQ(1, Count(any, "http://frame.test/"));
  EXPECT_EQ(1, Count(any, "http://main.test/"));
  ASSERT_EQ(1u, main_changes.size());
  EXPECT_EQ(std::make_pair(std::string(), std::string("http://main.test/")), main_changes[0]);

  // A jump to an anchor: stored, but no new page for the owner.
  runtime_.Navigate(id, "http://main.test/#news");
  Settle();
  std::string stored;
  OnUi([&] { stored = control_->GetUrl().ToString(); });
  EXPECT_EQ("http://main.test/#news", stored);
  EXPECT_EQ(1u, main_changes.size());

  // Another page: both URLs whole.
  runtime_.Navigate(id, "http://other.test/#top");
  Settle();
  ASSERT_EQ(2u, main_changes.size());
  EXPECT_EQ(
      std::make_pair(std::string("http://main.test/#news"), std::string("http://other.test/#top")),
      main_changes[1]);
}

TEST_F(CefControlTest, UrlWithoutFragmentCutsAtTheFirstHash) {
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"http://a.test/", "http://a.test/"},
      {"http://a.test/#x", "http://a.test/"},
      {"http://a.test/p?q=1#x#y", "http://a.test/p?q=1"},
      {"#only", ""},
      {"http://\xC3\xA4.test/#\xC3\xBC", "http://\xC3\xA4.test/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, pux_comp::CefControlBase::UrlWithoutFragment(c.url).ToString()) << c.url;
}

TEST_F(CefControlTest, QuestionsWithoutCallbacksGetTheDefaults) {
  const int id = MakeControl();
  ASSERT_GT(id, 0);
  // A resource load nobody asked about continues; a popup nobody wants is
  // not loaded.
  auto resource = runtime_.LoadResource(id, "http://page.test/img.png");
  auto popup = runtime_.OpenPopup(id, "http://popup.test/");
  Settle();
  EXPECT_TRUE(resource->asked);
  EXPECT_EQ(RV_CONTINUE, resource->return_value);
  EXPECT_EQ(0, Count(runtime_.host_calls(id), "LoadURL(http://popup.test/"));

  // With a popup callback that agrees, the target loads in this browser.
  std::wstring asked;
  OnUi([&] {
    control_->SetPopupCallback([&](const std::wstring& url) {
      asked = url;
      return true;
    });
  });
  runtime_.OpenPopup(id, "http://popup.test/");
  Settle();
  EXPECT_EQ(L"http://popup.test/", asked);
  EXPECT_EQ("http://popup.test/", runtime_.url(id));
}

TEST_F(CefControlTest, ThePagePatternAppearsAtTheControlsRectangle) {
  const int id = MakeControl();
  ASSERT_GT(id, 0);
  const int serial = LastSerial(id, PET_VIEW);
  ASSERT_GT(serial, 0);
  int width = 0, height = 0;
  const auto pixels = Render(&width, &height);
  ASSERT_EQ(400, width);
  for (const auto& probe : std::vector<std::pair<int, int>>{{0, 0}, {10, 5}, {199, 149}, {37, 90}})
    EXPECT_TRUE(Near(PatternPixel(serial, probe.first, probe.second),
                     PixelAt(pixels, width, kLeft + probe.first, kTop + probe.second)))
        << probe.first << "," << probe.second;
  // Nothing of the page outside the control.
  const uint32_t outside = PixelAt(pixels, width, kLeft + kWidth + 5, kTop + 5);
  EXPECT_FALSE(Near(PatternPixel(serial, kWidth + 5, 5), outside));
  // The runtime was given the control's rectangle: a frame of its size.
  EXPECT_EQ(kWidth, runtime_.paints(id).back().width);
  EXPECT_EQ(kHeight, runtime_.paints(id).back().height);
}

TEST_F(CefControlTest, AZeroSizeFrameThenTheOldSizeShowsThePageAgain) {
  const int id = MakeControl();
  ASSERT_GT(id, 0);
  std::vector<uint8_t> nothing(4 * kWidth * kHeight, 0x7F);
  OnUi([&] {
    CefRefPtr<CefBrowser> browser = control_->handler()->GetBrowser();
    control_->OnPaint(browser, PET_VIEW, {}, nothing.data(), 0, kHeight);
    EXPECT_FALSE(control_->view_bitmap().IsValid());
  });
  runtime_.Paint(id, PET_VIEW, kWidth, kHeight);
  Settle();
  OnUi([&] { EXPECT_TRUE(control_->view_bitmap().IsValid()); });
  const int serial = LastSerial(id, PET_VIEW);
  int width = 0, height = 0;
  const auto pixels = Render(&width, &height);
  EXPECT_TRUE(Near(PatternPixel(serial, 20, 30), PixelAt(pixels, width, kLeft + 20, kTop + 30)));
}

TEST_F(CefControlTest, APopupLeftOfTheViewIsDrawnFromItsFifthColumn) {
  const int id = MakeControl();
  ASSERT_GT(id, 0);
  const int view_serial = LastSerial(id, PET_VIEW);
  runtime_.ShowPagePopup(id, CefRect(-5, 10, 100, 50));
  Settle();
  const int popup_serial = LastSerial(id, PET_POPUP);
  ASSERT_GT(popup_serial, view_serial);
  int width = 0, height = 0;
  auto pixels = Render(&width, &height);
  // At the control's left edge, 10 down: the popup's column 5.
  EXPECT_TRUE(Near(PatternPixel(popup_serial, 5, 3), PixelAt(pixels, width, kLeft, kTop + 13)));
  EXPECT_TRUE(
      Near(PatternPixel(popup_serial, 25, 0), PixelAt(pixels, width, kLeft + 20, kTop + 10)));
  // Above the popup the view shows.
  EXPECT_TRUE(Near(PatternPixel(view_serial, 20, 5), PixelAt(pixels, width, kLeft + 20, kTop + 5)));

  // Hidden: no popup rectangle, the view is repainted and shows alone.
  Mark(id);
  runtime_.HidePagePopup(id);
  Settle();
  EXPECT_EQ(1, Count(CallsSinceMark(id), "Invalidate(view)"));
  OnUi([&] { EXPECT_EQ(CefRect(0, 0, 0, 0), control_->popup_rect()); });
  pixels = Render(&width, &height);
  const int repainted = LastSerial(id, PET_VIEW);
  EXPECT_TRUE(Near(PatternPixel(repainted, 0, 13), PixelAt(pixels, width, kLeft, kTop + 13)));

  // A popup size of no width keeps the rectangle as it is.
  OnUi([&] {
    control_->OnPopupSize(nullptr, CefRect(3, 4, 30, 40));
    control_->OnPopupSize(nullptr, CefRect(1, 1, 0, 40));
    EXPECT_EQ(CefRect(3, 4, 30, 40), control_->popup_rect());
  });
}

TEST(PopupPlacement, NegativeOffsetsStartAtTheControlsEdgeAndShiftTheSource) {
  struct Case {
    CefRect popup;
    pux_comp::PopupBlit expected;
  } cases[] = {
      {CefRect(-5, 10, 100, 50), {100, 60, 100, 50, 5, 0}},
      {CefRect(7, -3, 20, 30), {107, 50, 20, 30, 0, 3}},
      {CefRect(0, 0, 1, 1), {100, 50, 1, 1, 0, 0}},
      {CefRect(-2, -9, 4, 4), {100, 50, 4, 4, 2, 9}},
  };
  for (const Case& c : cases) {
    const pux_comp::PopupBlit blit = pux_comp::PlacePopup(100, 50, c.popup);
    EXPECT_EQ(c.expected.dest_x, blit.dest_x);
    EXPECT_EQ(c.expected.dest_y, blit.dest_y);
    EXPECT_EQ(c.expected.width, blit.width);
    EXPECT_EQ(c.expected.height, blit.height);
    EXPECT_EQ(c.expected.src_x, blit.src_x);
    EXPECT_EQ(c.expected.src_y, blit.src_y);
  }
}

TEST_F(CefControlTest, HidingTellsTheBrowserAndFocusFollowsTheControl) {
  const int id = MakeControl();
  ASSERT_GT(id, 0);
  Mark(id);
  OnUi([&] {
    control_->SetVisibleAnimated(false);
    control_->SetVisibleAnimated(true);
    control_->SetFocus();
    other_->SetFocus();
  });
  Settle();
  // (The layout the visibility change causes resizes the view too.)
  Strings calls = CallsSinceMark(id);
  calls.erase(std::remove(calls.begin(), calls.end(), "WasResized()"), calls.end());
  EXPECT_EQ((Strings{"WasHidden(true)", "WasHidden(false)", "SendFocusEvent(true)",
                     "SendFocusEvent(false)"}),
            calls);
}

TEST_F(CefControlTest, DevToolsRenderIntoTheViewControlOnceBothBrowsersExist) {
  pux_comp::CefControl* view = nullptr;
  std::vector<bool> states;
  OnUi([&] {
    control_ = new pux_comp::CefControl();
    control_->SetTransparent(true);
    control_->SetDevToolsStateCallback([&](bool open) { states.push_back(open); });
    ShowControl(control_);
    view = new pux_comp::CefControl();
    root_->Add(view);
    // Neither browser exists yet: shown once the view's browser is there.
    EXPECT_TRUE(control_->ShowDevTools(view));
    EXPECT_FALSE(control_->IsDevToolsOpen());
    // A view that is no offscreen control, or tools already open: nothing.
    EXPECT_TRUE(control_->ShowDevTools(other_));
  });
  Settle();
  const auto ids = runtime_.browser_ids();
  ASSERT_GE(ids.size(), 3u);  // the control's, the view's, the tools'
  const Strings calls = runtime_.host_calls(ids[0]);
  ASSERT_EQ(1, Count(calls, "ShowDevTools("));
  // Other host calls (a resize, say) may follow it: look at the call itself.
  const auto shown = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
    return call.find("ShowDevTools(") != std::string::npos;
  });
  ASSERT_NE(calls.end(), shown);
  EXPECT_NE(std::string::npos, shown->find("windowless=1,transparent=1"));
  OnUi([&] {
    EXPECT_TRUE(control_->IsDevToolsOpen());
    EXPECT_TRUE(control_->ShowDevTools(view));
    control_->CloseDevTools();
    control_->CloseDevTools();  // closed already: nothing
  });
  Settle();
  EXPECT_EQ((std::vector<bool>{true, false}), states);
  EXPECT_EQ(1, Count(runtime_.host_calls(ids[0]), "ShowDevTools("));
  EXPECT_EQ(1, Count(runtime_.host_calls(ids[0]), "CloseDevTools("));
}

}  // namespace
}  // namespace test
