/*
 * Checks that dates and clock times are zero-padded, and that durations are formatted the same way
 * into a string and into a caller's buffer.
 */
#include "app/sys/time_util.h"

#include <gtest/gtest.h>

#include <regex>

namespace TimeUtil {
namespace {

TEST(TimeUtil, DateAndTimeTexts) {
  SYSTEMTIME time = {};
  time.wYear = 2024;
  time.wMonth = 3;
  time.wDay = 5;
  time.wHour = 7;
  time.wMinute = 8;
  time.wSecond = 9;
  std::string date, clock;
  FormatDateTime(time, &date, &clock);
  EXPECT_EQ("2024-03-05", date);
  EXPECT_EQ("07:08:09", clock);

  ASSERT_TRUE(GetDateTime(&date, &clock));
  EXPECT_TRUE(std::regex_match(date, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) << date;
  EXPECT_TRUE(std::regex_match(clock, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << clock;
}

TEST(TimeUtil, DurationTable) {
  // 3725 is 1 * 3600 + 2 * 60 + 5. Hours do not wrap at 24, negative input counts as zero, and
  // INT32_MAX is 596523 hours plus 847 seconds, or 14:07.
  const struct {
    int32_t seconds;
    const wchar_t* text;
  } cases[] = {
      {0, L"00:00:00"},       {59, L"00:00:59"}, {3725, L"01:02:05"},          {86399, L"23:59:59"},
      {360000, L"100:00:00"}, {-5, L"00:00:00"}, {INT32_MAX, L"596523:14:07"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, FormatDuration(c.seconds)) << c.seconds;
}

TEST(TimeUtil, DurationIntoABufferNeverOverruns) {
  wchar_t buffer[16];
  // Eight characters plus the terminator need exactly nine places.
  EXPECT_EQ(8, FormatDuration(3725, buffer, 9));
  EXPECT_STREQ(L"01:02:05", buffer);
  // The filler shows that a refused call writes nothing past the terminator.
  wmemset(buffer, L'#', 16);
  EXPECT_EQ(0, FormatDuration(3725, buffer, 8));
  EXPECT_STREQ(L"", buffer);
  EXPECT_EQ(L'#', buffer[1]);
  EXPECT_EQ(0, FormatDuration(3725, buffer, 0));
}

}  // namespace
}  // namespace TimeUtil
