// printf-style formatting behind the texts the JavaScript handler throws.
#include "browser/string_printf.h"

#include <string>

#include "gtest/gtest.h"

namespace pux_comp {
namespace {

void Append(std::string* out, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
void Append(std::string* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StringAppendV(out, format, args);
  va_end(args);
}

TEST(StringPrintf, FormatsAcrossTheBufferSizes) {
  EXPECT_EQ("Failed to call function open.", StringPrintf("Failed to call function %s.", "open"));
  EXPECT_EQ("", StringPrintf("%s", ""));
  // 1023 bytes fit the first buffer with its terminator, 1024 do not; 5000
  // bytes need the 8192-byte one.
  for (size_t length : {1023u, 1024u, 2047u, 2048u, 5000u, 70000u}) {
    const std::string text(length, 'x');
    EXPECT_EQ(text, StringPrintf("%s", text.c_str())) << length;
  }
}

TEST(StringPrintf, AppendsToWhatIsThere) {
  std::string out = "head:";
  const std::string body(5000, 'b');
  Append(&out, "%s|%d", body.c_str(), 42);
  EXPECT_EQ("head:" + body + "|42", out);
}

TEST(StringPrintf, LeavesTheStringAloneWhenTheTextIsTooLong) {
  // 32 MiB of output needs a buffer beyond the largest one tried.
  std::string out = "kept";
  Append(&out, "%33554432s", "");
  EXPECT_EQ("kept", out);
  // Just below the limit the text is appended whole.
  Append(&out, "%33554430s", "");
  EXPECT_EQ(4u + 33554430u, out.size());
}

}  // namespace
}  // namespace pux_comp
