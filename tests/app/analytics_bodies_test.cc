// The tracking bodies: byte-exact for each family, the members each family
// carries or leaves out, the lower-casing and the "pre_install" rules, and
// texts that must neither break the JSON nor be escaped needlessly.
#include "app/analytics/analytics_bodies.h"

#include <string>

#include <gtest/gtest.h>

#include "app/analytics/analytics_text.h"
#include "app/util/json_util.h"
#include "tests/app/analytics_values_fixture.h"

namespace {

using test::SampleAnalyticsValues;

// The function returns a value, so it can't use ASSERT_TRUE, which needs a void function. After a
// parse error the test is marked failed, the body is printed and the caller carries on with
// whatever was parsed.
Json::Value ParseBody(const std::string& body) {
  Json::Value value;
  EXPECT_TRUE(JsonUtil::Parse(body, &value, nullptr)) << body;
  return value;
}

// The adjacent raw literals join into one line, so the comparison also fixes the member order and
// the absence of blanks. "InstaGRAM" is sent as "instagram", while "Community" keeps its capital.
TEST(AnalyticsBodies, UiClickIsCompactSortedAndLowerCasesTheActionOnly) {
  EXPECT_EQ(
      R"({"action":"instagram","event_date":"2024-05-06","event_time":"2024-05-06 07:08:09",)"
      R"("game_id":"10043","install_package_type":"steam","log_type":"mwrolepcstarteruiclick",)"
      R"("pc_id":"WINEPC4711","uitype":"Community"})",
      AnalyticsBodies::UiClick(SampleAnalyticsValues(), "Community", "InstaGRAM"));
}

// The arguments "2.500", "1.250" and "42" arrive as speed, size and download_time. The lowest and
// highest speed and the location are not passed in; they come from the sample values.
TEST(AnalyticsBodies, DetailWithStatisticsIsByteExact) {
  EXPECT_EQ(
      R"({"action_id":"15","channel":"gid7","country":"DE",)"
      R"("cpu":"Intel(R) Core(TM) i7 CPU @ 2.60GHz","download_game_version":"10077_1_3",)"
      R"("download_time":"42","event_date":"2024-05-06","event_time":"2024-05-06 07:08:09",)"
      R"("game_id":"10043","game_version":"10077_1_2","highest_speed":"3.000",)"
      R"("idfa":"0f8fad5b-d9cb-469f-a165-70867728950e","install_package_type":"steam",)"
      R"("ip":"203.0.113.7","language":"de","log_type":"mwrolepclauncherdetail",)"
      R"("lowest_speed":"1.000","lowest_speed_location":"cdn2/TALO.exe",)"
      R"("machine_guid":"0f8fad5b-d9cb-469f-a165-70867728950e","pkg":"example.tarnvale.launcher",)"
      R"("size":"1.250","speed":"2.500","system_type":"win","system_ver":"10.0.19045"})",
      AnalyticsBodies::LauncherDetail(SampleAnalyticsValues(), "15", "2.500", "1.250", "42"));
}

// Only the pause and the two finished downloads carry the statistics; every
// other action id sends none of the six members, whatever the caller passes.
TEST(AnalyticsBodies, DetailCarriesStatisticsOnlyForPauseAndFinishedDownloads) {
  const char* const kStatistics[] = {"speed",        "size",          "download_time",
                                     "lowest_speed", "highest_speed", "lowest_speed_location"};
  // The id is compared as text, not as a number: "15" carries the statistics and "015" does not.
  const struct {
    const char* action_id;
    bool carries;
  } kCases[] = {{"13", false}, {"14", false}, {"15", true},  {"16", false},  {"17", true},
                {"18", false}, {"22", true},  {"23", false}, {"015", false}, {"", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.action_id);
    // The three statistics are non-empty in each row, so a missing member can only be due to the
    // action id.
    Json::Value body = ParseBody(
        AnalyticsBodies::LauncherDetail(SampleAnalyticsValues(), c.action_id, "1", "2", "3"));
    // isMember looks without changing the body; operator[] on a non-const value would add a
    // missing member and distort the size checked below.
    for (const char* member : kStatistics)
      EXPECT_EQ(c.carries, body.isMember(member)) << member;
    EXPECT_EQ(c.action_id, body["action_id"].asString());
    // The total catches members nobody listed here: 18 without statistics, 18 + 6 = 24 with them.
    // A member added to this family must be counted here as well as in the byte-exact text.
    EXPECT_EQ(18u + (c.carries ? 6u : 0u), body.size());
  }
}

TEST(AnalyticsBodies, DetailLeavesTheCountryOutWhenTheSystemCannotTellIt) {
  AnalyticsValues values = SampleAnalyticsValues();
  values.hasCountry = false;
  // A country text is present on purpose: the flag alone must keep the member out.
  values.country = "XX";
  Json::Value body = ParseBody(AnalyticsBodies::LauncherDetail(values, "16", "", "", ""));
  EXPECT_FALSE(body.isMember("country"));

  values.hasCountry = true;
  values.country = "";
  body = ParseBody(AnalyticsBodies::LauncherDetail(values, "16", "", "", ""));
  EXPECT_EQ("", body["country"].asString());
}

// "Pause" is sent as "pause", and the empty step and print_info stay in as empty members. In a raw
// literal "C:\\Games" holds two backslashes, which is the JSON form of one. The
// download_game_version is 10077_1_4 here but 10077_1_3 in the detail body built from the same
// sample, so the two families don't share that value.
TEST(AnalyticsBodies, LauncherEventIsByteExact) {
  EXPECT_EQ(
      R"({"action_type":"pause","download_game_version":"10077_1_4","event_date":"2024-05-06",)"
      R"("event_time":"2024-05-06 07:08:09","game_id":"10043","game_version":"10077_1_2",)"
      R"("highest_speed":"3.000","install_game_path":"C:\\Games\\Tarnvale",)"
      R"("install_launcher_path":"C:\\Launcher\\","install_package_type":"steam",)"
      R"("ip":"203.0.113.7","language":"de","left_capacity":"12.500","limit_speed":"2048",)"
      R"("log_type":"mwrolepclauncher","lowest_speed":"1.000",)"
      R"("lowest_speed_location":"cdn2/TALO.exe",)"
      R"("machine_guid":"0f8fad5b-d9cb-469f-a165-70867728950e","pc_id":"WINEPC4711",)"
      R"("print_info":"","size":"0.750","speed":"1.500","step":"","system":"Windows 10 Pro",)"
      R"("system_language":"de"})",
      AnalyticsBodies::LauncherEvent(SampleAnalyticsValues(), "", "1.500", "0.750", "Pause", ""));
}

// "if_install_play" and the "rungame" marker: the step is compared after
// lower-casing, the marker exactly.
TEST(AnalyticsBodies, PreInstallStepTellsWhetherThePreDownloadCanBePlayed) {
  // The sample's installed version is 10077_1_2. A pre-download of 10077_1_3 counts as playable
  // and gives "1" when the game runs or the marker is passed, else "0"; 10077_1_2, 10077_1_4, a
  // malformed or an empty version gives "-1", even with the game running. In the pre_install step
  // the marker is removed from print_info whatever the answer, as the 10077_1_4 row shows; in
  // another step it is sent on.
  const struct {
    const char* name;
    const char* step;
    const char* print_info;
    const char* pre_download;
    bool game_running;
    const char* if_install_play;  // null: member absent
    const char* sent_print_info;
  } kCases[] = {
      {"no pre-download", "pre_install", "", "", false, "-1", ""},
      {"step in capitals", "PRE_INSTALL", "", "", false, "-1", ""},
      {"marker counts as started", "pre_install", "rungame", "10077_1_3", false, "1", ""},
      {"marker is case-sensitive", "pre_install", "RunGame", "10077_1_3", false, "0", "RunGame"},
      {"running game", "pre_install", "", "10077_1_3", true, "1", ""},
      {"above the expected version", "pre_install", "rungame", "10077_1_4", true, "-1", ""},
      {"not newer than installed", "pre_install", "", "10077_1_2", true, "-1", ""},
      {"malformed pre-download", "pre_install", "", "10077_x", true, "-1", ""},
      {"other step keeps the marker", "install", "rungame", "10077_1_3", true, nullptr, "rungame"},
      {"empty step", "", "", "10077_1_3", true, nullptr, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh sample for each row; only the pre-download and the running flag vary, so the
    // versions it is compared with stay the same.
    AnalyticsValues values = SampleAnalyticsValues();
    values.preDownloadVersion = c.pre_download;
    values.gameRunning = c.game_running;
    Json::Value body =
        ParseBody(AnalyticsBodies::LauncherEvent(values, c.print_info, "", "", "", c.step));
    if (c.if_install_play)
      EXPECT_EQ(c.if_install_play, body["if_install_play"].asString());
    else
      EXPECT_FALSE(body.isMember("if_install_play"));
    EXPECT_EQ(c.sent_print_info, body["print_info"].asString());
    // The step is sent lower-cased as well as compared that way: "PRE_INSTALL" leaves as
    // "pre_install".
    EXPECT_EQ(AnalyticsText::LowerAscii(c.step), body["step"].asString());
  }
}

TEST(AnalyticsBodies, SettingEventIsByteExactAndLeavesEmptyChoicesOut) {
  // The limits are passed as numbers but sent as strings, and a limit of 0 is still sent.
  EXPECT_EQ(R"({"close_set":"2","event_date":"2024-05-06","event_time":"2024-05-06 07:08:09",)"
            R"("game_id":"10043","if_autostart":"1","install_package_type":"steam",)"
            R"("install_speed_limit":"512","language":"de","log_type":"mwrolepcstartersetting",)"
            R"("machine_guid":"0f8fad5b-d9cb-469f-a165-70867728950e","pc_id":"WINEPC4711",)"
            R"("pre_install_speed_limit":"0"})",
            AnalyticsBodies::SettingEvent(SampleAnalyticsValues(), "1", "2", 512, 0));

  // Only the two text choices can be left out; a negative limit is passed through as "-1".
  Json::Value body =
      ParseBody(AnalyticsBodies::SettingEvent(SampleAnalyticsValues(), "", "", 0, -1));
  EXPECT_FALSE(body.isMember("if_autostart"));
  EXPECT_FALSE(body.isMember("close_set"));
  EXPECT_EQ("-1", body["pre_install_speed_limit"].asString());
}

// Texts from outside (error messages, paths, the game's folder) may hold
// anything: they stay one string member each, non-ASCII text is sent as raw
// UTF-8 and only what JSON requires is escaped.
TEST(AnalyticsBodies, HostileAndNonAsciiTextsStayInsideTheirMember) {
  const std::string chinese = "\xE4\xB8\x8B\xE8\xBD\xBD\xE5\xA4\xB1\xE8\xB4\xA5";  // 下载失败
  // Written unescaped, this text would close its own string, add a second log_type of "x" and end
  // the object. The line break, tab, backslash and control byte 0x01 each need escaping too.
  const std::string hostile = "\",\"log_type\":\"x\"}\n\t\\ \x01" + chinese;
  AnalyticsValues values = SampleAnalyticsValues();
  values.gamePath = "D:\\\xE6\xB8\xB8\xE6\x88\x8F";  // D:\游戏
  const std::string body = AnalyticsBodies::LauncherEvent(values, hostile, "", "", "exception", "");

  EXPECT_NE(std::string::npos, body.find(chinese)) << body;
  EXPECT_EQ(std::string::npos, body.find("\\u4e0b")) << "escaped non-ASCII: " << body;
  // The hostile text contains a line break, which JSON allows inside a string only in escaped
  // form; a raw one anywhere in the body fails here.
  EXPECT_EQ(std::string::npos, body.find('\n'));
  Json::Value parsed = ParseBody(body);
  // Parsing must give back the exact bytes, and log_type must still be the family's own, which
  // shows that nothing left its member.
  EXPECT_EQ(hostile, parsed["print_info"].asString());
  EXPECT_EQ("mwrolepclauncher", parsed["log_type"].asString());
  EXPECT_EQ(values.gamePath, parsed["install_game_path"].asString());
  // Each value must be a JSON string, including those that hold numbers.
  for (const std::string& name : parsed.getMemberNames())
    EXPECT_TRUE(parsed[name].isString()) << name;
}

// The two bytes of the non-ASCII letter stay as they are, while the X after them is lowered. The
// divisors are powers of 1024: 2621440 / 1048576 = 2.5 and 1610612736 / 1073741824 = 1.5. The last
// figure depends on float: 100000000000 / 1048576 is 95367.4316, but floats of that size lie 1/128
// apart, so the nearest is 95367.4297, printed as "95367.430". Calculating in double would print
// "95367.432" and change the text sent.
TEST(AnalyticsText, LowerCasesAsciiOnlyAndFormatsStatistics) {
  EXPECT_EQ("instagram \xC3\x84x", AnalyticsText::LowerAscii("InstaGRAM \xC3\x84X"));
  EXPECT_EQ("0.000", AnalyticsText::MebibytesPerSecond(0));
  EXPECT_EQ("2.500", AnalyticsText::MebibytesPerSecond(2621440));
  EXPECT_EQ("1.500", AnalyticsText::Gibibytes(1610612736ull));
  // The statistics' "never measured" minimum, in single precision.
  EXPECT_EQ("95367.430", AnalyticsText::MebibytesPerSecond(100000000000LL));
}

}  // namespace
