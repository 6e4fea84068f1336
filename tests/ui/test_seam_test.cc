// The test seam on a real window of the test skin: silent without the
// switch; with it, the control tree as JSON and the offscreen render as PNG
// through the registered message, and a control found by its skin name and
// pressed by real mouse messages at its centre.
#include "ui/core/test_seam.h"

#include <string>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/test_skin.h"
#include "tests/ui/window_fixture.h"
#include "ui/core/ui_globals.h"

namespace {

// A message-only window that keeps the last WM_COPYDATA it received.
class Requester {
 public:
  Requester() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Requester::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TvlSeamRequester";
    ::RegisterClassW(&wc);
    hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Requester() { ::DestroyWindow(hwnd_); }

  // Sends the seam request; the answer's bytes, or nothing.
  bool Ask(HWND window, WPARAM kind, std::string* bytes) {
    received_.clear();
    kind_ = 0;
    LRESULT result =
        ::SendMessageW(window, ui::TestSeam::Message(), kind, reinterpret_cast<LPARAM>(hwnd_));
    *bytes = received_;
    return result == 1 && kind_ == kind;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Requester*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_COPYDATA && self) {
      auto* data = reinterpret_cast<COPYDATASTRUCT*>(lparam);
      self->kind_ = data->dwData;
      self->received_.assign(static_cast<const char*>(data->lpData), data->cbData);
      return TRUE;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }

  HWND hwnd_ = nullptr;
  std::string received_;
  ULONG_PTR kind_ = 0;
};

// The rectangle given for the control named `name` in the tree JSON.
bool FindRect(const std::string& json, const std::string& name, RECT* rect) {
  const size_t at = json.find("{\"name\":\"" + name + "\"");
  if (at == std::string::npos)
    return false;
  const size_t r = json.find("\"rect\":[", at);
  return r != std::string::npos && std::sscanf(json.c_str() + r + 8, "%ld,%ld,%ld,%ld", &rect->left,
                                               &rect->top, &rect->right, &rect->bottom) == 4;
}

class TestSeamTest : public test::UiTest {
 protected:
  void SetUp() override {
    test::UiTest::SetUp();
    ASSERT_TRUE(test::InstallTestSkin(TVL_TEST_SKIN_DIR, TVL_FIXTURE_IMAGE_DIR, dir_.path()));
    ui::UiGlobals::SetResourcePath(dir_.path());
    ui::UiGlobals::LoadGlobalResource();
    form_ = new test::TestSkinWindow();
    ASSERT_NE(nullptr,
              form_->Create(nullptr, L"Seam", WS_POPUP, 0, true, ui::Rect(60, 60, 100, 100)));
    form_->ShowWindow(true, false);
    ASSERT_TRUE(test::PumpUntil([&] { return form_->GetWindowAlpha() == 255; }));
    test::PumpFor(50);
  }
  void TearDown() override {
    ui::TestSeam::SetEnabledForTesting(false);
    ::DestroyWindow(form_->GetHWND());
    test::UiTest::TearDown();
  }

  test::TempDir dir_;
  test::TestSkinWindow* form_ = nullptr;
  Requester requester_;
};

TEST_F(TestSeamTest, WithoutTheSwitchNothingAnswers) {
  ui::TestSeam::SetEnabledForTesting(false);
  std::string bytes;
  EXPECT_FALSE(requester_.Ask(form_->GetHWND(), ui::kTestSeamTree, &bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(TestSeamTest, TheTreeAndTheRenderComeBackAndAControlIsClickedByName) {
  ui::TestSeam::SetEnabledForTesting(true);
  std::string json;
  ASSERT_TRUE(requester_.Ask(form_->GetHWND(), ui::kTestSeamTree, &json));
  EXPECT_NE(std::string::npos, json.find("\"class\":\"TvlTestSkinWindow\""));
  EXPECT_NE(std::string::npos, json.find("\"class\":\"ui::ShadowBox\""));
  EXPECT_NE(std::string::npos, json.find("\"tooltip\":\"Minimise\""));
  RECT root = {};
  ASSERT_TRUE(FindRect(json, "root", &root));
  EXPECT_EQ(14, root.left);
  EXPECT_EQ(494, root.right);
  EXPECT_NE(std::string::npos,
            json.find("{\"name\":\"restorebtn\",\"class\":\"ui::Control\",\"rect\":"));

  std::string png;
  ASSERT_TRUE(requester_.Ask(form_->GetHWND(), ui::kTestSeamPng, &png));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(std::string("\x89PNG", 4), png.substr(0, 4));
  auto be32 = [&](size_t at) {
    return (static_cast<uint8_t>(png[at]) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
           (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
  };
  EXPECT_EQ(508u, be32(16));  // IHDR width: the skin plus the shadow
  EXPECT_EQ(348u, be32(20));
  EXPECT_EQ(6, png[25]);  // colour type: RGBA, the shadow's alpha kept

  // Found by its skin name, pressed at its centre by real mouse messages.
  RECT state = {};
  ASSERT_TRUE(FindRect(json, "state", &state));
  const LPARAM centre = MAKELPARAM((state.left + state.right) / 2, (state.top + state.bottom) / 2);
  ::PostMessageW(form_->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, centre);
  test::PumpFor(30);
  ASSERT_TRUE(requester_.Ask(form_->GetHWND(), ui::kTestSeamTree, &json));
  EXPECT_NE(std::string::npos,
            json.find("{\"name\":\"state\",\"class\":\"ui::Control\",\"rect\":[" +
                      std::to_string(state.left)));
  const size_t at = json.find("{\"name\":\"state\"");
  EXPECT_NE(std::string::npos, json.find("\"state\":2", at)) << "pressed";
  ::PostMessageW(form_->GetHWND(), WM_LBUTTONUP, 0, centre);
  test::PumpFor(30);
}

}  // namespace
