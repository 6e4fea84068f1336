/*
 * Exercises two parsers that pull download addresses out of a JSON reply. For both, an address
 * field may be one text or an array of texts, and some of the data is JSON held as a text within
 * the JSON, which needs a second parse. Lists are often prefilled with a stale entry to show that
 * a call replaces their content rather than adding to it. Missing main addresses fail the call,
 * while trouble in the optional part does not.
 */
#include "app/data/gate_reply.h"

#include <gtest/gtest.h>

namespace GateReply {
namespace {

using Strings = std::vector<std::string>;

TEST(GateReplyDlcAddr, ListsAndSingleTexts) {
  Strings cdn = {"stale"}, pre = {"stale"};
  std::string error;
  ASSERT_TRUE(ParseDlcAddr(
      R"({"DlcAddr": ["http://a.tarnvale.example/", "http://b.tarnvale.example/"],
          "Others": "{\"PreDlcAddr\": \"http://pre.tarnvale.example/\"}"})",
      &cdn, &pre, &error, true));
  EXPECT_EQ((Strings{"http://a.tarnvale.example/", "http://b.tarnvale.example/"}), cdn);
  EXPECT_EQ((Strings{"http://pre.tarnvale.example/"}), pre);

  // The lists are reused on purpose: pre still holds the address from the call above, and a reply
  // without Others has to empty it.
  ASSERT_TRUE(
      ParseDlcAddr(R"({"DlcAddr": "http://one.tarnvale.example/"})", &cdn, &pre, &error, true));
  EXPECT_EQ((Strings{"http://one.tarnvale.example/"}), cdn);
  EXPECT_TRUE(pre.empty());
}

TEST(GateReplyDlcAddr, PreDownloadListOnlyWhenAsked) {
  Strings cdn, pre = {"untouched"};
  // With the last argument false, pre is not even cleared, although the reply carries a valid
  // PreDlcAddr. The error pointer may be null.
  ASSERT_TRUE(ParseDlcAddr(R"({"DlcAddr": "x", "Others": "{\"PreDlcAddr\": [\"p\"]}"})", &cdn, &pre,
                           nullptr, false));
  EXPECT_EQ((Strings{"untouched"}), pre);
}

TEST(GateReplyDlcAddr, MalformedOptionsAreNoFailure) {
  // Others has to be a text holding a JSON object, so an object, array or number in its place
  // yields no addresses. DlcAddr is intact in each row, so the call still succeeds.
  const char* replies[] = {
      R"({"DlcAddr": "x", "Others": "not json"})",
      R"({"DlcAddr": "x", "Others": {"PreDlcAddr": "p"}})",
      R"({"DlcAddr": "x", "Others": ["{\"PreDlcAddr\": \"p\"}"]})",
      R"({"DlcAddr": "x", "Others": 5})",
      R"({"DlcAddr": "x", "Others": "{\"PreDlcAddr\": {\"a\": 1}}"})",
  };
  for (const char* reply : replies) {
    Strings cdn, pre = {"stale"};
    std::string error;
    bool ok = false;
    EXPECT_NO_THROW(ok = ParseDlcAddr(reply, &cdn, &pre, &error, true)) << reply;
    EXPECT_TRUE(ok) << reply;
    EXPECT_EQ((Strings{"x"}), cdn) << reply;
    EXPECT_TRUE(pre.empty()) << reply;
  }
  Strings cdn, pre;
  std::string error;
  // A non-empty error can accompany success: the inner text "{" fails to parse, yet DlcAddr was
  // found. Only the return value tells whether the call worked.
  ASSERT_TRUE(ParseDlcAddr(R"({"DlcAddr": "x", "Others": "{"})", &cdn, &pre, &error, true));
  EXPECT_NE("", error);  // the parser's message stays
}

TEST(GateReplyDlcAddr, MissingAddressesFail) {
  // The last two rows set the limits of the search: a nested array is not flattened, and a DlcAddr
  // inside another object is not picked up.
  const char* replies[] = {
      "",
      "not json",
      "[]",
      "{}",
      R"({"DlcAddr": []})",
      R"({"DlcAddr": null})",
      R"({"DlcAddr": {"a": "b"}})",
      R"({"DlcAddr": [["x"]]})",
      R"({"o": {"DlcAddr": "x"}})",
  };
  for (const char* reply : replies) {
    Strings cdn = {"stale"}, pre = {"stale"};
    std::string error;
    bool ok = true;
    EXPECT_NO_THROW(ok = ParseDlcAddr(reply, &cdn, &pre, &error, true)) << reply;
    EXPECT_FALSE(ok) << reply;
    EXPECT_TRUE(cdn.empty()) << reply;
    EXPECT_NE("", error) << reply;
  }
  Strings cdn, pre;
  std::string error;
  EXPECT_FALSE(ParseDlcAddr("{}", &cdn, &pre, &error, false));
  EXPECT_EQ("Get DlcAddr failed", error);
}

TEST(GateReplyPreDownload, FirstInfoTextListsTheAddresses) {
  Strings addresses = {"stale"};
  std::string error;
  // Only the first element of info counts: p1 and p2 are returned in order, and the "x" of the
  // second element is dropped.
  ASSERT_TRUE(ParsePreDownloadAddr(
      R"({"info": ["{\"pc_addr\": [\"http://p1/\", \"http://p2/\"]}", "{\"pc_addr\": \"x\"}"]})",
      &addresses, &error));
  EXPECT_EQ((Strings{"http://p1/", "http://p2/"}), addresses);
  ASSERT_TRUE(
      ParsePreDownloadAddr(R"({"info": "{\"pc_addr\": \"http://p/\"}"})", &addresses, &error));
  EXPECT_EQ((Strings{"http://p/"}), addresses);
}

TEST(GateReplyPreDownload, MalformedRepliesFail) {
  // The element must be a text, so {"pc_addr": "x"} as a direct object fails, and so does an empty
  // address list.
  const char* replies[] = {
      "",
      "{",
      "{}",
      R"({"info": []})",
      R"({"info": ["not json"]})",
      R"({"info": [{"pc_addr": "x"}]})",
      R"({"info": [5]})",
      R"({"info": ["{\"pc_addr\": []}"]})",
      R"({"info": ["{\"other\": \"x\"}"]})",
      R"({"info": ["[\"pc_addr\"]"]})",
  };
  for (const char* reply : replies) {
    Strings addresses = {"stale"};
    std::string error;
    bool ok = true;
    EXPECT_NO_THROW(ok = ParsePreDownloadAddr(reply, &addresses, &error)) << reply;
    EXPECT_FALSE(ok) << reply;
    EXPECT_TRUE(addresses.empty()) << reply;
  }
}

}  // namespace
}  // namespace GateReply
