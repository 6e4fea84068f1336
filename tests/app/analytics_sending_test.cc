// The store's analytics from report to wire: bodies built on thread 1 in
// posting order and sent through the download manager to the development
// server (tracking endpoint from "setting.json", attribution endpoint and
// address echo through their test seams), nothing sent without thread 1, the
// external address with its fallback and the two start events.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/analytics/address_echo.h"
#include "app/analytics/attribution_query.h"
#include "app/analytics/system_texts.h"
#include "app/data/settings_files.h"
#include "app/launcher_store.h"
#include "app/store_download_events.h"
#include "app/sys/device_id.h"
#include "app/util/json_util.h"
#include "base/scoped_win_handle.h"
#include "base/thread_registry.h"
#include "tests/app/test_paths.h"
#include "tests/base/thread_test_util.h"
#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"
#include "update/download/download_manager.h"

namespace {

using pbase::test::Event;
using pbase::test::TestThread;

constexpr int kWorkerThread = 1;

// What reached the server: one entry per analytics or echo request.
struct Sent {
  std::string endpoint;  // "tracking", "attribution" or "echo"
  std::string method;
  Json::Value body;   // tracking: the parsed body
  std::string query;  // attribution: the raw query
  Json::Value params;
  std::string contentType;
};

class AnalyticsSendingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = std::make_unique<test::ScopedCurrentDirectory>(dir_.path());
    server_ = std::make_unique<test::DevServer>(dir_.path(), dir_.path(), "{}");
    ASSERT_TRUE(server_->started());

    // The tracking endpoint comes from the player's "setting.json" override.
    dir_.WriteFile(L"save\\setting.json",
                   R"({"TrackURL": ")" + server_->base() + R"(/track/json_track?token=t"})");
    store_->LoadSettingOverrides();
    {
      pbase::AutoLock hold(store_->lock);
      store_->installPackageType = "steam";
      store_->gid = "gid7";
      store_->localGameVersion = "10077_1_2";
      store_->remoteGameVersion = "10077_1_3";
      store_->externalIp = "198.51.100.20";
      store_->envConfig = EnvConfig();
      store_->envConfig.language = "de";
      store_->envConfig.gamePath = dir_.path();
    }
    store_->SetAddressEchoUrlForTesting(server_->base() + "/ip");

    manager().SetEventsForTesting(&events_);
    manager().SetTraceLogPathForTesting(test::Narrow(dir_.Join(L"dltrace.log")));
    manager().Init();
    manager().SetAttributionUrlForTesting(server_->base() + "/v1/adjust");
  }

  void TearDown() override {
    worker_.reset();
    manager().Shutdown();
    manager().SetEventsForTesting(nullptr);
    server_.reset();
    cwd_.reset();
  }

  static DownloadManager& manager() { return DownloadManager::GetInstance(); }

  void StartWorker() {
    worker_ = std::make_unique<TestThread>(
        "MiscThread", [] { pbase::ThreadRegistry::RegisterThread(kWorkerThread); },
        [] { pbase::ThreadRegistry::UnregisterThread(); });
    worker_->Start();
  }

  // Runs `task` on thread 1 after everything posted there before, and waits.
  bool RunOnWorker(std::function<void()> task) {
    auto done = std::make_shared<Event>();
    if (!pbase::ThreadRegistry::PostTask(kWorkerThread, [task, done] {
          task();
          done->Signal();
        })) {
      return false;
    }
    return done->Wait();
  }
  bool DrainWorker() {
    return RunOnWorker([] {});
  }

  void SendQueued(int times) {
    ASSERT_TRUE(RunOnWorker([times] {
      for (int i = 0; i < times; ++i)
        manager().SendQueuedEvent();
    }));
  }

  bool Configure(const std::string& description) {
    long status = 0;
    std::string reply;
    return test::HttpExchange("POST", server_->base() + "/_control/config", description, &status,
                              &reply) &&
           status == 200 && server_->Reset();
  }

  std::vector<Sent> SentRequests() {
    std::vector<Sent> sent;
    for (const Json::Value& record : server_->Log()) {
      Sent item;
      item.endpoint = record["endpoint"].asString();
      item.method = record["method"].asString();
      item.query = record["query"].asString();
      item.params = record["params"];
      item.contentType = record["headers"]["Content-Type"].asString();
      if (item.endpoint == "tracking") {
        EXPECT_TRUE(JsonUtil::Parse(record["body"].asString(), &item.body, nullptr));
      }
      sent.push_back(item);
    }
    return sent;
  }

  static std::string LogTypes(const std::vector<Sent>& sent) {
    std::string types;
    for (const Sent& item : sent) {
      if (!types.empty())
        types += ",";
      types += item.endpoint == "tracking"
                   ? item.body["log_type"].asString() +
                         (item.body.isMember("action_id") ? ":" + item.body["action_id"].asString()
                                                          : std::string())
                   : item.endpoint + ":" + item.params["event_name"].asString();
    }
    return types;
  }

  test::TempDir dir_;
  std::unique_ptr<test::ScopedCurrentDirectory> cwd_;
  std::unique_ptr<test::DevServer> server_;
  LauncherStore* store_ = LauncherStore::GetInstance();
  StoreDownloadEvents events_{LauncherStore::GetInstance()};
  std::unique_ptr<TestThread> worker_;
};

// Reports made on another thread are built on thread 1 in posting order:
// detail and attribution events and send-now launcher events leave at once,
// the others wait in the queue and leave one per idle tick, in order.
TEST_F(AnalyticsSendingTest, EventsLeaveInPostingOrder) {
  StartWorker();
  store_->ReportLauncherDetail("14", "", "", "");
  store_->ReportUiClick("click_button", "Install");
  store_->ReportAttribution("click_launch_download_game", "", "", "");
  store_->ReportLauncherEvent("", "", "", "", "install", false);
  store_->ReportLauncherEvent("disk full", "", "", "exception", "", true);
  store_->ReportSettingEvent("", "2", 0, 512);
  store_->ReportLauncherDetail("18", "", "", "");
  ASSERT_TRUE(DrainWorker());

  std::vector<Sent> sent = SentRequests();
  EXPECT_EQ(
      "mwrolepclauncherdetail:14,attribution:click_launch_download_game,mwrolepclauncher,"
      "mwrolepclauncherdetail:18",
      LogTypes(sent));
  SendQueued(4);
  sent = SentRequests();
  ASSERT_EQ(7u, sent.size()) << LogTypes(sent);
  EXPECT_EQ("mwrolepcstarteruiclick,mwrolepclauncher,mwrolepcstartersetting",
            LogTypes({sent[4], sent[5], sent[6]}));

  // The values come from the store, the machine and the settings.
  const Json::Value& detail = sent[0].body;
  EXPECT_EQ("POST", sent[0].method);
  EXPECT_EQ("application/json; charset=UTF-8", sent[0].contentType);
  EXPECT_EQ("198.51.100.20", detail["ip"].asString());
  EXPECT_EQ("gid7", detail["channel"].asString());
  EXPECT_EQ("de", detail["language"].asString());
  EXPECT_EQ(SystemTexts::MachineGuid(), detail["machine_guid"].asString());
  EXPECT_FALSE(detail.isMember("speed"));

  EXPECT_EQ("GET", sent[1].method);
  EXPECT_EQ("steam", sent[1].params["install_package_type"].asString());
  EXPECT_EQ("198.51.100.20", sent[1].params["ip_address"].asString());
  EXPECT_EQ(0u, sent[1].query.find("activity_kind=pc_starter&"));

  const Json::Value& error = sent[2].body;
  EXPECT_EQ("exception", error["action_type"].asString());
  EXPECT_EQ("disk full", error["print_info"].asString());
  EXPECT_EQ(SystemTexts::ToUtf8(dir_.path()), error["install_game_path"].asString());
  EXPECT_FALSE(error["left_capacity"].asString().empty());
  const std::string launcher_folder = error["install_launcher_path"].asString();
  ASSERT_FALSE(launcher_folder.empty());
  EXPECT_EQ('\\', launcher_folder.back());

  EXPECT_EQ("install", sent[4].body["action"].asString());
  EXPECT_EQ(SysUtil::GetDeviceId(), sent[4].body["pc_id"].asString());
  EXPECT_EQ("install", sent[5].body["step"].asString());
  EXPECT_FALSE(sent[5].body.isMember("if_install_play"));
  EXPECT_EQ("2", sent[6].body["close_set"].asString());
  EXPECT_EQ("512", sent[6].body["pre_install_speed_limit"].asString());
}

// Without thread 1 the closures are dropped: nothing is built, queued or
// sent, and nothing turns up once a thread 1 exists.
TEST_F(AnalyticsSendingTest, NothingIsSentWhileThread1IsGone) {
  store_->ReportLauncherDetail("14", "", "", "");
  store_->ReportUiClick("click_button", "install");
  store_->ReportAttribution("click_launch_download_game", "", "", "");
  store_->ReportLauncherEvent("", "", "", "pause", "", true);
  store_->ReportSettingEvent("1", "1", 1, 1);
  events_.ReportLauncherDetail("15", "1", "2", "3");
  events_.ReportAttribution("click_launch_pause_game", "1", "2", "3");

  StartWorker();
  ASSERT_TRUE(DrainWorker());
  SendQueued(5);
  EXPECT_TRUE(server_->Log().empty());
}

// The address echo's reply, or the machine's own address when there is no
// usable reply; the two start events follow in every case and carry it.
TEST_F(AnalyticsSendingTest, ExternalAddressWithFallbackThenBothStartEvents) {
  const std::string local = LauncherStore::GetLocalAddress();
  const struct {
    const char* name;
    const char* echo;  // the service description's "echo"
    std::string stored;
  } kCases[] = {
      {"address and line break", R"("1.2.3.4\n")", "1.2.3.4"},
      {"ipv6", R"(" 2001:db8::7\r\n")", "2001:db8::7"},
      {"not an address", R"("you are 1.2.3.4")", local},
      {"empty reply", R"("")", local},
      {"blanks only", R"("  \n")", local},
      {"server error", R"({"_status": 500, "_text": "1.2.3.4"})", local},
  };
  StartWorker();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Configure(std::string(R"({"echo": )") + c.echo + "}"));
    {
      pbase::AutoLock hold(store_->lock);
      store_->externalIp.clear();
    }
    ASSERT_TRUE(RunOnWorker([this] { store_->RequestExternalAddress(); }));
    ASSERT_TRUE(DrainWorker());
    EXPECT_EQ(c.stored, store_->GetExternalIp());

    std::vector<Sent> sent = SentRequests();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ("echo", sent[0].endpoint);
    EXPECT_EQ("GET", sent[0].method);
    EXPECT_EQ("mwrolepclauncherdetail:13,attribution:click_launch_start_open",
              LogTypes({sent[1], sent[2]}));
    EXPECT_EQ(c.stored, sent[1].body["ip"].asString());
    EXPECT_FALSE(sent[1].body.isMember("speed"));
    EXPECT_FALSE(sent[1].body.isMember("download_time"));
    EXPECT_NE(std::string::npos,
              sent[2].query.find("&ip_address=" + AttributionQuery::PercentEncode(c.stored) + "&"));
    EXPECT_FALSE(sent[2].params.isMember("event_value1"));
  }
}

TEST_F(AnalyticsSendingTest, KnownAddressIsNotAskedAgain) {
  StartWorker();
  ASSERT_TRUE(RunOnWorker([this] { store_->RequestExternalAddress(); }));
  ASSERT_TRUE(DrainWorker());
  EXPECT_EQ("198.51.100.20", store_->GetExternalIp());
  EXPECT_TRUE(server_->Log().empty());
}

// A settings change queues the settings event with what changed; applying
// the same settings again changes nothing and reports nothing.
TEST_F(AnalyticsSendingTest, SettingsChangeQueuesTheSettingsEvent) {
  StartWorker();
  EnvConfig edited = store_->GetEnvConfig();
  edited.closeToHide = true;
  edited.downloadLimit = true;
  edited.downloadSpeed = 300;
  ASSERT_TRUE(store_->ApplySettings(edited).changed);
  ASSERT_FALSE(store_->ApplySettings(edited).changed);
  ASSERT_TRUE(DrainWorker());
  SendQueued(3);

  std::vector<Sent> sent = SentRequests();
  ASSERT_EQ(1u, sent.size());
  const Json::Value& body = sent[0].body;
  EXPECT_EQ("mwrolepcstartersetting", body["log_type"].asString());
  EXPECT_EQ("1", body["close_set"].asString());
  EXPECT_FALSE(body.isMember("if_autostart"));
  EXPECT_EQ("300", body["install_speed_limit"].asString());
  EXPECT_EQ("0", body["pre_install_speed_limit"].asString());
}

// A change that cannot be saved, because "EnvConfig.json" is read-only or
// another program holds it open, is reported as failed and takes no effect:
// the file keeps its old text, the running settings keep their old values
// (what runs is what the next start loads), and no settings event goes out.
// Once the file can be written, the same change is saved and reported.
struct FailedSaveCase {
  const char* name;
  bool readOnly;  // else held open without sharing
};

class FailedSettingsSave : public AnalyticsSendingTest,
                           public testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSettingsSave, IsReportedAndChangesNothing) {
  StartWorker();
  const std::wstring relative = L"save\\EnvConfig.json";
  const std::wstring path = dir_.Join(relative);
  const EnvConfig before = store_->GetEnvConfig();
  ASSERT_TRUE(SettingsFiles::SaveEnvConfig(path, before));
  const std::string old_text = dir_.ReadFile(relative);
  pbase::ScopedWinHandle holder;
  if (GetParam().readOnly) {
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  } else {
    holder.Reset(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.IsValid());
  }

  EnvConfig edited = before;
  edited.closeToHide = !before.closeToHide;
  edited.downloadLimit = true;
  edited.downloadSpeed = 300;
  const SettingsChange failed = store_->ApplySettings(edited);
  EXPECT_TRUE(failed.saveFailed);
  EXPECT_FALSE(failed.changed);
  EXPECT_FALSE(failed.gameLimitChanged);
  const EnvConfig running = store_->GetEnvConfig();
  EXPECT_EQ(before.closeToHide, running.closeToHide);
  EXPECT_EQ(before.downloadLimit, running.downloadLimit);
  EXPECT_EQ(before.downloadSpeed, running.downloadSpeed);

  holder.Reset();
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(old_text, dir_.ReadFile(relative));
  ASSERT_TRUE(DrainWorker());
  SendQueued(3);
  EXPECT_TRUE(SentRequests().empty());

  const SettingsChange saved = store_->ApplySettings(edited);
  EXPECT_TRUE(saved.changed);
  EXPECT_FALSE(saved.saveFailed);
  EnvConfig loaded;
  ASSERT_TRUE(SettingsFiles::LoadEnvConfig(path, &loaded));
  EXPECT_EQ(edited.closeToHide, loaded.closeToHide);
  EXPECT_EQ(300, store_->GetEnvConfig().downloadSpeed);
  ASSERT_TRUE(DrainWorker());
  SendQueued(3);
  const std::vector<Sent> sent = SentRequests();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("mwrolepcstartersetting", sent[0].body["log_type"].asString());
}

const FailedSaveCase kFailedSaveCases[] = {
    {"ReadOnly", true},
    {"HeldOpen", false},
};

INSTANTIATE_TEST_SUITE_P(AnalyticsSendingTest,
                         FailedSettingsSave,
                         testing::ValuesIn(kFailedSaveCases),
                         [](const testing::TestParamInfo<FailedSaveCase>& info) {
                           return std::string(info.param.name);
                         });

// The download manager's statistics reports go through the store's adapter
// and carry the statistics.
TEST_F(AnalyticsSendingTest, DownloadStatisticsReportsReachTheTransport) {
  StartWorker();
  ASSERT_TRUE(RunOnWorker([this] {
    events_.ReportLauncherDetail("17", "1.500", "2.000", "30");
    events_.ReportAttribution("download_game_finish", "1.500", "2.000", "30");
  }));
  ASSERT_TRUE(DrainWorker());

  std::vector<Sent> sent = SentRequests();
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ("1.500", sent[0].body["speed"].asString());
  EXPECT_EQ("2.000", sent[0].body["size"].asString());
  EXPECT_EQ("30", sent[0].body["download_time"].asString());
  EXPECT_TRUE(sent[0].body.isMember("lowest_speed_location"));
  EXPECT_NE(std::string::npos,
            sent[1].query.find("&event_name=download_game_finish&event_value1=1.500"
                               "&event_value2=2.000&event_value3=30&cpu_type="));
}

}  // namespace
