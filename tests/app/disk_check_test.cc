// The free-space checks before an install or a game update: the 4 GiB edge,
// which drive is asked and in which order, the box a short drive gets, and a
// drive that cannot be measured.
#include "app/disk_check.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "app/language_text.h"
#include "app/launcher_store.h"
#include "app/util/text_fill.h"
#include "base/module_path.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"

namespace {

using Threads = test::StoreThreads;

TEST(TextFill, ReplacesPlaceholdersAsPlainText) {
  EXPECT_EQ(L"Drive D needs 4.00G, D!",
            DiskCheck::UpdateShortageText(L"Drive {p1} needs{p2}, {p1}!", L"D"));
  EXPECT_EQ(L"no placeholder", DiskCheck::UpdateShortageText(L"no placeholder", L"D"));
  EXPECT_EQ(L"Need 4.00G free", DiskCheck::InstallShortageText(L"Need%ls free"));
  // Only the first directive is filled; "%%" shows as "%" as printf would,
  // and other directives stay as they are instead of reading stray memory.
  EXPECT_EQ(L"100% of 4.00G, %ls %d %n %s %",
            DiskCheck::InstallShortageText(L"100%% of%ls, %ls %d %n %s %"));
  EXPECT_EQ(L"a 4.00G b", DiskCheck::InstallShortageText(L"a%s b"));
  EXPECT_EQ(L"unchanged", DiskCheck::InstallShortageText(L"unchanged"));
  EXPECT_EQ(L"aXbXc", TextFill::ReplaceAll(L"a{}b{}c", L"{}", L"X"));
  EXPECT_EQ(L"{p1}", TextFill::ReplaceAll(L"{p1}", L"", L"X"));
  // The replacement is not searched again.
  EXPECT_EQ(L"{p1}{p1}", TextFill::ReplaceAll(L"{p1}", L"{p1}", L"{p1}{p1}"));
}

TEST(DiskCheck, TheEdgeIsExactlyFourGibibytes) {
  EXPECT_TRUE(DiskCheck::IsEnough(4294967296ull));
  EXPECT_FALSE(DiskCheck::IsEnough(4294967295ull));
  EXPECT_TRUE(DiskCheck::IsEnough(UINT64_MAX));
  EXPECT_FALSE(DiskCheck::IsEnough(0));
}

TEST(DiskCheck, ASharePathCannotBeMeasured) {
  uint64_t free_bytes = 0;
  EXPECT_FALSE(DiskCheck::QuerySystemFreeSpace(L"\\\\server\\share\\Game", &free_bytes));
}

// The store's checks with a stand-in for the drive query: every drive asked is
// recorded, and each gets the free bytes the case gives its letter.
class StoreDiskCheck : public testing::Test {
 protected:
  void SetUp() override {
    LanguageText::SetSource([](const std::wstring& id) {
      if (id == L"STRING_ERROR_NEED_DISKSPACE_R")
        return std::wstring(L"Drive {p1}: needs{p2}");
      if (id == L"STRING_ERROR_NEED_DISKSPACE")
        return std::wstring(L"Needs%ls");
      return std::wstring();
    });
    store_.freeSpaceQuery = [this](const std::wstring& path, uint64_t* free_bytes) {
      pbase::AutoLock hold(lock_);
      asked_.push_back(path);
      auto found = free_by_drive_.find(path.substr(0, 1));
      if (found == free_by_drive_.end())
        return false;
      *free_bytes = found->second;
      return true;
    };
    EnvConfig config = store_.GetEnvConfig();
    config.gamePath = L"D:\\Games\\Tarnvale";
    store_.envConfig = config;
  }
  void TearDown() override { LanguageText::SetSource(nullptr); }

  void SetFree(const std::wstring& drive, uint64_t bytes) { free_by_drive_[drive] = bytes; }
  std::vector<std::wstring> asked() {
    pbase::AutoLock hold(lock_);
    return asked_;
  }
  // The boxes shown once the requests have reached thread 0.
  std::vector<RecordingBox::Record> Boxes() {
    EXPECT_TRUE(threads_.Drain(0));
    EXPECT_TRUE(threads_.Drain(0));
    return threads_.box().records();
  }

  const std::wstring launcher_ = pbase::GetModuleFilePath(nullptr);
  pbase::CriticalSection lock_;
  std::map<std::wstring, uint64_t> free_by_drive_;
  std::vector<std::wstring> asked_;
  LauncherStore store_;
  Threads threads_{&store_, Threads::MainWindow::kPlainWindow};
};

TEST_F(StoreDiskCheck, ExactlyFourGibibytesOnBothDrivesPassesWithoutBox) {
  SetFree(L"D", 4294967296ull);
  SetFree(launcher_.substr(0, 1), 4294967296ull);
  EXPECT_TRUE(store_.CheckUpdateDiskSpace(nullptr));
  EXPECT_EQ((std::vector<std::wstring>{L"D:\\Games\\Tarnvale", launcher_}), asked());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(StoreDiskCheck, OneByteLessStopsAtTheGameDriveWithTheDriveInTheText) {
  SetFree(L"D", 4294967295ull);
  SetFree(launcher_.substr(0, 1), 1ull << 40);
  int answer = -1;
  DWORD answer_thread = 0;
  threads_.box().ScriptAnswers({RecordingBox::kStayOpen});
  EXPECT_FALSE(store_.CheckUpdateDiskSpace([&](int32_t result) {
    answer = result;
    answer_thread = ::GetCurrentThreadId();
  }));
  // The launcher's drive is not looked at once the game's is short.
  EXPECT_EQ((std::vector<std::wstring>{L"D:\\Games\\Tarnvale"}), asked());
  std::vector<RecordingBox::Record> boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ((BoxText{L"STRING_ERROR_NOTICE", true}), boxes[0].msgBox.title);
  EXPECT_EQ((BoxText{L"Drive D: needs 4.00G", false}), boxes[0].msgBox.content);
  EXPECT_EQ(L"STRING_CANCEL", boxes[0].msgBox.cancelButton);
  EXPECT_EQ(L"STRING_DOWNLOAD_CONTINUE", boxes[0].msgBox.confirmButton);
  EXPECT_TRUE(boxes[0].msgBox.buttonsAreIds);
  // The shortage stops the flow as an error does: while it is open and after
  // it, the game button's automatic continue waits for the player.
  EXPECT_EQ(1, store_.msgBoxOpen.load());
  EXPECT_TRUE(store_.msgBoxShown.load());
  ASSERT_TRUE(threads_.RunOn(0, [&] { threads_.box().AnswerOpenBoxes(1); }));
  ASSERT_TRUE(test::WaitUntil([&] { return answer != -1; }));
  EXPECT_EQ(1, answer);
  EXPECT_EQ(threads_.ui_thread_id(), answer_thread);
  EXPECT_EQ(0, store_.msgBoxOpen.load());
  EXPECT_TRUE(store_.msgBoxShown.load());
}

TEST_F(StoreDiskCheck, AShortLauncherDriveIsNamedInItsOwnText) {
  SetFree(L"D", 1ull << 40);
  SetFree(launcher_.substr(0, 1), 0);
  EXPECT_FALSE(store_.CheckUpdateDiskSpace(nullptr));
  std::vector<RecordingBox::Record> boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(L"Drive " + launcher_.substr(0, 1) + L": needs 4.00G", boxes[0].msgBox.content.text);
}

TEST_F(StoreDiskCheck, ADriveThatCannotBeMeasuredShowsTheNoticeAndPasses) {
  // D: is not answered; the launcher's drive has room.
  SetFree(launcher_.substr(0, 1), 1ull << 40);
  EXPECT_TRUE(store_.CheckUpdateDiskSpace(nullptr));
  EXPECT_EQ(2u, asked().size());
  std::vector<RecordingBox::Record> boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ((BoxText{L"STRING_ERROR_INVALID_DISKSPACE", true}), boxes[0].msgBox.content);
  EXPECT_EQ(L"", boxes[0].msgBox.cancelButton);
  EXPECT_EQ(L"STRING_CONFIRM", boxes[0].msgBox.confirmButton);
  EXPECT_TRUE(store_.msgBoxShown.load());
  EXPECT_TRUE(test::WaitUntil([&] { return store_.msgBoxOpen.load() == 0; }));
}

TEST_F(StoreDiskCheck, InstallCheckFillsTheSizeAndOffersOneButton) {
  SetFree(L"D", 100);
  EXPECT_FALSE(store_.CheckInstallDiskSpace(nullptr));
  std::vector<RecordingBox::Record> boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ((BoxText{L"Needs 4.00G", false}), boxes[0].msgBox.content);
  EXPECT_EQ(L"", boxes[0].msgBox.cancelButton);
  EXPECT_EQ(L"STRING_CONFIRM", boxes[0].msgBox.confirmButton);

  SetFree(L"D", 1ull << 33);
  SetFree(launcher_.substr(0, 1), 1ull << 33);
  EXPECT_TRUE(store_.CheckInstallDiskSpace(nullptr));
  EXPECT_EQ(1u, Boxes().size());
}

}  // namespace
