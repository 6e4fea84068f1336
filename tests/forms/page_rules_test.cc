// The asset and pre-download pages' arithmetic without a window: the size,
// time and percent texts, the info line's template, the check count, the
// game button's decision table with its automatic starts, the analytics rows
// of the four starts, the pre-download area's busy test, status moves and
// game codes, and the pacing of the check and apply bar's redraws.
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/main/pages/game_button_rules.h"
#include "forms/main/pages/predownload_rules.h"
#include "forms/main/pages/progress_pacer.h"
#include "forms/main/pages/progress_texts.h"
#include "gtest/gtest.h"

namespace MainComponents {
namespace {

TEST(PageTexts, SizesAtTheUnitEdges) {
  struct Case {
    uint64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L" 0.00KB"},
      {1536, L" 1.50KB"},
      // One byte under a mebibyte rounds up in single precision and is
      // still written in KB: seven characters, no blank.
      {1048575, L"1024.00KB"},
      {1048576, L" 1.00M"},
      {1073741823, L"1024.00M"},
      {1073741824, L" 1.00G"},
      {1536ull << 20, L" 1.50G"},
      {1ull << 40, L"1024.00G"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, FormatSizeText(c.bytes)) << c.bytes;
}

// Hours are not folded into days and may take more than two digits: 90061 is 25 * 3600 + 61, so
// 25:01:01. A negative time is shown as zero.
TEST(PageTexts, RemainingTimes) {
  struct Case {
    int32_t seconds;
    const wchar_t* text;
  } cases[] = {
      {0, L"00:00:00"},    {59, L"00:00:59"},    {60, L"00:01:00"},      {3599, L"00:59:59"},
      {3600, L"01:00:00"}, {90061, L"25:01:01"}, {360000, L"100:00:00"}, {-5, L"00:00:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, FormatTimeText(c.seconds)) << c.seconds;
}

TEST(PageTexts, PercentPartAndItsLanguageOrder) {
  // 2.4 * 2^30 is cut to 2576980377 bytes, and 42.5 % of that is about 1095216660, or 1.02 * 2^30.
  // Both sizes therefore come out in G with the two decimals expected below.
  const int64_t total = static_cast<int64_t>(2.4 * 1073741824.0);
  const int64_t done = static_cast<int64_t>(total * 0.425);
  EXPECT_EQ(L"42.50% ( 1.02G/ 2.40G)", FormatPercentPart(done, total, 0));
  // This one language index puts the sign before the number; the rest of the text keeps its order.
  EXPECT_EQ(L"%42.50 ( 1.02G/ 2.40G)", FormatPercentPart(done, total, kPercentFirstLanguage));
  EXPECT_EQ(L"42.50% ( 1.02G/ 2.40G)", FormatPercentPart(done, total, 13)) << "Arabic: after";
  // Each size picks its own unit, so KB can stand beside M. The percentage is padded like the
  // sizes: a blank before 0.00, none before 100.00.
  EXPECT_EQ(L" 0.00% ( 0.00KB/ 1.00M)", FormatPercentPart(0, 1048576, 0));
  EXPECT_EQ(L"100.00% ( 1.00M/ 1.00M)", FormatPercentPart(1048576, 1048576, 0));
}

// The launcher text needs both a launcher type and phase 0: type 5 gives it in phase 0 but the
// asset text in phase 1.
TEST(PageTexts, TemplateByPhase) {
  struct Case {
    int32_t type;
    int32_t phase;
    const wchar_t* id;
  } cases[] = {
      {0, 0, L"STRING_DOWNLOAD_ASSET"},     // no state at all
      {5, 0, L"STRING_DOWNLOAD_LAUNCHER"},  // the launcher updates itself
      {6, 0, L"STRING_DOWNLOAD_LAUNCHER"}, {5, 1, L"STRING_DOWNLOAD_ASSET"},
      {9, 1, L"STRING_DOWNLOAD_ASSET"},
  };
  // The id comes back as a plain pointer, so the characters must be compared; EXPECT_EQ would
  // compare addresses.
  for (const Case& c : cases)
    EXPECT_STREQ(c.id, DownloadTemplateId(c.type, c.phase)) << c.type << "/" << c.phase;
}

TEST(PageTexts, TranslationsAreNeverFormats) {
  EXPECT_EQ(L"Downloading game resources: 42.50% ( 1.02G/ 2.40G)",
            FillLabelText(L"Downloading game resources: %ls", L"42.50% ( 1.02G/ 2.40G)"));
  // A hostile translation: its other directives stay text, nothing is read
  // from the stack.
  EXPECT_EQ(L"%n%d  5.00KB/S", FillLabelText(L"%n%d %ls/S", L" 5.00KB"));
  // Without a placeholder the argument is dropped, not appended.
  EXPECT_EQ(L"no placeholder", FillLabelText(L"no placeholder", L"x"));
  // The result is limited to 259 characters: 400 letters and the argument come back cut to that
  // length.
  EXPECT_EQ(259u, FillLabelText(std::wstring(400, L'a') + L"%ls", L"b").size());
}

// The argument packs two 16-bit counts, the total in the high half and the number done in the low
// half: 0x50003 is 3 of 5. Zero gives an empty text instead of (0/0).
TEST(PageTexts, CheckCountIsUnsigned) {
  EXPECT_EQ(L"", FormatCheckCount(0));
  EXPECT_EQ(L"(3/5)", FormatCheckCount(0x50003));
  EXPECT_EQ(L"(65535/65535)", FormatCheckCount(0xFFFFFFFF));
  // 40000 is above 32767, so shifted into the high half it sets the top bit; read as a signed
  // value the total would turn negative.
  EXPECT_EQ(L"(1/40000)", FormatCheckCount((40000u << 16) | 1u)) << "no negative total";
}

TEST(PageTexts, PreDownloadPercentAndBar) {
  // Only whole percents are shown: 425 of 1000 is 42.5 and reads 42, not 43.
  EXPECT_EQ(L"42%", FormatPreDownloadPercent(425, 1000, 0));
  EXPECT_EQ(L"%42", FormatPreDownloadPercent(425, 1000, kPercentFirstLanguage));
  EXPECT_EQ(L"100%", FormatPreDownloadPercent(1000, 1000, 0));
  // With a total of zero there is no ratio to show: the text stays empty, while the bar below
  // stands at its full 100.
  EXPECT_EQ(L"", FormatPreDownloadPercent(5, 0, 0));
  EXPECT_DOUBLE_EQ(100.0, PreDownloadBarValue(5, 0));
  EXPECT_DOUBLE_EQ(50.0, PreDownloadBarValue(512, 1024));
}

// The game button

GameButtonInputs AtRest() {
  // The tables change only what a row names, so they rest on the defaults of the other inputs. In
  // particular auto_update has to start out true, or the rows that expect an update to start by
  // itself would fail.
  GameButtonInputs in;
  in.exe_exists = true;
  return in;
}

PublishedStateInfo State(int32_t type, int32_t phase) {
  PublishedStateInfo state;
  state.currentType = type;
  state.currentPhase = phase;
  return state;
}

// Phase 0 keeps the caption and phase 1 replaces it, with the paused text taking precedence over
// the start text. In each row the button is disabled and nothing starts by itself. Type 7 belongs
// here only in phase 0; with phase 1 it is the resting state of the next table.
TEST(GameButtonTable, WhileAFlowRuns) {
  struct Case {
    int32_t type;
    int32_t phase;
    bool paused;
    const wchar_t* text_id;  // empty: kept
    bool clear_text;
    int32_t page;
  } cases[] = {
      {1, 0, false, L"", false, kAssetPageCheck},
      {3, 0, false, L"", false, kAssetPageCheck},
      {4, 0, false, L"", false, kAssetPageDownload},
      {7, 0, false, L"", false, kAssetPageDownload},  // any launcher type
      {2, 1, false, L"STRING_START_GAME", true, kAssetPageCheck},
      {4, 1, false, L"STRING_START_GAME", true, kAssetPageDownload},
      {5, 1, true, L"STRING_DLC_PAUSED", false, kAssetPageDownload},
      {6, 1, false, L"STRING_START_GAME", true, kAssetPageDownload},
  };
  for (const Case& c : cases) {
    GameButtonInputs in = AtRest();
    in.state = State(c.type, c.phase);
    in.downloads_paused = c.paused;
    in.has_tmp_map = true;  // ignored while a flow runs
    const GameButtonDecision d = DecideGameButton(in);
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.phase);
    EXPECT_EQ(c.text_id, d.text_id);
    EXPECT_EQ(c.clear_text, d.clear_text);
    EXPECT_FALSE(d.enabled);
    EXPECT_EQ(c.page, d.page);
    EXPECT_EQ(GameStart::kNone, d.automatic_start);
  }
}

// The two automatic starts are held by different things. A box shown earlier holds a continue but
// not an update, which waits only while a box is open; switching auto update off holds the update
// alone. A pending error or a running game holds both. The caption is the same whether or not the
// start is held.
TEST(GameButtonTable, AtRest) {
  enum Field { kNoExe, kTmp, kUpdate, kAutoOff, kError, kBoxOpen, kBoxShown, kRunning };
  struct Case {
    const char* what;
    PublishedStateInfo state;
    // The list does not own its elements: they live as long as the cases array, so a Case copied
    // out of this scope would be left with a dangling list.
    std::initializer_list<Field> set;
    const wchar_t* text_id;
    int32_t page;
    GameStart start;
  } cases[] = {
      {"no state, installed, current", State(0, 0), {}, L"STRING_START_GAME", 0, GameStart::kNone},
      {"error state counts as idle", State(8, 1), {}, L"STRING_START_GAME", 0, GameStart::kNone},
      {"pre-download state counts as idle",
       State(9, 1),
       {kUpdate},
       L"STRING_UPDATE_GAME",
       0,
       GameStart::kUpdate},
      {"not installed", State(7, 1), {kNoExe}, L"STRING_GET_GAME", 1, GameStart::kNone},
      {"tmp map alone counts as installed",
       State(7, 1),
       {kNoExe, kTmp},
       L"STRING_DOWNLOAD_CONTINUE",
       0,
       GameStart::kContinue},
      {"continue beats update",
       State(7, 1),
       {kTmp, kUpdate},
       L"STRING_DOWNLOAD_CONTINUE",
       0,
       GameStart::kContinue},
      {"continue held once a box was shown",
       State(7, 1),
       {kTmp, kBoxShown},
       L"STRING_DOWNLOAD_CONTINUE",
       0,
       GameStart::kNone},
      {"continue held by a pending error",
       State(7, 1),
       {kTmp, kError},
       L"STRING_DOWNLOAD_CONTINUE",
       0,
       GameStart::kNone},
      {"continue held while the game runs",
       State(7, 1),
       {kTmp, kRunning},
       L"STRING_DOWNLOAD_CONTINUE",
       0,
       GameStart::kNone},
      {"continue ignores auto update off",
       State(7, 1),
       {kTmp, kAutoOff},
       L"STRING_DOWNLOAD_CONTINUE",
       0,
       GameStart::kContinue},
      {"update starts by itself",
       State(7, 1),
       {kUpdate},
       L"STRING_UPDATE_GAME",
       0,
       GameStart::kUpdate},
      {"update after a closed box",
       State(7, 1),
       {kUpdate, kBoxShown},
       L"STRING_UPDATE_GAME",
       0,
       GameStart::kUpdate},
      {"update held while a box is open",
       State(7, 1),
       {kUpdate, kBoxOpen, kBoxShown},
       L"STRING_UPDATE_GAME",
       0,
       GameStart::kNone},
      {"update waits with auto update off",
       State(7, 1),
       {kUpdate, kAutoOff},
       L"STRING_UPDATE_GAME",
       0,
       GameStart::kNone},
      {"update held by a pending error",
       State(7, 1),
       {kUpdate, kError},
       L"STRING_UPDATE_GAME",
       0,
       GameStart::kNone},
      {"update held while the game runs",
       State(7, 1),
       {kUpdate, kRunning},
       L"STRING_UPDATE_GAME",
       0,
       GameStart::kNone},
  };
  for (const Case& c : cases) {
    GameButtonInputs in = AtRest();
    in.state = c.state;
    // Flags are applied on top of AtRest(), so an empty set means an installed, current game. The
    // order of the flags in a row does not matter, since each sets a different input.
    for (Field f : c.set) {
      switch (f) {
        case kNoExe:
          in.exe_exists = false;
          break;
        case kTmp:
          in.has_tmp_map = true;
          break;
        case kUpdate:
          in.update_available = true;
          break;
        case kAutoOff:
          in.auto_update = false;
          break;
        case kError:
          in.update_error_pending = true;
          break;
        case kBoxOpen:
          in.box_open = true;
          break;
        case kBoxShown:
          in.box_shown = true;
          break;
        case kRunning:
          in.game_running = true;
          break;
      }
    }
    const GameButtonDecision d = DecideGameButton(in);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.text_id, d.text_id);
    EXPECT_TRUE(d.clear_text);
    // The button stays enabled even in the rows where a start is made automatically.
    EXPECT_TRUE(d.enabled);
    EXPECT_EQ(c.page, d.page);
    EXPECT_EQ(c.start, d.automatic_start);
  }
}

// A click is resolved from the caption's text id, the same ids DecideGameButton hands out. A new
// caption therefore needs an entry in StartForTextId as well, or its click resolves to kNone.
TEST(GameButtonTable, ClicksAndTheirAnalytics) {
  struct Case {
    const wchar_t* text_id;
    GameStart start;
    const char* detail;
    const char* attribution;
    const char* action;
  } cases[] = {
      {L"STRING_GET_GAME", GameStart::kInstall, "14", "click_launch_download_game", "install"},
      {L"STRING_START_GAME", GameStart::kPlay, "18", "click_launch_play_game", "play"},
      {L"STRING_DOWNLOAD_CONTINUE", GameStart::kContinue, "16",
       "click_launch_continue_download_game", "continue"},
      {L"STRING_UPDATE_GAME", GameStart::kUpdate, "20", "click_launch_update_game", "update"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.start, StartForTextId(c.text_id));
    const StartAnalytics row = AnalyticsFor(c.start);
    EXPECT_STREQ(c.detail, row.detail_action_id);
    EXPECT_STREQ(c.attribution, row.attribution_event);
    EXPECT_STREQ(c.action, row.ui_action);
    // The step repeats the action name, so one column of the table checks both fields.
    EXPECT_STREQ(c.action, row.event_step);
  }
  EXPECT_EQ(GameStart::kNone, StartForTextId(L"STRING_DLC_PAUSED"));
  EXPECT_EQ(GameStart::kNone, StartForTextId(L""));
  // The row for no start carries a null id, so test the start before using the id as a string.
  EXPECT_EQ(nullptr, AnalyticsFor(GameStart::kNone).detail_action_id);
}

// The pre-download area

TEST(PreDownloadRules, BusyTypes) {
  // Indexed by type, and the phase makes no difference. This is not the game button's idea of a
  // running flow: type 4 disables that button but does not count as busy here.
  const bool busy[] = {false, true, true, true, false, true, true, false, false, false};
  for (int32_t type = 0; type <= 9; ++type) {
    for (int32_t phase = 0; phase <= 1; ++phase)
      EXPECT_EQ(busy[type], FlowIsBusyForPreDownload(State(type, phase))) << type;
  }
}

// A refresh writes both fields; a pause sets only status to -1, and its end copies saved back.
// That pair is what lets the area return to the state it was paused in.
TEST(PreDownloadRules, StatusMoves) {
  PreDownloadStatus s;
  EXPECT_EQ(0, s.status);
  s = AfterRefresh(s, 1);
  EXPECT_EQ(1, s.status);
  EXPECT_EQ(1, s.saved);
  s = AfterRefresh(s, kRefreshTextsOnly);
  EXPECT_EQ(1, s.status) << "a language change keeps the status";
  s = AfterPause(s, true);
  EXPECT_EQ(-1, s.status);
  EXPECT_EQ(1, s.saved);
  // Status is already -1 here. Saving it again would overwrite the 1, and the end of the pause
  // could no longer restore it.
  s = AfterPause(s, true);
  EXPECT_EQ(1, s.saved) << "a second pause report keeps what the first saved";
  s = AfterPause(s, false);
  EXPECT_EQ(1, s.status);
  s = AfterRefresh(s, -1);
  EXPECT_EQ(-1, s.status);
  EXPECT_EQ(-1, s.saved);
  s = AfterRefresh(s, 0);
  // Traced as status/saved: 0/0 after the refresh, -1/0 while paused, 0/0 again afterwards.
  s = AfterPause(AfterPause(s, true), false);
  EXPECT_EQ(0, s.status) << "checking resumes as checking";
}

TEST(PreDownloadRules, ProgressCodesAndTitles) {
  // Either flag or a status of -1 is enough for the held code. The title looks at the status
  // alone, and a paused one keeps the download title.
  EXPECT_EQ(kPreDownloadCodeRunning, ProgressPageCode(false, false, 0));
  EXPECT_EQ(kPreDownloadCodeRunning, ProgressPageCode(false, false, 1));
  EXPECT_EQ(kPreDownloadCodeHeld, ProgressPageCode(true, false, 1));
  EXPECT_EQ(kPreDownloadCodeHeld, ProgressPageCode(false, true, 1));
  EXPECT_EQ(kPreDownloadCodeHeld, ProgressPageCode(false, false, -1));
  EXPECT_STREQ(L"STRING_CHECK_ASSET", ProgressTitleId(0));
  EXPECT_STREQ(L"STRING_PREDLC_DOWNLOAD", ProgressTitleId(1));
  EXPECT_STREQ(L"STRING_PREDLC_DOWNLOAD", ProgressTitleId(-1));
}

// The delay is last + interval - now, kept between 0 and the interval: 5000 + 100 - 5030 leaves
// 70, and a clock back at 4000 would give 1100 but is cut to 100.
TEST(ProgressPacing, RedrawDelays) {
  struct Case {
    const char* name;
    int64_t now;
    // A flag of its own, because 0 is a valid clock value and cannot stand for "never drawn".
    bool drawn_before;
    int64_t last;
    bool complete;
    int64_t delay;
  } const cases[] = {
      {"the first report is drawn at once", 5000, false, 0, false, 0},
      {"inside the interval: what is left of it", 5030, true, 5000, false, 70},
      {"at the interval's end", 5100, true, 5000, false, 0},
      {"long after", 90000, true, 5000, false, 0},
      {"a complete report never waits", 5001, true, 5000, true, 0},
      {"a clock stepping back waits one interval at most", 4000, true, 5000, false, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.delay, ProgressRedrawDelay(c.now, c.drawn_before, c.last, c.complete, 100))
        << c.name;
  EXPECT_EQ(0, ProgressRedrawDelay(5030, true, 5000, false, 0)) << "no interval, no pacing";
}

// A pacer on a clock the test moves and a scheduler that keeps the delayed
// task for the test to run, with an interval of its own (100 ms), so the
// times below read the same whatever the window's interval is.
class PacerTest : public testing::Test {
 protected:
  PacerTest()
      : pacer_([this] { drawn_.push_back(value_); },
               [this] { return now_; },
               [this](std::function<void()> task, int64_t delay) {
                 // The task is kept even when the scheduler then reports failure; the returned
                 // flag is what tells the pacer whether to count on it.
                 tasks_.push_back(std::move(task));
                 delays_.push_back(delay);
                 return scheduling_;
               },
               100) {}
  void Report(int value, int64_t at) {
    // Value and clock are set before the call because the pacer may draw inside it, and drawing
    // reads value_ at that moment. The same late read makes a waiting task draw the newest value.
    // A value of 100 or more counts as complete.
    value_ = value;
    now_ = at;
    pacer_.Report(value >= 100);
  }
  void RunTask(size_t index, int64_t at) {
    now_ = at;
    tasks_.at(index)();
  }

  bool scheduling_ = true;
  int value_ = 0;
  int64_t now_ = 0;
  std::vector<int> drawn_;
  std::vector<std::function<void()>> tasks_;
  // Filled in step with tasks_: the same index names a task and its delay.
  std::vector<int64_t> delays_;
  // Declared last: its callbacks use the members above, which must be constructed before it and
  // destroyed after it.
  ProgressPacer pacer_;
};

TEST_F(PacerTest, DrawsTheNewestReportOncePerIntervalAndTheLastAtOnce) {
  Report(3, 1000);
  EXPECT_EQ(std::vector<int>{3}, drawn_) << "the first report is drawn at once";
  // Thirty reports a second: one waiting task, which draws the newest.
  Report(6, 1033);
  Report(9, 1066);
  EXPECT_EQ(std::vector<int>{3}, drawn_);
  ASSERT_EQ(1u, tasks_.size());
  // The draw at 1000 plus the interval of 100, less the 1033 of the report that asked for the
  // task. The report at 1066 added no second one.
  EXPECT_EQ(67, delays_[0]);
  RunTask(0, 1100);
  EXPECT_EQ((std::vector<int>{3, 9}), drawn_);
  EXPECT_FALSE(pacer_.waiting());
  // The work completes inside the next interval: drawn at once, and the
  // task that was waiting lapses.
  Report(12, 1130);
  ASSERT_EQ(2u, tasks_.size());
  Report(100, 1140);
  EXPECT_EQ((std::vector<int>{3, 9, 100}), drawn_);
  // A scheduled task cannot be withdrawn, so it still runs when due and has to notice that its
  // report was already drawn.
  RunTask(1, 1200);
  EXPECT_EQ((std::vector<int>{3, 9, 100}), drawn_) << "nothing drawn twice";
  EXPECT_EQ(2u, tasks_.size()) << "no timer left behind";
}

TEST_F(PacerTest, RestartDrawsWhatWaitsAndCancelForgetsIt) {
  Report(10, 1000);
  Report(20, 1010);
  ASSERT_TRUE(pacer_.waiting());
  // The shown page changes: the waiting report is drawn on the old page,
  // and the new page's first report does not wait.
  pacer_.Restart();
  EXPECT_EQ((std::vector<int>{10, 20}), drawn_);
  // Only 10 ms after the restart and 20 ms after the first draw, yet drawn at once: Restart also
  // forgets the time of the last draw.
  Report(30, 1020);
  EXPECT_EQ((std::vector<int>{10, 20, 30}), drawn_);
  pacer_.Restart();
  EXPECT_EQ((std::vector<int>{10, 20, 30}), drawn_) << "nothing waited";

  Report(40, 1030);
  Report(50, 1040);
  pacer_.Cancel();
  // The newest task is the one the report of 50 asked for; 40 was drawn at once because of the
  // restart before it and needed none.
  RunTask(tasks_.size() - 1, 1200);
  EXPECT_EQ((std::vector<int>{10, 20, 30, 40}), drawn_) << "a forgotten report is never drawn";

  // No loop to wait on: a report that cannot wait is drawn at once, and
  // the next does not wait for a task that never comes.
  scheduling_ = false;
  Report(60, 1300);
  // 60 came 270 ms after the last draw and needed no task. This one is inside the interval, asks
  // for a task, is refused and so is drawn directly.
  Report(70, 1310);
  EXPECT_EQ((std::vector<int>{10, 20, 30, 40, 60, 70}), drawn_);
  EXPECT_FALSE(pacer_.waiting());
}

}  // namespace
}  // namespace MainComponents
