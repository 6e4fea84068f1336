// A player's pointer over every control that reacts to a click, window by
// window: for each such control (every kind of button: plain, option, check
// box, a list's element such as a settings tab, a link) the real pointer
// moving onto it lights it, shows the hand where the skin asks for one (the
// system's cursor, GetCursorInfo), and a real click there delivers its
// action (the test seam's log of delivered actions: a list's element
// delivers through its list's selection; or the window going when the action
// closes it) without moving the window. The rows: the settings window's
// frame (close button, tabs, cancel, confirm) and each of its pages, the
// install-folder window, the pre-download confirmation and popup, the
// message box and the options box.
//
// A control is found again by its place in the tree, since a click that
// closes the window makes the next control's window anew; a window or box
// the click opened is closed before the next control.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/dialogs/pre_dlc_form.h"
#include "forms/dialogs/pre_dlc_popup_form.h"
#include "forms/dialogs/setup_path_form.h"
#include "forms/setting/setting_form.h"
#include "gtest/gtest.h"
#include "tests/forms/form_fixture.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "ui/box/box.h"
#include "ui/box/list_box.h"
#include "ui/box/list_container_element.h"
#include "ui/box/scrollable_box.h"
#include "ui/control/button.h"
#include "ui/core/state_image.h"
#include "ui/core/window.h"

namespace {

using test::FormWindowTest;
using test::WaitUntil;

// How long a light or a cursor may take to follow the pointer.
constexpr DWORD kFollowMs = 5000;

// A control of the swept window: its child indices from the root, and the
// lines of the seam's action log any of which shows its click delivered.
struct Swept {
  std::vector<size_t> path;
  std::string name;
  bool hand = false;
  std::vector<std::string> actions;
};

class RealInputSweepTest;

std::string Named(HWND other, HWND window);
std::string Stack(HWND window);

struct SweepRow {
  const char* name;
  const wchar_t* window_class;
  // Shows the window; its handle.
  HWND (*open)(RealInputSweepTest* test);
  // A tab clicked first to bring a page into view (none when null).
  const char* tab;
  // Only the controls inside this box, where it shows them (none: all).
  const wchar_t* within;
  // The controls inside this box are left to other rows (none: none).
  const wchar_t* outside;
  // Controls the row must find among those it sweeps.
  std::vector<const char*> expected;
};

class RealInputSweepTest : public FormWindowTest, public testing::WithParamInterface<SweepRow> {
 public:
  // A modal form of the launcher over the owner.
  template <typename Form>
  HWND OpenModal() {
    return OnUi([this] {
      auto* form = new Form(&store_);
      return form->ShowModal(owner_) ? form->GetHWND() : nullptr;
    });
  }
  HWND OpenPopup() {
    return OnUi([this] {
      auto* form = new PreDlcPopupForm(&store_);
      RECT anchor = {20, 500, 400, 560};
      return form->ShowAt(anchor, L"(1.00GB/4.00GB)", L"00:12:34", L"2.50MB/S") ? form->GetHWND()
                                                                                : nullptr;
    });
  }
  HWND OpenOptionsBox() {
    store_.ShowOptionsBox(L"STRING_SHUT_OPTION_NOTICE", L"close_choice",
                          {L"STRING_SHUT_OPTION_TRAYICON", L"STRING_SHUT_OPTION_EXIT"},
                          L"STRING_CONFIRM", answers_.Collect("options"));
    return WaitForBox(L"OptionsBox", known_);
  }
  HWND OpenMsgBox() {
    store_.ShowMsgBox(owner_, L"STRING_ERROR_NOTICE", L"STRING_ERROR_INVALID_GAME_PATH",
                      L"STRING_CANCEL", L"STRING_CONFIRM", answers_.Collect("msg"), false);
    return WaitForBox(L"MsgBox", known_);
  }

 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    // The folder button's browser answers "cancelled" at once, and the
    // links' addresses open nothing.
    BrowserAnswers(L"");
    threads_->RunOn(0, [this] { store_.SetShellOpenForTesting([](HWND, const std::wstring&) {}); });
    // The update and repair buttons start the flow on thread 1: the starts
    // are noted instead of made, and a repair deletes only in a folder of
    // the test's own.
    store_.SetStateFactoriesForTesting([](int32_t) { return StatePtr(); }, nullptr);
    {
      pbase::AutoLock hold(store_.lock);
      store_.envConfig.gamePath = dir_.Join(L"game");
    }
    real_input::Rest();
  }
  void TearDown() override {
    real_input::Release();
    real_input::Rest();
    FormWindowTest::TearDown();
  }

  // The row's window shown and laid out, its page brought into view.
  HWND Show() {
    const SweepRow& row = GetParam();
    HWND window = row.open(this);
    if (!window || WaitForBox(row.window_class, known_) != window)
      return nullptr;
    known_.push_back(window);
    holds_owner_ = !::IsWindowEnabled(owner_);
    // The window comes up in front of its owner by itself, as a player sees
    // it.
    bool above_owner = false;
    for (HWND below = ::GetWindow(window, GW_HWNDNEXT); below && !above_owner;
         below = ::GetWindow(below, GW_HWNDNEXT))
      above_owner = below == owner_;
    EXPECT_TRUE(above_owner) << "shown beneath its owner; from the top: " << Stack(window)
                             << "; in the foreground " << Named(::GetForegroundWindow(), window);
    if (row.tab) {
      if (!real_input::ClickControl(window, row.tab) || !WaitResting(window))
        return nullptr;
      real_input::Rest();
    }
    return WaitResting(window) ? window : nullptr;
  }

  // Waits until no box of the window plays a scroll and the window's tree
  // reads the same twice in a row (a fade has come to rest). A tab's page
  // scrolls into view in steps of the timer, which on a busy machine can be
  // further apart than two readings of the tree.
  bool WaitResting(HWND window) {
    std::string last;
    return WaitUntil([&] {
      bool scrolling = false;
      OnBox(window, [&](ui::Window* w) { scrolling = w->GetRoot() && Scrolling(w->GetRoot()); });
      std::string tree;
      seam::Sync(window);
      if (!seam::Ask(window, seam::kTree, &tree))
        return false;
      const bool same = !scrolling && tree == last;
      last = tree;
      if (!same)
        ::Sleep(50);
      return same;
    });
  }

  // Whether `control` or a box inside it is playing a scroll.
  static bool Scrolling(ui::Control* control) {
    if (auto* scrollable = dynamic_cast<ui::ScrollableBox*>(control)) {
      if (scrollable->scroll_animation().IsPlaying() ||
          scrollable->render_offset_animation().IsPlaying())
        return true;
    }
    if (auto* box = dynamic_cast<ui::Box*>(control)) {
      for (ui::Control* item : box->items()) {
        if (Scrolling(item))
          return true;
      }
    }
    return false;
  }

  // The controls of `window` that react to a click, by the row's bounds.
  std::vector<Swept> Clickable(HWND window) {
    const SweepRow& row = GetParam();
    std::vector<Swept> found;
    OnBox(window, [&](ui::Window* w) {
      ui::Control* within = row.within ? w->FindControlByName(row.within) : nullptr;
      ui::Control* outside = row.outside ? w->FindControlByName(row.outside) : nullptr;
      RECT client = {};
      ::GetClientRect(window, &client);
      const ui::Rect bounds = within ? Shown(within) : ui::Rect(client);
      std::function<void(ui::Control*, std::vector<size_t>, bool)> walk =
          [&](ui::Control* control, std::vector<size_t> path, bool inside) {
            if (!control->IsVisible() || control == outside)
              return;
            inside = inside || control == within;
            const bool button = dynamic_cast<ui::ButtonTemplate<ui::Control>*>(control) ||
                                dynamic_cast<ui::ButtonTemplate<ui::Box>*>(control);
            const ui::Rect at = Shown(control);
            const size_t index = found.size();
            if (button && control->IsEnabled() && control->IsMouseEnabled() &&
                (inside || !within) && at.left >= bounds.left && at.top >= bounds.top &&
                at.right <= bounds.right && at.bottom <= bounds.bottom && at.right > at.left &&
                at.bottom > at.top) {
              Swept swept;
              swept.path = path;
              swept.name = Utf8(control->GetName());
              swept.hand = control->GetCursorType() == ui::kCursorHand;
              auto* element = dynamic_cast<ui::ListContainerElement*>(control);
              auto* list = element ? dynamic_cast<ui::ListBox*>(element->GetOwner()) : nullptr;
              if (element && list) {
                // A list's element is chosen through its list.
                swept.actions.push_back(Utf8(list->GetName()) + " select");
              } else if (element) {
                swept.actions.push_back("(no list)");
              } else {
                for (const char* action : {" click", " select", " unselect"})
                  swept.actions.push_back(swept.name + action);
              }
              found.push_back(swept);
            }
            if (auto* box = dynamic_cast<ui::Box*>(control)) {
              for (size_t i = 0; i < box->items().size(); ++i) {
                std::vector<size_t> child = path;
                child.push_back(i);
                walk(box->items()[i], child, inside);
              }
              // A box holding controls that take clicks of their own (a
              // settings page, an element of the pages' list) is where
              // they stand, not one to click.
              if (found.size() > index + 1 && found[index].path == path)
                found.erase(found.begin() + static_cast<std::ptrdiff_t>(index));
            }
          };
      walk(w->GetRoot(), {}, false);
    });
    return found;
  }

  // Where `control` is drawn and hit, in client pixels (as the seam gives it).
  static ui::Rect Shown(ui::Control* control) {
    ui::Rect rect = control->GetPos(true);
    const ui::Point scroll = control->GetScrollOffset();
    rect.Offset(-scroll.x, -scroll.y);
    return rect;
  }

  static std::string Utf8(const std::wstring& text) {
    char out[512] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, sizeof(out), nullptr, nullptr);
    return out;
  }

  // Runs `task` with the control at `path` of `window`; false when it is
  // gone.
  bool OnControl(HWND window,
                 const std::vector<size_t>& path,
                 const std::function<void(ui::Control*)>& task) {
    bool found = false;
    OnBox(window, [&](ui::Window* w) {
      ui::Control* control = w->GetRoot();
      for (size_t index : path) {
        auto* box = dynamic_cast<ui::Box*>(control);
        control = box && index < box->items().size() ? box->items()[index] : nullptr;
        if (!control)
          return;
      }
      found = true;
      task(control);
    });
    return found;
  }

  // Closes every window of this process the click opened (a message box, a
  // notice), so the next control is reached over the swept window alone.
  void CloseOthers(HWND swept) {
    struct Search {
      std::vector<HWND> found;
    } search;
    ::EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
          DWORD pid = 0;
          ::GetWindowThreadProcessId(w, &pid);
          if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(w))
            reinterpret_cast<Search*>(data)->found.push_back(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    for (HWND w : search.found) {
      if (w == swept || w == owner_ || ::GetWindow(w, GW_OWNER) == nullptr)
        continue;
      bool known = false;
      for (HWND k : known_)
        known = known || k == w;
      if (known)
        continue;
      ::PostMessageW(w, WM_CLOSE, 0, 0);
      WaitGone(w);
    }
  }

  // Whether `window` has gone or is going: hidden, or its content faded out
  // by a close that posts the window's end once the fade is over.
  bool Closing(HWND window) {
    if (!::IsWindow(window) || !::IsWindowVisible(window))
      return true;
    if (holds_owner_ && ::IsWindowEnabled(owner_))
      return true;
    bool faded = false;
    OnBox(window, [&](ui::Window* w) { faded = w->GetRoot() && !w->GetRoot()->IsVisible(); });
    return faded;
  }

  // Whether the swept window holds the owner disabled (a modal window gives
  // it back as it begins closing).
  bool holds_owner_ = false;

  std::vector<HWND> known_;
};

// The visible windows of this process from the top down, told apart from
// `window`.
std::string Stack(HWND window) {
  std::string stack;
  for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(w))
      stack += (stack.empty() ? "" : ", ") + Named(w, window);
  }
  return stack;
}

// `other` told apart from `window`: the window itself, or another's class.
std::string Named(HWND other, HWND window) {
  if (other == window)
    return "the window itself";
  wchar_t name[64] = {};
  ::GetClassNameW(other, name, 64);
  char utf8[128] = {};
  ::WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof(utf8), nullptr, nullptr);
  return std::string("a window of class ") + utf8;
}

// Whether the cursor the system shows now is the hand.
bool HandShown() {
  CURSORINFO info = {};
  info.cbSize = sizeof(info);
  return ::GetCursorInfo(&info) && info.hCursor == ::LoadCursorW(nullptr, IDC_HAND);
}

// The hand kept on `centre` while a test waits for the window under it to
// react, as a player's stays on a control until it lights. Under Wine a late
// report of an earlier pointer position can put the pointer back where it
// was, and a move can be lost on its way to the window (real_input::Nudge
// says how), which leaves the pointer resting where the window never saw it
// arrive: unless `seen` (the window has taken a move there), a move within
// the control tells the window again. Counts the moves made in `moves`.
void HoldOn(POINT centre, bool seen, int* moves) {
  POINT pointer = {};
  ::GetCursorPos(&pointer);
  if (pointer.x != centre.x || pointer.y != centre.y) {
    real_input::MoveTo(centre);
    ++*moves;
  } else if (!seen) {
    real_input::Nudge(centre);
    ++*moves;
  }
}

TEST_P(RealInputSweepTest, EveryClickableControlLightsShowsItsCursorAndTakesARealClick) {
  const SweepRow& row = GetParam();
  HWND window = Show();
  ASSERT_NE(nullptr, window);
  const std::vector<Swept> controls = Clickable(window);
  for (const char* name : row.expected) {
    bool seen = false;
    for (const Swept& swept : controls)
      seen = seen || swept.name == name;
    EXPECT_TRUE(seen) << name << " is not among the controls swept";
  }

  for (const Swept& swept : controls) {
    SCOPED_TRACE("control \"" + swept.name + "\"");
    if (!::IsWindow(window)) {
      // The owner has taken the activation back from the window that went,
      // as the system gives it, before the next window opens over it.
      EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == owner_; }))
          << "the owner did not come back to the foreground";
      window = Show();
      ASSERT_NE(nullptr, window);
    }
    ui::Rect at;
    ASSERT_TRUE(OnControl(window, swept.path, [&](ui::Control* c) { at = Shown(c); }));
    const POINT centre = real_input::CentreOnScreen(window, at.ToRECT());

    // The pointer arrives from outside, as a hand brings it: in several
    // moves, more than one of them over the window (a lone move into a
    // window over its disabled owner now and then never reached it under
    // Wine).
    ASSERT_TRUE(real_input::GlideTo(centre, 8)) << [&] {
      POINT pointer = {};
      ::GetCursorPos(&pointer);
      return "the pointer did not reach " + std::to_string(centre.x) + "," +
             std::to_string(centre.y) + " (client " + std::to_string(at.left) + "," +
             std::to_string(at.top) + "-" + std::to_string(at.right) + "," +
             std::to_string(at.bottom) + "); it is at " + std::to_string(pointer.x) + "," +
             std::to_string(pointer.y);
    }();
    int state = -1;
    bool seen = false;
    int moves = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
          OnControl(window, swept.path, [&](ui::Control* c) {
            state = c->GetState();
            // The window has taken a move onto the control when the control
            // under its last reported pointer is this one or inside it.
            seen = false;
            for (ui::Control* under = c->GetWindow()->GetControlUnderMouse(); under && !seen;
                 under = under->GetParent())
              seen = under == c;
          });
          if (state == ui::kControlStateHot)
            return true;
          HoldOn(centre, seen, &moves);
          return false;
        },
        kFollowMs))
        << "not lit under the pointer (state " << state << "; the window "
        << (seen ? "saw" : "did not see") << " the pointer on it; " << moves
        << " moves after the glide); under it " << Named(::WindowFromPoint(centre), window);
    if (swept.hand) {
      // The window sets the cursor as it takes a move, for the pointer's
      // place at that moment: when the last move was lost, the cursor is
      // the one of an earlier place.
      EXPECT_TRUE(WaitUntil(
          [&] {
            if (HandShown())
              return true;
            HoldOn(centre, false, &moves);
            return false;
          },
          kFollowMs))
          << "no hand over it; in the foreground " << Named(::GetForegroundWindow(), window);
    } else {
      EXPECT_FALSE(HandShown()) << "the hand over a control that does not ask for it";
    }

    RECT before = {};
    ::GetWindowRect(window, &before);
    std::string earlier;
    seam::Ask(window, seam::kEvents, &earlier);
    ASSERT_TRUE(real_input::ClickRect(window, at.ToRECT()));
    // The action is noted as it is delivered, before a close it makes has
    // ended the window (and its log) after the fade.
    std::string log;
    EXPECT_TRUE(WaitUntil(
        [&] {
          std::string more;
          if (!::IsWindow(window))
            return true;
          if (seam::Ask(window, seam::kEvents, &more))
            log += more;
          for (const std::string& action : swept.actions)
            if (("\n" + log).find("\n" + action + "\n") != std::string::npos)
              return true;
          return false;
        },
        kFollowMs))
        << "the click delivered nothing; the log: " << log;
    if (Closing(window)) {
      // The click closes the window: the next control's window is made anew.
      EXPECT_TRUE(WaitGone(window));
    } else {
      RECT after = {};
      ::GetWindowRect(window, &after);
      EXPECT_TRUE(::EqualRect(&before, &after))
          << "the window moved by " << after.left - before.left << "," << after.top - before.top;
      if (::IsIconic(window))
        ::ShowWindow(window, SW_RESTORE);
    }
    // A folder browser the click opened has answered, and a window or box
    // it opened is closed.
    EXPECT_TRUE(WaitBrowsersDone());
    CloseOthers(window);
    ASSERT_TRUE(real_input::Rest());
  }
  if (::IsWindow(window)) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    WaitGone(window);
  }
}

HWND OpenSettings(RealInputSweepTest* t) {
  return t->OpenModal<SettingForm>();
}
HWND OpenInstallFolder(RealInputSweepTest* t) {
  return t->OpenModal<SetupPathForm>();
}
HWND OpenPreDownloadConfirmation(RealInputSweepTest* t) {
  return t->OpenModal<PreDlcForm>();
}
HWND OpenPopup(RealInputSweepTest* t) {
  return t->OpenPopup();
}
HWND OpenMsgBox(RealInputSweepTest* t) {
  return t->OpenMsgBox();
}
HWND OpenOptionsBox(RealInputSweepTest* t) {
  return t->OpenOptionsBox();
}

const SweepRow kRows[] = {
    // The settings window around its pages: the close button, the tabs
    // (chosen through their list), cancel and confirm.
    {"SettingsFrame",
     L"SettingForm",
     &OpenSettings,
     nullptr,
     nullptr,
     L"setting_pages",
     {"btn_close", "0", "1", "2", "btn_cancel", "btn_confirm"}},
    {"SettingsPage0",
     L"SettingForm",
     &OpenSettings,
     "0",
     L"setting_pages",
     nullptr,
     {"option_trayicon", "option_exit"}},
    {"SettingsPage1",
     L"SettingForm",
     &OpenSettings,
     "1",
     L"setting_pages",
     nullptr,
     {"btn_find_game", "btn_repair_game"}},
    {"SettingsPage2",
     L"SettingForm",
     &OpenSettings,
     "2",
     L"setting_pages",
     nullptr,
     {"btn_launcher_update", "btn_game_update", "btn_agreement", "btn_privacy"}},
    {"InstallFolder",
     L"SetupPathForm",
     &OpenInstallFolder,
     nullptr,
     nullptr,
     nullptr,
     {"btn_close", "btn_change", "btn_ok"}},
    {"PreDownloadConfirmation",
     L"PreDlcForm",
     &OpenPreDownloadConfirmation,
     nullptr,
     nullptr,
     nullptr,
     {"btn_close", "btn_cancel", "btn_confirm"}},
    {"PreDownloadPopup", L"PreDlcPopupForm", &OpenPopup, nullptr, nullptr, nullptr, {}},
    {"MessageBox", L"MsgBox", &OpenMsgBox, nullptr, nullptr, nullptr, {"btn_yes", "btn_no"}},
    {"OptionsBox", L"OptionsBox", &OpenOptionsBox, nullptr, nullptr, nullptr, {"btn_ok"}},
};

INSTANTIATE_TEST_SUITE_P(Windows,
                         RealInputSweepTest,
                         testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<SweepRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
