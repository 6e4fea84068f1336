// The windowed browser control: the runtime's child window kept over the
// control's rectangle, shrunk when hidden, and the developer tools' window.
#include <string>
#include <vector>

#include "browser/cef_manager.h"
#include "browser/cef_native_control.h"
#include "tests/browser/control_fixture.h"

namespace test {
namespace {

using Strings = std::vector<std::string>;

class CefNativeControlTest : public BrowserControlFixture {
 protected:
  void SetUp() override {
    BrowserControlFixture::SetUp();
    OnUi([] { pux_comp::CefManager::GetInstance()->set_offscreen_rendering(false); });
  }
  void TearDown() override {
    BrowserControlFixture::TearDown();
    // Thread 0 has stopped; the flag is plain data.
    pux_comp::CefManager::GetInstance()->set_offscreen_rendering(true);
  }

  // The child window's rectangle in the framework window's client area.
  RECT ChildRect() {
    RECT rect = {};
    OnUi([&] {
      HWND child = control_->GetBrowserWindow();
      ASSERT_NE(nullptr, child);
      EXPECT_EQ(hwnd_, ::GetParent(child));
      ::GetWindowRect(child, &rect);
      ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rect), 2);
    });
    return rect;
  }

  pux_comp::CefNativeControl* control_ = nullptr;
};

TEST_F(CefNativeControlTest, TheBrowserWindowLiesOverTheControlAndShrinksWhenHidden) {
  OnUi([&] {
    control_ = new pux_comp::CefNativeControl();
    ShowControl(control_);
  });
  Settle();
  ASSERT_GT(OnlyBrowser(), 0);
  OnUi([&] {
    const LONG style = ::GetWindowLongW(hwnd_, GWL_STYLE);
    EXPECT_EQ(static_cast<LONG>(WS_CLIPCHILDREN | WS_CLIPSIBLINGS),
              style & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
  });
  // The control was laid out after its browser was requested; the created
  // browser is placed all the same.
  const RECT expected{kLeft, kTop, kLeft + kWidth, kTop + kHeight};
  RECT rect = ChildRect();
  EXPECT_TRUE(::EqualRect(&expected, &rect));

  OnUi([&] { control_->SetVisibleAnimated(false); });
  rect = ChildRect();
  EXPECT_EQ(0, rect.right - rect.left);
  EXPECT_EQ(0, rect.bottom - rect.top);

  // Shown again, the next layout brings the size back.
  OnUi([&] {
    control_->SetVisibleAnimated(true);
    control_->SetPos(ui::Rect(kLeft, kTop, kLeft + kWidth, kTop + kHeight));
  });
  rect = ChildRect();
  EXPECT_TRUE(::EqualRect(&expected, &rect));

  Mark(OnlyBrowser());
  OnUi([&] {
    control_->SetFocus();
    other_->SetFocus();
  });
  EXPECT_EQ((Strings{"SetFocus(true)", "SetFocus(false)"}), CallsSinceMark(OnlyBrowser()));
}

TEST_F(CefNativeControlTest, DevToolsOpenOnceInAWindowOfTheirOwn) {
  std::vector<bool> states;
  OnUi([&] {
    control_ = new pux_comp::CefNativeControl();
    control_->SetDevToolsStateCallback([&](bool open) { states.push_back(open); });
    ShowControl(control_);
    // Before the browser exists: opened once it does.
    EXPECT_TRUE(control_->ShowDevTools(nullptr));
  });
  Settle();
  const auto ids = runtime_.browser_ids();
  ASSERT_EQ(2u, ids.size());  // the page's and the tools'
  OnUi([&] { EXPECT_TRUE(control_->ShowDevTools(nullptr)); });
  Settle();
  Strings shown;
  for (const auto& call : runtime_.host_calls(ids[0]))
    if (call.compare(0, 13, "ShowDevTools(") == 0)
      shown.push_back(call);
  ASSERT_EQ(1u, shown.size());
  EXPECT_NE(std::string::npos, shown[0].find("windowless=0"));
  EXPECT_NE(std::string::npos, shown[0].find("name=cef_devtools,style=0x16cf0000"));
  EXPECT_NE(std::string::npos, shown[0].find("width=900,height=700"));
  EXPECT_EQ(static_cast<DWORD>(0x16CF0000), runtime_.window_info(ids[1]).style);
  EXPECT_EQ((std::vector<bool>{true}), states);

  OnUi([&] { control_->CloseDevTools(); });
  Settle();
  EXPECT_EQ((std::vector<bool>{true, false}), states);
  EXPECT_TRUE(runtime_.is_closed(ids[1]));
}

}  // namespace
}  // namespace test
