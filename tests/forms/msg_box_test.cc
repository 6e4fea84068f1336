// The real message box under Xvfb, requested through the store as the
// launcher requests it: which buttons its captions show and where the focus
// goes, what each way of answering answers, that the answer arrives on
// thread 0 only after the box began closing, what closing gives back to the
// owner and the store, and the swapped looks.
#include "forms/dialogs/msg_box.h"

#include <string>
#include <vector>

#include "forms/dialogs/modal_owners.h"
#include "tests/forms/box_fixture.h"
#include "ui/control/control.h"
#include "ui/core/state_image.h"

namespace {

using test::BoxWindowTest;

struct CaptionCase {
  const char* name;
  const wchar_t* no_id;
  const wchar_t* yes_id;
  bool yes_visible;
  bool no_visible;
  const wchar_t* focus;
};

class MsgBoxCaptions : public BoxWindowTest, public testing::WithParamInterface<CaptionCase> {};

TEST_P(MsgBoxCaptions, ShowTheCaptionedButtonsAndFocusTheConfirmingOne) {
  const CaptionCase& c = GetParam();
  store_.ShowMsgBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_CONFIRM", c.no_id, c.yes_id,
                    answers_.Collect("box"), false);
  HWND box = WaitForBox(L"MsgBox");
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(owner_, ::GetWindow(box, GW_OWNER));
  EXPECT_FALSE(::IsWindowEnabled(owner_));
  ASSERT_TRUE(OnBox(box, [&](ui::Window* window) {
    EXPECT_EQ(c.yes_visible, window->FindControlByName(L"btn_yes")->IsVisible());
    EXPECT_EQ(c.no_visible, window->FindControlByName(L"btn_no")->IsVisible());
    ui::Control* focus = window->GetFocusControl();
    if (c.focus)
      EXPECT_EQ(c.focus, focus ? focus->GetName() : L"(none)");
  }));
  // Whatever it shows, Escape ends it with 0.
  ::PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(test::WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{"box=0"}, answers_.lines());
  EXPECT_TRUE(WaitGone(box));
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    MsgBoxCaptions,
    testing::Values(CaptionCase{"Both", L"STRING_CANCEL", L"STRING_CONFIRM", true, true,
                                L"btn_yes"},
                    CaptionCase{"YesOnly", L"", L"STRING_CONFIRM", true, false, L"btn_yes"},
                    CaptionCase{"NoOnly", L"STRING_CANCEL", L"", false, true, L"btn_no"},
                    // No button at all: only Escape and the system close end it.
                    CaptionCase{"None", L"", L"", false, false, nullptr}),
    [](const testing::TestParamInfo<CaptionCase>& info) { return info.param.name; });

enum class Action { kClickYes, kClickNo, kEnter, kEscape, kSystemClose, kAltF4 };

struct AnswerCase {
  const char* name;
  Action action;
  const char* answer;
};

class MsgBoxAnswers : public BoxWindowTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(MsgBoxAnswers, ReachTheCallerOnThreadZeroAndGiveTheOwnerBack) {
  const AnswerCase& c = GetParam();
  // What the world looked like when the answer arrived.
  bool owner_enabled = false;
  int open_count = -1;
  int refreshes = -1;
  auto collect = answers_.Collect("box");
  store_.ShowMsgBox(
      nullptr, L"STRING_ERROR_NOTICE", L"STRING_CONFIRM", L"STRING_CANCEL", L"STRING_CONFIRM",
      [&, collect](int32_t result) {
        owner_enabled = ::IsWindowEnabled(owner_) != FALSE;
        open_count = store_.msgBoxOpen.load();
        refreshes = test::g_owner_refreshes.load();
        collect(result);
      },
      false);
  HWND box = WaitForBox(L"MsgBox");
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(1, store_.msgBoxOpen.load());
  switch (c.action) {
    case Action::kClickYes:
      ASSERT_TRUE(ClickNamed(box, "btn_yes"));
      break;
    case Action::kClickNo:
      ASSERT_TRUE(ClickNamed(box, "btn_no"));
      break;
    case Action::kEnter:
      // Return activates the focused button, the confirming one.
      ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
      break;
    case Action::kEscape:
      ::PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
      break;
    case Action::kSystemClose:
      ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case Action::kAltF4:
      ::PostMessageW(box, WM_SYSKEYDOWN, VK_F4, 1 << 29);
      break;
  }
  ASSERT_TRUE(test::WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{std::string("box=") + c.answer}, answers_.lines());
  EXPECT_TRUE(answers_.all_on_ui_thread());
  EXPECT_TRUE(owner_enabled);
  EXPECT_EQ(0, open_count);
  EXPECT_EQ(1, refreshes);
  EXPECT_TRUE(WaitGone(box));
  EXPECT_EQ(0, ModalOwners::Count(owner_));
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         MsgBoxAnswers,
                         testing::Values(AnswerCase{"Yes", Action::kClickYes, "1"},
                                         AnswerCase{"No", Action::kClickNo, "0"},
                                         AnswerCase{"Enter", Action::kEnter, "1"},
                                         AnswerCase{"Escape", Action::kEscape, "0"},
                                         AnswerCase{"SystemClose", Action::kSystemClose, "0"},
                                         AnswerCase{"AltF4", Action::kAltF4, "0"}),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                           return info.param.name;
                         });

using MsgBoxDirect = BoxWindowTest;

TEST_F(MsgBoxDirect, AnswersAfterTheClickNeverInsideIt) {
  HWND box = nullptr;
  MsgBox* msg = nullptr;
  ASSERT_TRUE(threads_->RunOn(0, [&] {
    msg = new MsgBox();
    msg->SetButtonTexts(L"No", L"Yes");
    ASSERT_TRUE(msg->ShowModal(owner_, answers_.Collect("box"), false));
    box = msg->GetHWND();
    msg->Confirm();
    // The window is closing, the owner is back, the answer still to come.
    EXPECT_EQ(0u, answers_.size());
    EXPECT_TRUE(::IsWindowEnabled(owner_));
    // A second answer of the same box is ignored.
    msg->Cancel();
  }));
  ASSERT_TRUE(test::WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_TRUE(WaitGone(box));
  threads_->Drain(0);
  EXPECT_EQ(std::vector<std::string>{"box=1"}, answers_.lines());
}

TEST_F(MsgBoxDirect, DestroyedWithItsOwnerAnswersCancelAndLeavesNoCount) {
  HWND box = nullptr;
  HWND second_owner = nullptr;
  ASSERT_TRUE(threads_->RunOn(0, [&] {
    second_owner = ::CreateWindowExW(0, L"STATIC", L"o", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                     nullptr, nullptr);
    auto* msg = new MsgBox();
    msg->SetButtonTexts(L"", L"Yes");
    ASSERT_TRUE(msg->ShowModal(second_owner, answers_.Collect("box"), false));
    box = msg->GetHWND();
    ::DestroyWindow(second_owner);
  }));
  ASSERT_TRUE(test::WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_FALSE(::IsWindow(box));
  EXPECT_EQ(std::vector<std::string>{"box=0"}, answers_.lines());
  EXPECT_EQ(0, ModalOwners::Count(second_owner));
}

TEST_F(MsgBoxDirect, SwappedLooksGiveNoTheConfirmingPicturesInEveryState) {
  store_.ShowMsgBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_CONFIRM", L"STRING_CANCEL",
                    L"STRING_CONFIRM", answers_.Collect("box"), true);
  HWND box = WaitForBox(L"MsgBox");
  ASSERT_NE(nullptr, box);
  ASSERT_TRUE(OnBox(box, [&](ui::Window* window) {
    auto picture = [&](const wchar_t* name, ui::ControlState state) {
      ui::Control* button = window->FindControlByName(name);
      ui::Image* image = button->GetStateImages().Get(ui::kStateImageBackground)->Find(state);
      return image ? image->descriptor.file : std::wstring();
    };
    for (ui::ControlState state : {ui::kControlStateNormal, ui::kControlStateHot,
                                   ui::kControlStatePushed, ui::kControlStateDisabled}) {
      EXPECT_NE(std::wstring::npos, picture(L"btn_no", state).find(L"_blue_")) << state;
      EXPECT_NE(std::wstring::npos, picture(L"btn_yes", state).find(L"_gray_")) << state;
    }
    // The answers stay with the names, not the looks.
    EXPECT_EQ(L"btn_yes", window->GetFocusControl()->GetName());
  }));
  ASSERT_TRUE(ClickNamed(box, "btn_no"));
  ASSERT_TRUE(test::WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{"box=0"}, answers_.lines());
}

// Return belongs to the focused button, not to a fixed answer: over a box
// whose only button is the cancelling one it answers 0.
TEST_F(MsgBoxDirect, EnterAnswersWhatTheFocusedButtonAnswers) {
  store_.ShowMsgBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_CONFIRM", L"STRING_CANCEL", L"",
                    answers_.Collect("box"), false);
  HWND box = WaitForBox(L"MsgBox");
  ASSERT_NE(nullptr, box);
  ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(test::WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_TRUE(WaitGone(box));
  threads_->Drain(0);
  EXPECT_EQ(std::vector<std::string>{"box=0"}, answers_.lines());
}

TEST_F(MsgBoxDirect, TwoBoxesOverOneOwnerKeepItDisabledUntilTheLastCloses) {
  store_.ShowMsgBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_CONFIRM", L"", L"STRING_CONFIRM",
                    answers_.Collect("first"), false);
  HWND first = WaitForBox(L"MsgBox");
  ASSERT_NE(nullptr, first);
  store_.ShowMsgBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_CONFIRM", L"", L"STRING_CONFIRM",
                    answers_.Collect("second"), false);
  HWND second = WaitForBox(L"MsgBox", {first});
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(2, store_.msgBoxOpen.load());
  // Both boxes have come up as a player sees them: faded in to the full
  // window alpha and that frame presented, the second in front and active.
  // Until then each frame reshapes a box on the display (Wine shapes a
  // layered window by its pixels' alpha), and the display reports the box
  // exposed, or the pointer entering it.
  ASSERT_TRUE(test::WaitUntil([&] {
    return ShownInFull(first) && ShownInFull(second) && ::GetForegroundWindow() == second;
  }));

  // The second box lies right over the first: the first is brought in front
  // of every window before the pointer clicks it. The boxes' thread reads
  // the display's reports only when it gets to them, and Wine then raises the
  // window a report names over every window it overlaps: under load those of
  // the second box's last frames were read after a raise to the top, the
  // second box came over the first again and the click answered it. A window
  // in front of every window (topmost) is not passed that way.
  ::SetWindowPos(first, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(ClickNamed(first, "btn_yes"));
  ASSERT_TRUE(test::WaitUntil([&] { return answers_.size() == 1; }));
  ASSERT_EQ(std::vector<std::string>{"first=1"}, answers_.lines());
  EXPECT_FALSE(::IsWindowEnabled(owner_));
  EXPECT_EQ(1, store_.msgBoxOpen.load());

  ::PostMessageW(second, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(test::WaitUntil([&] { return answers_.size() == 2; }));
  EXPECT_TRUE(::IsWindowEnabled(owner_));
  EXPECT_EQ(0, store_.msgBoxOpen.load());
  EXPECT_EQ((std::vector<std::string>{"first=1", "second=0"}), answers_.lines());
  EXPECT_EQ(2, test::g_owner_refreshes.load());
}

TEST(ModalOwners, CountPerOwnerAndEnableOnlyAfterTheLastRelease) {
  HWND a = ::CreateWindowExW(0, L"STATIC", L"a", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
  HWND b = ::CreateWindowExW(0, L"STATIC", L"b", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
  ModalOwners::Acquire(a);
  ModalOwners::Acquire(a);
  ModalOwners::Acquire(b);
  EXPECT_FALSE(::IsWindowEnabled(a));
  EXPECT_FALSE(ModalOwners::Release(a, false));
  EXPECT_FALSE(::IsWindowEnabled(a));
  EXPECT_TRUE(ModalOwners::Release(b, false));
  EXPECT_TRUE(::IsWindowEnabled(b));
  EXPECT_TRUE(ModalOwners::Release(a, false));
  EXPECT_TRUE(::IsWindowEnabled(a));
  // More releases than acquisitions change nothing.
  ::EnableWindow(a, FALSE);
  EXPECT_FALSE(ModalOwners::Release(a, false));
  EXPECT_FALSE(::IsWindowEnabled(a));
  EXPECT_EQ(0, ModalOwners::Count(a));
  ModalOwners::Acquire(nullptr);
  EXPECT_EQ(0, ModalOwners::Count(nullptr));
  ::DestroyWindow(a);
  ::DestroyWindow(b);
}

}  // namespace
