// The install-folder window under Xvfb over a real owner, with the drive
// query and the folder browser replaced: what it shows for the stored folder
// and at the free-space edge, how a picked folder is completed, stored,
// saved and announced, which folders are refused with the notice box, and
// what each way of ending it answers and gives back to the owner.
#include "forms/dialogs/setup_path_form.h"

#include <string>
#include <vector>

#include "tests/forms/form_fixture.h"
#include "tests/support/file_content.h"

namespace {

using test::FormWindowTest;
using test::WaitUntil;

// Tests run on their own thread: they reach the window through OnUi and posted messages, then poll
// for the result. The store, owner window, temporary folder and replaced system calls all come
// from the base fixture.
class SetupPathFormTest : public FormWindowTest {
 protected:
  // Opens the window over the owner; answers go to answers_ as "form=N".
  HWND Open() {
    // ShowModal comes back while the window is still open, so the test can drive it by its handle.
    // A window that could not be shown gives null, which callers check before going on.
    return OnUi([this] {
      auto* form = new SetupPathForm(&store_);
      form->SetResultCallback(answers_.Collect("form"));
      return form->ShowModal(owner_) ? form->GetHWND() : nullptr;
    });
  }

  // Every message box on the desktop but `mine`.
  static std::vector<HWND> OtherMsgBoxes(HWND mine) {
    std::vector<HWND> others;
    HWND candidate = nullptr;
    // Passing the previous hit as the child to search after moves the search on by one window, and
    // the null start begins at the top. Without it the loop would find the first box again and
    // again.
    while ((candidate = ::FindWindowExW(nullptr, candidate, L"MsgBox", nullptr)) != nullptr) {
      if (candidate != mine)
        others.push_back(candidate);
    }
    return others;
  }

  // This is the folder held in memory, while SavedSettings reads the file on disk. The tests check
  // both, since one can change without the other.
  std::wstring StoredPath() { return store_.GetEnvConfig().gamePath; }

  std::string SavedSettings() { return test::ReadFileContent(dir_.Join(L"save\\EnvConfig.json")); }

  // The shown message box owned by `owner` (other processes may show theirs
  // meanwhile); null when none came.
  HWND OwnedMsgBox(HWND owner, DWORD guard_ms = test::kGuardMs) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
          HWND candidate = nullptr;
          while ((candidate = ::FindWindowExW(nullptr, candidate, L"MsgBox", nullptr)) != nullptr) {
            // Class name alone is not enough: the owner ties the box to this window, and the
            // visibility test skips a box that is created but not yet shown.
            if (::GetWindow(candidate, GW_OWNER) == owner && ::IsWindowVisible(candidate)) {
              found = candidate;
              return true;
            }
          }
          return false;
        },
        guard_ms);
    return found;
  }

  // Ends the window with Escape and waits until it is gone.
  void Dismiss(HWND form) {
    ::PostMessageW(form, WM_KEYDOWN, VK_ESCAPE, 0);
    // A posted message returns before it is handled, so this wait is what lets a caller open the
    // next window or read the final state.
    EXPECT_TRUE(WaitGone(form));
  }
};

TEST_F(SetupPathFormTest, ShowsTheStoredFolderAndColoursTheFreeSpaceAtItsEdge) {
  struct Case {
    // The colour follows the exact byte count, not the rounded text. 4294967296 bytes is exactly 4
    // GiB and is enough; one byte less still reads 4.00G but turns red.
    unsigned long long free_bytes;
    const wchar_t* free_text;
    const wchar_t* color;
  } cases[] = {
      {4294967296ull, L"Available disk space:  4.00G", L"graya2"},
      {4294967295ull, L"Available disk space:  4.00G", L"red"},
      {700ull << 20, L"Available disk space: 700.00M", L"red"},
  };
  for (const Case& c : cases) {
    // Set before the window opens, because the label is checked as first shown and nothing here
    // asks for a new measurement.
    free_bytes_ = c.free_bytes;
    HWND form = Open();
    ASSERT_NE(nullptr, form);
    ASSERT_EQ(form, WaitForBox(L"SetupPathForm"));
    EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", LabelText(form, L"text_set_path"));
    // The figure is fixed, with the blank of its five-wide field.
    EXPECT_EQ(L"Required disk space:  4.00G", LabelText(form, L"lable_need_space"));
    EXPECT_EQ(c.free_text, LabelText(form, L"lable_free_space"));
    EXPECT_EQ(c.color, LabelColor(form, L"lable_free_space"));
    Dismiss(form);
  }
  // Showing the stored folder stores and announces nothing.
  EXPECT_EQ(0, test::g_owner_refreshes.load());
  // Checked once after the loop, so a write in any of the three rounds would show up here.
  EXPECT_TRUE(SavedSettings().empty());
}

struct PickCase {
  // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
  // digits or underscores.
  const char* name;
  const wchar_t* picked;
  const wchar_t* stored;
};

class SetupPathFormPick : public SetupPathFormTest, public testing::WithParamInterface<PickCase> {};

TEST_P(SetupPathFormPick, CompletesStoresSavesAndAnnouncesThePickedFolder) {
  const PickCase& c = GetParam();
  BrowserAnswers(c.picked);
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  ASSERT_EQ(form, WaitForBox(L"SetupPathForm"));
  ASSERT_TRUE(ClickNamed(form, "btn_change"));
  // Wait for the call first, then for its end: before the click is handled there is no browser
  // whose end could be awaited.
  ASSERT_TRUE(WaitUntil([&] { return browsed_ == 1; }));
  ASSERT_TRUE(WaitBrowsersDone());
  EXPECT_EQ(c.stored, StoredPath());
  EXPECT_EQ(c.stored, LabelText(form, L"text_set_path"));
  // The announcement may arrive after the store has changed, so it is polled for rather than read
  // once.
  EXPECT_TRUE(WaitUntil([] { return test::g_owner_refreshes.load() == 1; }));
  const std::string saved = SavedSettings();
  // Only the last folder name is searched for, because JSON writes each backslash of the path as
  // two and the plain path would not match.
  EXPECT_NE(std::string::npos, saved.find("Tarnvale Game")) << saved;
  // The folder stays stored when the player then cancels.
  Dismiss(form);
  EXPECT_EQ(c.stored, StoredPath());
  // Comparing the whole list also proves that the window answered just once.
  EXPECT_EQ(std::vector<std::string>{"form=0"}, answers_.lines());
}

// The separator is added only where it is lacking: "D:\Games" gains one before the game's folder
// name, while "D:\" and "D:\Documents\" already end in theirs.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    SetupPathFormPick,
    testing::Values(PickCase{"DriveRoot", L"D:\\", L"D:\\Tarnvale Game"},
                    PickCase{"Folder", L"D:\\Games", L"D:\\Games\\Tarnvale Game"},
                    PickCase{"FolderWithSeparator", L"D:\\Documents\\",
                             L"D:\\Documents\\Tarnvale Game"}),
    [](const testing::TestParamInfo<PickCase>& info) { return info.param.name; });

struct RefusedCase {
  const char* name;
  // An owning string, since the long paths are built at run time and a bare pointer into them
  // would dangle.
  std::wstring picked;
  const wchar_t* notice;
  // "EnvConfig.json" exists and is read-only: the folder cannot be saved.
  bool read_only_settings = false;
};

class SetupPathFormRefused : public SetupPathFormTest,
                             public testing::WithParamInterface<RefusedCase> {};

TEST_P(SetupPathFormRefused, ShowTheNoticeAndKeepTheOldFolder) {
  const std::wstring file = dir_.Join(L"save\\EnvConfig.json");
  if (GetParam().read_only_settings) {
    // The file has to exist before it can be made read-only, so the settings are saved once first.
    ASSERT_TRUE(store_.SaveEnvConfig());
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  }
  // Read after that first save, so the later comparison holds whether or not a file was there.
  const std::string before = SavedSettings();
  BrowserAnswers(GetParam().picked);
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  ASSERT_EQ(form, WaitForBox(L"SetupPathForm"));
  ASSERT_TRUE(ClickNamed(form, "btn_change"));
  HWND notice = OwnedMsgBox(form);
  ASSERT_NE(nullptr, notice);
  // The other boxes are passed along so that one shown by another process is not taken for this
  // notice.
  ASSERT_EQ(notice, WaitForBox(L"MsgBox", OtherMsgBoxes(notice)));
  ASSERT_TRUE(OnBox(notice, [](ui::Window* box) {
    auto* content = dynamic_cast<ui::Label*>(box->FindControlByName(L"content"));
    // A fatal check inside the lambda leaves only the lambda, but it keeps the next line from
    // using a null label.
    ASSERT_NE(nullptr, content);
    EXPECT_EQ(GetParam().notice, content->GetText());
  }));
  // In the read-only case the save fails, so the old folder must be back in memory as well as on
  // disk.
  EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", StoredPath());
  EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", LabelText(form, L"text_set_path"));
  EXPECT_EQ(0, test::g_owner_refreshes.load());
  EXPECT_EQ(before, SavedSettings());
  ::PostMessageW(notice, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitGone(notice));
  Dismiss(form);
  // The notice's close gave back only its own hold on the install window.
  EXPECT_TRUE(::IsWindowEnabled(owner_));
}

// MAX_PATH is 260 and counts the closing null, so 259 characters fit. The completed name adds 14:
// 3 + 243 + 14 is 260, just too long, and 3 + 250 + 14 is 267. Both picked folders would fit by
// themselves, so it is the completed path that is measured.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    SetupPathFormRefused,
    testing::Values(RefusedCase{"NetworkPath", L"\\\\fileserver\\games",
                                L"The available disk space could not be determined."},
                    // Refused as a folder, not as a drive that cannot be measured.
                    RefusedCase{"OverTheSystemLimit", L"D:\\" + std::wstring(MAX_PATH - 10, L'a'),
                                L"The path of the selected folder is too long. Please select a "
                                L"folder with a shorter path."},
                    RefusedCase{"AtTheSystemLimit", L"D:\\" + std::wstring(MAX_PATH - 17, L'a'),
                                L"The path of the selected folder is too long. Please select a "
                                L"folder with a shorter path."},
                    RefusedCase{"SettingsNotSaved", L"D:\\Games",
                                L"The settings could not be saved. Your previous settings are "
                                L"still in use.",
                                true}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(SetupPathFormTest, ACancelledBrowserChangesNothing) {
  BrowserAnswers(L"");
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  ASSERT_EQ(form, WaitForBox(L"SetupPathForm"));
  ASSERT_TRUE(ClickNamed(form, "btn_change"));
  ASSERT_TRUE(WaitUntil([&] { return browsed_ == 1; }));
  ASSERT_TRUE(WaitBrowsersDone());
  EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", StoredPath());
  EXPECT_EQ(0, test::g_owner_refreshes.load());
  // No box is expected, so the default guard would be waited out in full on every passing run;
  // zero avoids that.
  EXPECT_EQ(nullptr, OwnedMsgBox(form, 0));
  Dismiss(form);
}

// The browser is held open until the signal, which fixes the order: browser called, window gone,
// folder returned. The late answer then has no window left to act for.
TEST_F(SetupPathFormTest, AFolderPickedAfterTheWindowClosedIsDropped) {
  BrowserAnswers(L"D:\\Games", true);
  HWND form = Open();
  ASSERT_NE(nullptr, form);
  ASSERT_EQ(form, WaitForBox(L"SetupPathForm"));
  ASSERT_TRUE(ClickNamed(form, "btn_change"));
  ASSERT_TRUE(WaitUntil([&] { return browsed_ == 1; }));
  Dismiss(form);
  release_browser_.Signal();
  // Without this wait the checks below could pass simply because the late answer had not arrived
  // yet.
  ASSERT_TRUE(WaitBrowsersDone());
  EXPECT_EQ(L"C:\\Launcher\\Tarnvale Game", StoredPath());
  EXPECT_EQ(0, test::g_owner_refreshes.load());
}

struct AnswerCase {
  const char* name;
  // The control name is needed for clicks only; the keyboard and system inputs leave it null.
  test::FormInput input;
  const char* answer;
};

class SetupPathFormAnswers : public SetupPathFormTest,
                             public testing::WithParamInterface<AnswerCase> {};

TEST_P(SetupPathFormAnswers, ReachTheOpenerOnThreadZeroAfterTheOwnerCameBack) {
  const AnswerCase& c = GetParam();
  // Opens the window itself instead of through Open, because the answer has to go to RecordAnswer
  // for ExpectOneAnswer to judge it.
  HWND form = OnUi([&] {
    auto* window = new SetupPathForm(&store_);
    window->SetResultCallback(RecordAnswer("form"));
    return window->ShowModal(owner_) ? window->GetHWND() : nullptr;
  });
  ASSERT_NE(nullptr, form);
  ExpectOneAnswer(form, L"SetupPathForm", c.input, c.answer);
}

// Only the OK button and Enter answer 1; the close button, Escape and a system close all answer 0.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    SetupPathFormAnswers,
    testing::Values(AnswerCase{"ClickOk", {test::FormInput::kClick, "btn_ok"}, "form=1"},
                    AnswerCase{"Enter", {test::FormInput::kEnter, nullptr}, "form=1"},
                    AnswerCase{"ClickClose", {test::FormInput::kClick, "btn_close"}, "form=0"},
                    AnswerCase{"Escape", {test::FormInput::kEscape, nullptr}, "form=0"},
                    AnswerCase{"SystemClose", {test::FormInput::kSystemClose, nullptr}, "form=0"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

}  // namespace
