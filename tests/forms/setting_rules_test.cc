// The settings window's arithmetic without a window: the speed fields' text
// while typing and on commit (the range edges, leading zeros, numbers past
// 32 bits, texts without digits), the language list's order and the row of
// an unlisted language, the buttons the published update state allows, the
// page a scroll position shows, and the version label's fill (a language
// text is never a format).
#include "forms/setting/setting_rules.h"

#include <algorithm>

#include "app/data/language_tables.h"
#include "forms/setting/tab_page_version.h"
#include "gtest/gtest.h"

namespace {

TEST(SettingRulesTest, SpeedTextWhileTypingCapsAtOnceAndLeavesLowValues) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* shown;
  } cases[] = {
      {L"", L""},
      {L"5", L"5"},
      {L"50", L"50"},
      {L"0", L"0"},
      {L"007", L"7"},
      {L"10240", L"10240"},
      {L"10241", L"10240"},
      {L"99999", L"10240"},
      {L"2147483647", L"10240"},
      {L"99999999999999999999", L"10240"},
      // Text that did not come through the digits-only input stays alone.
      {L"abc", L"abc"},
      {L"12ab", L"12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shown, SettingRules::SpeedTextWhileTyping(c.typed)) << c.typed;
}

TEST(SettingRulesTest, SpeedCommitClampsToTheRangeAndTakesEmptyAsTheMinimum) {
  struct Case {
    const wchar_t* text;
    int32_t value;
  } cases[] = {
      {L"", 100},        {L"0", 100},
      {L"50", 100},      {L"99", 100},
      {L"100", 100},     {L"4096", 4096},
      {L"0512", 512},    {L"10240", 10240},
      {L"10241", 10240}, {L"99999999999999", 10240},
      {L"x7", 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value, SettingRules::SpeedValueOnCommit(c.text)) << c.text;
}

TEST(SettingRulesTest, LanguageRowsFollowTheListOrderAndSkipJapanese) {
  const std::vector<int32_t> expected = {0, 6, 15, 14, 12, 9, 8, 1, 4, 3, 7, 10, 11, 17, 5, 13, 16};
  EXPECT_EQ(expected, SettingRules::LanguageRows());
  // Every language but index 2 appears exactly once.
  for (int32_t index = 0; index < kLanguageCount; ++index) {
    const auto& rows = SettingRules::LanguageRows();
    EXPECT_EQ(index == 2 ? 0 : 1, std::count(rows.begin(), rows.end(), index)) << index;
  }
  EXPECT_EQ(2, SettingRules::LanguageRowOf(15));
  EXPECT_EQ(15, SettingRules::LanguageRowOf(13));
  // Unlisted or out of range: the first row (English).
  for (int32_t index : {2, -1, 18, 1000})
    EXPECT_EQ(0, SettingRules::LanguageRowOf(index)) << index;
}

TEST(SettingRulesTest, ButtonsFollowThePublishedStateTypeAndPhase) {
  struct Case {
    int32_t type;
    int32_t phase;
    bool find;
    bool update;
  } cases[] = {
      {0, 0, true, true},  // no state
      {1, 1, false, false},
      {3, 1, false, false},
      {5, 1, false, false},
      {6, 1, false, false},
      {7, 1, true, true},
      {8, 1, true, true},
      {9, 1, true, true},
      // The launcher's own update: the folder may change, nothing may start.
      {1, 0, true, false},
      {5, 0, true, false},
      {7, 0, true, false},
  };
  for (const Case& c : cases) {
    PublishedStateInfo state;
    state.currentType = c.type;
    state.currentPhase = c.phase;
    EXPECT_EQ(c.find, SettingRules::FindGameEnabled(state)) << c.type << "/" << c.phase;
    EXPECT_EQ(c.update, SettingRules::UpdateActionsEnabled(state)) << c.type << "/" << c.phase;
  }
}

TEST(SettingRulesTest, ThePageShownIsTheLastOneBegunAtTheScrollPosition) {
  const std::vector<int32_t> offsets = {0, 560, 900};
  struct Case {
    int32_t scroll;
    int32_t page;
  } cases[] = {{-5, 0}, {0, 0}, {559, 0}, {560, 1}, {899, 1}, {900, 2}, {5000, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(c.page, SettingRules::PageAtScroll(offsets, c.scroll)) << c.scroll;
  EXPECT_EQ(0, SettingRules::PageAtScroll({}, 300));
  EXPECT_EQ(900, SettingRules::PageOffset(offsets, 2));
  EXPECT_EQ(0, SettingRules::PageOffset(offsets, 3));
  EXPECT_EQ(0, SettingRules::PageOffset(offsets, -1));
  EXPECT_EQ(0, SettingRules::PageOffset({}, 1));
}

TEST(SettingRulesTest, VersionLabelFillsThePlaceholderAsPlainText) {
  using SettingComponents::VersionLabelText;
  EXPECT_EQ(L"Current version: 1.2.3", VersionLabelText(L"Current version: %s", "1.2.3"));
  // No version known yet: the text with nothing in its place.
  EXPECT_EQ(L"Current version: ", VersionLabelText(L"Current version: %s", ""));
  // A translation's other percent signs are not conversions.
  EXPECT_EQ(L"%d %n v1", VersionLabelText(L"%d %n v%s", "1"));
  EXPECT_EQ(L"Version", VersionLabelText(L"Version", "9"));
  // A version that would overrun the label's buffer is cut.
  EXPECT_EQ(259u, VersionLabelText(L"%s", std::string(1000, '7')).size());
}

}  // namespace
