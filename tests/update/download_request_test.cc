// Blocking requests and the analytics transport against the development
// server.
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "tests/update/download_test_util.h"
#include "tests/update/hung_name_lookup.h"

namespace test {
namespace {

using DownloadRequestTest = DownloadTest;

// Drives the manager's blocking calls and its analytics queue against a local server and checks
// both ends: what the callback was given and what the server logged. A callback has run by the
// time its call returns, so results are read straight after it. A test starts the server where it
// needs one, then builds the manager, then sets the base URLs. The tests of the stop hold their
// own thread in the request and begin the stop from a second one.
const char* const kRoutes = R"({"routes": {
  "/r/notjson": {"_text": "this is not json"},
  "/r/empty": {"_text": ""},
  "/r/json": {"_text": "{\"a\": 1}"},
  "/r/broken": {"_status": 500, "_text": "boom"},
  "/r/missing": {"_status": 404, "_text": "no"},
  "/r2/json": {"_text": "{\"b\": 2}"},
  "/r2/broken": {"_status": 500, "_text": "boom"}
}})";

int Requests(DevServer& server, const std::string& path) {
  int count = 0;
  for (const Json::Value& record : server.Log()) {
    if (record["path"].asString() == path)
      ++count;
  }
  return count;
}

// A reply that arrives but does not parse still has code 0: the text is handed over as it came,
// the parser's complaint goes into the message, and no second attempt is made.
TEST_F(DownloadRequestTest, ReplyThatIsNotJsonEndsAfterOneAttemptWithTheParserMessage) {
  StartServer(kRoutes);
  InitManager();
  manager_->SetActiveUrls({Url("/r/"), Url("/r2/")});
  EXPECT_TRUE(manager_->RequestData("notjson", "", &RecordRequestDone, 4));
  ASSERT_EQ(1u, RequestResults().size());
  const RequestResult& result = RequestResults()[0];
  EXPECT_EQ(4, result.userData);
  EXPECT_EQ(0, result.code);
  EXPECT_EQ("this is not json", result.data);
  EXPECT_FALSE(result.message.empty());
  // The url given to the callback is the requested name, a slash and the post body, here empty.
  // The name json with the body k=v gives json/k=v.
  EXPECT_EQ("notjson/", result.url);
  EXPECT_EQ(1, Requests(*server_, "/r/notjson"));

  EXPECT_TRUE(manager_->RequestData("empty", "", &RecordRequestDone, 5));
  ASSERT_EQ(2u, RequestResults().size());
  EXPECT_EQ(0, RequestResults()[1].code);
  EXPECT_EQ("", RequestResults()[1].data);
  EXPECT_EQ("", RequestResults()[1].message);
}

// Three attempts on each of two base URLs make six requests, the first URL used up before the
// second is tried. The callback runs once, with the HTTP status as its message.
TEST_F(DownloadRequestTest, ServerErrorIsTriedThreeTimesOnEachBaseUrl) {
  StartServer(kRoutes);
  InitManager();
  manager_->SetActiveUrls({Url("/r/"), Url("/r2/")});
  EXPECT_TRUE(manager_->RequestData("broken", "", &RecordRequestDone, 1));
  ASSERT_EQ(1u, RequestResults().size());
  EXPECT_EQ(-2, RequestResults()[0].code);
  EXPECT_EQ("500", RequestResults()[0].message);
  std::vector<Json::Value> log = server_->Log();
  ASSERT_EQ(6u, log.size());
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(i < 3 ? "/r/broken" : "/r2/broken", log[i]["path"].asString());
}

TEST_F(DownloadRequestTest, FirstUrlFailingMovesToTheNextAndPostsTheBody) {
  StartServer(R"({"routes": {"/r2/json": {"_text": "{\"b\": 2}"}}})");
  InitManager();
  manager_->SetActiveUrls({Url("/r/"), Url("/r2/")});
  EXPECT_TRUE(manager_->RequestData("json", "k=v", &RecordRequestDone, 1));
  ASSERT_EQ(1u, RequestResults().size());
  EXPECT_EQ(0, RequestResults()[0].code);
  EXPECT_EQ("{\"b\": 2}", RequestResults()[0].data);
  EXPECT_EQ("json/k=v", RequestResults()[0].url);
  std::vector<Json::Value> log = server_->Log();
  // Three failed attempts on /r/, which has no such route here, and one good one on /r2/ make
  // four, so the answered POST is log[3].
  ASSERT_EQ(4u, log.size());
  EXPECT_EQ("POST", log[3]["method"].asString());
  EXPECT_EQ("k=v", log[3]["body"].asString());
}

// Both calls return false without a base URL, but RequestData still reports code -1 to its
// callback while ProbeFile calls nothing. No server is started, so server_ is null here.
TEST_F(DownloadRequestTest, EmptyUrlListAnswersWithoutNetwork) {
  InitManager();
  manager_->SetActiveUrls({});
  EXPECT_FALSE(manager_->RequestData("x", "", &RecordRequestDone, 1));
  ASSERT_EQ(1u, RequestResults().size());
  EXPECT_EQ(-1, RequestResults()[0].code);
  EXPECT_EQ("DownloadMemory URL is empty", RequestResults()[0].message);
  EXPECT_FALSE(manager_->ProbeFile("x", "", &RecordProbeDone, 1));
  EXPECT_TRUE(ProbeResults().empty());
}

// A 404 is an answer, not a failure: code 0 with exists false after a single request. A server
// error is retried and ends as code -2.
TEST_F(DownloadRequestTest, ProbeAnswersFoundMissingOrFailed) {
  AddContent("there.bin", "0123456789");
  StartServer(kRoutes);
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  EXPECT_TRUE(manager_->ProbeFile("there.bin", "", &RecordProbeDone, 1));
  EXPECT_TRUE(manager_->ProbeFile("missing.bin", "", &RecordProbeDone, 2));
  manager_->SetActiveUrls({Url("/r/"), Url("/r2/")});
  EXPECT_TRUE(manager_->ProbeFile("broken", "", &RecordProbeDone, 3));

  ASSERT_EQ(3u, ProbeResults().size());
  EXPECT_EQ(0, ProbeResults()[0].code);
  EXPECT_TRUE(ProbeResults()[0].exists);
  EXPECT_EQ(0, ProbeResults()[1].code);
  EXPECT_FALSE(ProbeResults()[1].exists);
  EXPECT_EQ(-2, ProbeResults()[2].code);
  EXPECT_FALSE(ProbeResults()[2].exists);
  std::vector<Json::Value> log = server_->Log();
  // One request for the file found, one for the missing one, and three on each of two base URLs
  // for the broken one: 1 + 1 + 6 = 8.
  ASSERT_EQ(8u, log.size());
  // The probe asks for the first byte alone, so finding a large file does not mean fetching it.
  EXPECT_EQ("bytes=0-0", log[0]["range"].asString());
  EXPECT_EQ(206, log[0]["status"].asInt());
  EXPECT_EQ(404, log[1]["status"].asInt());
}

// RequestUrl takes a full URL and needs no active list. It returns true for the 500 as well, so
// the outcome has to be read from the callback's code.
TEST_F(DownloadRequestTest, RequestUrlMakesOneAttempt) {
  StartServer(kRoutes);
  InitManager();
  EXPECT_TRUE(manager_->RequestUrl(Url("/r/broken"), "", &RecordRequestDone, 1));
  EXPECT_TRUE(manager_->RequestUrl(Url("/r/json"), "", &RecordRequestDone, 2));
  ASSERT_EQ(2u, RequestResults().size());
  EXPECT_EQ(-2, RequestResults()[0].code);
  EXPECT_EQ("500", RequestResults()[0].message);
  EXPECT_EQ(0, RequestResults()[1].code);
  EXPECT_EQ("{\"a\": 1}", RequestResults()[1].data);
  EXPECT_EQ(2u, server_->Log().size());
}

// A reply larger than the cap fails instead of growing without bound.
TEST_F(DownloadRequestTest, ReplyBodiesAreCapped) {
  AddContent("huge.json", std::string(ReplyBuffer::kDefaultCap + 1, ' '));
  StartServer();
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  EXPECT_TRUE(manager_->RequestData("huge.json", "", &RecordRequestDone, 1));
  ASSERT_EQ(1u, RequestResults().size());
  EXPECT_EQ(-2, RequestResults()[0].code);
  EXPECT_LE(RequestResults()[0].data.size(), ReplyBuffer::kDefaultCap);
}

// Once the stop has begun, the running request ends without a callback and
// no further attempt is made.
TEST_F(DownloadRequestTest, NoCallbackOnceShutdownBegins) {
  AddContent("slow.json", std::string(400000, ' '));
  StartServer();
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "rate": 100000}])"));
  InitManager();
  // A failing request would normally get three attempts on each URL, so there are attempts left
  // for the stop to cancel.
  manager_->SetActiveUrls({Url("/cdn/"), Url("/cdn2/")});
  // The stop begins once the server holds the request: a fixed wait could
  // end, on a loaded machine, before the request had even been sent.
  std::thread ui([this] {
    // Gives up after 3000 waits of 10 ms, some 30 seconds plus the queries, and begins the stop
    // anyway, so that the join below cannot hang on this loop.
    for (int i = 0; i < 3000 && server_->Stats()["in_flight"]["content"].asInt() == 0; ++i)
      ::Sleep(10);
    manager_->BeginShutdown();
  });
  // Holds this thread until the stop ends the request. The result is still true, so it does not
  // tell a caller that no callback came.
  EXPECT_TRUE(manager_->RequestData("slow.json", "", &RecordRequestDone, 1));
  ui.join();
  EXPECT_TRUE(RequestResults().empty());
  EXPECT_EQ(1, server_->Stats()["requests"]["content"].asInt());
  manager_->Shutdown();
}

// A server that takes the request and never answers holds it only until
// the stop begins, whatever its time-out (the launcher's own: a minute):
// requests end at once and without a callback; an analytics post gets a
// short grace first. The guard is far below the time-out, far above the
// second or two the stop takes.
TEST_F(DownloadRequestTest, StalledRequestEndsSoonAfterTheStopBegins) {
  AddContent("s.json", "{}");
  StartServer();
  struct Case {
    const char* name;
    // Takes the manager as an argument because each round builds a new one.
    std::function<void(DownloadManager&)> request;
  };
  const std::string base = Url("/cdn/");
  const std::string post = Url("/track/json_track");
  const Case cases[] = {
      {"RequestData",
       [](DownloadManager& m) { m.RequestData("s.json", "", &RecordRequestDone, 1); }},
      {"ProbeFile", [](DownloadManager& m) { m.ProbeFile("s.json", "", &RecordProbeDone, 1); }},
      {"RequestUrl",
       [&](DownloadManager& m) { m.RequestUrl(base + "s.json", "", &RecordRequestDone, 1); }},
      {"PostJson", [&](DownloadManager& m) { m.PostJson(R"({"a":1})", post); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearResults();
    // Puts the request count back to zero: every round waits for the first request and then
    // expects exactly one.
    ASSERT_TRUE(server_->Reset());
    ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "stall": true},
                                       {"path": "/track/*", "stall": true}])"));
    // Uses the default time-outs, because FastTuning's five seconds for a post could end it close
    // to the limit checked below and pass for the effect of the stop.
    InitManager(DownloadTuning());
    manager_->SetActiveUrls({base});
    ULONGLONG stop_began = 0;
    std::thread ui([&] {
      const ULONGLONG guard = ::GetTickCount64() + 20000;
      // The stats queries are not counted among the requests, or this loop would end on its own
      // asking. After 20 seconds the stop begins regardless.
      while (server_->Stats()["requests"]["all"].asInt() < 1 && ::GetTickCount64() < guard)
        ::Sleep(20);
      stop_began = ::GetTickCount64();
      manager_->BeginShutdown();
    });
    c.request(*manager_);
    // Taken before the join, so the time the other thread needs to finish is left out. stop_began
    // may be read only after the join.
    const ULONGLONG ended = ::GetTickCount64();
    ui.join();
    // The difference is unsigned: a request that ended before the stop, say at 1000 with the stop
    // at 1500, gives a huge number and fails as well.
    EXPECT_LT(ended - stop_began, 5000u);
    EXPECT_TRUE(RequestResults().empty());
    EXPECT_TRUE(ProbeResults().empty());
    EXPECT_EQ(1, server_->Stats()["requests"]["all"].asInt());
    manager_->Shutdown();
  }
}

// A name the system's lookup never answers (its name servers silent, as on
// a machine without a network) holds a request only for the request's own
// time-out: each kind ends while the lookup is still under way instead of
// waiting for it. On the launcher's start the address echo is asked this
// way before the directory service, so a lookup that hung held the
// directory request for as long as it lasted.
TEST_F(DownloadRequestTest, RequestEndsAtItsTimeOutWhileTheNameLookupHangs) {
  // Far above the one-second time-outs below: a request that waits for the
  // lookup ends only here, and the test still ends.
  constexpr unsigned long kLookupBoundMs = 6000;
  const std::string base = "http://lookup-hangs.invalid/";
  struct Case {
    const char* name;
    std::function<void(DownloadManager&)> request;
    bool answers;  // whether a callback reports the failure
  };
  const Case cases[] = {
      {"RequestData",
       [](DownloadManager& m) { m.RequestData("s.json", "", &RecordRequestDone, 1); }, true},
      {"ProbeFile", [](DownloadManager& m) { m.ProbeFile("s.json", "", &RecordProbeDone, 1); },
       true},
      {"RequestUrl",
       [&](DownloadManager& m) { m.RequestUrl(base + "ip", "", &RecordRequestDone, 1); }, true},
      {"PostJson", [&](DownloadManager& m) { m.PostJson(R"({"a":1})", base + "track"); }, false},
  };
  // The pairs for data requests, direct URLs and posts all drop to one second. Even three attempts
  // in a row then take about three seconds, half of the lookup's six.
  DownloadTuning tuning = FastTuning();
  tuning.requestConnectTimeout = tuning.requestTimeout = 1;
  tuning.urlConnectTimeout = tuning.urlTimeout = 1;
  tuning.postConnectTimeout = tuning.postTimeout = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearResults();
    // Built anew in each round so that its counts start at zero, and before the manager, so that
    // it also outlasts the Shutdown at the end of the round.
    HungNameLookup hang("lookup-hangs.invalid", kLookupBoundMs);
    ASSERT_TRUE(hang.installed());
    InitManager(tuning);
    manager_->SetActiveUrls({base});
    c.request(*manager_);
    EXPECT_GE(hang.begun(), 1) << "the request never looked the name up";
    EXPECT_EQ(0, hang.returned()) << "the request waited for the lookup to end";
    if (c.answers) {
      // ClearResults emptied both lists, so the entry found belongs to this case. With no entry in
      // either, at(0) throws and the test fails instead of reading past the end.
      const int32_t code =
          RequestResults().empty() ? ProbeResults().at(0).code : RequestResults().at(0).code;
      EXPECT_EQ(-2, code);
    }
    manager_->Shutdown();
  }
}

// Events go out grouped by URL: the second tracking event overtakes the attribution event that was
// reported before it.
TEST_F(DownloadRequestTest, QueuedEventsGoOutOnePerCallInUrlOrder) {
  StartServer();
  InitManager();
  manager_->SetAttributionUrlForTesting(Url("/v1/adjust"));
  std::string tracking = Url("/track/json_track?token=t");
  manager_->ReportEvent(R"({"n":1})", tracking, false);
  manager_->ReportEvent("event_name=a&x=1", manager_->attributionUrl(), false);
  manager_->ReportEvent(R"({"n":2})", tracking, false);
  EXPECT_TRUE(server_->Log().empty());

  manager_->SendQueuedEvent();
  EXPECT_EQ(1u, server_->Log().size());
  manager_->SendQueuedEvent();
  manager_->SendQueuedEvent();
  // The fourth call finds the queue empty and sends nothing, so the log stays at three.
  manager_->SendQueuedEvent();
  std::vector<Json::Value> log = server_->Log();
  ASSERT_EQ(3u, log.size());
  EXPECT_EQ("POST", log[0]["method"].asString());
  EXPECT_EQ("/track/json_track", log[0]["path"].asString());
  EXPECT_EQ(R"({"n":1})", log[0]["body"].asString());
  EXPECT_EQ("application/json; charset=UTF-8", log[0]["headers"]["Content-Type"].asString());
  EXPECT_EQ(R"({"n":2})", log[1]["body"].asString());
  // An attribution event is sent as a GET with its text as the query, a tracking event as a POST
  // with a JSON body.
  EXPECT_EQ("GET", log[2]["method"].asString());
  EXPECT_EQ("/v1/adjust", log[2]["path"].asString());
  EXPECT_EQ("event_name=a&x=1", log[2]["query"].asString());
}

// With true as the last argument the post is done before ReportEvent returns. An event still
// queued at Shutdown is lost, and a later SendQueuedEvent sends nothing.
TEST_F(DownloadRequestTest, SendNowPostsAtOnceAndShutdownDropsTheQueue) {
  StartServer();
  InitManager();
  manager_->ReportEvent(R"({"now":1})", Url("/track/json_track"), true);
  EXPECT_EQ(1u, server_->Log().size());
  manager_->ReportEvent(R"({"later":1})", Url("/track/json_track"), false);
  manager_->Shutdown();
  manager_->SendQueuedEvent();
  EXPECT_EQ(1u, server_->Log().size());
}

TEST_F(DownloadRequestTest, EndpointsAndOverrides) {
  InitManager();
  ASSERT_EQ(3u, manager_->gateUrls().size());
  EXPECT_EQ(manager_->gateUrls()[0], manager_->gateUrls()[1]);
  EXPECT_EQ(0u, manager_->trackingUrl().find("https://"));
  EXPECT_NE(std::string::npos,
            manager_->trackingUrl().find("/track/json_track?token=4f19a0c7d35e9153f0a9c41d"));
  manager_->SetCdnUrls({"http://a/"});
  EXPECT_EQ(std::vector<std::string>{"http://a/"}, manager_->cdnUrls());

  DownloadServiceOverrides overrides;
  overrides.gateUrls = {"http://g/"};
  overrides.dlcUrls = {"http://d/"};
  overrides.trackUrl = "http://t/track";
  // Has to come before InitManager, whose new manager takes the overrides from events_.
  events_.SetServiceOverrides(overrides);
  InitManager();
  EXPECT_EQ(overrides.gateUrls, manager_->gateUrls());
  EXPECT_EQ("http://t/track", manager_->trackingUrl());
  manager_->SetCdnUrls({"http://a/"});
  EXPECT_EQ(overrides.dlcUrls, manager_->cdnUrls());
  manager_->UseCdnUrls();
  EXPECT_EQ(overrides.dlcUrls, manager_->activeUrls());
}

}  // namespace
}  // namespace test
