// The test seam: silent without the switch and for hostile requests; with
// it, a small window's tree as exact JSON, the render as a PNG whose alpha is
// straight, a tree asked while a layout is due given laid out, a control
// found by its skin name and clicked through the seam's client until its
// handler ran, and tvl_driver's ui-* commands against a window in a process
// of its own (tvl_window_tool show).
#include "ui/core/test_seam.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/png_probe.h"
#include "tests/ui/test_skin.h"
#include "tests/ui/window_fixture.h"
#include "tools/driver/seam_client.h"
#include "ui/box/box.h"
#include "ui/box/layout.h"
#include "ui/box/list_box.h"
#include "ui/core/ui_globals.h"
#include "ui/render/gdiplus_api.h"

namespace {

// A message-only window that keeps the last WM_COPYDATA it received.
class Requester {
 public:
  Requester() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Requester::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TvlSeamRequester";
    ::RegisterClassW(&wc);
    hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Requester() { ::DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }

  // Sends the seam request with `requester` as lParam; the result and
  // whether anything arrived.
  LRESULT Send(HWND window, WPARAM kind, LPARAM requester) {
    copies = 0;
    return ::SendMessageW(window, ui::TestSeam::Message(), kind, requester);
  }

  int copies = 0;
  // The bytes of the last answer.
  std::string last;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Requester*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_COPYDATA && self) {
      ++self->copies;
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      self->last.assign(data->cbData ? static_cast<const char*>(data->lpData) : "", data->cbData);
      return TRUE;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }

  HWND hwnd_ = nullptr;
};

// A control class with a value, described by a describer of its own.
class ValueControl : public ui::Control {
 public:
  int value = 0;
};

void RegisterValueDescriber() {
  static const bool registered = [] {
    ui::TestSeam::AddDescriber([](ui::Control* control, ui::SeamFields* fields) {
      if (auto* valued = dynamic_cast<ValueControl*>(control))
        fields->Add("value", valued->value);
    });
    return true;
  }();
  (void)registered;
}

TEST(TestSeamProtocol, TheClientRepeatsTheFrameworksConstants) {
  EXPECT_EQ(std::wstring(ui::kTestSeamMessageName), seam::kMessageName);
  EXPECT_EQ(ui::kTestSeamTree, seam::kTree);
  EXPECT_EQ(ui::kTestSeamPng, seam::kPng);
  EXPECT_EQ(ui::kTestSeamSync, seam::kSync);
}

TEST(TestSeamProtocol, FindControlReadsOnlyWellFormedObjects) {
  const std::string tree =
      "{\"root\":{\"name\":\"a\\\"b\",\"class\":\"x {\\\"name\\\":\\\"c\\\",\","
      "\"rect\":[1,2,3,4],\"visible\":true,\"enabled\":false,\"state\":0,\"children\":["
      "{\"name\":\"c\",\"class\":\"y\",\"rect\":[-5,6,70,80],\"visible\":false,\"enabled\":true}]}"
      "}";
  seam::ControlInfo info;
  ASSERT_TRUE(seam::FindControl(tree, "a\"b", &info));
  EXPECT_EQ(1, info.rect.left);
  EXPECT_EQ(4, info.rect.bottom);
  EXPECT_TRUE(info.visible);
  EXPECT_FALSE(info.enabled);
  // "c" inside the class string is not the control "c".
  ASSERT_TRUE(seam::FindControl(tree, "c", &info));
  EXPECT_EQ(-5, info.rect.left);
  EXPECT_EQ(80, info.rect.bottom);
  EXPECT_FALSE(info.visible);

  const char* const malformed[] = {
      "",
      "{\"name\":\"c\",",
      "{\"name\":\"c\",\"rect\":[1,2,3]",
      "{\"name\":\"c\",\"rect\":[1,2,3,4]",
      "{\"name\":\"c\",\"rect\":[1,2,x,4],\"visible\":true,\"enabled\":true}",
      "{\"name\":\"c\",\"rect\":[1,2,3,4,5],\"visible\":true,\"enabled\":true}",
      "{\"name\":\"c\",\"rect\":[1,2,3,4],\"visible\":yes,\"enabled\":true}",
      "{\"name\":\"c\",\"rect\":[1,2,3,4],\"children\":[{\"visible\":true,\"enabled\":true}]}",
      "{\"name\":\"cc\",\"rect\":[1,2,3,4],\"visible\":true,\"enabled\":true}",
  };
  for (const char* text : malformed) {
    info = seam::ControlInfo();
    EXPECT_FALSE(seam::FindControl(text, "c", &info)) << text;
  }
}

// Controls of one name on hidden and shown pages, and fields read key by
// key: a key inside a string or a child's object is never taken for one of
// the object's own fields.
TEST(TestSeamProtocol, VisibleControlsAndFieldsAreReadFromTheirOwnObject) {
  const std::string tree =
      "{\"window\":{\"class\":\"W\"},\"root\":{\"name\":\"\",\"class\":\"ui::ShadowBox\","
      "\"rect\":[0,0,9,9],\"visible\":true,\"enabled\":true,\"stateType\":7,"
      "\"children\":["
      "{\"name\":\"b\",\"class\":\"x\",\"rect\":[0,0,0,0],\"visible\":false,"
      "\"enabled\":true,\"text\":\"hidden\"},"
      "{\"name\":\"b\",\"class\":\"x\",\"rect\":[1,2,3,4],\"visible\":true,"
      "\"enabled\":true,\"tooltip\":\"say \\\"\\\\text\\\":\\u0009\\\"\",\"text\":\"shown "
      "\xc3\xa9\"},"
      "{\"name\":\"c\",\"class\":\"y\",\"rect\":[5,6,7,8],\"visible\":false,"
      "\"enabled\":true,\"children\":[{\"name\":\"d\",\"rect\":[1,1,2,2],"
      "\"visible\":true,\"enabled\":true,\"text\":\"child\"}]}]}}";
  seam::ControlInfo info;
  ASSERT_TRUE(seam::FindVisibleControl(tree, "b", &info));
  EXPECT_EQ(1, info.rect.left);
  EXPECT_FALSE(seam::FindVisibleControl(tree, "c", &info));
  ASSERT_TRUE(seam::FindControl(tree, "b", &info));
  EXPECT_FALSE(info.visible) << "FindControl keeps taking the first";

  const struct {
    const char* name;
    const char* field;
    bool found;
    const char* value;
  } cases[] = {
      {"b", "text", true, "shown \xc3\xa9"},
      {"b", "tooltip", true, "say \"\\text\":\t\""},
      {"b", "rect", true, "[1,2,3,4]"},
      {"b", "visible", true, "true"},
      {"", "stateType", true, "7"},
      {"", "class", true, "ui::ShadowBox"},
      {"", "text", false, ""},
      {"c", "text", false, ""},
      {"c", "class", true, "y"},
      {"d", "text", true, "child"},
      {"e", "text", false, ""},
  };
  for (const auto& c : cases) {
    std::string value;
    EXPECT_EQ(c.found, seam::ReadField(tree, c.name, c.field, &value)) << c.name << "." << c.field;
    if (c.found)
      EXPECT_EQ(c.value, value) << c.name << "." << c.field;
  }

  // Cut or broken objects give no field, whatever is cut away.
  const std::string good =
      "{\"root\":{\"name\":\"\",\"rect\":[0,0,1,1],\"tooltip\":\"a\\u0041\",\"stateType\":3}}";
  std::string value;
  ASSERT_TRUE(seam::ReadField(good, "", "stateType", &value));
  for (size_t length = 0; length + 1 < good.size(); ++length)
    EXPECT_FALSE(seam::ReadField(good.substr(0, length), "", "stateType", &value)) << length;
  for (const char* broken : {"{\"root\":{\"name\":\"\",\"tooltip\":\"\\x\",\"stateType\":3}}",
                             "{\"root\":{\"name\":\"\",\"tooltip\":\"\\u00zz\",\"stateType\":3}}",
                             "{\"root\":{\"name\":\"\",\"tooltip\"\"a\",\"stateType\":3}}",
                             "{\"root\":{\"name\":\"\",,\"stateType\":3}}",
                             "{\"root\":{\"name\":\"\",\"rect\":[0,0,1,1,\"stateType\":3}}"})
    EXPECT_FALSE(seam::ReadField(broken, "", "stateType", &value)) << broken;
}

// A small window of three controls, one of a described class.
class SmallSeamWindowTest : public test::UiTest {
 protected:
  void SetUp() override {
    test::UiTest::SetUp();
    RegisterValueDescriber();
    ASSERT_NE(nullptr, window_.CreateAndBind(ui::Rect(500, 300, 700, 340)));
    root_ = new ui::HBox();
    root_->SetName(L"row");
    auto* first = new ValueControl();
    first->SetName(L"first \"one\"\n\u00e9");
    first->SetFixedWidth(50, true, false);
    first->value = 7;
    auto* second = new ui::Control();
    second->SetName(L"second");
    second->SetFixedWidth(60, true, false);
    second->SetToolTipText(L"tip");
    second->SetEnabled(false);
    root_->Add(first);
    root_->Add(second);
    window_.AttachRoot(root_);
    window_.ShowWindow(true, false);
    ASSERT_TRUE(test::PumpUntil([&] { return !window_.IsLayoutPending(); }));
  }
  void TearDown() override {
    ui::TestSeam::SetEnabledForTesting(false);
    test::UiTest::TearDown();
  }

  test::CountingWindow window_;
  ui::Box* root_ = nullptr;
  Requester requester_;
};

TEST_F(SmallSeamWindowTest, TheTreeIsExactJson) {
  EXPECT_EQ(
      "{\"name\":\"row\",\"class\":\"ui::HBox\",\"rect\":[0,0,200,40],\"visible\":true,"
      "\"enabled\":true,\"state\":0,\"children\":["
      "{\"name\":\"first \\\"one\\\"\\u000a\xc3\xa9\",\"class\":\"(anonymous namespace)::"
      "ValueControl\",\"rect\":[0,0,50,40],\"visible\":true,\"enabled\":true,\"state\":0,"
      "\"value\":7},"
      "{\"name\":\"second\",\"class\":\"ui::Control\",\"rect\":[50,0,110,40],\"visible\":true,"
      "\"enabled\":false,\"state\":3,\"tooltip\":\"tip\"}]}",
      ui::TestSeam::DescribeControl(root_));
  const std::string tree = ui::TestSeam::DescribeTree(&window_);
  EXPECT_EQ(0u, tree.find("{\"window\":{\"class\":\"TvlTestWindow\",\"rect\":[500,300,700,340],"));
  EXPECT_NE(std::string::npos, tree.find(",\"root\":{\"name\":\"row\""));
}

// The actions the controls delivered, a box's own (a list's selection)
// among them, are read once, in order, by name; the other events and a
// switched-off seam note nothing.
TEST_F(SmallSeamWindowTest, TheActionLogGivesEachDeliveredActionOnce) {
  const LPARAM good = reinterpret_cast<LPARAM>(requester_.hwnd());
  ui::Control* second = root_->GetItemAt(1);
  ui::TestSeam::SetEnabledForTesting(false);
  second->SendEvent(ui::kEvClick);
  root_->SendEvent(ui::kEvSelect);
  ui::TestSeam::SetEnabledForTesting(true);
  second->SendEvent(ui::kEvSelect);
  second->SendEvent(ui::kEvMouseMove);
  root_->SendEvent(ui::kEvUnselect);
  second->SendEvent(ui::kEvClick);
  ASSERT_EQ(1, requester_.Send(window_.GetHWND(), ui::kTestSeamEvents, good));
  EXPECT_EQ("second select\nrow unselect\nsecond click\n", requester_.last);
  ASSERT_EQ(1, requester_.Send(window_.GetHWND(), ui::kTestSeamEvents, good));
  EXPECT_EQ("", requester_.last);
}

TEST_F(SmallSeamWindowTest, RefusedRequestsGetNoAnswer) {
  HWND destroyed = nullptr;
  {
    Requester dying;
    destroyed = dying.hwnd();
  }
  struct Case {
    const char* what;
    bool enabled;
    WPARAM kind;
    LPARAM requester;
  };
  const LPARAM good = reinterpret_cast<LPARAM>(requester_.hwnd());
  const Case cases[] = {
      {"switch off, tree", false, ui::kTestSeamTree, good},
      {"switch off, png", false, ui::kTestSeamPng, good},
      {"switch off, sync", false, ui::kTestSeamSync, good},
      {"switch off, events", false, ui::kTestSeamEvents, good},
      {"kind 0", true, 0, good},
      {"kind 5", true, 5, good},
      {"kind all ones", true, ~static_cast<WPARAM>(0), good},
      {"no requester", true, ui::kTestSeamTree, 0},
      {"requester is the window itself", true, ui::kTestSeamTree,
       reinterpret_cast<LPARAM>(window_.GetHWND())},
      {"requester not a window", true, ui::kTestSeamTree, 0x7ffffff0},
      {"requester all ones", true, ui::kTestSeamPng, -1},
      {"requester destroyed", true, ui::kTestSeamTree, reinterpret_cast<LPARAM>(destroyed)},
  };
  for (const Case& c : cases) {
    ui::TestSeam::SetEnabledForTesting(c.enabled);
    EXPECT_EQ(0, requester_.Send(window_.GetHWND(), c.kind, c.requester)) << c.what;
    EXPECT_EQ(0, requester_.copies) << c.what;
  }
  // The same requests are answered once the switch is on.
  ui::TestSeam::SetEnabledForTesting(true);
  for (WPARAM kind :
       {ui::kTestSeamTree, ui::kTestSeamPng, ui::kTestSeamSync, ui::kTestSeamEvents}) {
    EXPECT_EQ(1, requester_.Send(window_.GetHWND(), kind, good)) << kind;
    EXPECT_EQ(1, requester_.copies) << kind;
  }
}

// A request overtakes the posted paint that lays a changed tree out: the
// answer still gives the places a click will hit once the window takes it.
TEST_F(SmallSeamWindowTest, ATreeAskedWhileALayoutIsDueDescribesItLaidOut) {
  ui::TestSeam::SetEnabledForTesting(true);
  ui::Control* second = window_.FindControlByName(L"second");
  ASSERT_NE(nullptr, second);
  second->SetFixedWidth(90, true, false);
  ASSERT_TRUE(window_.IsLayoutPending());
  ASSERT_EQ(1, requester_.Send(window_.GetHWND(), ui::kTestSeamTree,
                               reinterpret_cast<LPARAM>(requester_.hwnd())));
  seam::ControlInfo info;
  ASSERT_TRUE(seam::FindControl(requester_.last, "second", &info));
  EXPECT_EQ(50, info.rect.left);
  EXPECT_EQ(140, info.rect.right);
  EXPECT_FALSE(window_.IsLayoutPending());
  EXPECT_EQ(second, window_.FindControlAt(ui::Point{130, 20}));
}

TEST_F(SmallSeamWindowTest, ARequesterThatHangsDoesNotFreezeTheWindow) {
  ui::TestSeam::SetEnabledForTesting(true);
  HWND hung = nullptr;
  HANDLE created = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread thread([&] {
    Requester requester;
    hung = requester.hwnd();
    ::SetEvent(created);
    // Never pumps until released.
    ::WaitForSingleObject(release, 60000);
  });
  ::WaitForSingleObject(created, 10000);
  const ULONGLONG start = ::GetTickCount64();
  // Answered (and given up on) instead of blocking for good; the bound is a
  // hang guard, the reply's timeout is 5 s.
  EXPECT_EQ(1, ::SendMessageW(window_.GetHWND(), ui::TestSeam::Message(), ui::kTestSeamTree,
                              reinterpret_cast<LPARAM>(hung)));
  EXPECT_LT(::GetTickCount64() - start, 30000u);
  ::SetEvent(release);
  thread.join();
  ::CloseHandle(created);
  ::CloseHandle(release);
}

// A requester that fetched no message for more than five seconds (a test
// that slept, a driver busy elsewhere) counts as hung to the system until it
// waits on its queue again. The answer still reaches it once it takes its
// messages within the reply's time: a request sent while its thread was
// about to wait came back empty under load.
TEST_F(SmallSeamWindowTest, ARequesterIdleForLongStillTakesTheAnswer) {
  ui::TestSeam::SetEnabledForTesting(true);
  HWND idle = nullptr;
  int copies = 0;
  HANDLE created = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread thread([&] {
    Requester requester;
    idle = requester.hwnd();
    ::SetEvent(created);
    // Fetches nothing for longer than the system's hung test allows, then
    // takes its messages while the window waits to hand the answer over.
    ::Sleep(7000);
    MSG message;
    const ULONGLONG until = ::GetTickCount64() + 3000;
    while (requester.copies == 0 && ::GetTickCount64() < until) {
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&message);
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    copies = requester.copies;
  });
  ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(created, 10000));
  ::Sleep(6000);
  EXPECT_EQ(1, ::SendMessageW(window_.GetHWND(), ui::TestSeam::Message(), ui::kTestSeamTree,
                              reinterpret_cast<LPARAM>(idle)));
  thread.join();
  ::CloseHandle(created);
  EXPECT_EQ(1, copies) << "the answer was refused to a requester idle for long";
}

// A scrolled box keeps its children at their content positions and moves
// only what it paints and hit-tests: the tree reports each child where it is
// drawn, so a click at the reported centre reaches that child.
TEST_F(SmallSeamWindowTest, ControlsInAScrolledBoxAreReportedWhereTheyAreDrawn) {
  auto* list = new ui::ListBox(new ui::VLayout());
  list->SetName(L"list");
  list->SetFixedWidth(80, true, false);
  list->EnableScrollBar(true, false);
  for (int i = 0; i < 6; ++i) {
    auto* row = new ui::Control();
    row->SetName(L"row" + std::to_wstring(i));
    row->SetFixedHeight(15, false);
    list->Add(row);
  }
  root_->Add(list);
  ASSERT_TRUE(test::PumpUntil([&] { return !window_.IsLayoutPending(); }));
  const struct {
    int scroll;
    const char* row;
  } cases[] = {{0, "row1"}, {30, "row3"}, {45, "row4"}};
  for (const auto& c : cases) {
    list->SetScrollPosY(c.scroll);
    ASSERT_EQ(c.scroll, list->GetScrollPos().height) << "the rows overflow the box";
    seam::ControlInfo info;
    const std::string tree = ui::TestSeam::DescribeTree(&window_);
    ASSERT_TRUE(seam::FindControl(tree, c.row, &info)) << c.row;
    // Drawn in the box's view, and hit there.
    ui::Control* list_box = list;
    EXPECT_GE(info.rect.top, list_box->GetPos().top) << c.row;
    const ui::Point centre{(info.rect.left + info.rect.right) / 2,
                           (info.rect.top + info.rect.bottom) / 2};
    ui::Control* hit = window_.FindControlAt(centre);
    ASSERT_NE(nullptr, hit) << c.row;
    EXPECT_EQ(std::wstring(c.row, c.row + strlen(c.row)), hit->GetName()) << c.scroll;
  }
}

TEST_F(SmallSeamWindowTest, ThePngHasStraightAlphaAndBadImagesGiveNone) {
  // Premultiplied BGRA: opaque blue, half-transparent red (128 of 255
  // premultiplied to 64), transparent.
  const uint32_t pixels[3] = {0xff0000ffu, 0x80400000u, 0x00000000u};
  const std::string png = ui::EncodePremultipliedPng(pixels, 3, 1, 12);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8));
  EXPECT_EQ(6, png[25]) << "colour type RGBA";
  int width = 0, height = 0;
  const std::vector<uint32_t> decoded = test::DecodePngArgb(png, &width, &height);
  ASSERT_EQ(3u, decoded.size());
  EXPECT_EQ(0xff0000ffu, decoded[0]);
  EXPECT_EQ(0x80u, decoded[1] >> 24);
  EXPECT_NEAR(128, static_cast<int>((decoded[1] >> 16) & 0xff), 2) << "red made straight";
  EXPECT_EQ(0u, decoded[2] >> 24);

  EXPECT_TRUE(ui::EncodePremultipliedPng(nullptr, 3, 1, 12).empty());
  EXPECT_TRUE(ui::EncodePremultipliedPng(pixels, 0, 1, 12).empty());
  EXPECT_TRUE(ui::EncodePremultipliedPng(pixels, 3, -1, 12).empty());
  EXPECT_TRUE(ui::EncodePremultipliedPng(pixels, 3, 1, 8).empty()) << "stride too short";
}

// The test skin's window, shown.
class SkinSeamTest : public test::UiTest {
 protected:
  void SetUp() override {
    test::UiTest::SetUp();
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    ASSERT_TRUE(test::InstallTestSkin(TVL_TEST_SKIN_DIR, TVL_FIXTURE_IMAGE_DIR, dir_.path()));
    ui::UiGlobals::SetResourcePath(dir_.path());
    ui::UiGlobals::LoadGlobalResource();
    form_ = new test::TestSkinWindow();
    ASSERT_NE(nullptr,
              form_->Create(nullptr, L"Seam", WS_POPUP, 0, true, ui::Rect(60, 60, 100, 100)));
    form_->ShowWindow(true, false);
    ASSERT_TRUE(test::PumpUntil([&] { return form_->GetWindowAlpha() == 255; }));
    test::PumpFor(50);
  }
  void TearDown() override {
    ui::TestSeam::SetEnabledForTesting(false);
    ::DestroyWindow(form_->GetHWND());
    test::UiTest::TearDown();
  }

  test::TempDir dir_;
  test::TestSkinWindow* form_ = nullptr;
};

TEST_F(SkinSeamTest, TheTreeAndTheRenderComeBackAndAClickByNameReachesTheHandler) {
  ui::TestSeam::SetEnabledForTesting(true);
  std::string json;
  ASSERT_TRUE(seam::Ask(form_->GetHWND(), seam::kTree, &json));
  EXPECT_NE(std::string::npos, json.find("\"class\":\"TvlTestSkinWindow\""));
  EXPECT_NE(std::string::npos, json.find("\"class\":\"ui::ShadowBox\""));
  EXPECT_NE(std::string::npos, json.find("\"tooltip\":\"Minimise\""));
  seam::ControlInfo root;
  ASSERT_TRUE(seam::FindControl(json, "root", &root));
  EXPECT_EQ(14, root.rect.left) << "inside the shadow";
  EXPECT_EQ(494, root.rect.right);
  seam::ControlInfo restore;
  ASSERT_TRUE(seam::FindControl(json, "restorebtn", &restore));
  EXPECT_FALSE(restore.visible);

  std::string png;
  ASSERT_TRUE(seam::Ask(form_->GetHWND(), seam::kPng, &png));
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = test::DecodePngArgb(png, &width, &height);
  EXPECT_EQ(508, width) << "the skin plus the shadow";
  ASSERT_EQ(348, height);
  ASSERT_EQ(508u * 348u, pixels.size());
  EXPECT_LT(pixels[0] >> 24, 0xffu) << "the shadow's outer corner";
  EXPECT_EQ(0xffu, pixels[174 * 508 + 254] >> 24) << "the content";

  // Found by its skin name, clicked at its centre by real mouse messages;
  // the client returns once the window has handled them.
  ui::Control* state = form_->FindControlByName(L"state");
  ASSERT_NE(nullptr, state);
  std::vector<ui::Point> ups;
  state->AttachEvent(ui::kEvButtonUp, [&](ui::EventArgs* args) {
    ups.push_back(args->mouse_point);
    return true;
  });
  seam::ControlInfo info;
  ASSERT_TRUE(seam::FindControl(json, "state", &info));
  ASSERT_TRUE(seam::Click(form_->GetHWND(), info.rect));
  ASSERT_EQ(1u, ups.size());
  EXPECT_EQ((info.rect.left + info.rect.right) / 2, ups[0].x);
  EXPECT_EQ((info.rect.top + info.rect.bottom) / 2, ups[0].y);
}

// Tvl_driver against a window in a process of its own

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A child process with its output to `output`; closes its handles.
class Child {
 public:
  Child(const std::wstring& command, const std::wstring& output) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE out = INVALID_HANDLE_VALUE;
    if (!output.empty())
      out = ::CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW si = {sizeof(si)};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out != INVALID_HANDLE_VALUE ? out : nullptr;
    si.hStdError = nullptr;
    std::wstring line = command;
    PROCESS_INFORMATION pi = {};
    if (::CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                         &pi)) {
      process_ = pi.hProcess;
      ::CloseHandle(pi.hThread);
    } else {
      // A failed start has no other trace; its cause is in the system's
      // error alone.
      std::fwprintf(stderr, L"cannot start %ls: system error %lu\n", command.c_str(),
                    static_cast<unsigned long>(::GetLastError()));
    }
    if (out != INVALID_HANDLE_VALUE)
      ::CloseHandle(out);
  }
  ~Child() {
    if (process_) {
      if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT)
        ::TerminateProcess(process_, 9);
      ::CloseHandle(process_);
    }
  }
  bool started() const { return process_ != nullptr; }
  // The exit code, or -1 when it did not end within `timeout_ms`.
  long Wait(DWORD timeout_ms) {
    DWORD code = 0;
    if (!process_ || ::WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process_, &code))
      return -1;
    return static_cast<long>(code);
  }

 private:
  HANDLE process_ = nullptr;
};

long Drive(const std::wstring& arguments) {
  Child driver(std::wstring(L"\"") + TVL_DRIVER_EXE + L"\" " + arguments, L"");
  return driver.Wait(30000);
}

class DriverSeamTest : public testing::Test {
 protected:
  // Starts the window tool showing the test skin, the seam on or off.
  std::unique_ptr<Child> StartWindow(bool seam_on) {
    ::SetEnvironmentVariableW(ui::kTestSeamEnvironment, seam_on ? L"1" : nullptr);
    auto child =
        std::make_unique<Child>(std::wstring(L"\"") + TVL_WINDOW_TOOL_EXE + L"\" show \"" +
                                    TVL_TEST_SKIN_DIR + L"\" \"" + TVL_FIXTURE_IMAGE_DIR + L"\"",
                                output_);
    ::SetEnvironmentVariableW(ui::kTestSeamEnvironment, nullptr);
    return child;
  }
  // Waits until the tool's window is shown.
  static HWND WaitForWindow() {
    for (int i = 0; i < 600; ++i) {
      HWND hwnd = ::FindWindowW(L"TvlTestSkinWindow", nullptr);
      if (hwnd && ::IsWindowVisible(hwnd))
        return hwnd;
      ::Sleep(50);
    }
    return nullptr;
  }

  test::TempDir dir_;
  const std::wstring output_ = dir_.path() + L"\\window.out";
  const std::wstring tree_ = dir_.path() + L"\\tree.json";
  const std::wstring png_ = dir_.path() + L"\\render.png";
};

TEST_F(DriverSeamTest, TheDriverReadsAndClicksAWindowOfAnotherProcess) {
  std::unique_ptr<Child> window = StartWindow(true);
  ASSERT_TRUE(window->started());
  const HWND hwnd = WaitForWindow();
  ASSERT_NE(nullptr, hwnd);
  const std::wstring cls = L" TvlTestSkinWindow";

  ASSERT_EQ(0, Drive(L"ui-tree \"" + tree_ + L"\"" + cls));
  const std::string tree = ReadAll(tree_);
  EXPECT_EQ(0u, tree.find("{\"window\":{\"class\":\"TvlTestSkinWindow\""));
  EXPECT_NE(std::string::npos, tree.find("{\"name\":\"state\","));

  ASSERT_EQ(0, Drive(L"ui-render \"" + png_ + L"\""));  // the first window that answers
  EXPECT_EQ(0u, ReadAll(png_).find("\x89PNG"));

  // A shown, laid-out control is waited for; a hidden one never comes.
  EXPECT_EQ(0, Drive(L"ui-wait state" + cls + L" 10000"));
  EXPECT_EQ(0, Drive(L"ui-wait state 10000"));
  EXPECT_EQ(1, Drive(L"ui-wait restorebtn" + cls + L" 300"));
  EXPECT_EQ(2, Drive(L"ui-wait state 10 20"));
  const std::wstring value = dir_.path() + L"\\value.txt";
  auto value_of = [&](const std::wstring& arguments) {
    Child driver(std::wstring(L"\"") + TVL_DRIVER_EXE + L"\" " + arguments, value);
    return driver.Wait(30000) == 0 ? ReadAll(value) : std::string("(failed)");
  };
  EXPECT_EQ("Minimise\n", value_of(L"ui-value minbtn tooltip" + cls));
  EXPECT_EQ("ui::ShadowBox\n", value_of(L"ui-value \"\" class" + cls));
  EXPECT_EQ("(failed)", value_of(L"ui-value minbtn nosuchfield" + cls));
  EXPECT_EQ(2, Drive(L"ui-value minbtn"));

  ASSERT_EQ(0, Drive(L"ui-click state" + cls));
  EXPECT_NE(std::string::npos, ReadAll(output_).find("button-up state"));
  EXPECT_EQ(1, Drive(L"ui-click restorebtn" + cls)) << "hidden";
  EXPECT_EQ(1, Drive(L"ui-click nosuchcontrol" + cls));
  EXPECT_EQ(std::string::npos, ReadAll(output_).find("button-up restorebtn"));
  EXPECT_EQ(2, Drive(L"ui-click"));

  ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, window->Wait(30000));
}

TEST_F(DriverSeamTest, AWindowStartedWithoutTheSwitchStaysSilent) {
  std::unique_ptr<Child> window = StartWindow(false);
  ASSERT_TRUE(window->started());
  const HWND hwnd = WaitForWindow();
  ASSERT_NE(nullptr, hwnd);
  EXPECT_EQ(1, Drive(L"ui-tree \"" + tree_ + L"\" TvlTestSkinWindow"));
  EXPECT_EQ(1, Drive(L"ui-click state TvlTestSkinWindow"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(tree_.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW((tree_ + L".part").c_str()));
  EXPECT_EQ(std::string::npos, ReadAll(output_).find("button-up"));
  ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, window->Wait(30000));
}

}  // namespace
