// The real options box under Xvfb, requested through the store: OK at once
// answers the first option, a clicked option then the system close answers
// that option's own index (even beside an option with the same text),
// Escape closes it without an answer, and every way out gives the owner
// back.
#include "forms/dialogs/options_box.h"

#include <string>
#include <vector>

#include "forms/dialogs/modal_owners.h"
#include "tests/forms/box_fixture.h"
#include "ui/box/box.h"
#include "ui/control/option.h"

namespace {

using test::BoxWindowTest;

enum class Finish { kOk, kEnter, kSystemClose, kEscape };

struct OptionsCase {
  const char* name;
  std::vector<std::wstring> options;
  // The option clicked before finishing, -1 for none.
  int click;
  Finish finish;
  // The answer, or empty when the callback must never run.
  std::string answer;
};

class OptionsBoxAnswers : public BoxWindowTest, public testing::WithParamInterface<OptionsCase> {};

TEST_P(OptionsBoxAnswers, AnswerTheSelectedIndexOrNothing) {
  const OptionsCase& c = GetParam();
  store_.ShowOptionsBox(L"STRING_SHUT_OPTION_NOTICE", L"close_choice", c.options, L"STRING_CONFIRM",
                        answers_.Collect("options"));
  HWND box = WaitForBox(L"OptionsBox");
  ASSERT_NE(nullptr, box);
  EXPECT_FALSE(::IsWindowEnabled(owner_));

  std::vector<RECT> option_rects;
  ASSERT_TRUE(OnBox(box, [&](ui::Window* window) {
    auto* list = dynamic_cast<ui::Box*>(window->FindControlByName(L"option_vlist"));
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(static_cast<int32_t>(c.options.size()), list->GetCount());
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      auto* option = dynamic_cast<ui::Option*>(list->GetItemAt(i));
      ASSERT_NE(nullptr, option);
      EXPECT_EQ(i == 0, option->IsSelected()) << i;
      const ui::Rect pos = option->GetPos();
      option_rects.push_back(RECT{pos.left, pos.top, pos.right, pos.bottom});
    }
    ui::Control* focus = window->GetFocusControl();
    EXPECT_EQ(L"btn_ok", focus ? focus->GetName() : L"");
  }));

  if (c.click >= 0) {
    ASSERT_TRUE(ClickRect(box, option_rects[c.click]));
    ASSERT_TRUE(OnBox(box, [&](ui::Window* window) {
      auto* list = dynamic_cast<ui::Box*>(window->FindControlByName(L"option_vlist"));
      for (int32_t i = 0; i < list->GetCount(); ++i) {
        EXPECT_EQ(i == c.click, dynamic_cast<ui::Option*>(list->GetItemAt(i))->IsSelected()) << i;
      }
    }));
  }
  switch (c.finish) {
    case Finish::kOk:
      ASSERT_TRUE(ClickNamed(box, "btn_ok"));
      break;
    case Finish::kEnter:
      // Return activates "btn_ok", which holds the focus.
      ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
      break;
    case Finish::kSystemClose:
      ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case Finish::kEscape:
      ::PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
      break;
  }
  ASSERT_TRUE(WaitGone(box));
  // Anything the box posted has run by now.
  ASSERT_TRUE(threads_->Drain(0));
  ASSERT_TRUE(threads_->Drain(0));
  if (c.answer.empty()) {
    EXPECT_EQ(0u, answers_.size());
  } else {
    EXPECT_EQ(std::vector<std::string>{"options=" + c.answer}, answers_.lines());
    EXPECT_TRUE(answers_.all_on_ui_thread());
  }
  EXPECT_TRUE(::IsWindowEnabled(owner_));
  EXPECT_EQ(0, ModalOwners::Count(owner_));
  // The options box is no message box: it leaves the store's count alone.
  EXPECT_EQ(0, store_.msgBoxOpen.load());
}

const std::vector<std::wstring> kCloseChoice = {L"STRING_SHUT_OPTION_TRAYICON",
                                                L"STRING_SHUT_OPTION_EXIT"};

INSTANTIATE_TEST_SUITE_P(
    Cases,
    OptionsBoxAnswers,
    testing::Values(OptionsCase{"OkAtOnce", kCloseChoice, -1, Finish::kOk, "0"},
                    OptionsCase{"SecondThenSystemClose", kCloseChoice, 1, Finish::kSystemClose,
                                "1"},
                    OptionsCase{"SecondThenOk", kCloseChoice, 1, Finish::kOk, "1"},
                    OptionsCase{"EnterAtOnce", kCloseChoice, -1, Finish::kEnter, "0"},
                    OptionsCase{"SameTextsAnswerTheirOwnIndex",
                                {L"STRING_CONFIRM", L"STRING_CONFIRM", L"STRING_CONFIRM"},
                                2,
                                Finish::kOk,
                                "2"},
                    OptionsCase{"EscapeAnswersNothing", kCloseChoice, 1, Finish::kEscape, ""}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

}  // namespace
