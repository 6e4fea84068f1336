// The install-folder and pre-download windows' arithmetic without a window:
// how a picked folder becomes the game folder and when it is refused, the
// size texts, the free-space colour's edge, and where the popup goes.
#include <windows.h>

#include <string>

#include "forms/dialogs/install_folder_rules.h"
#include "forms/dialogs/popup_placement.h"
#include "forms/dialogs/size_text.h"
#include "gtest/gtest.h"

namespace {

TEST(InstallFolderRules, CompleteAppendsTheGameFolderOnce) {
  struct Case {
    const wchar_t* picked;
    const wchar_t* completed;
  } cases[] = {
      {L"D:\\", L"D:\\Tarnvale Game"},
      {L"D:", L"D:\\Tarnvale Game"},
      {L"D:\\Games", L"D:\\Games\\Tarnvale Game"},
      // The browser's "Documents" with OK: one separator, never two.
      {L"C:\\users\\root\\Documents\\", L"C:\\users\\root\\Documents\\Tarnvale Game"},
      {L"C:\\users\\root\\Documents", L"C:\\users\\root\\Documents\\Tarnvale Game"},
      {L"\\\\fileserver\\games", L"\\\\fileserver\\games\\Tarnvale Game"},
      {L"\\\\fileserver\\games\\", L"\\\\fileserver\\games\\Tarnvale Game"},
      {L"C:\\Program Files\\Tarnvale", L"C:\\Program Files\\Tarnvale\\Tarnvale Game"},
      // Any script, as the shell returns it.
      {L"E:\\\x0623\x0644\x0639\x0627\x0628", L"E:\\\x0623\x0644\x0639\x0627\x0628\\Tarnvale Game"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.completed, InstallFolder::Complete(c.picked)) << std::wstring(c.picked).size();
}

TEST(InstallFolderRules, AFolderTheSystemCannotHoldIsRefusedNotCut) {
  // The shell hands back at most MAX_PATH - 1 characters; completing such a
  // folder goes past the limit, and the whole path is kept to be refused.
  const std::wstring picked = L"D:\\" + std::wstring(MAX_PATH - 4, L'a');
  const std::wstring completed = InstallFolder::Complete(picked);
  EXPECT_EQ(picked + L"\\Tarnvale Game", completed);
  EXPECT_TRUE(InstallFolder::IsTooLong(completed));
  EXPECT_FALSE(InstallFolder::IsTooLong(std::wstring(MAX_PATH - 1, L'a')));
  EXPECT_TRUE(InstallFolder::IsTooLong(std::wstring(MAX_PATH, L'a')));
}

TEST(InstallFolderRules, FreeSpaceIsRedBelowTheFourGibibytesShown) {
  EXPECT_STREQ(L"graya2", InstallFolder::FreeSpaceColor(4294967296ull));
  EXPECT_STREQ(L"red", InstallFolder::FreeSpaceColor(4294967295ull));
  EXPECT_STREQ(L"red", InstallFolder::FreeSpaceColor(0));
}

TEST(DialogSizeText, UsesTheLargestUnitReachedWithFiveWideFigures) {
  struct Case {
    unsigned long long bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L" 0.00KB"},
      {1023, L" 1.00KB"},
      {(1ull << 20) - 1, L"1024.00KB"},
      {1ull << 20, L" 1.00M"},
      {1536ull << 10, L" 1.50M"},
      {(1ull << 30) - 1, L"1024.00M"},
      {4294967296ull, L" 4.00G"},
      {4294967295ull, L" 4.00G"},
      {123ull << 30, L"123.00G"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, DialogText::SizeText(c.bytes)) << c.bytes;
}

TEST(PopupPlacement, SitsAboveTheAreaRightAlignedAndInsideTheWorkArea) {
  const RECT work = {0, 0, 1024, 738};
  struct Case {
    const char* name;
    RECT main;
    int anchor_top;
    POINT at;
  } cases[] = {
      // right - w - gap, top + anchor - gap - h.
      {"Middle", {100, 100, 1000, 700}, 400, {677, 283}},
      // Near the top: y stops at the work area's top instead of going above.
      {"NearTop", {100, 0, 1000, 600}, 50, {677, 0}},
      // Narrower than the popup at the left edge: x stops at the left.
      {"NarrowLeft", {0, 200, 200, 800}, 400, {0, 383}},
      // Hanging over the right and bottom edges: pulled back inside.
      {"OffRightBottom", {500, 600, 1400, 1200}, 500, {706, 526}},
  };
  for (const Case& c : cases) {
    const POINT at = PopupPlacement::Place(c.main, c.anchor_top, 318, 212, 5, work);
    EXPECT_EQ(c.at.x, at.x) << c.name;
    EXPECT_EQ(c.at.y, at.y) << c.name;
  }
  // A monitor left of the primary one has negative coordinates.
  const RECT left_monitor = {-1280, 0, 0, 1000};
  const POINT at = PopupPlacement::Place({-1280, 0, -1000, 600}, 50, 318, 212, 5, left_monitor);
  EXPECT_EQ(-1280, at.x);
  EXPECT_EQ(0, at.y);
}

TEST(PopupPlacement, GapFollowsTheDisplayScaleOnlyWhenDpiAware) {
  EXPECT_EQ(5, PopupPlacement::Gap(false, 150));
  EXPECT_EQ(5, PopupPlacement::Gap(true, 100));
  EXPECT_EQ(8, PopupPlacement::Gap(true, 150));
  EXPECT_EQ(10, PopupPlacement::Gap(true, 200));
}

}  // namespace
