// The control tree without painting: positions and the position-changed
// event, event dispatch through code, skin and bubbled handlers up to the
// root, the state steps of a click, the layouts' arithmetic (saturating at
// the 32-bit limit), and a box's ownership of its children (deferred
// deletion through the window).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/scoped_dpi_scale.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/box/layout.h"
#include "ui/box/list_container_element.h"
#include "ui/box/tile_layout.h"
#include "ui/control/control.h"

namespace {

using test::CountingWindow;
using test::UiTest;

// A child that counts its destructor.
class CountedControl : public ui::Control {
 public:
  // The counter is borrowed, not owned: it must outlive the control, because the destructor still
  // writes through it. Tests therefore declare the int before the box or window that may destroy
  // the control.
  explicit CountedControl(int* deleted) : deleted_(deleted) {}
  ~CountedControl() override { ++*deleted_; }

 private:
  int* deleted_;
};

// A control that counts its initialisations.
class InitCountingControl : public ui::Control {
 public:
  // Like the counter above, inits points at a variable of the test and has to live as long as
  // OnInit can still be called.
  explicit InitCountingControl(int* inits) : inits_(inits) {}
  void OnInit() override { ++*inits_; }

 private:
  int* inits_;
};

// Returns a control that nobody owns yet; the caller hands it to a box with Add. A size of -1
// means stretch: the child takes a share of the room left in that direction, as the stack tests
// below show.
ui::Control* Sized(int width, int height) {
  auto* control = new ui::Control();
  control->SetFixedWidth(width, false, false);
  control->SetFixedHeight(height, false);
  return control;
}

// Tests that need events, deferred deletion or a bound tree call MakeWindow first; the others use
// boxes and controls on the stack, which have no window and so behave differently on SetPos and
// Remove.
class ControlTreeTest : public UiTest {
 protected:
  // A window of 300 x 200 whose root is a plain box.
  ui::Box* MakeWindow(ui::Box* root = nullptr) {
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void. The window is created before the root is attached to it, and the root gets
    // its rectangle last.
    EXPECT_NE(nullptr, window_.CreateAndBind(ui::Rect(0, 0, 300, 200)));
    root_ = root != nullptr ? root : new ui::Box();
    window_.AttachRoot(root_);
    root_->SetPos(ui::Rect(0, 0, 300, 200));
    return root_;
  }
  CountingWindow window_;
  ui::Box* root_ = nullptr;
};

// Geometry

TEST_F(ControlTreeTest, SetPosWithoutAWindowStoresQuietly) {
  ui::Control control;
  int events = 0;
  // The comma expression counts the call and then returns true, which lets dispatch go on to
  // further handlers.
  control.AttachEvent(ui::kEvPosChanged, [&](ui::EventArgs*) { return ++events, true; });
  // The right edge 5 lies left of the left edge 10, so it is raised to 10 and the width becomes 0
  // instead of -5. The vertical edges 10 and 40 are in order and stay.
  control.SetPos(ui::Rect(10, 10, 5, 40));
  EXPECT_EQ(ui::Rect(10, 10, 10, 40), control.GetPos()) << "right left of left collapses";
  EXPECT_EQ(0, events);
  EXPECT_TRUE(control.IsArranged()) << "the need-arrange flag stays set";
}

TEST_F(ControlTreeTest, PositionEventOncePerChange) {
  ui::Box* root = MakeWindow();
  auto* child = new ui::Control();
  child->SetFloat(true);
  root->Add(child);
  int events = 0;
  // The handler captures the test's locals by reference and calls SetPos on the very control that
  // is reporting. Without a guard against nesting, that inner move would call the handler again.
  child->AttachEvent(ui::kEvPosChanged, [&](ui::EventArgs* args) {
    ++events;
    EXPECT_EQ(child, args->sender);
    // A nested move from the handler raises no second event.
    child->SetPos(ui::Rect(1, 1, 21, 21));
    return true;
  });
  child->SetPos(ui::Rect(0, 0, 20, 20));
  EXPECT_EQ(1, events);
  EXPECT_EQ(ui::Rect(1, 1, 21, 21), child->GetPos());
  // IsArranged reads the need-arrange flag, so false means there is nothing left to do. With a
  // window the flag is cleared by SetPos; in the test above, without one, it stayed true.
  EXPECT_FALSE(child->IsArranged());
  child->SetPos(ui::Rect(1, 1, 21, 21));
  EXPECT_EQ(1, events) << "an equal rectangle raises nothing";
}

// Each row offers 500 pixels to a child with the given maximum. Any negative value leaves 500
// alone, while 0 is a real limit and yields 0, so the two must not be treated alike.
TEST_F(ControlTreeTest, NegativeMaximumIsNoLimit) {
  struct Case {
    int max;
    int width;
  } const cases[] = {{-1, 500}, {-2, 500}, {0, 0}, {100, 100}, {ui::kDefaultMaxSize, 500}};
  for (const Case& c : cases) {
    ui::Control control;
    control.SetMaxWidth(c.max);
    control.SetMaxHeight(c.max);
    EXPECT_EQ(c.width, ui::ClampChildWidth(&control, 500)) << c.max;
    EXPECT_EQ(c.width, ui::ClampChildHeight(&control, 500)) << c.max;
  }
}

TEST_F(ControlTreeTest, FindControlSkipsMouseDisabledOnHitTest) {
  ui::Control control;
  control.SetPos(ui::Rect(0, 0, 10, 10));
  ui::Point inside{5, 5};
  // The callback accepts whatever control it is offered, so the result depends only on
  // FindControl's own filters: the hit test on the point and the mouse-enabled flag.
  auto self = [](ui::Control* c, void*) { return c; };
  EXPECT_EQ(&control, control.FindControl(self, &inside, ui::kFindHitTest));
  control.SetMouseEnabled(false);
  EXPECT_EQ(nullptr, control.FindControl(self, &inside, ui::kFindHitTest));
}

// Dispatch

TEST_F(ControlTreeTest, HandlersRunInOrderAndFalseStopsTheClimb) {
  ui::Box* root = MakeWindow();
  auto* child = new ui::Control();
  root->Add(child);
  std::vector<std::string> seen;
  // Within the code handlers the last result decides. Row two returns false from the specific
  // handler, but the catch-all then returns true and the skin handlers still run; in row three the
  // catch-all returns false, which ends the dispatch before the skin and bubbled handlers.
  struct Case {
    bool code_result;
    bool all_result;
    std::vector<std::string> expected;
  } const cases[] = {
      {true, true, {"code", "all", "xml", "xmlall", "bubbled"}},
      {false, true, {"code", "all", "xml", "xmlall", "bubbled"}},  // the last result counts
      {true, false, {"code", "all"}},
  };
  bool code_result = true;
  bool all_result = true;
  child->AttachEvent(ui::kEvSelect, [&](ui::EventArgs*) {
    seen.push_back("code");
    return code_result;
  });
  child->AttachEvent(ui::kEvAll, [&](ui::EventArgs*) {
    seen.push_back("all");
    return all_result;
  });
  child->AttachXmlEvent(ui::kEvSelect, [&](ui::EventArgs*) {
    seen.push_back("xml");
    return true;
  });
  child->AttachXmlEvent(ui::kEvAll, [&](ui::EventArgs*) {
    seen.push_back("xmlall");
    return true;
  });
  root->AttachBubbledEvent(ui::kEvSelect, [&](ui::EventArgs* args) {
    EXPECT_EQ(child, args->sender) << "the sender stays the child on the way up";
    seen.push_back("bubbled");
    return true;
  });
  // This entry appears in no expected list: a handler attached to an ancestor with AttachEvent
  // does not hear a child's event. Only AttachBubbledEvent listens to events climbing from below.
  root->AttachEvent(ui::kEvSelect, [&](ui::EventArgs*) {
    seen.push_back("root's own");
    return true;
  });
  for (const Case& c : cases) {
    seen.clear();
    // The handlers were attached once and read these two variables by reference, so each row
    // changes their answers without attaching them again.
    code_result = c.code_result;
    all_result = c.all_result;
    child->SendEvent(ui::kEvSelect);
    EXPECT_EQ(c.expected, seen);
  }
}

TEST_F(ControlTreeTest, HandlerThatDeletesItsControlReturnsSafely) {
  ui::Box* root = MakeWindow();
  // With a window, Remove normally defers the deletion. Turning that off destroys the child inside
  // its own handler, which is the case under test.
  root->SetDelayedDestroy(false);
  auto* child = new ui::Control();
  root->Add(child);
  int later = 0;
  child->AttachEvent(ui::kEvClick, [&](ui::EventArgs*) {
    root->Remove(child);  // deleted at once
    return true;
  });
  child->AttachXmlEvent(ui::kEvClick, [&](ui::EventArgs*) { return ++later, true; });
  child->SendEvent(ui::kEvClick);
  // The skin handler was stored in the control that has just been destroyed, so dispatch must
  // notice the deletion and stop before it touches the control's handler lists again.
  EXPECT_EQ(0, later);
  EXPECT_EQ(0, root->GetCount());
}

TEST_F(ControlTreeTest, ButtonUpOutsideEndsNormalWithoutActivation) {
  struct ActivationCounter : ui::Control {
    void Activate() override { ++activations; }
    int activations = 0;
  };
  ui::Box* root = MakeWindow();
  auto* button = new ActivationCounter();
  button->SetFloat(true);
  root->Add(button);
  button->SetPos(ui::Rect(10, 10, 50, 30));
  // The press is at 20,20, inside the button's 10..50 by 10..30. Releasing the button there
  // activates and leaves it hot; releasing at x = 200 does neither. A pointer released inside
  // activates as well, but ends in the normal state.
  struct Case {
    ui::Point up;
    ui::EventType up_type;
    ui::ControlState state;
    int activations;
  } const cases[] = {
      {{20, 20}, ui::kEvButtonUp, ui::kControlStateHot, 1},
      {{200, 20}, ui::kEvButtonUp, ui::kControlStateNormal, 0},
      {{20, 20}, ui::kEvPointerUp, ui::kControlStateNormal, 1},
  };
  for (const Case& c : cases) {
    // The same button serves all rows, so the count is reset here. The state needs no reset,
    // because each release must leave the button unpressed, as the last check of the loop
    // verifies.
    button->activations = 0;
    button->SendEvent(c.up_type == ui::kEvPointerUp ? ui::kEvPointerDown : ui::kEvButtonDown, 0, 0,
                      0, ui::Point{20, 20});
    EXPECT_EQ(ui::kControlStatePushed, button->GetState());
    button->SendEvent(c.up_type, 0, 0, 0, c.up);
    EXPECT_EQ(c.state, button->GetState());
    EXPECT_EQ(c.activations, button->activations);
    EXPECT_FALSE(button->IsPressed());
  }
  // A disabled control takes no press.
  button->SetEnabled(false);
  button->SendEvent(ui::kEvButtonDown, 0, 0, 0, ui::Point{20, 20});
  EXPECT_EQ(ui::kControlStateDisabled, button->GetState());
}

TEST_F(ControlTreeTest, UnhandledEventsClimbAndMouseDisabledPassesClicks) {
  ui::Box* root = MakeWindow();
  auto* middle = new ui::Box();
  auto* leaf = new ui::Control();
  middle->Add(leaf);
  root->Add(middle);
  std::vector<std::string> seen;
  bool middle_passes = true;
  // Registered for kEvAll, yet args->type holds the real event, so the log shows which event
  // arrived. The numbers in the expected strings are the values of the enumerators sent: 8 for
  // kEvKeyDown, 32 for kEvPointerDown, 18 for kEvButtonDown and 10 for kEvChar. Renumbering the
  // enum breaks these strings.
  middle->AttachBubbledEvent(ui::kEvAll, [&](ui::EventArgs* args) {
    seen.push_back("middle:" + std::to_string(args->type));
    return middle_passes;
  });
  root->AttachBubbledEvent(ui::kEvAll, [&](ui::EventArgs* args) {
    seen.push_back("root:" + std::to_string(args->type));
    return true;
  });
  leaf->SendEvent(ui::kEvKeyDown);
  EXPECT_EQ((std::vector<std::string>{"middle:8", "root:8"}), seen);

  // A pointer tap with receive pointer off climbs instead of pressing; the
  // parent takes it as its own press.
  seen.clear();
  leaf->SetReceivePointer(false);
  leaf->SendEvent(ui::kEvPointerDown);
  EXPECT_FALSE(leaf->IsPressed());
  EXPECT_TRUE(middle->IsPressed());
  // The root is missing although the middle box's handler returned true: the box consumed the
  // event as its own press, so it climbs no further.
  EXPECT_EQ((std::vector<std::string>{"middle:32"}), seen);
  // Released by hand, so that the next IsPressed check on the box proves a new press and not this
  // one.
  middle->SetPressed(false);

  // Mouse-disabled: the click goes to the parent, a key still reaches it.
  seen.clear();
  leaf->SetMouseEnabled(false);
  leaf->SendEvent(ui::kEvButtonDown);
  EXPECT_FALSE(leaf->IsPressed());
  EXPECT_TRUE(middle->IsPressed());
  EXPECT_EQ((std::vector<std::string>{"middle:18"}), seen);
  seen.clear();
  int keys = 0;
  leaf->AttachEvent(ui::kEvKeyDown, [&](ui::EventArgs*) { return ++keys, true; });
  leaf->SendEvent(ui::kEvKeyDown);
  EXPECT_EQ(1, keys);

  // A handler on the box returning false stops the climb there.
  seen.clear();
  middle_passes = false;
  // The leaf has no handler for this event, so it climbs to the box; the false returned there
  // keeps it from the root, unlike the key event at the start.
  leaf->SendEvent(ui::kEvChar);
  EXPECT_EQ((std::vector<std::string>{"middle:10"}), seen);
}

TEST_F(ControlTreeTest, ContextMenuRequestBecomesAMenuEvent) {
  ui::Box* root = MakeWindow();
  auto* child = new ui::Control();
  root->Add(child);
  // The request is sent as kEvInnerMenu but the handler listens for kEvMenu, so the check passes
  // only if the control translates one into the other and carries wparam along.
  child->SetContextMenuUsed(true);
  WPARAM wparam = 0;
  child->AttachEvent(ui::kEvMenu, [&](ui::EventArgs* args) {
    wparam = args->wparam;
    return true;
  });
  child->SendEvent(ui::kEvInnerMenu, 77, 0);
  EXPECT_EQ(77u, wparam);
}

// Layouts

TEST_F(ControlTreeTest, VerticalStackSharesTheRestAmongStretchChildren) {
  ui::VBox box;
  ui::Control* a = Sized(-1, -1);
  ui::Control* b = Sized(-1, -1);
  box.Add(a);
  box.Add(b);
  // 101 pixels between two stretch children give 50 each with 1 left over, which goes to the
  // first: 51 and 50. The second therefore starts at 51, and no pixel is lost at the bottom.
  box.SetPos(ui::Rect(0, 0, 40, 101));
  EXPECT_EQ(51, a->GetPos().Height());
  EXPECT_EQ(50, b->GetPos().Height());
  EXPECT_EQ(51, b->GetPos().top);
  EXPECT_EQ(40, a->GetPos().Width());

  // Horizontal, the same arithmetic along x.
  ui::HBox row;
  ui::Control* c = Sized(-1, 10);
  ui::Control* d = Sized(-1, 10);
  ui::Control* fixed = Sized(20, -1);
  row.Add(c);
  row.Add(fixed);
  row.Add(d);
  // The fixed child's 20 come off first: 101 - 20 = 81, shared as 41 and 40. The fixed child sits
  // between them from 41 to 61, and its stretch height fills all 30.
  row.SetPos(ui::Rect(0, 0, 101, 30));
  EXPECT_EQ(41, c->GetPos().Width());
  EXPECT_EQ(40, d->GetPos().Width());
  EXPECT_EQ(ui::Rect(41, 0, 61, 30), fixed->GetPos());
}

TEST_F(ControlTreeTest, ChildMarginsOverlapAndSkipInvisibleChildren) {
  ui::VBox box;
  box.SetAttribute(L"childmargin", L"-4");
  ui::Control* a = Sized(-1, 20);
  ui::Control* hidden = Sized(-1, 20);
  ui::Control* b = Sized(-1, 20);
  hidden->SetVisible(false);
  box.Add(a);
  box.Add(hidden);
  box.Add(b);
  box.SetPos(ui::Rect(0, 0, 50, 200));
  // The first child ends at 20 and the margin of -4 pulls the next one up to 16. Had the hidden
  // child counted, its height and a second margin would have shifted this value.
  EXPECT_EQ(16, b->GetPos().top) << "one overlap of 4: the invisible child takes no margin";
  // Stretch widths count as -1 when measuring: the width floors at 0.
  EXPECT_EQ(ui::Size({0, 36}), box.GetLayout()->MeasureChildren(box.items(), ui::Size{50, 200}));
}

// Skin sizes at the 32-bit limit: the stack's sums saturate instead of
// wrapping (undefined behaviour) into negative sizes and positions.
TEST_F(ControlTreeTest, StackSumsSaturateAtTheLimit) {
  for (const wchar_t* direction : {L"horizontal", L"vertical"}) {
    SCOPED_TRACE(direction);
    const bool across = direction[0] == L'h';
    std::unique_ptr<ui::Box> box;
    if (across)
      box.reset(new ui::HBox());
    else
      box.reset(new ui::VBox());
    // 2147483647 is INT32_MAX. Two such values added in 32 bits would wrap to -2, so with padding,
    // margins and sizes all at the limit, every sum in the layout has to saturate.
    box->SetAttribute(L"padding", L"2147483647,2147483647,2147483647,2147483647");
    box->SetAttribute(L"childmargin", L"2147483647");
    ui::Control* first = new ui::Control();
    ui::Control* second = new ui::Control();
    for (ui::Control* child : {first, second}) {
      child->SetAttribute(L"width", L"2147483647");
      child->SetAttribute(L"height", L"2147483647");
      child->SetAttribute(L"margin", L"2147483647,2147483647,2147483647,2147483647");
      box->Add(child);
    }
    const ui::Size needed = box->GetLayout()->MeasureChildren(box->items(), ui::Size{100, 100});
    EXPECT_EQ(INT32_MAX, needed.width);
    EXPECT_EQ(INT32_MAX, needed.height);
    box->SetPos(ui::Rect(0, 0, 100, 100));
    // The second child starts after the first, however far.
    const ui::Rect one = first->GetPos();
    const ui::Rect two = second->GetPos();
    // Greater or equal, not strictly greater: once positions are pinned at the limit, both
    // children may start at the same coordinate.
    EXPECT_GE(across ? two.left : two.top, across ? one.left : one.top);
    EXPECT_GE(one.right, one.left);
    EXPECT_GE(two.bottom, two.top);
  }
}

// The same limits in a box placed away from the origin, for each layout: the
// content never starts before the box (a wrapped sum put it two billion
// pixels to its left), no child turns inside out, and a stacked child never
// starts before the box (a tile is centred in its cell, which may put a
// child wider than its cell before it).
TEST_F(ControlTreeTest, LimitSizesInABoxAwayFromTheOriginNeverWrap) {
  struct Case {
    const char* layout;
    std::function<ui::Box*()> make;
    // Tells whether the check that no child starts before the box applies; it is off for tiles,
    // which may be centred outside their cell.
    bool stacked;
  } const cases[] = {
      {"horizontal", [] { return new ui::HBox(); }, true},
      {"vertical", [] { return new ui::VBox(); }, true},
      {"tiles", [] { return new ui::TileBox(); }, false},
  };
  const std::wstring limit = L"2147483647";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    std::unique_ptr<ui::Box> box(c.make());
    box->SetAttribute(L"padding", limit + L"," + limit + L"," + limit + L"," + limit);
    box->SetAttribute(L"childmargin", limit);
    for (int k = 0; k < 3; ++k) {
      ui::Control* child = new ui::Control();
      // The third child stretches, so the layout must also work out a share of the rest when the
      // fixed children have already used far more than the box has.
      child->SetAttribute(L"width", k == 2 ? L"stretch" : limit.c_str());
      child->SetAttribute(L"height", limit);
      child->SetAttribute(L"margin", limit + L"," + limit + L"," + limit + L"," + limit);
      ASSERT_TRUE(box->Add(child));
    }
    // The offset matters: at the origin 0 + 2147483647 still fits, but 10 + 2147483647 would wrap
    // to -2147483639, far to the left of the box.
    box->SetPos(ui::Rect(10, 20, 110, 120));
    const ui::Rect content = box->GetContentRect();
    EXPECT_GE(content.left, 10);
    EXPECT_GE(content.top, 20);
    EXPECT_LE(content.right, 110);
    EXPECT_LE(content.bottom, 120);
    for (size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      const ui::Rect pos = box->GetItemAt(k)->GetPos();
      if (c.stacked) {
        EXPECT_GE(pos.left, 10);
        EXPECT_GE(pos.top, 20);
      }
      EXPECT_GE(pos.right, pos.left);
      EXPECT_GE(pos.bottom, pos.top);
    }
  }
}

TEST_F(ControlTreeTest, FloatingChildIsPlacedAgainstTheWholeRectangle) {
  ui::VBox box;
  box.SetAttribute(L"padding", L"5,5,5,5");
  ui::Control* flow = Sized(-1, 30);
  ui::Control* floating = Sized(10, 10);
  floating->SetFloat(true);
  floating->SetAttribute(L"halign", L"right");
  floating->SetAttribute(L"valign", L"bottom");
  floating->SetAttribute(L"margin", L"0,0,2,3");
  // The floating child is added first on purpose: if it took part in the stack, the flowing child
  // could not start at the top of the padding.
  box.Add(floating);
  box.Add(flow);
  box.SetPos(ui::Rect(0, 0, 100, 100));
  // Right edge: 100 less padding 5 and margin 2 is 93. Bottom edge: 100 less padding 5 and margin
  // 3 is 92. The 10 x 10 size gives the other two edges.
  EXPECT_EQ(ui::Rect(83, 82, 93, 92), floating->GetPos());
  EXPECT_EQ(ui::Rect(5, 5, 95, 35), flow->GetPos()) << "the floating child moves no one";
  ui::Point in_padding{2, 2};
  auto self = [](ui::Control* c, void*) { return c; };
  EXPECT_EQ(&box, box.FindControl(self, &in_padding, ui::kFindHitTest));
}

TEST_F(ControlTreeTest, AutoSizedTextIsMeasuredAgainAtTheInnerWidth) {
  // Text whose height grows when it must wrap into a narrower width.
  struct WrappingLabel : ui::Control {
    ui::Size MeasureText(ui::Size, bool) override {
      ++measures;
      // Auto width means one line of 300, height 300 / 300 * 10 = 10. Once the box limits the
      // width to 100, the height must become 300 / 100 * 10 = 30, which only a second measurement
      // with that width in place can tell.
      const int width = GetFixedWidth() == ui::kSizeAuto ? 300 : GetFixedWidth();
      return ui::Size{width, 300 / std::max(width, 1) * 10};
    }
    int measures = 0;
  };
  ui::Box box;
  auto* label = new WrappingLabel();
  label->SetFixedWidth(ui::kSizeAuto, false, false);
  label->SetFixedHeight(ui::kSizeAuto, false);
  label->SetMaxWidth(-1);
  box.Add(label);
  box.SetPos(ui::Rect(0, 0, 100, 200));
  EXPECT_EQ(ui::Rect(0, 0, 100, 30), label->GetPos());
  // The width used for the second measurement must not stick, or the label would no longer follow
  // its text on later passes.
  EXPECT_EQ(ui::kSizeAuto, label->GetFixedWidth());
}

TEST_F(ControlTreeTest, PaddingAndChildMarginScaleWithDpi) {
  // 144 DPI is 1.5 times the Windows base of 96, so 10 becomes 15 and -4 becomes -6; negative
  // margins scale too. The scale is set before the attributes are parsed.
  test::ScopedDpiScale dpi(144);
  ui::VBox box;
  box.SetAttribute(L"padding", L"10,10,10,10");
  box.SetAttribute(L"childmargin", L"-4");
  EXPECT_EQ(ui::Rect(15, 15, 15, 15), box.GetLayout()->GetPadding());
  EXPECT_EQ(-6, box.GetLayout()->GetChildMargin());
}

// Box ownership

TEST_F(ControlTreeTest, RemovedChildLivesUntilTheWindowsDeletionMessage) {
  ui::Box* root = MakeWindow();
  int deleted = 0;
  auto* child = new CountedControl(&deleted);
  ASSERT_TRUE(root->Add(child));
  ASSERT_TRUE(root->Remove(child));
  EXPECT_EQ(0, deleted) << "alive until message 32769";
  // The parent link is cut at once, although the object itself lives on until the window handles
  // its message.
  EXPECT_EQ(nullptr, child->GetParent());
  test::PumpUntil([&] { return deleted == 1; }, 3000);
  EXPECT_EQ(1, deleted);

  // RemoveAll posts one message per child; the first deletes them all.
  for (int i = 0; i < 3; ++i)
    root->Add(new CountedControl(&deleted));
  root->RemoveAll();
  int posted = 0;
  MSG msg;
  // The filter takes only the deletion message for this window. The first one is dispatched and
  // the rest are just counted and dropped, so a total of 4 deletions (1 from before plus 3) proves
  // that one message empties the whole queue.
  while (::PeekMessageW(&msg, window_.GetHWND(), ui::kMsgDeleteQueuedControls,
                        ui::kMsgDeleteQueuedControls, PM_REMOVE)) {
    ++posted;
    if (posted == 1)
      ::DispatchMessageW(&msg);
  }
  EXPECT_EQ(3, posted);
  EXPECT_EQ(4, deleted);
}

TEST_F(ControlTreeTest, WithoutAWindowARemovedChildGoesAtOnce) {
  int deleted = 0;
  ui::Box box;
  auto* child = new CountedControl(&deleted);
  box.Add(child);
  box.Remove(child);
  EXPECT_EQ(1, deleted);

  // Auto destroy off: nothing is deleted, the child may join another box.
  auto* kept = new CountedControl(&deleted);
  box.SetAutoDestroy(false);
  box.Add(kept);
  box.RemoveAll();
  EXPECT_EQ(1, deleted);
  // The RemoveAll above left the child alive and without a parent, so another box accepts it. Had
  // the old parent remained set, Add would refuse it as already owned.
  ui::Box other;
  EXPECT_TRUE(other.Add(kept));
}

TEST_F(ControlTreeTest, APositionHandlerMayRemoveAndAddSiblings) {
  ui::Box* root = MakeWindow(new ui::VBox());
  // Even with deferred deletion off, a child removed during a layout pass has to survive until the
  // pass ends, since the pass may still be holding its pointer.
  root->SetDelayedDestroy(false);
  int deleted = 0;
  ui::Control* a = Sized(50, 20);
  auto* b = new CountedControl(&deleted);
  b->SetFixedWidth(50, false, false);
  b->SetFixedHeight(20, false);
  ui::Control* c = Sized(50, 20);
  ui::Control* d = Sized(50, 20);
  // The cast is needed because every element of the braced list must have the same type for the
  // loop to deduce it.
  for (ui::Control* child : {a, static_cast<ui::Control*>(b), c, d})
    ASSERT_TRUE(root->Add(child));
  ui::Control* added = nullptr;
  a->AttachEvent(ui::kEvPosChanged, [&](ui::EventArgs*) {
    // Runs the change only once: a later position event on this child must not remove the sibling
    // again, as that pointer is dead after the pass.
    if (added != nullptr)
      return true;
    EXPECT_TRUE(root->Remove(b));
    EXPECT_EQ(0, deleted) << "the pass still holds it";
    added = Sized(50, 20);
    for (int i = 0; i < 16; ++i)  // enough to move the list in memory
      EXPECT_TRUE(root->Add(i == 0 ? added : Sized(0, 0)));
    return true;
  });
  root->SetPos(ui::Rect(0, 0, 300, 200));
  EXPECT_EQ(1, deleted) << "deleted when the pass ended";
  EXPECT_EQ(ui::Rect(0, 0, 50, 20), a->GetPos());
  EXPECT_EQ(ui::Rect(0, 20, 50, 40), c->GetPos()) << "the removed sibling takes no room";
  EXPECT_EQ(ui::Rect(0, 40, 50, 60), d->GetPos());
  // Four children less the removed one plus 16 added make 19. The additions follow the three
  // survivors, so the first of them is at index 3.
  ASSERT_EQ(19, root->GetCount());
  EXPECT_EQ(added, root->GetItemAt(3));
  EXPECT_EQ(root, added->GetParent());
  // The rectangle is unchanged, yet the pending children still get placed: three rows of 20 lie
  // above the added one, which puts it at 60.
  root->SetPos(ui::Rect(0, 0, 300, 200));
  EXPECT_EQ(ui::Rect(0, 60, 50, 80), added->GetPos()) << "the next pass places the added one";
}

TEST_F(ControlTreeTest, AChildAddedWithoutAWindowIsInitialisedOnceWhenBound) {
  int inits = 0;
  auto* branch = new ui::Box();
  auto* leaf = new InitCountingControl(&inits);
  ASSERT_TRUE(branch->AddAt(leaf, 0));
  EXPECT_EQ(branch, leaf->GetParent());
  EXPECT_EQ(0, inits) << "nothing to bind to yet";
  // Only now does a window exist. Adding the branch to the bound root must carry the window down
  // to the leaf and initialise it exactly once.
  ui::Box* root = MakeWindow();
  ASSERT_TRUE(root->Add(branch));
  EXPECT_EQ(&window_, leaf->GetWindow());
  EXPECT_EQ(1, inits);
}

TEST_F(ControlTreeTest, AddRefusesBadIndexesAndSecondOwners) {
  ui::Box box;
  ui::Box other;
  auto* a = new ui::Control();
  auto* b = new ui::Control();
  EXPECT_FALSE(box.Add(nullptr));
  EXPECT_TRUE(box.Add(a));
  EXPECT_FALSE(box.Add(a)) << "a child is never owned twice";
  EXPECT_FALSE(other.Add(a));
  // A refused child stays with the caller, unowned and unchanged, which is why the same pointer
  // can be added on the next line. With one child in the box, index 1 is the end and 2 is past it.
  EXPECT_FALSE(box.AddAt(b, 2)) << "count + 1";
  EXPECT_TRUE(box.AddAt(b, 1)) << "count appends";
  EXPECT_EQ(b, box.GetItemAt(1));
  EXPECT_EQ(2, box.GetCount());
}

TEST_F(ControlTreeTest, AddToAHiddenBoxHidesTheChildUntilTheBoxShows) {
  ui::Box box;
  box.SetVisible(false);
  auto* child = new ui::Control();
  box.Add(child);
  EXPECT_FALSE(child->IsVisible());
  box.SetVisible(true);
  EXPECT_TRUE(child->IsVisible());
}

TEST_F(ControlTreeTest, FindSelectableIndexSkipsAndFallsBack) {
  // A plain box counts list elements too; plain controls never.
  ui::Box box;
  for (int i = 0; i < 8; ++i) {
    auto* item = new ui::ListContainerElement();
    // Only item 7 can be selected. From 5 the answer is 7 with either flag value, so a search that
    // finds nothing on one side has to try the other.
    item->SetEnabled(i == 7);
    box.Add(item);
  }
  box.Add(new ui::Control());
  EXPECT_EQ(7, box.FindSelectableIndex(5, false));
  EXPECT_EQ(7, box.FindSelectableIndex(5, true));
  // Nine children make 8 the last index, and that is the plain control, which does not count; the
  // result therefore lies before the clamped start.
  EXPECT_EQ(7, box.FindSelectableIndex(100, false)) << "the start is clamped";
  box.GetItemAt(7)->SetVisible(false);
  EXPECT_EQ(-1, box.FindSelectableIndex(5, false));
  EXPECT_EQ(-1, box.FindSelectableIndex(5, true));
  ui::Box empty;
  EXPECT_EQ(-1, empty.FindSelectableIndex(0, true));
}

TEST_F(ControlTreeTest, HitInThePaddingIsRefusedUnlessTheChildFloats) {
  ui::Box box;
  box.SetAttribute(L"padding", L"10,10,10,10");
  ui::Control* child = Sized(-1, -1);
  ui::Control* floating = Sized(5, 5);
  floating->SetFloat(true);
  box.Add(child);
  box.Add(floating);
  box.SetPos(ui::Rect(0, 0, 100, 100));
  // Push the flowing child into the padding by hand.
  child->SetPos(ui::Rect(0, 0, 100, 100));
  auto self = [](ui::Control* c, void*) { return c; };
  ui::Point padding_point{5, 50};
  EXPECT_EQ(&box, box.FindControl(self, &padding_point, ui::kFindHitTest | ui::kFindTopFirst));
  // Covers the same point 5,50 with the floating child, which is exempt from the padding rule.
  floating->SetPos(ui::Rect(0, 45, 10, 55));
  EXPECT_EQ(floating, box.FindControl(self, &padding_point, ui::kFindHitTest | ui::kFindTopFirst));
  ui::Point content_point{50, 50};
  EXPECT_EQ(child, box.FindControl(self, &content_point, ui::kFindHitTest | ui::kFindTopFirst));
}

TEST_F(ControlTreeTest, DisablingABoxDisablesItsWholeSubtree) {
  ui::Box outer;
  auto* inner = new ui::Box();
  auto* leaf = new ui::Control();
  inner->Add(leaf);
  outer.Add(inner);
  leaf->SetEnabled(false);
  outer.SetEnabled(false);
  EXPECT_FALSE(leaf->IsEnabled());
  // Enabling simply overwrites the flag all the way down; the box keeps no record of which
  // children were disabled beforehand.
  outer.SetEnabled(true);
  EXPECT_TRUE(leaf->IsEnabled()) << "including a child disabled on its own before";
  EXPECT_EQ(ui::kControlStateNormal, leaf->GetState());
}

}  // namespace
