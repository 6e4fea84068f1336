#include "app/util/str_util.h"

#include <gtest/gtest.h>

namespace StrUtil {
namespace {

struct SplitCase {
  const char* text;
  const char* delimiters;
  std::vector<std::string> parts;
};

TEST(StrUtil, Split) {
  const SplitCase cases[] = {
      {"1_2_3", "_", {"1", "2", "3"}},
      {"1__3", "_", {"1", "", "3"}},  // empty parts between delimiters stay
      {"1_2_", "_", {"1", "2"}},      // but none after a final delimiter
      {"_1", "_", {"", "1"}},
      {"_", "_", {""}},
      {"123", "_", {"123"}},
      {"", "_", {}},
      {"1_2", "", {}},
      // Each character of the set is a delimiter on its own; no text is skipped.
      {"a,b;c", ",;", {"a", "b", "c"}},
      {"a,;b", ",;", {"a", "", "b"}},
  };
  for (const SplitCase& c : cases) {
    std::vector<std::string> parts = {"stale"};
    EXPECT_EQ(static_cast<int>(c.parts.size()), SplitA(c.text, c.delimiters, &parts)) << c.text;
    EXPECT_EQ(c.parts, parts) << c.text;
  }
}

TEST(StrUtil, SplitWide) {
  std::vector<std::wstring> parts;
  EXPECT_EQ(2, Split(L"10080_2_", L"_", &parts));
  EXPECT_EQ((std::vector<std::wstring>{L"10080", L"2"}), parts);
  EXPECT_EQ(3, Split(L"\u00e9_\u4e2d_x", L"_", &parts));
  EXPECT_EQ(L"\u4e2d", parts[1]);
}

}  // namespace
}  // namespace StrUtil
