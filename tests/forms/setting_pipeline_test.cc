// The settings window's effects beyond its own copy, with the real download
// manager on thread 1 against the development server: a confirmed limit
// reaches a transfer that is already running, the page buttons send the
// analytics events named for them and restart the flow, and the link
// buttons hand their addresses to the shell (replaced here: what is asked
// is watched, no browser opens). Windows are clicked through the test seam.
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/launcher_store.h"
#include "app/store_download_events.h"
#include "app/util/json_util.h"
#include "base/thread_registry.h"
#include "base/weak_callback.h"
#include "forms/setting/setting_form.h"
#include "forms/setting/setting_rules.h"
#include "tests/forms/form_fixture.h"
#include "tests/update/dev_server.h"
#include "tests/update/download_test_util.h"
#include "tools/driver/seam_client.h"
#include "ui/box/list_box.h"
#include "ui/control/rich_edit.h"
#include "update/download/download_manager.h"

namespace {

using test::FormWindowTest;
using test::Md5Of;
using test::Narrow;
using test::RandomBytes;
using test::WaitUntil;

// Sizes of the transfer the limit is changed under. At 100 KB/s a
// connection gets 20400 bytes a second: the file would take minutes, far
// beyond the guard; at 10240 KB/s it takes a moment.
constexpr int32_t kSlowLimit = 100;
constexpr int32_t kFastLimit = 10240;
constexpr int32_t kFileSize = 6 * 1024 * 1024;

std::vector<int32_t> g_file_codes;

void RecordFileDone(int32_t, int32_t code, std::string, std::string) {
  g_file_codes.push_back(code);
}

class SettingPipelineTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    g_file_codes.clear();
    ::CreateDirectoryW(dir_.Join(L"content").c_str(), nullptr);
    server_ = std::make_unique<test::DevServer>(dir_.Join(L"content"), dir_.path(), "{}");
    ASSERT_TRUE(server_->started());
    // The tracking endpoint comes from the player's "setting.json" override,
    // as in the launcher.
    dir_.WriteFile(L"save\\setting.json",
                   R"({"TrackURL": ")" + server_->base() + R"(/track/json_track?token=t"})");
    store_.LoadSettingOverrides();
    store_.SetStateFactoriesForTesting(
        [this](int32_t phase) {
          restarts_.push_back(phase);
          return StatePtr();
        },
        nullptr);
    ASSERT_TRUE(threads_->RunOn(1, [this] {
      manager().SetEventsForTesting(&events_);
      manager().SetTraceLogPathForTesting(Narrow(dir_.Join(L"dltrace.log")));
      manager().Init();
      manager().SetAttributionUrlForTesting(server_->base() + "/v1/adjust");
      // The worker's tick, as far as transfers go.
      pbase::ThreadRegistry::PostRepeatedTask(
          1, pump_.ToWeakCallback([] { DownloadManager::GetInstance().Poll(); }),
          pbase::TimeDelta::FromMilliseconds(2));
    }));
  }

  void TearDown() override {
    threads_->RunOn(1, [this] {
      pump_.Cancel();
      manager().Shutdown();
      manager().SetEventsForTesting(nullptr);
    });
    FormWindowTest::TearDown();
    server_.reset();
  }

  static DownloadManager& manager() { return DownloadManager::GetInstance(); }

  HWND Open() {
    HWND form = OnUi([this] {
      auto* window = new SettingForm(&store_);
      window->SetResultCallback(answers_.Collect("form"));
      return window->ShowModal(owner_) ? window->GetHWND() : nullptr;
    });
    // A sync behind the window's first posted paint: its tree is laid out
    // before anything in it is clicked.
    HWND shown = form ? WaitForBox(L"SettingForm") : nullptr;
    return shown && seam::Sync(shown) ? shown : nullptr;
  }

  void OnForm(HWND form, const std::function<void(SettingForm*)>& task) {
    ASSERT_TRUE(OnBox(form, [&](ui::Window* window) {
      auto* setting = dynamic_cast<SettingForm*>(window);
      ASSERT_NE(nullptr, setting);
      task(setting);
    }));
  }

  // Clicks tab `index` and waits until the page list has scrolled there.
  bool ShowPage(HWND form, int32_t index) {
    if (!ClickNamed(form, std::to_string(index).c_str()))
      return false;
    return WaitUntil([&] {
      bool arrived = false;
      OnForm(form, [&](SettingForm* f) {
        auto* pages = dynamic_cast<ui::ListBox*>(f->FindControlByName(L"setting_pages"));
        const int32_t target =
            std::min<int32_t>(SettingRules::PageOffset(pages->GetChildScrollOffsets(), index),
                              static_cast<int32_t>(pages->GetScrollRange().height));
        arrived = pages->GetScrollPos().height == target && !pages->scroll_notify_muted;
      });
      return arrived;
    });
  }

  // What reached the server's analytics endpoints, one entry a request:
  // "<log type>[:<action id>][:<action>]" or "attribution:<event name>".
  std::vector<std::string> Analytics() {
    std::vector<std::string> sent;
    for (const Json::Value& record : server_->Log()) {
      const std::string endpoint = record["endpoint"].asString();
      if (endpoint == "attribution") {
        sent.push_back("attribution:" + record["params"]["event_name"].asString());
      } else if (endpoint == "tracking") {
        Json::Value body;
        EXPECT_TRUE(JsonUtil::Parse(record["body"].asString(), &body, nullptr));
        std::string line = body["log_type"].asString();
        if (body.isMember("action_id"))
          line += ":" + body["action_id"].asString();
        if (body.isMember("action"))
          line += ":" + body["uitype"].asString() + "/" + body["action"].asString();
        sent.push_back(line);
      }
    }
    return sent;
  }

  // Sends what waits in the analytics queue, as the idle worker does.
  void SendQueued() {
    threads_->RunOn(1, [] {
      for (int i = 0; i < 8; ++i)
        DownloadManager::GetInstance().SendQueuedEvent();
    });
  }

  std::unique_ptr<test::DevServer> server_;
  StoreDownloadEvents events_{&store_};
  pbase::WeakCallbackFlag pump_;
  // Touched on thread 1 only while a case runs; read after a drain.
  std::vector<int32_t> restarts_;
};

TEST_F(SettingPipelineTest, ConfirmedLimitReachesTheTransferAlreadyRunning) {
  const std::string bytes = RandomBytes(1, kFileSize);
  dir_.WriteFile(L"content\\big.bin", bytes);
  {
    pbase::AutoLock hold(store_.lock);
    store_.envConfig.downloadLimit = true;
    store_.envConfig.downloadSpeed = kSlowLimit;
  }
  const std::string local = Narrow(dir_.Join(L"big.bin"));
  ASSERT_TRUE(threads_->RunOn(1, [&] {
    manager().CancelAll(0);
    manager().SetActiveUrls({server_->base() + "/cdn/"});
    manager().DownloadFile("big.bin", local, Md5Of(bytes), kFileSize, &RecordFileDone, 1);
  }));
  // Under way: bytes have arrived at the old limit.
  ASSERT_TRUE(WaitUntil([&] {
    int64_t done = 0;
    threads_->RunOn(1, [&] { done = manager().doneBytes(); });
    return done > 0;
  }));

  HWND form = Open();
  ASSERT_NE(nullptr, form);
  // The player empties the field and types the new limit.
  OnForm(form, [](SettingForm* f) {
    auto* field = dynamic_cast<ui::RichEdit*>(f->FindControlByName(L"text_speed"));
    ASSERT_NE(nullptr, field);
    EXPECT_TRUE(field->IsEnabled());
    EXPECT_EQ(std::to_wstring(kSlowLimit), field->GetText());
    f->SetFocusControl(field);
    field->SetText(L"");
  });
  for (wchar_t c : std::to_wstring(kFastLimit))
    ::SendMessageW(form, WM_CHAR, c, 1);
  ASSERT_TRUE(ClickNamed(form, "btn_confirm"));
  ASSERT_TRUE(WaitGone(form));
  ASSERT_TRUE(WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_EQ(kFastLimit, store_.GetEnvConfig().downloadSpeed);

  // Still the one transfer, now at the new limit: it ends well inside the
  // guard, which the old limit could not.
  bool done = false;
  ASSERT_TRUE(WaitUntil(
      [&] {
        threads_->RunOn(1, [&] { done = !g_file_codes.empty(); });
        return done;
      },
      60000));
  threads_->RunOn(1, [] { EXPECT_EQ(std::vector<int32_t>{0}, g_file_codes); });
  EXPECT_TRUE(dir_.ReadFile(L"big.bin") == bytes);

  // The settings event carries the new limit.
  SendQueued();
  bool seen = false;
  for (const Json::Value& record : server_->Log()) {
    if (record["endpoint"].asString() != "tracking")
      continue;
    Json::Value body;
    ASSERT_TRUE(JsonUtil::Parse(record["body"].asString(), &body, nullptr));
    if (body["log_type"].asString() == "mwrolepcstartersetting") {
      seen = true;
      EXPECT_EQ(std::to_string(kFastLimit), body["install_speed_limit"].asString());
    }
  }
  EXPECT_TRUE(seen);
}

TEST_F(SettingPipelineTest, PageButtonsSendTheirEventsAndRestartTheFlow) {
  const std::wstring game = dir_.Join(L"game");
  dir_.WriteFile(L"game\\TALO.exe", "MZ");
  dir_.WriteFile(L"game\\version_map.txt", "{}");
  const struct {
    const char* button;
    int32_t page;
    // The folder browser's answer, for the folder button.
    const wchar_t* browsed;
    bool closes;
    std::vector<std::string> analytics;
    std::vector<int32_t> restarts;
    bool start_game;
  } cases[] = {
      {"btn_launcher_update",
       2,
       nullptr,
       true,
       {"mwrolepclauncherdetail:21", "attribution:click_launch_update_launcher"},
       {0},
       false},
      {"btn_game_update",
       2,
       nullptr,
       true,
       {"mwrolepclauncherdetail:20", "attribution:click_launch_update_game"},
       {1},
       true},
      {"btn_repair_game",
       1,
       nullptr,
       true,
       {"mwrolepcstarteruiclick:setting_button/click_repair"},
       {1},
       false},
      {"btn_find_game",
       1,
       L"game",
       false,
       {"mwrolepcstarteruiclick:setting_button/game_path"},
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(server_->Reset());
    {
      pbase::AutoLock hold(store_.lock);
      store_.envConfig.gamePath = c.browsed ? dir_.Join(L"elsewhere") : game;
    }
    store_.enterGameAfterUpdate = false;
    threads_->RunOn(1, [this] { restarts_.clear(); });
    const size_t answered = answers_.size();
    if (c.browsed)
      BrowserAnswers(dir_.Join(c.browsed));

    HWND form = Open();
    ASSERT_NE(nullptr, form);
    ASSERT_TRUE(ShowPage(form, c.page));
    ASSERT_TRUE(ClickNamed(form, c.button));
    if (c.closes) {
      ASSERT_TRUE(WaitGone(form));
      ASSERT_TRUE(WaitUntil([&] { return answers_.size() == answered + 1; }));
      EXPECT_EQ("form=0", answers_.lines().back());
    } else {
      ASSERT_TRUE(WaitBrowsersDone());
      EXPECT_TRUE(::IsWindow(form));
      EXPECT_EQ(game, store_.GetEnvConfig().gamePath);
      ::PostMessageW(form, WM_KEYDOWN, VK_ESCAPE, 0);
      ASSERT_TRUE(WaitGone(form));
    }
    threads_->Drain(0);
    threads_->Drain(1);
    SendQueued();
    EXPECT_EQ(c.analytics, Analytics());
    threads_->RunOn(1, [&] { EXPECT_EQ(c.restarts, restarts_); });
    EXPECT_EQ(c.start_game, store_.enterGameAfterUpdate.load());
  }
  // Repair deleted the game's version map, so every file is checked again.
  EXPECT_FALSE(dir_.Exists(L"game\\version_map.txt"));
}

TEST_F(SettingPipelineTest, LinkButtonsOpenTheirAddressesAndLeaveTheWindowOpen) {
  std::vector<std::pair<HWND, std::wstring>> opened;
  threads_->RunOn(0, [&] {
    store_.SetShellOpenForTesting(
        [&opened](HWND owner, const std::wstring& url) { opened.emplace_back(owner, url); });
  });
  {
    pbase::AutoLock hold(store_.lock);
    store_.linkUrls["Service"] = "https://tarnvale.example/terms";
    store_.linkUrls["Privacy"] = "http://tarnvale.example/privacy";
  }
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(ShowPage(form, 2));
  ASSERT_TRUE(ClickNamed(form, "btn_agreement"));
  ASSERT_TRUE(ClickNamed(form, "btn_privacy"));
  threads_->RunOn(0, [&] {
    EXPECT_EQ(
        (std::vector<std::pair<HWND, std::wstring>>{{owner_, L"https://tarnvale.example/terms"},
                                                    {owner_, L"http://tarnvale.example/privacy"}}),
        opened);
    store_.SetShellOpenForTesting(nullptr);
  });
  EXPECT_TRUE(::IsWindow(form));
  EXPECT_EQ(0u, answers_.size());
  ::PostMessageW(form, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitGone(form));
}

}  // namespace
