// A failure of the game phase as the player meets it: the directory service
// of the development server answers 500, the pipeline's error reaches thread
// 0 as the real message box under Xvfb (the skinned presenter in the store,
// the launcher's own theme), and pressing its "Retry" button through the
// test seam, as a script would with tvl_driver ui-click, starts the game
// phase again.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forms/dialogs/skinned_box_presenter.h"
#include "gtest/gtest.h"
#include "tests/update/pipeline_fixture.h"
#include "tools/driver/seam_client.h"
#include "ui/control/button.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "update/state/state.h"

namespace {

int CountContaining(const std::vector<std::string>& paths, const std::string& text) {
  return static_cast<int>(std::count_if(paths.begin(), paths.end(), [&](const std::string& path) {
    return path.find(text) != std::string::npos;
  }));
}

// The visible message boxes of this process.
std::vector<HWND> ShownBoxes() {
  std::vector<HWND> boxes;
  HWND box = nullptr;
  while ((box = ::FindWindowExW(nullptr, box, L"MsgBox", nullptr)) != nullptr) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(box, &process);
    if (process == ::GetCurrentProcessId() && ::IsWindowVisible(box))
      boxes.push_back(box);
  }
  return boxes;
}

class PipelineRetryBox : public test::PipelineTest {
 protected:
  void ShowRealBoxes() {
    OnUi([this] {
      ui::TestSeam::SetEnabledForTesting(true);
      ui::MarkupBuilder::InstallGlobalResourceLoader();
      ui::UiGlobals::Startup(std::wstring(TVL_RESOURCES_DIR) + L"\\", nullptr, L"themes\\default\\",
                             L"en");
      ui::UiGlobals::SetErrorReporter(
          [this](const std::wstring&, const std::wstring& text) { reports_.push_back(text); });
      store()->SetBoxPresenter(&presenter_);
      // The box centres on the main window: one of a player's size keeps it
      // on the screen, where the pointer can reach it.
      ::SetWindowPos(store()->GetMainWindow(), nullptr, 200, 200, 880, 600,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }
  void TearDown() override {
    OnUi([this] {
      store()->SetBoxPresenter(&box());
      std::vector<HWND> open;
      for (ui::Window* window : ui::UiGlobals::GetWindows())
        open.push_back(window->GetHWND());
      for (HWND hwnd : open) {
        if (::IsWindow(hwnd))
          ::DestroyWindow(hwnd);
      }
    });
    OnUi([] {
      ui::UiGlobals::SetErrorReporter(nullptr);
      ui::UiGlobals::Shutdown();
      ui::TestSeam::SetEnabledForTesting(false);
    });
    EXPECT_TRUE(reports_.empty());
    test::PipelineTest::TearDown();
  }

  SkinnedBoxPresenter presenter_;
  std::vector<std::wstring> reports_;
};

TEST_F(PipelineRetryBox, DirectoryServiceErrorShowsTheRetryBoxWhoseButtonRetries) {
  StartServer(R"({"gate": {"_status": 500}})");
  StartPipeline();
  ShowRealBoxes();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::Exception, Snapshot().currentType);
  ASSERT_TRUE(RunUntil([] { return ShownBoxes().size() == 1; }));
  const HWND first = ShownBoxes()[0];

  // The error box as the player sees it: the retry and cancel buttons, the
  // request's failure in the detail line.
  std::string tree;
  ASSERT_TRUE(seam::Ask(first, seam::kTree, &tree));
  seam::ControlInfo yes;
  seam::ControlInfo no;
  ASSERT_TRUE(seam::FindControl(tree, "btn_yes", &yes));
  ASSERT_TRUE(seam::FindControl(tree, "btn_no", &no));
  EXPECT_TRUE(yes.visible);
  EXPECT_TRUE(no.visible);
  EXPECT_NE(std::string::npos, tree.find("STRING_ERROR_RETRY"));
  EXPECT_NE(std::string::npos, tree.find("Request Failed:500("));

  const int first_run = CountContaining(ServedPaths(), "get/urls");
  ASSERT_GT(first_run, 0);
  // The click waits until the box has faded in and the system has made it
  // the active window, as a player's click would come after both.
  ASSERT_TRUE(RunUntil([&] {
    bool faded_in = false;
    OnUi([&] {
      if (ui::Window* window = ui::UiGlobals::FindWindowByHandle(first))
        faded_in = window->GetWindowAlpha() == 255;
    });
    return faded_in && ::GetForegroundWindow() == first;
  }));
  // The button's place is read again now: the first reading may come before
  // the box's first layout, when every rectangle is still empty.
  ASSERT_TRUE(seam::Ask(first, seam::kTree, &tree));
  ASSERT_TRUE(seam::FindControl(tree, "btn_yes", &yes));
  ASSERT_LT(yes.rect.left, yes.rect.right);
  // The pointer itself goes there too: the window tracks the real pointer,
  // and one outside it would end the hover between press and release.
  POINT centre = {(yes.rect.left + yes.rect.right) / 2, (yes.rect.top + yes.rect.bottom) / 2};
  ::ClientToScreen(first, &centre);
  ::SetCursorPos(centre.x, centre.y);
  ASSERT_TRUE(seam::Click(first, yes.rect));
  // The retry makes a new game-phase PrepareState, which fails again and
  // shows a new box; the first is gone.
  ASSERT_TRUE(RunUntil([&] {
    std::vector<HWND> boxes = ShownBoxes();
    return boxes.size() == 1 && boxes[0] != first;
  })) << "boxes "
      << ShownBoxes().size() << ", first alive " << ::IsWindow(first) << ", directory requests "
      << CountContaining(ServedPaths(), "get/urls") << " of " << first_run << ", state "
      << static_cast<int>(Snapshot().currentType);
  // The first box fades out and goes.
  EXPECT_TRUE(RunUntil([&] { return !::IsWindow(first); }));
  EXPECT_EQ(2 * first_run, CountContaining(ServedPaths(), "get/urls"));
  EXPECT_TRUE(store()->enterGameAfterUpdate.load());
}

}  // namespace
