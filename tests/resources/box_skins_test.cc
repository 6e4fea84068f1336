// The message box's and the options box's skins built by the framework into
// real windows on the launcher's own theme: the sizes and places the boxes'
// code relies on (504 x 320 without shadow, the 156 x 52 buttons centred
// side by side 10 pixels apart, the options' radio look from global.xml),
// and their pictures drawn where the layout puts them.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/option.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window_impl_base.h"
#include "ui/render/render_context.h"

namespace {

std::wstring Resources() {
  return std::wstring(TVL_RESOURCES_DIR) + L"\\";
}

// A skinned window of one of the theme's skin folders; it deletes itself
// after its final message.
class BoxSkinWindow : public ui::WindowImplBase {
 public:
  explicit BoxSkinWindow(std::wstring folder) : folder_(std::move(folder)) {}
  std::wstring GetWindowClassName() const override { return L"TvlBoxSkinWindow"; }
  std::wstring GetSkinFolder() override { return folder_; }
  std::wstring GetSkinFile() override { return L"skin.xml"; }

 private:
  std::wstring folder_;
};

struct Pixel {
  int b, g, r, a;
};

class BoxSkins : public testing::Test {
 protected:
  void SetUp() override {
    ui::MarkupBuilder::InstallGlobalResourceLoader();
    ui::UiGlobals::Startup(Resources(), nullptr, L"themes\\default\\", L"en");
    ui::UiGlobals::SetErrorReporter(
        [this](const std::wstring&, const std::wstring& text) { reports_.push_back(text); });
  }
  void TearDown() override {
    if (alive_.lock() && ::IsWindow(window_->GetHWND()))
      ::DestroyWindow(window_->GetHWND());
    test::PumpFor(20);
    ui::UiGlobals::SetErrorReporter(nullptr);
    ui::UiGlobals::Shutdown();
  }

  // Builds the skin of `folder` into a layered window, as the boxes are made.
  void Open(const wchar_t* folder) {
    window_ = new BoxSkinWindow(folder);
    alive_ = window_->GetWeakFlag();
    ASSERT_NE(nullptr,
              window_->Create(nullptr, folder, WS_POPUP, 0, true, ui::Rect(100, 100, 200, 200)));
    EXPECT_TRUE(reports_.empty()) << "the skin builds";
  }
  // Shows the window and waits until it has painted, fully faded in.
  void Show() {
    window_->ShowWindow(true, false);
    ASSERT_TRUE(test::PumpUntil([&] { return window_->GetPresentCount() > 0; }));
    ASSERT_TRUE(test::PumpUntil([&] { return window_->GetWindowAlpha() == 255; }));
    test::PumpFor(50);
  }
  void Repaint() {
    const int before = window_->GetPresentCount();
    ::InvalidateRect(window_->GetHWND(), nullptr, FALSE);
    ::PostMessageW(window_->GetHWND(), WM_PAINT, 0, 0);
    ASSERT_TRUE(test::PumpUntil([&] { return window_->GetPresentCount() > before; }));
  }
  template <typename T>
  T* Named(const wchar_t* name) {
    return dynamic_cast<T*>(window_->FindControlByName(name));
  }
  Pixel At(int x, int y) {
    ui::IRenderContext* context = window_->GetOffscreen();
    const uint8_t* p = context->GetBits() + (static_cast<size_t>(y) * context->GetWidth() + x) * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
  }
  Pixel CentreOf(ui::Control* control) {
    const ui::Rect r = control->GetPos();
    return At((r.left + r.right) / 2, r.top + 8);
  }

  BoxSkinWindow* window_ = nullptr;
  std::weak_ptr<pbase::WeakFlag> alive_;
  std::vector<std::wstring> reports_;
};

bool IsBlue(const Pixel& p) {
  return p.a == 255 && p.b > 180 && p.r < 80 && p.b > p.g + 40;
}
// The grey button's face: a dark slate, its white caption readable on it.
bool IsGrey(const Pixel& p) {
  return p.a == 255 && std::abs(p.r - p.b) < 40 && p.r > 60 && p.r < 200;
}

TEST_F(BoxSkins, TheMessageBoxCentresItsButtonsSideBySideOrAlone) {
  Open(L"msgbox");
  auto* yes = Named<ui::Button>(L"btn_yes");
  auto* no = Named<ui::Button>(L"btn_no");
  ASSERT_NE(nullptr, yes);
  ASSERT_NE(nullptr, no);
  for (const wchar_t* label : {L"title", L"content", L"detail"})
    EXPECT_NE(nullptr, Named<ui::Label>(label)) << label;
  EXPECT_EQ(nullptr, window_->FindControlByName(L"btn_close"));
  Named<ui::Label>(L"title")->SetText(L"Notice");
  Named<ui::Label>(L"content")->SetText(L"Exit Launcher? The download goes on next time.");
  yes->SetText(L"Yes");
  no->SetText(L"No");
  Show();

  EXPECT_EQ(504, window_->GetOffscreen()->GetWidth());
  EXPECT_EQ(320, window_->GetOffscreen()->GetHeight());
  const ui::Rect y = yes->GetPos();
  const ui::Rect n = no->GetPos();
  EXPECT_EQ(156, y.right - y.left);
  EXPECT_EQ(52, y.bottom - y.top);
  EXPECT_EQ(156, n.right - n.left);
  EXPECT_EQ(y.top, n.top);
  EXPECT_EQ(10, n.left - y.right);
  EXPECT_NEAR(252, (y.left + n.right) / 2, 1);
  EXPECT_LE(y.bottom, 320 - 36);
  const ui::Rect title = Named<ui::Label>(L"title")->GetPos();
  EXPECT_NEAR(252, (title.left + title.right) / 2, 1);
  EXPECT_EQ(410, Named<ui::Label>(L"content")->GetPos().right -
                     Named<ui::Label>(L"content")->GetPos().left);
  EXPECT_TRUE(IsBlue(CentreOf(yes)));
  EXPECT_TRUE(IsGrey(CentreOf(no)));
  // The panel is white under the texts.
  const Pixel panel = At(40, 200);
  EXPECT_GE(panel.r, 240);
  EXPECT_EQ(255, panel.a);

  // A box with one caption: the other button goes and the one left is
  // centred.
  no->SetVisible(false);
  Repaint();
  const ui::Rect alone = yes->GetPos();
  EXPECT_NEAR(252, (alone.left + alone.right) / 2, 1);
  EXPECT_TRUE(IsBlue(CentreOf(yes)));
}

TEST_F(BoxSkins, TheOptionsBoxTakesRadioOptionsInItsListAboveACentredButton) {
  Open(L"optionsbox");
  auto* content = Named<ui::Label>(L"content");
  auto* list = Named<ui::VBox>(L"option_vlist");
  auto* ok = Named<ui::Button>(L"btn_ok");
  ASSERT_NE(nullptr, content);
  ASSERT_NE(nullptr, list);
  ASSERT_NE(nullptr, ok);
  content->SetText(L"Click the Close button to:");
  ok->SetText(L"CONFIRM");
  std::vector<ui::Option*> options;
  for (const wchar_t* text : {L"Minimize to system tray", L"Exit Launcher"}) {
    auto* option = new ui::Option();
    option->SetClass(L"btn_radio");
    option->SetGroup(L"shutdown_options");
    option->SetText(text);
    ASSERT_TRUE(list->AddAt(option, static_cast<int>(options.size())));
    options.push_back(option);
  }
  options[0]->SetSelected(true);
  Show();

  EXPECT_EQ(420, content->GetPos().right - content->GetPos().left);
  const ui::Rect b = ok->GetPos();
  EXPECT_EQ(156, b.right - b.left);
  EXPECT_EQ(52, b.bottom - b.top);
  EXPECT_NEAR(252, (b.left + b.right) / 2, 1);
  EXPECT_TRUE(IsBlue(CentreOf(ok)));

  // The two options stack 14 pixels apart, each at least as high as its
  // 24-pixel radio; the selected one shows the blue dot, the other a white
  // centre.
  const ui::Rect first = options[0]->GetPos();
  const ui::Rect second = options[1]->GetPos();
  EXPECT_GE(first.bottom - first.top, 24);
  EXPECT_EQ(14, second.top - first.bottom);
  EXPECT_GT(first.left, content->GetPos().left);
  EXPECT_TRUE(IsBlue(At(first.left + 12, first.top + 12)));
  const Pixel unselected = At(second.left + 12, second.top + 12);
  EXPECT_GE(unselected.r, 240);
  EXPECT_GE(unselected.b, 240);
}

// The theme's skinned windows draw a panel with rounded corners and nothing
// around it: the pixels outside the rounded shape stay transparent, so the
// desktop shows there instead of square dark corners; the panel itself is
// opaque.
TEST_F(BoxSkins, CornersOutsideTheRoundedPanelAreTransparent) {
  for (const wchar_t* folder : {L"msgbox", L"optionsbox", L"setting", L"predlc", L"setup"}) {
    SCOPED_TRACE(std::string(folder, folder + wcslen(folder)));
    Open(folder);
    Show();
    ui::IRenderContext* context = window_->GetOffscreen();
    const int w = context->GetWidth(), h = context->GetHeight();
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 100);
    const POINT corners[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {1, 1}, {w - 2, 1}};
    for (const POINT& p : corners)
      EXPECT_EQ(0, At(p.x, p.y).a) << p.x << "," << p.y;
    EXPECT_EQ(255, At(w / 2, h / 2).a);
    EXPECT_EQ(255, At(w / 2, 12).a) << "the top edge between the corners";
    ::DestroyWindow(window_->GetHWND());
    test::PumpFor(20);
  }
}

}  // namespace
