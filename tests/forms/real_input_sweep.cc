#include "tests/forms/real_input_sweep.h"

#include <cstdio>

#include "gtest/gtest.h"
#include "tests/app/store_threads.h"
#include "tests/app/test_paths.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "ui/box/box.h"
#include "ui/box/list_box.h"
#include "ui/box/list_container_element.h"
#include "ui/box/scrollable_box.h"
#include "ui/control/button.h"
#include "ui/core/state_image.h"

namespace test {

namespace {

// How long a light or a cursor may take to follow the pointer.
constexpr DWORD kFollowMs = 5000;

// The action of a list's element that has no list to choose it.
constexpr char kNoList[] = "(no list)";

// Whether `control` or a box inside it is playing a scroll.
bool Scrolling(ui::Control* control) {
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

// The cursor the system shows now, named for a failure's message.
std::string CursorShown() {
  CURSORINFO info = {};
  info.cbSize = sizeof(info);
  if (!::GetCursorInfo(&info))
    return "unknown";
  const struct {
    LPCWSTR id;
    const char* name;
  } known[] = {{IDC_ARROW, "the arrow"}, {IDC_HAND, "the hand"}, {IDC_IBEAM, "the text beam"},
               {IDC_SIZEALL, "the move cross"}, {IDC_WAIT, "the hourglass"},
               {IDC_APPSTARTING, "the arrow with the hourglass"}, {IDC_NO, "the no-entry sign"},
               {IDC_SIZENWSE, "a diagonal size arrow"}, {IDC_SIZENESW, "a diagonal size arrow"},
               {IDC_SIZEWE, "the sideways size arrow"}, {IDC_SIZENS, "the upright size arrow"}};
  for (const auto& k : known) {
    if (info.hCursor == ::LoadCursorW(nullptr, k.id))
      return k.name;
  }
  if (!info.hCursor)
    return "none";
  // Under Wine the cursor reported is the foreground thread's: another
  // program's there shows as one of these unknown handles.
  char text[64] = {};
  snprintf(text, sizeof(text), "another cursor (%p)", static_cast<void*>(info.hCursor));
  return text;
}

// What the window under `screen` answers to the system's hit test there.
std::string HitAt(HWND window, POINT screen) {
  DWORD_PTR hit = 0;
  if (!::SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y),
                             SMTO_ABORTIFHUNG, 2000, &hit))
    return "no answer";
  switch (static_cast<LRESULT>(hit)) {
    case HTCLIENT:
      return "client";
    case HTCAPTION:
      return "caption";
    case HTTRANSPARENT:
      return "transparent";
    case HTNOWHERE:
      return "nowhere";
    default:
      return std::to_string(static_cast<LRESULT>(hit));
  }
}

// `text` with its line ends and other control characters shown.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (static_cast<unsigned char>(c) < 0x20)
      out += "\\x" + std::to_string(static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}

}  // namespace

bool RealInputSweep::Closing(HWND window) {
  if (!::IsWindow(window) || !::IsWindowVisible(window))
    return true;
  bool faded = false;
  OnSweptWindow(window, [&](ui::Window* w) { faded = w->GetRoot() && !w->GetRoot()->IsVisible(); });
  return faded;
}

// A page scrolls into view in steps of the timer, which on a busy machine
// can be further apart than two readings of the tree: the boxes' scrolls are
// asked too.
bool RealInputSweep::WaitResting(HWND window) {
  std::string last;
  return WaitUntil([&] {
    bool scrolling = false;
    OnSweptWindow(window,
                  [&](ui::Window* w) { scrolling = w->GetRoot() && Scrolling(w->GetRoot()); });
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

std::vector<Swept> RealInputSweep::Clickable(HWND window,
                                             const wchar_t* within_name,
                                             const wchar_t* outside_name) {
  std::vector<Swept> found;
  OnSweptWindow(window, [&](ui::Window* w) {
    ui::Control* within = within_name ? w->FindControlByName(within_name) : nullptr;
    ui::Control* outside = outside_name ? w->FindControlByName(outside_name) : nullptr;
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
            swept.name = Narrow(control->GetName());
            swept.hand = control->GetCursorType() == ui::kCursorHand;
            auto* element = dynamic_cast<ui::ListContainerElement*>(control);
            auto* list = element ? dynamic_cast<ui::ListBox*>(element->GetOwner()) : nullptr;
            if (element && list) {
              // A list's element is chosen through its list.
              swept.actions.push_back(Narrow(list->GetName()) + " select");
            } else if (element) {
              swept.actions.push_back(kNoList);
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
            // settings page, an element of the pages' list) is where they
            // stand, not one to click.
            if (found.size() > index + 1 && found[index].path == path)
              found.erase(found.begin() + static_cast<std::ptrdiff_t>(index));
          }
        };
    walk(w->GetRoot(), {}, false);
  });
  return found;
}

ui::Rect RealInputSweep::Shown(ui::Control* control) {
  ui::Rect rect = control->GetPos(true);
  const ui::Point scroll = control->GetScrollOffset();
  rect.Offset(-scroll.x, -scroll.y);
  return rect;
}

bool RealInputSweep::OnControl(HWND window,
                               const std::vector<size_t>& path,
                               const std::function<void(ui::Control*)>& task) {
  bool found = false;
  OnSweptWindow(window, [&](ui::Window* w) {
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

void RealInputSweep::Sweep(HWND* swept_window,
                           const wchar_t* within,
                           const wchar_t* outside,
                           const std::vector<const char*>& expected) {
  HWND& window = *swept_window;
  const std::vector<Swept> controls = Clickable(window, within, outside);
  for (const char* name : expected) {
    bool seen = false;
    for (const Swept& swept : controls)
      seen = seen || swept.name == name;
    EXPECT_TRUE(seen) << name << " is not among the controls swept";
  }

  for (const Swept& swept : controls) {
    SCOPED_TRACE("control \"" + swept.name + "\"");
    if (swept.actions == std::vector<std::string>{kNoList}) {
      // Nothing it could deliver: its click selects in no list.
      ADD_FAILURE() << "a list's element outside any list takes the pointer";
      continue;
    }
    if (!::IsWindow(window)) {
      window = ShowAgain();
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
          << "no hand over it but " << CursorShown() << "; the hit test there: "
          << HitAt(window, centre) << "; in the foreground "
          << Named(::GetForegroundWindow(), window) << "; the capture "
          << (real_input::CaptureHolder(window) ? "held" : "free");
    } else {
      EXPECT_FALSE(HandShown()) << "the hand over a control that does not ask for it";
    }

    RECT before = {};
    ::GetWindowRect(window, &before);
    std::string earlier;
    seam::Ask(window, seam::kEvents, &earlier);
    TakeEffects();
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
          log += TakeEffects();
          for (const std::string& action : swept.actions)
            if (("\n" + log).find("\n" + action + "\n") != std::string::npos)
              return true;
          return false;
        },
        kFollowMs))
        << "the click delivered nothing; the log: \"" << Escaped(log) << "\"";
    if (Closing(window)) {
      // The click closes the window: the next control's window is made anew.
      EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(window); }));
    } else {
      // A minimised window is put back first: its place is the restored one.
      if (::IsIconic(window)) {
        ::ShowWindow(window, SW_RESTORE);
        EXPECT_TRUE(WaitUntil([&] { return !::IsIconic(window); }));
      }
      RECT after = {};
      ::GetWindowRect(window, &after);
      EXPECT_TRUE(::EqualRect(&before, &after))
          << "the window moved by " << after.left - before.left << "," << after.top - before.top;
    }
    AfterClick(window);
    ASSERT_TRUE(real_input::Rest());
  }
}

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

std::string Named(HWND other, HWND window) {
  if (other == window)
    return "the window itself";
  wchar_t name[64] = {};
  ::GetClassNameW(other, name, 64);
  char utf8[128] = {};
  ::WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof(utf8), nullptr, nullptr);
  return std::string("a window of class ") + utf8;
}

}  // namespace test
