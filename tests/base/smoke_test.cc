/*
 * Checks that basic Win32 module and window calls succeed in the test process.
 */
#include <windows.h>

#include <gtest/gtest.h>

TEST(Smoke, RunsOnWindows) {
  wchar_t path[MAX_PATH];
  EXPECT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  EXPECT_NE(nullptr, CreateWindowExW(0, L"STATIC", L"x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
}
