// The main window's content areas in a real window on the launcher's two
// threads: the web panel against the test runtime (address, showing, popups
// to the system browser), and, with a test skin that has the optional
// controls, the poster carousel, the news tabs and the link row filled from a
// test common configuration, its clicks opened through the store's shell seam
// and reported to the development server.
//
// The carousel's ticks are driven by calling the tick itself (the timer's own
// interval is set long), so nothing depends on how fast the machine is; one
// case lets the real timer turn the carousel with a short interval, under a
// hang guard only.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/store_download_events.h"
#include "app/util/json_util.h"
#include "base/thread_registry.h"
#include "browser/cef_control.h"
#include "browser/cef_control_base.h"
#include "browser/cef_manager.h"
#include "browser/client_app.h"
#include "browser/js_bridge_messages.h"
#include "include/cef_app.h"
#include "forms/main/main_form.h"
#include "forms/main/web_panel.h"
#include "forms/main/widgets/find_in_box.h"
#include "forms/main/widgets/scroll_dot.h"
#include "forms/main/widgets/tab_label.h"
#include "gtest/gtest.h"
#include "test_runtime/test_runtime.h"
#include "tests/app/store_threads.h"
#include "tests/browser/page_log.h"
#include "tests/ui/argb_probe.h"
#include "tests/ui/png_probe.h"
#include "tests/update/dev_server.h"
#include "ui/box/box.h"
#include "ui/box/list_box.h"
#include "ui/box/tab_box.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "update/download/download_manager.h"

namespace test {
namespace {

namespace fs = std::filesystem;

// The panel's address, without a window

TEST(WebPanelAddressTest, OverrideActivityAddressAndLanguage) {
  const struct {
    const char* override_url;
    const char* activity;
    const char* language;
    const char* expected;
  } cases[] = {
      // The override is taken as it is, language or not.
      {"http://dev.example/page?x=1", "https://act.example/a?id=3", "de",
       "http://dev.example/page?x=1"},
      {"http://dev.example/page", "", "", "http://dev.example/page"},
      // The player's language; "en" for an empty code.
      {"", "https://act.example/a?id=3", "de", "https://act.example/a?id=3&lang=de"},
      {"", "https://act.example/a?id=3", "", "https://act.example/a?id=3&lang=en"},
      {"", "https://act.example/a?id=3", "zh_CN", "https://act.example/a?id=3&lang=zh_CN"},
      // An address without a query part gets one.
      {"", "https://act.example/a", "ar", "https://act.example/a?lang=ar"},
      {"", "https://act.example/a", "", "https://act.example/a?lang=en"},
      // No address at all: nothing to load.
      {"", "", "de", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, MainComponents::WebPanelAddress(c.override_url, c.activity, c.language))
        << c.override_url << " | " << c.activity << " | " << c.language;
  }
}

// The main window with the test runtime

std::wstring Resources() {
  return std::wstring(TVL_RESOURCES_DIR) + L"\\";
}

// The shipped theme's main skin with the carousel, the news tabs and the link
// row the shipped one lacks, next to the two browser tags.
constexpr char kContentSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="1000,640">
  <VBox bkcolor="white">
    <HBox height="305" childmargin="4">
      <CefControl name="webview" width="490" height="305"/>
      <CefControl name="webview_debug" width="300" height="305"/>
    </HBox>
    <HBox height="130">
      <Button name="btn_scroll_left" width="30" height="30" valign="center" bkcolor="gray"/>
      <HListBox name="scroll_pages" width="462" height="120" hscrollbar="true" hscrollunit="462"/>
      <Button name="btn_scroll_right" width="30" height="30" valign="center" bkcolor="gray"/>
      <HListBox name="dot_list" width="200" height="24" valign="center"/>
    </HBox>
    <HBox height="120">
      <HListBox name="tab_labels" width="400" height="40"/>
      <TabBox name="tab_pages" width="400"/>
    </HBox>
    <HBox name="jump_links" height="56" childmargin="-4"/>
  </VBox>
</Window>
)";

// Forum entries in the file's order (one without an address), then the help
// link; another language's entries must not show.
constexpr char kCommonConfig[] = R"({
  "Forum": {
    "en": [
      {"name": "zeta", "url": "https://forum.example/zeta",
       "NormalImage": "../menu/img_icon_discord_normal.png",
       "HotImage": "../menu/img_icon_discord_hovered.png", "Tooltips": "STRING_GAME_TITLE"},
      {"name": "alpha", "url": "",
       "NormalImage": "../menu/img_icon_youtube_normal.png",
       "HotImage": "../menu/img_icon_youtube_hovered.png", "Tooltips": ""},
      {"name": "mid", "url": "HTTP://forum.example/mid",
       "NormalImage": "../menu/img_icon_discord_normal.png",
       "HotImage": "../menu/img_icon_discord_hovered.png", "Tooltips": "STRING_MID"}
    ],
    "de": [
      {"name": "nur_de", "url": "https://forum.example/de",
       "NormalImage": "../menu/img_icon_discord_normal.png",
       "HotImage": "../menu/img_icon_discord_hovered.png", "Tooltips": ""}
    ]
  },
  "FAQ": {
    "NormalImage": "../menu/img_icon_help_normal.png",
    "HotImage": "../menu/img_icon_help_hovered.png",
    "en": {"url": "https://help.example/faq", "Tooltips": "STRING_HELP"}
  }
})";

struct Opened {
  HWND owner;
  DWORD thread;
  std::wstring url;
};

class MainContentTest : public testing::Test {
 protected:
  void SetUp() override {
    pux_comp::CefManager::GetInstance()->set_initialized(true);
    threads_ = std::make_unique<StoreThreads>(&store_, StoreThreads::MainWindow::kNone);
  }

  void TearDown() override {
    threads_->RunOn(0, [this] {
      if (::IsWindow(hwnd_))
        ::DestroyWindow(hwnd_);
      store_.SetShellOpenForTesting(nullptr);
    });
    Settle();
    // Every browser the panel made is closed with the window.
    EXPECT_EQ(0, runtime_.open_browser_count());
    threads_->RunOn(0, [] {
      ui::UiGlobals::SetErrorReporter(nullptr);
      ui::UiGlobals::Shutdown();
    });
    threads_.reset();
    pux_comp::CefManager::GetInstance()->set_initialized(false);
    EXPECT_TRUE(reports_.empty());
    if (!theme_root_.empty()) {
      std::error_code ignored;
      fs::remove_all(theme_root_, ignored);
    }
  }

  // A copy of the shipped theme whose main skin is `skin`.
  std::wstring ContentTheme(const char* skin = kContentSkin) {
    theme_root_ =
        fs::temp_directory_path() / ("tvl_content_main_" + std::to_string(::GetCurrentProcessId()));
    fs::remove_all(theme_root_);
    const fs::path source(std::wstring(TVL_RESOURCES_DIR));
    fs::create_directories(theme_root_ / "themes");
    fs::copy(source / "lang", theme_root_ / "lang", fs::copy_options::recursive);
    fs::copy(source / "themes" / "default", theme_root_ / "themes" / "default",
             fs::copy_options::recursive);
    std::ofstream(theme_root_ / "themes" / "default" / "main" / "skin.xml",
                  std::ios::binary | std::ios::trunc)
        << skin;
    return theme_root_.wstring() + L"\\";
  }

  // Builds the main window on thread 0; `in_creation` runs in the same task
  // right after it, before anything the runtime posts can reach thread 0.
  void Start(const std::wstring& resources, std::function<void()> in_creation = nullptr) {
    ASSERT_TRUE(threads_->RunOn(0, [&] {
      ui::MarkupBuilder::InstallGlobalResourceLoader();
      ui::UiGlobals::Startup(resources, nullptr, L"themes\\default\\", L"en");
      ui::UiGlobals::SetErrorReporter(
          [this](const std::wstring&, const std::wstring& text) { reports_.push_back(text); });
      store_.SetShellOpenForTesting([this](HWND owner, const std::wstring& url) {
        std::lock_guard<std::mutex> hold(opened_lock_);
        opened_.push_back({owner, ::GetCurrentThreadId(), url});
      });
      form_ = new MainForm(&store_);
      hwnd_ = form_->CreateAndShow();
      if (hwnd_ && in_creation)
        in_creation();
    }));
    ASSERT_NE(nullptr, hwnd_);
  }

  void SetActivity(const std::string& override_url,
                   const std::string& activity,
                   const std::string& language) {
    pbase::AutoLock hold(store_.lock);
    store_.settingOverrides.ActivityURL = override_url;
    store_.activityAddress = activity;
    store_.envConfig.language = language;
  }

  // Waits until the runtime and thread 0 have both run what they were given.
  void Settle() {
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(runtime_.Flush());
      ASSERT_TRUE(threads_->Drain(0));
    }
  }

  void OnUi(std::function<void()> task) { ASSERT_TRUE(threads_->RunOn(0, std::move(task))); }

  LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    LRESULT result = -1;
    threads_->RunOn(0, [&] { result = ::SendMessageW(hwnd_, message, wparam, lparam); });
    return result;
  }

  // The browser of a control, by the handler's own browser id, through the
  // runtime: the one whose window info came from the panel. -1 when none.
  int PanelBrowser() {
    for (int id : runtime_.browser_ids()) {
      if (!runtime_.is_popup(id))
        return id;
    }
    return -1;
  }

  // Every "LoadURL(...)" the program made on browser `id`.
  std::vector<std::string> Loads(int id) {
    std::vector<std::string> loads;
    for (const std::string& call : runtime_.host_calls(id)) {
      if (call.rfind("LoadURL(", 0) == 0)
        loads.push_back(call.substr(8, call.size() - 9));
    }
    return loads;
  }

  bool PanelVisible() {
    bool visible = false;
    OnUi([&] { visible = form_->webview() && form_->webview()->IsVisible(); });
    return visible;
  }

  std::vector<Opened> TakeOpened() {
    std::lock_guard<std::mutex> hold(opened_lock_);
    std::vector<Opened> taken;
    taken.swap(opened_);
    return taken;
  }

  // A left click in the middle of `control`, as the mouse would make it.
  void Click(ui::Control* control) {
    const ui::Rect rect = control->GetPos();
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, at);
  }

  // Declared first: the runtime outlives the threads and the window.
  cef_test::TestRuntime runtime_;
  LauncherStore store_;
  std::unique_ptr<StoreThreads> threads_;
  MainForm* form_ = nullptr;
  HWND hwnd_ = nullptr;
  std::vector<std::wstring> reports_;
  std::mutex opened_lock_;
  std::vector<Opened> opened_;
  fs::path theme_root_;
};

// With the runtime the tag is the offscreen browser control, transparent and
// painted through its cache; the page is the activity address in the
// player's language, and every reload takes the current address and
// language.
TEST_F(MainContentTest, PanelLoadsTheActivityPageInThePlayersLanguage) {
  SetActivity("", "https://act.example/page?id=7", "de");
  Start(Resources());
  Settle();
  OnUi([this] {
    auto* panel = dynamic_cast<pux_comp::CefControl*>(form_->webview());
    ASSERT_NE(nullptr, panel);
    EXPECT_TRUE(panel->IsTransparent());
    EXPECT_EQ(254, panel->GetAlpha());
    // Without the override the tools' panel is left as the skin made it.
    EXPECT_EQ(nullptr, form_->webview_debug());
  });
  const int id = PanelBrowser();
  ASSERT_NE(-1, id);
  EXPECT_EQ(std::vector<std::string>{"https://act.example/page?id=7&lang=de"}, Loads(id));
  EXPECT_EQ("https://act.example/page?id=7&lang=de", runtime_.url(id));

  const struct {
    const char* activity;
    const char* language;
    const char* loaded;
  } reloads[] = {
      {"https://act.example/page?id=7", "", "https://act.example/page?id=7&lang=en"},
      {"https://act.example/bare", "fr", "https://act.example/bare?lang=fr"},
  };
  for (const auto& r : reloads) {
    SetActivity("", r.activity, r.language);
    Send(LauncherMessage::kPeriodicRefresh);
    Settle();
    EXPECT_EQ(r.loaded, Loads(id).back());
    EXPECT_EQ(r.loaded, runtime_.url(id));
  }
}

// A page in the panel calls the launcher through the real control: the
// page object's native side, the render bridge, the message, the handler,
// CefControlBase::OnCallCppFunction and the launcher's bridge (it offers no
// function, so the answer is "not found"), back to the page's callback. A
// page function's object result comes back through OnExecuteCppCallback.
TEST_F(MainContentTest, APageCallGoesThroughThePanelToTheLauncherAndBack) {
  CefRefPtr<pux_comp::ClientApp> app = new pux_comp::ClientApp();
  CefRefPtr<pux_comp::ClientApp> render_app;
  runtime_.set_sub_process_main([&render_app] {
    render_app = new pux_comp::ClientApp();
    CefExecuteProcess(CefMainArgs(), render_app.get(), nullptr);
  });
  CefSettings settings;
  ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, app.get(), nullptr));
  SetActivity("", "https://act.example/page", "en");
  Start(Resources());
  Settle();
  const int id = PanelBrowser();
  ASSERT_NE(-1, id);
  ASSERT_EQ((std::vector<std::string>{"v8/extern"}), runtime_.extension_names());

  PageLog page;
  auto call = runtime_.CallNative(id, -1, "call", [&page] {
    return CefV8ValueList{CefV8Value::CreateString("getToken"),
                          CefV8Value::CreateString("{\"item\":3}"), page.Function("answer")};
  });
  Settle();
  EXPECT_TRUE(call->handled) << call->text;
  auto registered = runtime_.CallNative(id, -1, "register", [&page] {
    return CefV8ValueList{CefV8Value::CreateString("onNews"),
                          page.Function("news", cef_test::ParseJson("{\"seen\":true}"))};
  });
  Settle();
  EXPECT_TRUE(registered->handled) << registered->text;
  ASSERT_TRUE(runtime_.SendFromBrowser(
      id, pux_comp::MakeCallJsFunction({"onNews", "{\"n\":1}", 5, -1})));
  Settle();

  const std::string b = std::to_string(id);
  const std::string not_found = "\"{\"message\":\"Function does not exist.\"}\"";
  EXPECT_EQ((std::vector<std::string>{
                "render->browser " + b + " CallCppFunction(\"getToken\", \"{\"item\":3}\", 0)",
                "browser->render " + b + " ExecuteJsCallback(0, true, " + not_found + ")",
                "browser->render " + b + " CallJsFunction(\"onNews\", \"{\"n\":1}\", 5, -1)",
                "render->browser " + b + " ExecuteCppCallback(\"{\"seen\":true}\", 5)"}),
            runtime_.message_log());
  EXPECT_EQ((std::vector<std::string>{"answer(true, {\"message\":\"Function does not exist.\"})",
                                      "news({\"n\":1})"}),
            page.entries());
  EXPECT_EQ(0u, render_app->render_js_bridge()->pending_callback_count());
}

// The tag's control follows the runtime: the placeholder without it, the
// offscreen control (transparent, painted through its cache) with it, the
// windowed one when the runtime renders into windows.
TEST_F(MainContentTest, BrowserTagFollowsTheRuntime) {
  Start(Resources());
  pux_comp::CefManager* manager = pux_comp::CefManager::GetInstance();
  const struct {
    bool initialised;
    bool offscreen;
    const char* type;
  } cases[] = {
      {false, true, "CefDummyControl"},
      {false, false, "CefDummyControl"},
      {true, true, "CefControl"},
      {true, false, "CefNativeControl"},
  };
  OnUi([&] {
    for (const auto& c : cases) {
      manager->set_initialized(c.initialised);
      manager->set_offscreen_rendering(c.offscreen);
      std::unique_ptr<ui::Control> control(form_->CreateControl(L"CefControl"));
      ASSERT_NE(nullptr, control);
      const std::string type = typeid(*control).name();
      EXPECT_NE(std::string::npos, type.find(c.type)) << type;
      if (auto* offscreen = dynamic_cast<pux_comp::CefControl*>(control.get())) {
        EXPECT_TRUE(offscreen->IsTransparent());
        EXPECT_EQ(254, offscreen->GetAlpha());
      }
    }
    manager->set_initialized(true);
    manager->set_offscreen_rendering(true);
  });
}

// The page's frame is drawn inside the window's render where the panel lies,
// and a click and the keys after it reach the page.
TEST_F(MainContentTest, PanelPaintsThePageAndTakesInput) {
  SetActivity("", "https://act.example/page", "en");
  Start(Resources());
  Settle();
  const int id = PanelBrowser();
  ASSERT_NE(-1, id);
  ASSERT_TRUE(PanelVisible());
  // The runtime paints the page from its own thread once it has loaded.
  ASSERT_TRUE(WaitUntil([&] { return !runtime_.paints(id).empty(); }));
  const int serial = runtime_.paints(id).back().serial;

  ui::Rect panel;
  std::string png;
  OnUi([&] {
    panel = form_->webview()->GetPos();
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    png = ui::TestSeam::RenderPng(form_);
  });
  int width = 0;
  int height = 0;
  const std::vector<uint32_t> pixels = test::DecodePngArgb(png, &width, &height);
  ASSERT_FALSE(pixels.empty());
  const struct {
    int x;
    int y;
  } probes[] = {{10, 20}, {200, 100}, {panel.right - panel.left - 5, panel.bottom - panel.top - 5}};
  for (const auto& p : probes) {
    const int x = panel.left + p.x;
    const int y = panel.top + p.y;
    ASSERT_LT(x, width);
    ASSERT_LT(y, height);
    EXPECT_TRUE(test::NearArgb(cef_test::PatternPixel(serial, p.x, p.y), pixels[y * width + x]))
        << p.x << "," << p.y << ": " << std::hex << pixels[y * width + x];
  }

  const size_t before = runtime_.host_calls(id).size();
  OnUi([&] {
    const LPARAM at = MAKELPARAM(panel.left + 30, panel.top + 40);
    ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, at);
    ::SendMessageW(hwnd_, WM_KEYDOWN, 'A', 1);
  });
  Settle();
  const std::vector<std::string> calls = runtime_.host_calls(id);
  std::vector<std::string> input;
  for (size_t i = before; i < calls.size(); ++i) {
    if (calls[i].rfind("SendMouseClickEvent(", 0) == 0 || calls[i].rfind("SendKeyEvent(", 0) == 0)
      input.push_back(calls[i].substr(0, calls[i].find(',')));
  }
  EXPECT_EQ((std::vector<std::string>{"SendMouseClickEvent(x=30", "SendMouseClickEvent(x=30",
                                      "SendKeyEvent(type=0"}),
            input);
}

// The override is loaded as it is and the panel's tools open in the second
// browser control.
TEST_F(MainContentTest, OverrideLoadsUnchangedWithTheTools) {
  SetActivity("http://dev.example/panel?x=1", "https://act.example/page?id=7", "de");
  Start(Resources());
  Settle();
  const int id = PanelBrowser();
  ASSERT_NE(-1, id);
  EXPECT_EQ(std::vector<std::string>{"http://dev.example/panel?x=1"}, Loads(id));
  OnUi([this] {
    ASSERT_NE(nullptr, form_->webview_debug());
    EXPECT_TRUE(form_->webview()->IsDevToolsOpen());
  });
  bool shown = false;
  for (const std::string& call : runtime_.host_calls(id))
    shown = shown || call.rfind("ShowDevTools(windowless=1", 0) == 0;
  EXPECT_TRUE(shown);
}

// Hidden from the start; a finished load shows it whatever its status;
// without an address the next reload hides it again and loads nothing, and
// the next page shows it again.
TEST_F(MainContentTest, PanelShowsAfterTheFirstLoadEndOfAnyStatus) {
  const int statuses[] = {404, 200, 503};
  for (int status : statuses) {
    cef_test::TestPage answer;
    answer.status_code = status;
    runtime_.AddPage("https://act.example/s" + std::to_string(status) + "?lang=en", answer);
  }
  SetActivity("", "https://act.example/s404", "en");
  bool hidden_at_start = false;
  Start(Resources(), [&] { hidden_at_start = !form_->webview()->IsVisible(); });
  EXPECT_TRUE(hidden_at_start);
  Settle();
  const int id = PanelBrowser();
  ASSERT_NE(-1, id);
  size_t loads = 0;
  for (int status : statuses) {
    SCOPED_TRACE(status);
    if (status != statuses[0]) {
      SetActivity("", "https://act.example/s" + std::to_string(status), "en");
      Send(LauncherMessage::kPeriodicRefresh);
      Settle();
    }
    EXPECT_TRUE(PanelVisible());
    EXPECT_EQ(++loads, Loads(id).size());

    // The service stops naming a page.
    SetActivity("", "", "en");
    Send(LauncherMessage::kReloadAll);
    Settle();
    EXPECT_FALSE(PanelVisible());
    EXPECT_EQ(loads, Loads(id).size());
  }
}

TEST_F(MainContentTest, NoAddressNoLoadAndStaysHidden) {
  SetActivity("", "", "de");
  Start(Resources());
  Settle();
  EXPECT_FALSE(PanelVisible());
  const int id = PanelBrowser();
  ASSERT_NE(-1, id);
  EXPECT_TRUE(Loads(id).empty());
  EXPECT_EQ("", runtime_.url(id));
}

// A page's new window goes to the system browser (http and https only, any
// case) and the panel keeps its page; the answer never waits for thread 0,
// which may itself be waiting for the runtime.
TEST_F(MainContentTest, PopupsOpenInTheSystemBrowserOnly) {
  SetActivity("", "https://act.example/page", "en");
  Start(Resources());
  Settle();
  const int id = PanelBrowser();
  ASSERT_NE(-1, id);
  DWORD ui_thread = 0;
  OnUi([&] { ui_thread = ::GetCurrentThreadId(); });

  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"http://news.example/a", true},  {"HTTPS://news.example/b?c=d", true},
      {"ftp://files.example/x", false}, {"file:///C:/Windows/win.ini", false},
      {"javascript:alert(1)", false},   {"mailto:someone@example.com", false},
      {"tarnvale://launch", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto outcome = runtime_.OpenPopup(id, c.url);
    Settle();
    const std::vector<Opened> opened = TakeOpened();
    if (c.opened) {
      ASSERT_EQ(1u, opened.size());
      EXPECT_EQ(std::wstring(c.url, c.url + strlen(c.url)), opened[0].url);
      EXPECT_EQ(hwnd_, opened[0].owner);
      EXPECT_EQ(ui_thread, opened[0].thread);
    } else {
      EXPECT_TRUE(opened.empty());
    }
    // No window was made and the panel kept its page.
    EXPECT_FALSE(outcome->runtime_default);
    EXPECT_EQ("https://act.example/page?lang=en", runtime_.url(id));
    EXPECT_EQ(1u, Loads(id).size());
  }

  // Thread 0 busy (as when it waits for the runtime): the answer still comes.
  auto release = std::make_shared<pbase::test::Event>();
  ASSERT_TRUE(pbase::ThreadRegistry::PostTask(0, [release] { release->Wait(); }));
  auto outcome = runtime_.OpenPopup(id, "https://news.example/while-busy");
  // The question is asked on the runtime's IO thread: wait for that one too.
  const bool answered = runtime_.Flush();
  release->Signal();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(outcome->asked);
  Settle();
  ASSERT_EQ(1u, TakeOpened().size());
}

// Carousel, news and links with the content skin

class ContentSkinTest : public MainContentTest {
 protected:
  // The posters and news the store holds at creation.
  void SetContent(size_t posters, size_t categories) {
    pbase::AutoLock hold(store_.lock);
    store_.posters.clear();
    for (size_t i = 0; i < posters; ++i)
      store_.posters.push_back({"dot_filled.png", "Forum_zeta"});
    store_.newsItems.clear();
    for (size_t i = 0; i < categories; ++i) {
      NewsCategory category;
      category.name = "cat" + std::to_string(i);
      category.items.push_back({"headline " + std::to_string(i), "01/02", "", "FAQ"});
      store_.newsItems.push_back(category);
    }
  }

  // The carousel as the player sees it: the page shown, the hold-off, each
  // dot's look (filled = disabled), each arrow enabled or not.
  struct Carousel {
    int32_t current;
    int32_t hold_off;
    std::vector<bool> filled;
    bool left_enabled;
    bool right_enabled;
  };
  Carousel Look() {
    Carousel look{};
    OnUi([&] {
      look.current = form_->current_poster();
      look.hold_off = form_->poster_hold_off();
      auto* dots = dynamic_cast<ui::ListBox*>(form_->FindControlByName(L"dot_list"));
      for (int32_t i = 0; i < dots->GetCount(); ++i) {
        auto* dot = dynamic_cast<MainComponents::ScrollDot*>(dots->GetItemAt(i));
        look.filled.push_back(dot->GetDot() && !dot->GetDot()->IsEnabled());
      }
      look.left_enabled = form_->FindControlByName(L"btn_scroll_left")->IsEnabled();
      look.right_enabled = form_->FindControlByName(L"btn_scroll_right")->IsEnabled();
    });
    return look;
  }

  void ClickNamed(const wchar_t* name) {
    OnUi([&] { Click(form_->FindControlByName(name)); });
  }
  void Tick() {
    OnUi([this] { form_->OnPosterTimer(); });
  }

  // The poster list's horizontal position once its slide has ended.
  bool WaitForScroll(int32_t x) {
    return WaitUntil([&] {
      int32_t now = -1;
      threads_->RunOn(0, [&] {
        now = dynamic_cast<ui::ListBox*>(form_->FindControlByName(L"scroll_pages"))
                  ->GetScrollPos()
                  .width;
      });
      return now == x;
    });
  }
};

// Three posters: the first is shown at once; an arrow moves one page and
// holds the carousel for three ticks, the fifth tick turns it, and it wraps
// round; the left arrow at the first page changes nothing.
TEST_F(ContentSkinTest, CarouselArrowsHoldOffAndAutomaticAdvance) {
  SetContent(3, 0);
  Start(ContentTheme(), [this] {
    // The test's ticks are the only ones.
    form_->SetPosterIntervalForTesting(pbase::TimeDelta::FromSeconds(3600));
    form_->RefreshPosters();
  });
  Settle();
  Carousel look = Look();
  EXPECT_EQ(0, look.current);
  EXPECT_EQ(-1, look.hold_off);
  EXPECT_EQ((std::vector<bool>{true, false, false}), look.filled);
  EXPECT_FALSE(look.left_enabled);
  EXPECT_TRUE(look.right_enabled);

  ClickNamed(L"btn_scroll_left");
  EXPECT_EQ(0, Look().current);
  EXPECT_EQ(-1, Look().hold_off);

  ClickNamed(L"btn_scroll_right");
  look = Look();
  EXPECT_EQ(1, look.current);
  EXPECT_EQ(3, look.hold_off);
  EXPECT_EQ((std::vector<bool>{false, true, false}), look.filled);
  EXPECT_TRUE(look.left_enabled);
  EXPECT_TRUE(look.right_enabled);
  EXPECT_TRUE(WaitForScroll(462));

  for (int tick = 1; tick <= 4; ++tick) {
    Tick();
    EXPECT_EQ(1, Look().current) << "tick " << tick;
  }
  EXPECT_EQ(-1, Look().hold_off);
  Tick();
  look = Look();
  EXPECT_EQ(2, look.current);
  EXPECT_TRUE(look.left_enabled);
  EXPECT_FALSE(look.right_enabled);
  EXPECT_TRUE(WaitForScroll(2 * 462));
  // After an automatic change every tick turns the carousel, round to 0.
  Tick();
  EXPECT_EQ(0, Look().current);
  EXPECT_TRUE(WaitForScroll(0));

  // A dot chooses its page and holds the carousel too.
  OnUi([this] {
    auto* dots = dynamic_cast<ui::ListBox*>(form_->FindControlByName(L"dot_list"));
    dots->SelectItem(2, false, true);
  });
  look = Look();
  EXPECT_EQ(2, look.current);
  EXPECT_EQ(3, look.hold_off);
}

// One poster: shown, both arrows there but disabled, and no timer wakes the
// idle window; none: no dots, arrows hidden, no timer either.
TEST_F(ContentSkinTest, OneOrNoPosterKeepsStillWithoutATimer) {
  SetContent(1, 0);
  Start(ContentTheme());
  Settle();
  Carousel look = Look();
  EXPECT_EQ(0, look.current);
  EXPECT_EQ(std::vector<bool>{true}, look.filled);
  EXPECT_FALSE(look.left_enabled);
  EXPECT_FALSE(look.right_enabled);
  OnUi([this] {
    EXPECT_TRUE(form_->FindControlByName(L"btn_scroll_left")->IsVisible());
    EXPECT_FALSE(form_->IsPosterTimerRunning());
  });
  Tick();
  EXPECT_EQ(0, Look().current);

  SetContent(0, 0);
  Send(LauncherMessage::kPeriodicRefresh);
  look = Look();
  EXPECT_EQ(-1, look.current);
  EXPECT_TRUE(look.filled.empty());
  OnUi([this] {
    EXPECT_FALSE(form_->FindControlByName(L"btn_scroll_left")->IsVisible());
    EXPECT_FALSE(form_->FindControlByName(L"btn_scroll_right")->IsVisible());
    EXPECT_FALSE(form_->IsPosterTimerRunning());
    form_->OnPosterTimer();
    EXPECT_EQ(-1, form_->current_poster());
  });
}

// The real timer turns a carousel of two on its own.
TEST_F(ContentSkinTest, TimerTurnsTheCarousel) {
  SetContent(2, 0);
  Start(ContentTheme(), [this] {
    form_->SetPosterIntervalForTesting(pbase::TimeDelta::FromMilliseconds(50));
    form_->RefreshPosters();
  });
  OnUi([this] { EXPECT_TRUE(form_->IsPosterTimerRunning()); });
  EXPECT_TRUE(WaitUntil([&] { return Look().current == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return Look().current == 0; }));
}

// Hidden to the tray, nobody sees the carousel: its timer stops, a refresh
// while hidden does not wake it, and showing the window turns it again.
TEST_F(ContentSkinTest, HiddenWindowStopsTheCarousel) {
  SetContent(2, 0);
  Start(ContentTheme(), [this] {
    form_->SetPosterIntervalForTesting(pbase::TimeDelta::FromMilliseconds(50));
    form_->RefreshPosters();
  });
  const auto running = [this] {
    bool on = false;
    OnUi([&] { on = form_->IsPosterTimerRunning(); });
    return on;
  };
  ASSERT_TRUE(running());
  Send(LauncherMessage::kHideToTray);
  EXPECT_FALSE(running());
  Send(LauncherMessage::kPeriodicRefresh);
  EXPECT_FALSE(running()) << "a refresh while hidden";
  Send(LauncherMessage::kShowMainWindow);
  EXPECT_TRUE(running());
  EXPECT_TRUE(WaitUntil([&] { return Look().current == 1; }));
}

// One tab and one page per category; the first is selected; a press on a
// tab selects its page and lights its name and line alone.
TEST_F(ContentSkinTest, NewsTabsSelectTheirPages) {
  SetContent(0, 3);
  Start(ContentTheme());
  Settle();
  auto selected = [this] {
    std::vector<int> state;  // per tab: 1 selected look, 0 not
    int page = -1;
    OnUi([&] {
      auto* labels = dynamic_cast<ui::ListBox*>(form_->FindControlByName(L"tab_labels"));
      for (int32_t i = 0; i < labels->GetCount(); ++i) {
        auto* label = dynamic_cast<MainComponents::TabLabel*>(labels->GetItemAt(i));
        const bool lit = label->IsSelected() && !label->GetNameLabel()->IsEnabled() &&
                         label->GetLine()->IsVisible();
        const bool dark = !label->IsSelected() && label->GetNameLabel()->IsEnabled() &&
                          !label->GetLine()->IsVisible();
        state.push_back(lit ? 1 : dark ? 0 : -1);
      }
      page = dynamic_cast<ui::TabBox*>(form_->FindControlByName(L"tab_pages"))->GetCurSel();
    });
    state.push_back(page);
    return state;
  };
  EXPECT_EQ((std::vector<int>{1, 0, 0, 0}), selected());
  OnUi([this] {
    auto* labels = dynamic_cast<ui::ListBox*>(form_->FindControlByName(L"tab_labels"));
    EXPECT_EQ(
        L"cat2",
        dynamic_cast<MainComponents::TabLabel*>(labels->GetItemAt(2))->GetNameLabel()->GetText());
    Click(labels->GetItemAt(2));
  });
  EXPECT_EQ((std::vector<int>{0, 0, 1, 2}), selected());
  // A refresh builds everything again and starts at the first tab.
  Send(LauncherMessage::kPeriodicRefresh);
  EXPECT_EQ((std::vector<int>{1, 0, 0, 0}), selected());
}

// The content skin with the shipped skin's titles, pre-download area, asset
// pages and game button: every area the full refresh rebuilds.
constexpr char kEveryAreaSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="1000,760">
  <VBox bkcolor="white">
    <Label name="text_title_main" width="400" height="24"/>
    <HBox height="305" childmargin="4">
      <CefControl name="webview" width="490" height="305"/>
      <TabBox name="tab_predlc" width="305" height="150"/>
    </HBox>
    <HBox height="130">
      <HListBox name="scroll_pages" width="462" height="120" hscrollbar="true" hscrollunit="462"/>
      <HListBox name="dot_list" width="200" height="24" valign="center"/>
    </HBox>
    <HBox height="120">
      <HListBox name="tab_labels" width="400" height="40"/>
      <TabBox name="tab_pages" width="400"/>
    </HBox>
    <HBox height="135">
      <TabBox name="tab_assets" width="700" height="stretch"/>
      <Button name="btn_game" width="262" height="94"/>
    </HBox>
    <HBox name="jump_links" height="56" childmargin="-4"/>
  </VBox>
</Window>
)";

// The full refresh after a language switch or a skin update rebuilds the
// areas in one order: the titles, the posters, the news, the web panel, the
// game button, the shown pre-download page and the link row. The panel's
// load is a call into the runtime in the middle of the message, so at that
// moment the areas before it show what the store now holds and the areas
// after it still show the old.
TEST_F(ContentSkinTest, FullRefreshRebuildsTheAreasInItsOrder) {
  struct Look {
    std::wstring title;
    int posters;
    int news;
    std::wstring button;
    bool predownload_start_enabled;
    int links;
  };
  const auto look_now = [this] {
    Look look{};
    look.title = dynamic_cast<ui::Label*>(form_->FindControlByName(L"text_title_main"))->GetText();
    look.posters = dynamic_cast<ui::ListBox*>(form_->FindControlByName(L"dot_list"))->GetCount();
    look.news = dynamic_cast<ui::ListBox*>(form_->FindControlByName(L"tab_labels"))->GetCount();
    look.button = form_->game_button()->GetTextId();
    auto* before = dynamic_cast<ui::Box*>(form_->predownload_tabs()->GetItemAt(1));
    look.predownload_start_enabled =
        MainComponents::FindInBox(before, L"btn_download_ctrl")->IsEnabled();
    look.links = dynamic_cast<ui::Box*>(form_->FindControlByName(L"jump_links"))->GetCount();
    return look;
  };
  SetContent(1, 1);
  SetActivity("", "https://act.example/page", "en");
  runtime_.AddPage("https://act.example/page?lang=en", cef_test::TestPage());
  {
    pbase::AutoLock hold(store_.lock);
    store_.titleTexts["title_main"] = L"old title";
  }
  // A game update runs: the button keeps its waiting text.
  store_.published.SetCurrent(5, 1);
  Start(ContentTheme(kEveryAreaSkin));
  Settle();
  ASSERT_NE(-1, PanelBrowser());
  // The pre-download's offer is shown; its start button was pressed.
  Send(LauncherMessage::kPreDownloadStatus, 1, 0);
  Look old_look;
  OnUi([&] {
    auto* before = dynamic_cast<ui::Box*>(form_->predownload_tabs()->GetItemAt(1));
    MainComponents::FindInBox(before, L"btn_download_ctrl")->SetEnabled(false);
    old_look = look_now();
  });

  // What the store holds after the reload: everything is different.
  SetContent(3, 2);
  {
    pbase::AutoLock hold(store_.lock);
    store_.titleTexts["title_main"] = L"new title";
    store_.jumpLinks = {
        {"../menu/img_icon_discord_normal.png", "../menu/img_icon_discord_hovered.png", "",
         "Forum_zeta"},
        {"../menu/img_icon_help_normal.png", "../menu/img_icon_help_hovered.png", "", "FAQ"}};
  }
  store_.published.SetCurrent(7, 1);
  std::vector<Look> at_load;
  const DWORD ui_thread = [this] {
    DWORD id = 0;
    threads_->RunOn(0, [&] { id = ::GetCurrentThreadId(); });
    return id;
  }();
  runtime_.set_host_call_observer([&](int, const std::string& call) {
    if (call.rfind("LoadURL(", 0) == 0 && ::GetCurrentThreadId() == ui_thread)
      at_load.push_back(look_now());
  });
  Send(LauncherMessage::kReloadAll);
  runtime_.set_host_call_observer(nullptr);
  Look new_look;
  OnUi([&] { new_look = look_now(); });

  // Every area changed.
  EXPECT_EQ(L"old title", old_look.title);
  EXPECT_EQ(L"new title", new_look.title);
  EXPECT_EQ(1, old_look.posters);
  EXPECT_EQ(3, new_look.posters);
  EXPECT_EQ(1, old_look.news);
  EXPECT_EQ(2, new_look.news);
  EXPECT_NE(old_look.button, new_look.button);
  EXPECT_FALSE(old_look.predownload_start_enabled);
  EXPECT_TRUE(new_look.predownload_start_enabled);
  EXPECT_EQ(0, old_look.links);
  EXPECT_EQ(2, new_look.links);
  // The panel loaded once, between the two groups.
  ASSERT_EQ(1u, at_load.size());
  const Look& mid = at_load[0];
  EXPECT_EQ(new_look.title, mid.title) << "the titles come before the panel";
  EXPECT_EQ(new_look.posters, mid.posters) << "the posters come before the panel";
  EXPECT_EQ(new_look.news, mid.news) << "the news come before the panel";
  EXPECT_EQ(old_look.button, mid.button) << "the game button comes after the panel";
  EXPECT_EQ(old_look.predownload_start_enabled, mid.predownload_start_enabled)
      << "the pre-download page comes after the panel";
  EXPECT_EQ(old_look.links, mid.links) << "the link row comes after the panel";
}

// The link row from a common configuration: the forum entries of the
// player's language in the file's order, then the help link; a click opens
// the link's address and reports the click, also for an entry without an
// address, which opens nothing.
class LinkRowTest : public ContentSkinTest {
 protected:
  void SetUp() override {
    ContentSkinTest::SetUp();
    server_ = std::make_unique<DevServer>(dir_, dir_, "{}");
    ASSERT_TRUE(server_->started());
    store_.settingOverrides.TrackURL = server_->base() + "/track/json_track?token=t";
    manager().SetEventsForTesting(&events_);
    manager().Init();
  }
  void TearDown() override {
    ContentSkinTest::TearDown();
    manager().Shutdown();
    manager().SetEventsForTesting(nullptr);
    server_.reset();
  }
  static DownloadManager& manager() { return DownloadManager::GetInstance(); }

  // The "community" clicks that reached the tracking endpoint, in order.
  std::vector<std::string> ReportedClicks(size_t expected) {
    std::vector<std::string> actions;
    WaitUntil([&] {
      threads_->RunOn(1, [] { manager().SendQueuedEvent(); });
      actions.clear();
      for (const Json::Value& record : server_->Log()) {
        Json::Value body;
        if (record["endpoint"].asString() == "tracking" &&
            JsonUtil::Parse(record["body"].asString(), &body, nullptr) &&
            body["uitype"].asString() == "community")
          actions.push_back(body["action"].asString());
      }
      return actions.size() >= expected;
    });
    return actions;
  }

  std::wstring dir_ = fs::temp_directory_path().wstring();
  StoreDownloadEvents events_{&store_};
  std::unique_ptr<DevServer> server_;
};

TEST_F(LinkRowTest, ForumEntriesInOrderThenHelpEachOpenedAndReported) {
  SetActivity("", "", "en");
  Start(ContentTheme(), [this] {
    ASSERT_TRUE(store_.ApplyCommonConfig(kCommonConfig));
    form_->RefreshJumpLinks();
  });
  Settle();
  std::vector<std::string> keys;
  std::vector<std::wstring> tips;
  OnUi([&] {
    auto* row = dynamic_cast<ui::Box*>(form_->FindControlByName(L"jump_links"));
    for (int32_t i = 0; i < row->GetCount(); ++i) {
      keys.push_back(row->GetItemAt(i)->GetUTF8DataId());
      tips.push_back(row->GetItemAt(i)->GetToolTipText());
    }
  });
  EXPECT_EQ((std::vector<std::string>{"Forum_zeta", "Forum_alpha", "Forum_mid", "FAQ"}), keys);
  ASSERT_EQ(4u, tips.size());
  EXPECT_FALSE(tips[0].empty());
  EXPECT_TRUE(tips[1].empty());

  OnUi([&] {
    auto* row = dynamic_cast<ui::Box*>(form_->FindControlByName(L"jump_links"));
    for (int32_t i = 0; i < row->GetCount(); ++i)
      Click(row->GetItemAt(i));
  });
  std::vector<std::wstring> urls;
  for (const Opened& opened : TakeOpened()) {
    urls.push_back(opened.url);
    EXPECT_EQ(hwnd_, opened.owner);
  }
  // "alpha" has no address: nothing opens for it.
  EXPECT_EQ((std::vector<std::wstring>{L"https://forum.example/zeta", L"HTTP://forum.example/mid",
                                       L"https://help.example/faq"}),
            urls);
  // The reported action is the entry's name, the help link's key for it
  // (analytics actions are lower case).
  EXPECT_EQ((std::vector<std::string>{"zeta", "alpha", "mid", "faq"}), ReportedClicks(4));
}

}  // namespace
}  // namespace test
