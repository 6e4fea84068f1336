// What every update state shares: the routing of download replies to the
// state that asked, the request and patch paths, and the error report with its
// box on thread 0.
#include "update/state/state.h"

#include <windows.h>

#include <string>
#include <vector>

#include "app/language_text.h"
#include "app/launcher_store.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"
#include "tests/app/test_states.h"
#include "update/state/state_paths.h"
#include "update/state/state_routing.h"

namespace {

using test::Journal;
using test::JournalState;
using Lines = std::vector<std::string>;

// The routing functions read the launcher's own store.
class RoutingTest : public testing::Test {
 protected:
  // The store is a singleton that outlives the fixture, while its current state writes to
  // journal_. Removing the state here lets its exit and delete lines reach a journal that still
  // exists.
  void TearDown() override { store_->SetState(nullptr); }

  void MakeCurrent(const char* name, int32_t type) {
    store_->SetState(StatePtr(new JournalState(name, type, 1, &journal_)));
    // The switch journals its own exit, enter and delete lines. Clearing them leaves only what the
    // replies add.
    journal_.Clear();
  }

  Journal journal_;
  LauncherStore* store_ = LauncherStore::GetInstance();
};

TEST_F(RoutingTest, RepliesToAnEarlierStateOfTheSameTypeReachTheCurrentOne) {
  MakeCurrent("download1", StateType::DownloadFiles);
  // This state between the two downloads is needed: SetState refuses a state whose type and phase
  // equal the current one's, so download2 could not directly replace download1.
  MakeCurrent("apply", StateType::ApplyUpdate);
  MakeCurrent("download2", StateType::DownloadFiles);
  // The reply names only a type, not the state that asked. One meant for download1 therefore lands
  // in download2.
  ForwardDownloadDone(StateType::DownloadFiles, -4, "a/b.bin", "md5 mismatch");
  EXPECT_EQ((Lines{"download download2 -4 a/b.bin md5 mismatch"}), journal_.lines());
}

TEST_F(RoutingTest, RepliesForAnotherTypeAreDropped) {
  MakeCurrent("apply", StateType::ApplyUpdate);
  // One reply of each kind, none with the type of the current ApplyUpdate state. An empty journal
  // shows that all three forwarders compare types.
  ForwardDownloadDone(StateType::DownloadFiles, 0, "late.bin", "");
  ForwardRequestDone(StateType::RequestRemote, 0, "u", "x", 1, "");
  ForwardProbeDone(StateType::DownloadFiles, 0, "u", true, "");
  EXPECT_TRUE(journal_.lines().empty());
}

TEST_F(RoutingTest, WithoutCurrentStateEveryReplyIsDropped) {
  const char body[] = "{}";
  // With no MakeCurrent call there is no state to compare a type with, so each forwarder must cope
  // with a null current state.
  ForwardDownloadDone(StateType::DownloadFiles, 0, "a", "");
  ForwardRequestDone(StateType::Prepare, 0, "u", body, 2, "");
  ForwardProbeDone(StateType::DownloadFiles, 0, "u", false, "");
  EXPECT_TRUE(journal_.lines().empty());
}

TEST_F(RoutingTest, RequestAndProbeRepliesCarryTheirValues) {
  MakeCurrent("remote", StateType::RequestRemote);
  // The body is exactly `size` bytes; what follows it is not the state's.
  const char body[] = "{\"version\":1}trailing";
  // The 13 counts the bytes of {"version":1}, so the journaled body must end before "trailing".
  ForwardRequestDone(StateType::RequestRemote, 0, "http://127.0.0.1/v", body, 13, "ok");
  EXPECT_EQ((Lines{"request remote 0 http://127.0.0.1/v {\"version\":1} ok"}), journal_.lines());
  MakeCurrent("files", StateType::DownloadFiles);
  ForwardProbeDone(StateType::DownloadFiles, -3, "http://127.0.0.1/p", false, "gone");
  ForwardProbeDone(StateType::DownloadFiles, 0, "http://127.0.0.1/q", true, "");
  // The second line ends in a blank because the empty detail is still written after its separator.
  EXPECT_EQ((Lines{"probe files -3 http://127.0.0.1/p missing gone",
                   "probe files 0 http://127.0.0.1/q exists "}),
            journal_.lines());
}

TEST(StateConstruction, ClearsTheErrorShownFlagAndStartsClean) {
  Journal journal;
  // Set beforehand so that the false read below can only come from the constructor. The state is
  // never handed to the store; constructing it is enough to clear the flag.
  LauncherStore::GetInstance()->errorShown = true;
  JournalState state("s", StateType::Exception, UpdatePhase::Launcher, &journal);
  EXPECT_FALSE(LauncherStore::GetInstance()->errorShown.load());
  EXPECT_EQ(0, state.phase);
  EXPECT_EQ(0, state.result);
  EXPECT_EQ(0, state.errorCode);
  EXPECT_TRUE(state.detail.empty());
  EXPECT_TRUE(state.extraDetail.empty());
}

// An empty gate_key selects WIN10_ followed by local_version, which may itself be empty. A key
// that is set replaces both, so BETA with 10077_3_5 installed gives key=BETA with no version in
// it.
struct GatePathCase {
  const char* name;
  const char* gate_key;
  bool qa_gate;
  const char* local_version;
  const char* device_id;
  const char* path;
};

class GateUrlsPath : public testing::TestWithParam<GatePathCase> {};

TEST_P(GateUrlsPath, IsBuiltFromKeyVersionDeviceAndGate) {
  const GatePathCase& c = GetParam();
  SettingOverrides overrides;
  overrides.GateKey = c.gate_key;
  overrides.QaGate = c.qa_gate;
  EXPECT_EQ(c.path, MakeGateUrlsPathFrom(overrides, c.local_version, c.device_id));
}

// The last case puts each kind of ASCII white space into the key and blanks into the device id. "
// B E\tT\r\nA\v\f" becomes BETA and "MY PC 1" becomes MYPC1.
INSTANTIATE_TEST_SUITE_P(
    State,
    GateUrlsPath,
    testing::Values(GatePathCase{"NothingInstalled", "", false, "", "PC1234",
                                 "get/urls?key=WIN10_&udid=PC1234"},
                    GatePathCase{"InstalledVersion", "", false, "10077_3_5", "PC1",
                                 "get/urls?key=WIN10_10077_3_5&udid=PC1"},
                    GatePathCase{"KeyOverrideAndQaGate", "BETA", true, "10077_3_5", "PC1",
                                 "get/urls?key=BETA&udid=PC1&is_qa=true"},
                    GatePathCase{"WhiteSpaceRemoved", " B E\tT\r\nA\v\f", false, "", "MY PC 1",
                                 "get/urls?key=BETA&udid=MYPC1"}),
    [](const testing::TestParamInfo<GatePathCase>& info) { return std::string(info.param.name); });

TEST(RequestPaths, PreDownloadPathLosesWhiteSpaceOnly) {
  // The hyphen stays: only the blanks, the tab and the newline go.
  EXPECT_EQ("pre_download?udid=MYPC-1", MakePreDownloadPathFrom(" MY PC\t-1\n"));
  // Bytes above 127 are never white space, whatever a locale says.
  EXPECT_EQ("a\xa0\x85z", RemoveWhiteSpace("a\xa0\x85 z"));
}

// Phase 0 takes launcher_version and turns its dots into underscores, so 2.3.10 becomes 2_3_10.
// Phase 1 takes game_version as it stands, so 1.2.3 keeps its dots.
struct PatchPathCase {
  int32_t phase;
  const char* game_version;
  const char* launcher_version;
  const char* file;
  const char* path;
};

class PatchPath : public testing::TestWithParam<PatchPathCase> {};

TEST_P(PatchPath, UsesTheVersionOfItsPhase) {
  const PatchPathCase& c = GetParam();
  EXPECT_EQ(c.path, MakePatchPathFor(c.phase, c.game_version, c.launcher_version, c.file));
}

// An empty version leaves an empty path segment, as in patchs//a.patch. The version of the other
// phase is not used in its place.
INSTANTIATE_TEST_SUITE_P(
    State,
    PatchPath,
    testing::Values(PatchPathCase{0, "10077_1_1", "2.3.10", "a.patch", "patchs/2_3_10/a.patch"},
                    PatchPathCase{1, "10077_1_1", "2.3.10", "a.patch", "patchs/10077_1_1/a.patch"},
                    PatchPathCase{1, "1.2.3", "2.3.10", "x", "patchs/1.2.3/x"},
                    PatchPathCase{0, "10077_1_1", "", "a.patch", "patchs//a.patch"},
                    PatchPathCase{1, "", "1.0.0", "a.mwdiff", "patchs//a.mwdiff"}));

TEST(StatePatchPath, ReadsTheStoresVersions) {
  Journal journal;
  LauncherStore* store = LauncherStore::GetInstance();
  // The two versions differ, so a state that read the wrong one for its phase would give a visibly
  // different path.
  store->launcherVersion = "1.0.7";
  store->localGameVersion = "10077_2_9";
  JournalState launcher("l", StateType::DownloadFiles, UpdatePhase::Launcher, &journal);
  JournalState game("g", StateType::DownloadFiles, UpdatePhase::Game, &journal);
  EXPECT_EQ("patchs/1_0_7/launcher.exe.patch", launcher.MakePatchPath("launcher.exe.patch"));
  EXPECT_EQ("patchs/10077_2_9/TALO.exe.patch", game.MakePatchPath("TALO.exe.patch"));
}

// A code other than 0 comes first with a newline, then the detail, then the extra detail in
// parentheses. Code 0 and an empty extra detail add nothing, but code 7 keeps its newline even
// with no detail after it.
TEST(ErrorMessage, JoinsCodeDetailAndExtraDetail) {
  EXPECT_EQ(L"disk full", MakeErrorMessage(0, "disk full", ""));
  EXPECT_EQ(L"-3\nD(E)", MakeErrorMessage(-3, "D", "E"));
  EXPECT_EQ(L"7\n", MakeErrorMessage(7, "", ""));
  EXPECT_EQ(L"(http://127.0.0.1/x)", MakeErrorMessage(0, "", "http://127.0.0.1/x"));
  EXPECT_EQ(L"\u00e9t\u00e9", MakeErrorMessage(0, "\xc3\xa9t\xc3\xa9", ""));
  // A damaged byte in a server's reply still leaves the rest readable.
  const std::wstring damaged = MakeErrorMessage(-1,
                                                "bad\xff"
                                                "byte",
                                                "");
  // Only the text on both sides of the damaged byte is checked; what stands in its place is left
  // open.
  EXPECT_EQ(0u, damaged.find(L"-1\nbad"));
  EXPECT_NE(std::wstring::npos, damaged.find(L"byte"));
}

// What a report carries of a message: at most 4096 UTF-8 bytes, the notice
// at its end when it was cut, never half a character.
TEST(ErrorMessage, ReportedMessageIsBoundedWithTheNoticeAtItsEnd) {
  const std::wstring notice = kSavedErrorNotice;
  // With no output buffer WideCharToMultiByte only returns the number of bytes needed. The
  // explicit length keeps a terminator out of the count.
  auto utf8_bytes = [](const std::wstring& text) {
    return static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                                     static_cast<int>(text.size()), nullptr, 0,
                                                     nullptr, nullptr));
  };
  // Each append adds two UTF-16 units, so the loop ends at 4000 units, which are 2000 characters
  // and 8000 UTF-8 bytes.
  std::wstring pairs;  // four bytes a character
  while (pairs.size() < 4000)
    pairs += L"\U0001F600";
  // The bound counts UTF-8 bytes, not UTF-16 units. The 2000 three-byte characters are fewer than
  // 4096 units but take 6000 bytes, so they must be cut.
  struct Case {
    const char* name;
    std::wstring message;
    bool cut;
  } cases[] = {
      {"short", L"-3\nLoad Failed:(x)", false},
      {"at the bound", std::wstring(kMaxReportedMessage, L'a'), false},
      {"one past", std::wstring(kMaxReportedMessage + 1, L'a'), true},
      {"megabytes", std::wstring(3 << 20, L'a'), true},
      {"three-byte characters", std::wstring(2000, L'\u4E2D'), true},
      {"surrogate pairs", pairs, true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the check fails if the call leaves it
    // unwritten.
    bool cut = !c.cut;
    const std::wstring bounded = BoundReportedMessage(c.message, notice, &cut);
    EXPECT_EQ(c.cut, cut) << c.name;
    EXPECT_LE(utf8_bytes(bounded), kMaxReportedMessage) << c.name;
    if (!c.cut) {
      EXPECT_EQ(c.message, bounded) << c.name;
      continue;
    }
    // Must stop the test on failure: the subtraction below would wrap around for a shorter result,
    // and kept.back() needs at least one character.
    ASSERT_GT(bounded.size(), notice.size()) << c.name;
    const std::wstring kept = bounded.substr(0, bounded.size() - notice.size());
    EXPECT_EQ(notice, bounded.substr(kept.size())) << c.name;
    // Found at position 0, the kept text is an unchanged beginning of the message.
    EXPECT_EQ(0u, c.message.find(kept)) << c.name;
    // Nearly the whole bound is used, and no character is torn.
    EXPECT_GT(utf8_bytes(bounded) + 8, kMaxReportedMessage) << c.name;
    // D800 to DBFF are the first halves of surrogate pairs. A kept text ending in one would have
    // lost the second half.
    EXPECT_FALSE(kept.back() >= 0xD800 && kept.back() <= 0xDBFF) << c.name;
  }
}

// The whole report: the box reaches thread 0 with the texts of the failure,
// and the player's answer comes back there as a yes or no.
TEST(ReportError, AsksThreadZeroForAnErrorBoxAndAnswersThere) {
  // Only this one id has a text here. The box content must arrive already looked up, while the
  // title and the buttons travel as ids.
  LanguageText::SetSource([](const std::wstring& id) {
    return id == L"STRING_ERROR_UPDATE" ? std::wstring(L"The update failed.") : std::wstring();
  });
  LauncherStore* store = LauncherStore::GetInstance();
  test::StoreThreads threads(store, test::StoreThreads::MainWindow::kPlainWindow);
  // The answers are used in order: 1 confirms the first box and 0 declines the second.
  threads.box().ScriptAnswers({1, 0});

  struct Answer {
    bool confirmed;
    DWORD thread;
  };
  Journal journal;
  std::vector<Answer> answers;
  // The callbacks add answers on thread 0 while the test's own thread polls their number.
  pbase::CriticalSection answers_lock;
  ASSERT_TRUE(threads.RunOn(1, [&] {
    JournalState failed("failed", StateType::Exception, UpdatePhase::Game, &journal);
    failed.errorCode = -3;
    failed.detail = "CDN unreachable";
    failed.extraDetail = "http://127.0.0.1/version_map.txt";
    // The first report sets errorShown, yet the second must still get a box of its own.
    for (int i = 0; i < 2; ++i) {
      failed.ReportError(L"STRING_CANCEL", L"STRING_ERROR_RETRY", [&](bool confirmed) {
        pbase::AutoLock hold(answers_lock);
        answers.push_back({confirmed, ::GetCurrentThreadId()});
      });
    }
    // The state may be gone before the box is answered.
  }));
  // Constructing the state cleared this flag, so it was ReportError that set it again.
  EXPECT_TRUE(store->errorShown.load());
  // RunOn returns when thread 1 has made its reports; thread 0 may still be working through the
  // boxes.
  ASSERT_TRUE(test::WaitUntil([&] {
    pbase::AutoLock hold(answers_lock);
    return answers.size() == 2;
  }));

  std::vector<RecordingBox::Record> records = threads.box().records();
  ASSERT_EQ(2u, records.size());
  const MsgBoxContent& box = records[0].msgBox;
  EXPECT_EQ((BoxText{L"STRING_ERROR_NOTICE", true}), box.title);
  EXPECT_EQ((BoxText{L"The update failed.", false}), box.content);
  // The detail has the layout of MakeErrorMessage: code, newline, detail, then the address in
  // parentheses.
  EXPECT_EQ((BoxText{L"-3\nCDN unreachable(http://127.0.0.1/version_map.txt)", false}), box.detail);
  EXPECT_TRUE(box.buttonsAreIds);
  EXPECT_EQ(L"STRING_CANCEL", box.cancelButton);
  EXPECT_EQ(L"STRING_ERROR_RETRY", box.confirmButton);
  EXPECT_FALSE(box.swapStyles);
  EXPECT_EQ(threads.main_window(), records[0].owner);
  EXPECT_EQ(threads.ui_thread_id(), records[0].threadId);

  pbase::AutoLock hold(answers_lock);
  EXPECT_TRUE(answers[0].confirmed);
  EXPECT_FALSE(answers[1].confirmed);
  EXPECT_EQ(threads.ui_thread_id(), answers[0].thread);
  EXPECT_EQ(threads.ui_thread_id(), answers[1].thread);
  // The error boxes counted as open until they were answered.
  EXPECT_EQ(0, store->msgBoxOpen.load());
  EXPECT_TRUE(store->msgBoxShown.load());
  // The source is shared by the whole process, so it is reset for the tests that follow.
  LanguageText::SetSource(nullptr);
}

TEST(GameWindows, RegistrationPrunesDeadWindowsAndNeverListsOneTwice) {
  auto make_window = [] {
    return ::CreateWindowExW(0, L"STATIC", L"game", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
  };
  HWND first = make_window();
  HWND second = make_window();
  HWND gone = make_window();
  ASSERT_TRUE(first && second && gone);
  LauncherStore store;
  store.RegisterGameWindow(first);
  store.RegisterGameWindow(gone);
  // Registering a listed window again neither adds it twice nor moves it behind the later one.
  store.RegisterGameWindow(first);
  EXPECT_EQ((std::vector<HWND>{first, gone}), store.GetGameWindows());

  ::DestroyWindow(gone);
  // This registration finds the destroyed window still listed and drops it, then adds the new one
  // at the end.
  store.RegisterGameWindow(second);
  EXPECT_EQ((std::vector<HWND>{first, second}), store.GetGameWindows());

  // A handle that is no window is ignored; the list keeps its order.
  store.RegisterGameWindow(nullptr);
  // The handle was valid once but its window is destroyed, so being non-null is not enough to be
  // listed.
  store.RegisterGameWindow(gone);
  EXPECT_EQ((std::vector<HWND>{first, second}), store.GetGameWindows());
  ::DestroyWindow(first);
  ::DestroyWindow(second);
}

}  // namespace
