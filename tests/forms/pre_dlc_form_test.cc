// The pre-download confirmation and popup under Xvfb over a real owner: the
// figures the confirmation shows and their order in Arabic, what each way of
// ending it answers and gives back to the owner, and where the popup goes
// over the main window (above the pre-download area, inside the work area).
#include "forms/dialogs/pre_dlc_form.h"

#include <string>
#include <vector>

#include "forms/dialogs/popup_placement.h"
#include "forms/dialogs/pre_dlc_popup_form.h"
#include "tests/forms/form_fixture.h"
#include "ui/box/box.h"

namespace {

using test::FormWindowTest;
using test::WaitUntil;

// Shared by the row and answer suites below: it only opens the dialog, and each suite brings its
// own parameters.
class PreDlcFormTest : public FormWindowTest {
 protected:
  // Creates and shows the dialog inside OnUi and hands back only its window handle, or null when
  // ShowModal refuses. The test body never holds the form pointer, which may not outlive the
  // window; later steps reach the form through the handle.
  HWND Open(std::function<void(int32_t)> callback) {
    return OnUi([this, callback] {
      auto* form = new PreDlcForm(&store_);
      form->SetResultCallback(callback);
      return form->ShowModal(owner_) ? form->GetHWND() : nullptr;
    });
  }
};

// One language and the side its figures belong on: `value_first` means the value stands left of
// its title and the whole row is right-aligned.
struct RowCase {
  const char* name;
  int32_t language_type;
  bool value_first;
};

class PreDlcFormRows : public PreDlcFormTest, public testing::WithParamInterface<RowCase> {};

TEST_P(PreDlcFormRows, ShowTheFiguresAndPutThemFirstInArabic) {
  const RowCase& c = GetParam();
  store_.envConfig.languageType = c.language_type;
  // The figures are set before Open because the labels are read as soon as the dialog is up. A
  // total of zero must still give a figure, "0.00KB", not an empty label.
  store_.preDownloadTotalBytes = 0;
  // 5 * 2^30 = 5368709120 bytes, shown as "5.00G". The ull suffix matters: the value does not fit
  // a 32-bit int.
  free_bytes_ = 5ull << 30;
  HWND form = Open(nullptr);
  ASSERT_NE(nullptr, form);
  ASSERT_EQ(form, WaitForBox(L"PreDlcForm"));
  // The leading space belongs to the label's text, so the comparison includes it.
  EXPECT_EQ(L" 0.00KB", LabelText(form, L"text_size_value"));
  EXPECT_EQ(L" 5.00G", LabelText(form, L"text_space_value"));
  // A failing ASSERT inside this lambda leaves only the lambda, so the Escape below is still
  // posted and the dialog does not stay open.
  ASSERT_TRUE(OnBox(form, [&](ui::Window* window) {
    // Each list holds the row's box, then its value, then its title; the lookups below rely on
    // that order.
    for (auto names :
         {std::vector<const wchar_t*>{L"size_box", L"text_size_value", L"text_size_title"},
          std::vector<const wchar_t*>{L"space_box", L"text_space_value", L"text_space_title"}}) {
      auto* row = dynamic_cast<ui::Box*>(window->FindControlByName(names[0]));
      ui::Control* value = window->FindControlByName(names[1]);
      ui::Control* title = window->FindControlByName(names[2]);
      ASSERT_TRUE(row && value && title);
      // The item order and the laid-out positions are checked separately, since a reordered row
      // proves nothing about where its controls end up on screen.
      EXPECT_EQ(c.value_first, row->GetItemIndex(value) < row->GetItemIndex(title));
      EXPECT_EQ(c.value_first, value->GetPos().left < title->GetPos().left);
      EXPECT_EQ(c.value_first ? ui::kHorAlignRight : ui::kHorAlignLeft, row->GetHorAlignType());
      // Right-aligned rows end where the content ends; left ones start there.
      auto* column = row->GetParent();
      ASSERT_NE(nullptr, column);
      const ui::Rect inner = column->GetPos();
      // With a column from 0 to 300, a right-aligned row must start beyond 100 and a left-aligned
      // one must end before 260.
      if (c.value_first)
        EXPECT_GT(row->GetPos().left, inner.left + (inner.right - inner.left) / 3);
      else
        EXPECT_LT(row->GetPos().right, inner.right - 40);
    }
  }));
  ::PostMessageW(form, WM_KEYDOWN, VK_ESCAPE, 0);
  // The Escape was only posted, so the window may still exist when PostMessage returns.
  EXPECT_TRUE(WaitGone(form));
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         PreDlcFormRows,
                         testing::Values(RowCase{"English", 0, false}, RowCase{"Arabic", 13, true}),
                         [](const testing::TestParamInfo<RowCase>& info) {
                           // Becomes the last part of the test's name, so it has to be unique in
                           // the suite and free of spaces.
                           return info.param.name;
                         });

struct AnswerCase {
  const char* name;
  test::FormInput input;
  // The tag given to RecordAnswer, an equals sign and the result: 1 for confirming, 0 for every
  // way of backing out.
  const char* answer;
};

class PreDlcFormAnswers : public PreDlcFormTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(PreDlcFormAnswers, ReachTheOpenerOnThreadZeroAfterTheOwnerCameBack) {
  const AnswerCase& c = GetParam();
  HWND form = Open(RecordAnswer("predlc"));
  ASSERT_NE(nullptr, form);
  ExpectOneAnswer(form, L"PreDlcForm", c.input, c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    PreDlcFormAnswers,
    testing::Values(
        AnswerCase{"ClickConfirm", {test::FormInput::kClick, "btn_confirm"}, "predlc=1"},
        AnswerCase{"Enter", {test::FormInput::kEnter, nullptr}, "predlc=1"},
        AnswerCase{"ClickCancel", {test::FormInput::kClick, "btn_cancel"}, "predlc=0"},
        AnswerCase{"ClickClose", {test::FormInput::kClick, "btn_close"}, "predlc=0"},
        AnswerCase{"Escape", {test::FormInput::kEscape, nullptr}, "predlc=0"},
        AnswerCase{"SystemClose", {test::FormInput::kSystemClose, nullptr}, "predlc=0"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

struct PopupCase {
  const char* name;
  RECT main;
  // Passed on as the anchor's top. In the NearTop case it is 50 with the main window at 0, far
  // less than the popup's height of 212.
  int anchor_top;
};

class PreDlcPopup : public FormWindowTest, public testing::WithParamInterface<PopupCase> {};

TEST_P(PreDlcPopup, SitsAboveTheAreaInsideTheWorkAreaAndLeavesTheOwnerEnabled) {
  const PopupCase& c = GetParam();
  ::SetWindowPos(owner_, nullptr, c.main.left, c.main.top, c.main.right - c.main.left,
                 c.main.bottom - c.main.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The rectangle is read back because the system may not grant exactly what was asked; the
  // expected place is worked out from the real one.
  RECT main = {};
  ::GetWindowRect(owner_, &main);
  HWND popup = OnUi([&] {
    auto* form = new PreDlcPopupForm(&store_);
    RECT anchor = {20, c.anchor_top, 400, c.anchor_top + 60};
    return form->ShowAt(anchor, L"(1.00GB/4.00GB)", L"00:12:34", L"2.50MB/S") ? form->GetHWND()
                                                                              : nullptr;
  });
  ASSERT_NE(nullptr, popup);
  ASSERT_EQ(popup, WaitForBox(L"PreDlcPopupForm"));
  EXPECT_EQ(owner_, ::GetWindow(popup, GW_OWNER));
  // Unlike a modal dialog, the popup must leave its owner usable while it is shown.
  EXPECT_TRUE(::IsWindowEnabled(owner_));
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT placed = {};
  ::GetWindowRect(popup, &placed);
  EXPECT_EQ(318, placed.right - placed.left);
  EXPECT_EQ(212, placed.bottom - placed.top);
  // Uses the same placement function as a reference, with the size confirmed just above. The two
  // bounds checks that follow hold whatever that function returns.
  const POINT expected = PopupPlacement::Place(main, c.anchor_top, 318, 212, 5, monitor.rcWork);
  EXPECT_EQ(expected.x, placed.left);
  EXPECT_EQ(expected.y, placed.top);
  EXPECT_GE(placed.top, monitor.rcWork.top);
  EXPECT_LE(placed.right, monitor.rcWork.right);
  EXPECT_EQ(L"(1.00GB/4.00GB)", LabelText(popup, L"text_dlc_size"));
  EXPECT_EQ(L"00:12:34", LabelText(popup, L"text_dlc_time"));
  EXPECT_EQ(L"2.50MB/S", LabelText(popup, L"text_dlc_speed"));
  // The cast relies on the class name matched by WaitForBox. Time and speed are replaced on the
  // open popup, without showing it again.
  ASSERT_TRUE(OnBox(popup, [](ui::Window* window) {
    static_cast<PreDlcPopupForm*>(window)->SetTimeAndSpeed(L"00:00:05", L"9.00MB/S");
  }));
  EXPECT_EQ(L"00:00:05", LabelText(popup, L"text_dlc_time"));
  EXPECT_EQ(L"9.00MB/S", LabelText(popup, L"text_dlc_speed"));
  ASSERT_TRUE(OnBox(popup, [](ui::Window* window) { window->Close(1); }));
  EXPECT_TRUE(WaitGone(popup));
  EXPECT_TRUE(::IsWindowEnabled(owner_));
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         PreDlcPopup,
                         testing::Values(PopupCase{"Middle", {100, 100, 1000, 700}, 400},
                                         // Near the screen's top the popup stops at the work area.
                                         PopupCase{"NearTop", {100, 0, 1000, 600}, 50}),
                         [](const testing::TestParamInfo<PopupCase>& info) {
                           return info.param.name;
                         });

TEST_F(FormWindowTest, APopupWithoutMainWindowIsNeverMade) {
  store_.mainWindow = nullptr;
  // Starts as true so that the false expected below can only come from ShowAt.
  bool shown = true;
  ASSERT_TRUE(threads_->RunOn(0, [&] {
    auto* form = new PreDlcPopupForm(&store_);
    // Gone again by itself when it cannot show.
    shown = form->ShowAt(RECT{0, 400, 300, 460}, L"", L"", L"");
  }));
  EXPECT_FALSE(shown);
  // A null title matches any title, so this finds no top-level window of that class at all.
  EXPECT_EQ(nullptr, ::FindWindowW(L"PreDlcPopupForm", nullptr));
  store_.mainWindow = owner_;
}

}  // namespace
