#include "browser/string_printf.h"

#include <cstdio>
#include <memory>

namespace pux_comp {
namespace {

constexpr size_t kStackBufferSize = 1024;
// Beyond this the text is refused rather than grown further.
constexpr size_t kMaxBufferSize = 32 * 1024 * 1024;

// vsnprintf into `buffer`; true and `*length` when the whole text fit. Each
// attempt formats from its own copy of the argument list.
bool FormatInto(char* buffer, size_t size, const char* format, va_list args, int* length) {
  va_list copy;
  va_copy(copy, args);
  *length = std::vsnprintf(buffer, size, format, copy);
  va_end(copy);
  return *length >= 0 && static_cast<size_t>(*length) < size;
}

}  // namespace

std::string StringPrintf(const char* format, ...) {
  std::string result;
  va_list args;
  va_start(args, format);
  StringAppendV(&result, format, args);
  va_end(args);
  return result;
}

void StringAppendV(std::string* out, const char* format, va_list args) {
  char stack_buffer[kStackBufferSize];
  int length = 0;
  if (FormatInto(stack_buffer, sizeof(stack_buffer), format, args, &length)) {
    out->append(stack_buffer, static_cast<size_t>(length));
    return;
  }
  // vsnprintf reports the length the whole text needs, and an error does not
  // go away with a bigger buffer: go straight to the first doubled size that
  // holds the text instead of formatting into every size on the way.
  if (length < 0)
    return;
  size_t size = kStackBufferSize * 2;
  while (size <= static_cast<size_t>(length))
    size *= 2;
  if (size > kMaxBufferSize)
    return;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (buffer && FormatInto(buffer.get(), size, format, args, &length))
    out->append(buffer.get(), static_cast<size_t>(length));
}

}  // namespace pux_comp
