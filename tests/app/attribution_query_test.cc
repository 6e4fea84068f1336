// The attribution query: its pairs in order, the event values only for the
// three download events, and values that cannot add, split or cut pairs.
#include "app/analytics/attribution_query.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/analytics_values_fixture.h"

namespace {

using test::SampleAnalyticsValues;

// The result starts with one empty piece, and each separator adds another, so n separators give n
// + 1 pieces: "a&&b" gives "a", "" and "b", and empty text gives one empty piece. A stray
// separator therefore shows up in the size of the result.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == separator)
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

// Each name ends at the first '='. For a pair without one, find returns npos and substr yields the
// whole pair, so a broken pair appears as an odd name in the comparison.
std::vector<std::string> Names(const std::string& query) {
  std::vector<std::string> names;
  for (const std::string& pair : Split(query, '&'))
    names.push_back(pair.substr(0, pair.find('=')));
  return names;
}

TEST(AttributionQuery, PairsComeInOrderWithValuesEncoded) {
  EXPECT_EQ(
      "activity_kind=pc_starter&install_package_type=steam"
      "&uuid=0f8fad5b-d9cb-469f-a165-70867728950e&gid=gid7&app_version=10077_1_2"
      "&app_id=example.tarnvale.launcher&app_name=example.tarnvale.launcher"
      "&package_name=example.tarnvale.launcher&created_at=1714979289&store=pc"
      "&game_id=_TVL_GAME_&ip_address=203.0.113.7&language=de&os_version=10.0.19045"
      "&event_name=click_launch_pause_game&event_value1=2.500&event_value2=1.250"
      "&event_value3=42&cpu_type=Intel%28R%29%20Core%28TM%29%20i7%20CPU%20%40%202.60GHz",
      AttributionQuery::Build(SampleAnalyticsValues(), "click_launch_pause_game", "2.500", "1.250",
                              "42"));
}

TEST(AttributionQuery, EventValuesOnlyForTheThreeDownloadEvents) {
  const std::vector<std::string> without = {
      "activity_kind", "install_package_type", "uuid",       "gid",     "app_version", "app_id",
      "app_name",      "package_name",         "created_at", "store",   "game_id",     "ip_address",
      "language",      "os_version",           "event_name", "cpu_type"};
  std::vector<std::string> with = without;
  // end() - 1 points at "cpu_type", so the three names land between it and "event_name": 16 names
  // become 19, in the order of the full query above.
  with.insert(with.end() - 1, {"event_value1", "event_value2", "event_value3"});
  const struct {
    const char* event_name;
    bool carries;
  } kCases[] = {{"click_launch_pause_game", true},  {"download_game_finish", true},
                {"update_game_finish", true},       {"apply_update_game_success", false},
                {"click_launch_start_open", false}, {"Download_Game_Finish", false}};
  // "Download_Game_Finish" among the cases differs from a carrying event in case alone, so the
  // match on the event name must be exact.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.event_name);
    // The three values are passed for each event, so where they are missing from the query, Build
    // itself left them out.
    std::string query =
        AttributionQuery::Build(SampleAnalyticsValues(), c.event_name, "1", "2", "3");
    EXPECT_EQ(c.carries ? with : without, Names(query));
  }
}

// Whatever the store, the registry or a caller holds, every value stays one
// value: the pairs and their names are unchanged and each value decodes back.
TEST(AttributionQuery, HostileValuesCannotAddOrSplitPairs) {
  AnalyticsValues values = SampleAnalyticsValues();
  values.gid = "a&event_name=forged#frag";
  values.installPackageType = "x=y z+%";
  values.cpuName = "\xE9\xBE\x99 CPU\r\n";
  values.externalIp = "";
  std::string query = AttributionQuery::Build(values, "click_launch_start_open&x=1", "", "", "");

  // '&' and '=' cannot be searched for here, since the query uses them itself; the pair count and
  // the exact pairs below cover them.
  EXPECT_EQ(std::string::npos, query.find_first_of(" #+\r\n"));
  std::vector<std::string> pairs = Split(query, '&');
  // Sixteen is the count without event values, as "click_launch_start_open&x=1" is not a download
  // event. The check must stop the test on failure, because the lines below index up to 15.
  ASSERT_EQ(16u, pairs.size());
  EXPECT_EQ("gid=a%26event_name%3Dforged%23frag", pairs[3]);
  EXPECT_EQ("install_package_type=x%3Dy%20z%2B%25", pairs[1]);
  EXPECT_EQ("ip_address=", pairs[11]);
  EXPECT_EQ("event_name=click_launch_start_open%26x%3D1", pairs[14]);
  EXPECT_EQ("cpu_type=%E9%BE%99%20CPU%0D%0A", pairs[15]);
}

TEST(AttributionQuery, PercentEncodingKeepsOnlyUnreservedBytes) {
  EXPECT_EQ("AZaz09-._~", AttributionQuery::PercentEncode("AZaz09-._~"));
  // The length 6 is given because the text starts with a zero byte, at which a plain C string
  // would end. \x80 and \xFF are negative where char is signed, and must still come out as two hex
  // digits each.
  EXPECT_EQ("%00%2F%3F%7F%80%FF",
            AttributionQuery::PercentEncode(std::string("\0/?\x7F\x80\xFF", 6)));
  EXPECT_EQ("", AttributionQuery::PercentEncode(""));
}

}  // namespace
