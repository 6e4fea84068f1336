// The settings window under Xvfb over a real owner, with the launcher's own
// theme: the speed fields' keys and text rules as a player types them, a
// selection made with the real keyboard and how it shows, what
// Confirm hands the store (the file, the Run value in the test's own Wine
// prefix) and what every way of cancelling leaves alone, a save that fails
// on a locked "EnvConfig.json", the language list, tabs and pages following
// each other, the buttons by the published update state, the game folder
// check with its notice box, and repair while the game runs.
#include "forms/setting/setting_form.h"

#include <windows.h>

#include <string>
#include <vector>

#include "app/game_launcher.h"
#include "app/launcher_message.h"
#include "app/sys/autostart.h"
#include "app/sys/reg_util.h"
#include "forms/setting/setting_rules.h"
#include "forms/setting/tab_page_resource.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/file_content.h"
#include "tests/ui/png_probe.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "ui/box/list_box.h"
#include "ui/control/button.h"
#include "ui/control/combo.h"
#include "ui/control/option.h"
#include "ui/control/rich_edit.h"

namespace {

using test::FormWindowTest;
using test::WaitUntil;

std::atomic<int> g_hides{0};
WNDPROC g_owner_proc = nullptr;

// Counts the main window's hide-to-tray requests, then lets the owner's own
// procedure have the message.
LRESULT CALLBACK CountingOwnerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == LauncherMessage::kHideToTray)
    ++g_hides;
  return ::CallWindowProcW(g_owner_proc, hwnd, message, wparam, lparam);
}

class SettingFormTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    g_hides = 0;
  }

  // A player's click on a control of the settings pages: the wheel over the
  // pages first turns until the control lies within them (a control the
  // pages hold below their bottom edge is drawn under the window's buttons).
  // Each turn is awaited until the pages have moved and come to rest: a
  // click while they glide lands where the control was a moment before.
  bool ClickOnPage(HWND form, const char* name) {
    RECT before = {};
    for (int turn = 0; turn < 50; ++turn) {
      seam::ControlInfo pages;
      seam::ControlInfo control;
      const bool resting = WaitUntil([&] {
        std::string tree;
        std::string scrolling;
        return seam::Ask(form, seam::kTree, &tree) &&
               seam::FindControl(tree, "setting_pages", &pages) &&
               seam::FindVisibleControl(tree, name, &control) &&
               !seam::ReadField(tree, "setting_pages", "scrolling", &scrolling) &&
               (turn == 0 || ::EqualRect(&before, &control.rect) == FALSE);
      });
      if (!resting)
        return false;
      if (control.rect.top >= pages.rect.top && control.rect.bottom <= pages.rect.bottom)
        return ClickNamed(form, name);
      before = control.rect;
      const POINT over = real_input::CentreOnScreen(form, pages.rect);
      if (!real_input::MoveTo(over) ||
          !real_input::WheelAt(
              form, over, control.rect.bottom > pages.rect.bottom ? -WHEEL_DELTA : WHEEL_DELTA)) {
        return false;
      }
    }
    return false;
  }

  HWND Open() {
    HWND form = OnUi([this] {
      auto* window = new SettingForm(&store_);
      window->SetResultCallback([this](int32_t result) {
        // The owner is back before the opener hears the answer.
        owner_enabled_at_answer_ = ::IsWindowEnabled(owner_) != FALSE;
        answers_.Collect("form")(result);
      });
      return window->ShowModal(owner_) ? window->GetHWND() : nullptr;
    });
    if (form) {
      EXPECT_EQ(form, WaitForBox(L"SettingForm"));
    }
    return form;
  }

  void OnForm(HWND form, const std::function<void(SettingForm*)>& task) {
    ASSERT_TRUE(OnBox(form, [&](ui::Window* window) {
      auto* setting = dynamic_cast<SettingForm*>(window);
      ASSERT_NE(nullptr, setting);
      task(setting);
    }));
  }

  std::wstring FieldText(HWND form, const wchar_t* name) {
    std::wstring text = L"(missing)";
    OnForm(form, [&](SettingForm* f) {
      if (auto* field = dynamic_cast<ui::RichEdit*>(f->FindControlByName(name)))
        text = field->GetText();
    });
    return text;
  }

  // Focuses the field and empties it, as a player selecting its text and
  // deleting it would.
  void FocusEmpty(HWND form, const wchar_t* name) {
    OnForm(form, [&](SettingForm* f) {
      auto* field = dynamic_cast<ui::RichEdit*>(f->FindControlByName(name));
      ASSERT_NE(nullptr, field);
      f->SetFocusControl(field);
      field->SetText(L"");
    });
  }

  std::wstring FocusName(HWND form) {
    std::wstring name = L"(none)";
    OnForm(form, [&](SettingForm* f) {
      if (ui::Control* focus = f->GetFocusControl())
        name = focus->GetName();
    });
    return name;
  }

  // Keys and characters are sent, so each has been handled on return.
  static void Type(HWND form, const wchar_t* text) {
    for (const wchar_t* p = text; *p; ++p)
      ::SendMessageW(form, WM_CHAR, *p, 1);
  }
  static void Key(HWND form, UINT key) { ::SendMessageW(form, WM_KEYDOWN, key, 1); }

  bool ControlEnabled(HWND form, const wchar_t* name) {
    bool enabled = false;
    OnForm(form, [&](SettingForm* f) {
      ui::Control* control = f->FindControlByName(name);
      ASSERT_NE(nullptr, control) << std::string(name, name + wcslen(name));
      enabled = control->IsEnabled();
    });
    return enabled;
  }

  std::string SavedSettings() { return test::ReadFileContent(dir_.Join(L"save\\EnvConfig.json")); }

  HWND OwnedMsgBox(HWND owner) {
    HWND found = nullptr;
    WaitUntil([&] {
      HWND candidate = nullptr;
      while ((candidate = ::FindWindowExW(nullptr, candidate, L"MsgBox", nullptr)) != nullptr) {
        if (::GetWindow(candidate, GW_OWNER) == owner && ::IsWindowVisible(candidate)) {
          found = candidate;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  std::atomic<bool> owner_enabled_at_answer_{false};
};

// The case that plays a running game (its instance mutex and window class)
// is built into an executable of its own that takes the launcher's lock, as
// the game tests do; the others share the pointer lock with the UI tests.
#ifndef TVL_SETTING_GAME_CASES
TEST_F(SettingFormTest, EnterInTheDownloadFieldCommitsAndStaysOpenASecondEnterConfirms) {
  store_.envConfig.downloadLimit = true;
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  EXPECT_EQ(L"4096", FieldText(form, L"text_speed"));
  EXPECT_FALSE(::IsWindowEnabled(owner_));

  FocusEmpty(form, L"text_speed");
  Type(form, L"99999");
  EXPECT_EQ(L"10240", FieldText(form, L"text_speed"));  // at once, while typing
  FocusEmpty(form, L"text_speed");
  Type(form, L"abc50");  // letters never reach the field
  EXPECT_EQ(L"50", FieldText(form, L"text_speed"));

  Key(form, VK_RETURN);
  EXPECT_TRUE(::IsWindow(form));
  EXPECT_EQ(L"100", FieldText(form, L"text_speed"));
  EXPECT_EQ(L"(none)", FocusName(form));
  EXPECT_EQ(0u, answers_.size());
  EXPECT_EQ(4096, store_.GetEnvConfig().downloadSpeed);  // only the copy so far

  Key(form, VK_RETURN);
  ASSERT_TRUE(WaitGone(form));
  ASSERT_TRUE(WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{"form=1"}, answers_.lines());
  EXPECT_TRUE(answers_.all_on_ui_thread());
  EXPECT_TRUE(owner_enabled_at_answer_.load());
  EXPECT_EQ(100, store_.GetEnvConfig().downloadSpeed);
  EXPECT_FALSE(SavedSettings().empty());
}

TEST_F(SettingFormTest, EscInTheDownloadFieldOnlyTakesTheFocusASecondEscCancels) {
  store_.envConfig.downloadLimit = true;
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  FocusEmpty(form, L"text_speed");
  Type(form, L"7");
  Key(form, VK_ESCAPE);
  EXPECT_TRUE(::IsWindow(form));
  EXPECT_EQ(L"(none)", FocusName(form));
  // Leaving the field commits it; an empty field would have given 100 too.
  EXPECT_EQ(L"100", FieldText(form, L"text_speed"));
  FocusEmpty(form, L"text_speed");
  OnForm(form, [](SettingForm* f) { f->SetFocusControl(nullptr); });
  EXPECT_EQ(L"100", FieldText(form, L"text_speed"));

  Key(form, VK_ESCAPE);
  ASSERT_TRUE(WaitGone(form));
  ASSERT_TRUE(WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{"form=0"}, answers_.lines());
  EXPECT_EQ(4096, store_.GetEnvConfig().downloadSpeed);
  EXPECT_TRUE(SavedSettings().empty());
}

TEST_F(SettingFormTest, EnterInThePreDownloadFieldConfirmsWithTheClampedValue) {
  store_.envConfig.predlcLimit = true;
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  // Without its limit the download field shows its number, disabled.
  EXPECT_EQ(L"4096", FieldText(form, L"text_speed"));
  EXPECT_FALSE(ControlEnabled(form, L"text_speed"));
  EXPECT_TRUE(ControlEnabled(form, L"predlc_text_speed"));
  FocusEmpty(form, L"predlc_text_speed");
  Type(form, L"50");
  Key(form, VK_RETURN);
  ASSERT_TRUE(WaitGone(form));
  ASSERT_TRUE(WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{"form=1"}, answers_.lines());
  EXPECT_EQ(100, store_.GetEnvConfig().predlcSpeed);
  EXPECT_TRUE(store_.GetEnvConfig().predlcLimit);
}

TEST_F(SettingFormTest, EveryWayOfCancellingAppliesNothingAndGivesTheOwnerBack) {
  enum class End { kCancelButton, kCloseButton, kSystemClose, kEscape, kHideToTray };
  size_t answered = 0;
  for (End end :
       {End::kCancelButton, End::kCloseButton, End::kSystemClose, End::kEscape, End::kHideToTray}) {
    owner_enabled_at_answer_ = false;
    HWND form = Open();
    ASSERT_NE(nullptr, form);
    ASSERT_TRUE(ClickOnPage(form, "option_trayicon"));
    ASSERT_TRUE(ClickOnPage(form, "option_off"));
    OnForm(form, [](SettingForm* f) {
      EXPECT_TRUE(f->settings().closeToHide);
      EXPECT_FALSE(f->settings().autoUpdate);
    });
    switch (end) {
      case End::kCancelButton:
        ASSERT_TRUE(ClickNamed(form, "btn_cancel"));
        break;
      case End::kCloseButton:
        ASSERT_TRUE(ClickNamed(form, "btn_close"));
        break;
      case End::kSystemClose:
        ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case End::kEscape:
        Key(form, VK_ESCAPE);
        break;
      case End::kHideToTray:
        // What the main window does for its 2027: the system close.
        ::SendMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    ASSERT_TRUE(WaitGone(form)) << static_cast<int>(end);
    ASSERT_TRUE(WaitUntil([&] { return answers_.size() == answered + 1; }));
    ++answered;
    EXPECT_EQ("form=0", answers_.lines().back()) << static_cast<int>(end);
    EXPECT_TRUE(owner_enabled_at_answer_.load());
    EXPECT_TRUE(::IsWindowEnabled(owner_));
    EXPECT_FALSE(store_.GetEnvConfig().closeToHide);
    EXPECT_TRUE(store_.GetEnvConfig().autoUpdate);
    EXPECT_TRUE(SavedSettings().empty());
  }
}

TEST_F(SettingFormTest, ConfirmAppliesTheCopyToTheFileTheRunValueAndTheLanguage) {
  Autostart::Disable();
  store_.envConfig.languageType = 2;  // not in the list
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  OnForm(form, [](SettingForm* f) {
    auto* combo = dynamic_cast<ui::Combo*>(f->FindControlByName(L"combo_set_language"));
    ASSERT_NE(nullptr, combo);
    ASSERT_EQ(17, combo->GetCount());
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < combo->GetCount(); ++i)
      ids.push_back(std::stoi(combo->GetListBox()->GetItemAt(static_cast<size_t>(i))->GetDataId()));
    EXPECT_EQ(SettingRules::LanguageRows(), ids);
    EXPECT_EQ(0, combo->GetCurSel());  // English stands for the unlisted language
    EXPECT_EQ(2, f->settings().languageType);
    // The player picks German, the third row, in the open drop-down, whose
    // list then raises "select" (a closed combo's list has no window).
    combo->GetListBox()->SelectItem(2, false, false);
    combo->GetListBox()->SendEvent(ui::kEvSelect, 2, 0);
    EXPECT_EQ(15, f->settings().languageType);
  });
  ASSERT_TRUE(ClickOnPage(form, "checkbox_start"));
  ASSERT_TRUE(ClickOnPage(form, "option_trayicon"));
  // The limit option sits below the visible part of the page.
  OnForm(form, [](SettingForm* f) {
    auto* limit = dynamic_cast<ui::Option*>(f->FindControlByName(L"option_limit_speed"));
    ASSERT_NE(nullptr, limit);
    limit->SetSelected(true, true);
  });
  EXPECT_TRUE(ControlEnabled(form, L"text_speed"));
  ASSERT_TRUE(ClickNamed(form, "btn_confirm"));
  ASSERT_TRUE(WaitGone(form));
  ASSERT_TRUE(WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{"form=1"}, answers_.lines());

  const EnvConfig applied = store_.GetEnvConfig();
  EXPECT_EQ(15, applied.languageType);
  EXPECT_EQ("de", applied.language);
  EXPECT_TRUE(applied.automaticStart);
  EXPECT_TRUE(applied.closeToHide);
  EXPECT_TRUE(applied.downloadLimit);
  EXPECT_EQ(4096, applied.downloadSpeed);
  EXPECT_TRUE(store_.languageChanged.load());
  const std::string saved = SavedSettings();
  EXPECT_NE(std::string::npos, saved.find("4096")) << saved;
  // The Run value, in whichever Run key this machine lets the launcher use.
  std::wstring value;
  EXPECT_TRUE(RegUtil::ReadWideString(Autostart::kRunKey, Autostart::kValueName, &value) ||
              RegUtil::ReadWideString(Autostart::kFallbackRunKey, Autostart::kValueName, &value));
  EXPECT_EQ(Autostart::CurrentExecutable(), value);
  Autostart::Disable();
}

// A change that cannot be saved: the box tells so, the opener hears no
// success, the running settings and the file keep the old values, and the
// Run value written for autostart is taken back.
TEST_F(SettingFormTest, AChangeThatCannotBeSavedIsShownAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    bool read_only;  // else another program holds the file open, unshared
  } cases[] = {{"held open", false}, {"read-only", true}};
  const std::wstring path = dir_.Join(L"save\\EnvConfig.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Autostart::Disable();
    ASSERT_TRUE(store_.SaveEnvConfig());
    const std::string before = SavedSettings();
    ASSERT_FALSE(before.empty());
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (c.read_only) {
      ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    } else {
      lock = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    }
    const size_t answers_before = answers_.size();
    HWND form = Open();
    ASSERT_NE(nullptr, form);
    ASSERT_TRUE(ClickOnPage(form, "checkbox_start"));
    ASSERT_TRUE(ClickOnPage(form, "option_trayicon"));
    ASSERT_TRUE(ClickNamed(form, "btn_confirm"));
    ASSERT_TRUE(WaitGone(form));
    HWND box = OwnedMsgBox(owner_);
    ASSERT_NE(nullptr, box);
    ASSERT_TRUE(WaitUntil([&] { return answers_.size() == answers_before + 1; }));
    EXPECT_EQ("form=0", answers_.lines().back());
    EXPECT_FALSE(store_.GetEnvConfig().closeToHide);
    EXPECT_FALSE(store_.GetEnvConfig().automaticStart);
    std::wstring value;
    EXPECT_FALSE(RegUtil::ReadWideString(Autostart::kRunKey, Autostart::kValueName, &value) ||
                 RegUtil::ReadWideString(Autostart::kFallbackRunKey, Autostart::kValueName, &value))
        << "the autostart value was taken back";
    if (lock != INVALID_HANDLE_VALUE)
      ::CloseHandle(lock);
    EXPECT_EQ(before, SavedSettings());
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(WaitGone(box));
  }
  Autostart::Disable();
}

// The game folder picked on the resources page cannot be saved: the box
// tells so and the page, the running settings and the file keep the old one.
TEST_F(SettingFormTest, AGameFolderThatCannotBeSavedIsToldAndKeepsTheOldFolder) {
  const std::wstring game_folder = dir_.Join(L"game");
  ASSERT_TRUE(::CreateDirectoryW(game_folder.c_str(), nullptr));
  HANDLE exe = ::CreateFileW((game_folder + L"\\TALO.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, exe);
  ::CloseHandle(exe);
  ASSERT_TRUE(store_.SaveEnvConfig());
  const std::string before = SavedSettings();
  const std::wstring path = dir_.Join(L"save\\EnvConfig.json");
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  BrowserAnswers(game_folder);
  OnForm(form, [](SettingForm* f) {
    auto* page = dynamic_cast<SettingComponents::TabPageResource*>(f->FindControlByName(L"1"));
    ASSERT_NE(nullptr, page);
    page->OnFindGame();
  });
  ASSERT_TRUE(WaitBrowsersDone());
  HWND box = OwnedMsgBox(form);
  ASSERT_NE(nullptr, box);
  ASSERT_TRUE(OnBox(box, [](ui::Window* window) {
    auto* content = dynamic_cast<ui::Label*>(window->FindControlByName(L"content"));
    ASSERT_NE(nullptr, content);
    EXPECT_EQ(L"The settings could not be saved. Your previous settings are still in use.",
              content->GetText());
  }));
  EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", store_.GetEnvConfig().gamePath);
  EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", LabelText(form, L"text_game_path"));
  OnForm(form,
         [](SettingForm* f) { EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", f->settings().gamePath); });
  EXPECT_EQ(before, SavedSettings());
  ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(WaitGone(box));
  Key(form, VK_ESCAPE);
  ASSERT_TRUE(WaitGone(form));
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(SettingFormTest, TabsScrollToTheirPagesAndScrollingSelectsTheTab) {
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  OnForm(form, [](SettingForm* f) { EXPECT_EQ(0, f->current_page()); });
  ASSERT_TRUE(ClickNamed(form, "1"));
  std::vector<int32_t> offsets;
  ASSERT_TRUE(WaitUntil([&] {
    bool arrived = false;
    OnForm(form, [&](SettingForm* f) {
      auto* pages = dynamic_cast<ui::ListBox*>(f->FindControlByName(L"setting_pages"));
      offsets = pages->GetChildScrollOffsets();
      const int32_t target =
          std::min<int32_t>(SettingRules::PageOffset(offsets, 1),
                            static_cast<int32_t>(pages->GetScrollRange().height));
      arrived = pages->GetScrollPos().height == target && !pages->scroll_notify_muted;
    });
    return arrived;
  }));
  OnForm(form, [](SettingForm* f) {
    EXPECT_EQ(1, f->current_page());
    auto* tabs = dynamic_cast<ui::ListBox*>(f->FindControlByName(L"setting_btns"));
    EXPECT_EQ(1, tabs->GetCurSel());
  });
  // Scrolling by hand to the version page selects the third tab.
  OnForm(form, [&](SettingForm* f) {
    auto* pages = dynamic_cast<ui::ListBox*>(f->FindControlByName(L"setting_pages"));
    pages->SetScrollPosY(static_cast<int32_t>(pages->GetScrollRange().height));
    const int32_t expected =
        SettingRules::PageAtScroll(pages->GetChildScrollOffsets(), pages->GetScrollPos().height);
    EXPECT_EQ(expected, f->current_page());
    EXPECT_EQ(2, expected);
  });
  Key(form, VK_ESCAPE);
  EXPECT_TRUE(WaitGone(form));
}

TEST_F(SettingFormTest, ButtonsFollowThePublishedState) {
  store_.published.SetCurrent(5, 1);  // a game download
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  const wchar_t* const buttons[] = {L"btn_find_game", L"btn_repair_game", L"btn_launcher_update",
                                    L"btn_game_update"};
  for (const wchar_t* name : buttons)
    EXPECT_FALSE(ControlEnabled(form, name)) << std::string(name, name + wcslen(name));
  store_.published.SetCurrent(7, 1);  // idle in the game phase
  OnForm(form, [](SettingForm* f) { f->RefreshPages(); });
  for (const wchar_t* name : buttons)
    EXPECT_TRUE(ControlEnabled(form, name)) << std::string(name, name + wcslen(name));
  OnForm(form, [](SettingForm* f) { EXPECT_EQ(f, SettingForm::FindOpen()); });
  Key(form, VK_ESCAPE);
  EXPECT_TRUE(WaitGone(form));
}

TEST_F(SettingFormTest, AFolderWithoutTheGameIsRefusedInABoxOwnedByTheSettingsWindow) {
  const std::wstring empty_folder = dir_.Join(L"nogame");
  const std::wstring game_folder = dir_.Join(L"game");
  ASSERT_TRUE(::CreateDirectoryW(empty_folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(game_folder.c_str(), nullptr));
  HANDLE exe = ::CreateFileW((game_folder + L"\\TALO.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, exe);
  ::CloseHandle(exe);
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  auto find_game = [&] {
    OnForm(form, [](SettingForm* f) {
      auto* page = dynamic_cast<SettingComponents::TabPageResource*>(f->FindControlByName(L"1"));
      ASSERT_NE(nullptr, page);
      page->OnFindGame();
    });
    ASSERT_TRUE(WaitBrowsersDone());
  };
  BrowserAnswers(empty_folder);
  find_game();
  HWND box = OwnedMsgBox(form);
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", store_.GetEnvConfig().gamePath);
  EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", LabelText(form, L"text_game_path"));
  ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(WaitGone(box));

  BrowserAnswers(L"");  // cancelled: nothing
  find_game();
  EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", store_.GetEnvConfig().gamePath);

  // (Closing the notice box may itself refresh the main window.)
  const int refreshes = test::g_owner_refreshes.load();
  BrowserAnswers(game_folder);
  find_game();
  EXPECT_EQ(game_folder, store_.GetEnvConfig().gamePath);
  EXPECT_EQ(game_folder, LabelText(form, L"text_game_path"));
  EXPECT_TRUE(WaitUntil([&] { return test::g_owner_refreshes.load() == refreshes + 1; }))
      << test::g_owner_refreshes.load();
  EXPECT_FALSE(SavedSettings().empty());
  // Stored at once: cancelling the window keeps it.
  Key(form, VK_ESCAPE);
  ASSERT_TRUE(WaitGone(form));
  EXPECT_EQ(game_folder, store_.GetEnvConfig().gamePath);
}

#else  // TVL_SETTING_GAME_CASES

TEST_F(SettingFormTest, RepairWhileTheGameRunsBringsItForwardAndHidesTheLauncher) {
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, GameLaunch::kInstanceMutexName);
  ASSERT_NE(nullptr, mutex);
  HWND game = OnUi([] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = GameLaunch::kWindowClassName;
    ::RegisterClassW(&wc);
    return ::CreateWindowExW(0, GameLaunch::kWindowClassName, L"game", WS_OVERLAPPEDWINDOW, 0, 0,
                             200, 100, nullptr, nullptr, wc.hInstance, nullptr);
  });
  ASSERT_NE(nullptr, game);
  threads_->RunOn(0, [this] {
    g_owner_proc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingOwnerProc)));
  });
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  OnForm(form, [](SettingForm* f) {
    auto* page = dynamic_cast<SettingComponents::TabPageResource*>(f->FindControlByName(L"1"));
    ASSERT_NE(nullptr, page);
    page->OnRepair();
  });
  ASSERT_TRUE(WaitGone(form));
  ASSERT_TRUE(WaitUntil([&] { return answers_.size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{"form=0"}, answers_.lines());
  EXPECT_TRUE(WaitUntil([] { return g_hides.load() == 1; }));
  EXPECT_TRUE(::IsWindowVisible(game));
  threads_->RunOn(0, [this, game] {
    ::SetWindowLongPtrW(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_owner_proc));
    ::DestroyWindow(game);
  });
  ::CloseHandle(mutex);
}

#endif  // TVL_SETTING_GAME_CASES

}  // namespace

#ifndef TVL_SETTING_GAME_CASES
// The widest run of `argb` along a row of `rect` in the window's render.
int WidestRun(const std::string& png, const RECT& rect, uint32_t argb) {
  int width = 0;
  int height = 0;
  const std::vector<uint32_t> pixels = test::DecodePngArgb(png, &width, &height);
  int widest = 0;
  for (int y = std::max(0L, rect.top); y < std::min<LONG>(rect.bottom, height); ++y) {
    int run = 0;
    for (int x = std::max(0L, rect.left); x < std::min<LONG>(rect.right, width); ++x) {
      run = pixels[static_cast<size_t>(y) * width + x] == argb ? run + 1 : 0;
      widest = std::max(widest, run);
    }
  }
  return widest;
}

// Ctrl+A in the speed field, with the real keyboard after a real click into
// it on the scrolled page: the whole number shows marked in the system's
// highlight colour, and what the player types then replaces it.
TEST_F(SettingFormTest, CtrlAInTheSpeedFieldShowsTheNumberMarkedAndTypingReplacesIt) {
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(ClickOnPage(form, "option_limit_speed"));
  ASSERT_TRUE(WaitUntil([&] { return ControlEnabled(form, L"text_speed"); }));
  ASSERT_TRUE(ClickOnPage(form, "text_speed"));
  ASSERT_TRUE(WaitUntil([&] { return FocusName(form) == L"text_speed"; }));
  const std::wstring number = FieldText(form, L"text_speed");
  ASSERT_FALSE(number.empty());

  ASSERT_TRUE(real_input::Key('A', {VK_CONTROL}));
  const COLORREF system = ::GetSysColor(COLOR_HIGHLIGHT);
  const uint32_t highlight =
      0xFF000000 | GetRValue(system) << 16 | GetGValue(system) << 8 | GetBValue(system);
  // The digits at the field's font are some 9 pixels wide each; the
  // paragraph end alone, marked, is a bar of 2 to 4.
  const int marked_width = 7 * static_cast<int>(number.size());
  int widest = 0;
  EXPECT_TRUE(WaitUntil([&] {
    std::string tree;
    std::string png;
    seam::ControlInfo field;
    if (!seam::Ask(form, seam::kTree, &tree) ||
        !seam::FindVisibleControl(tree, "text_speed", &field) ||
        !seam::Ask(form, seam::kPng, &png))
      return false;
    widest = WidestRun(png, field.rect, highlight);
    return widest >= marked_width;
  })) << "the widest marked run is " << widest << " pixels, the number's "
      << marked_width;

  ASSERT_TRUE(real_input::Type(L"512"));
  EXPECT_TRUE(WaitUntil([&] { return FieldText(form, L"text_speed") == L"512"; }))
      << "typing left " << std::string(number.begin(), number.end()) << " as "
      << [&] {
           const std::wstring now = FieldText(form, L"text_speed");
           return std::string(now.begin(), now.end());
         }();
}
#endif
