// printf-style formatting into std::string, used for the texts the JavaScript
// handler throws back at a page ("Failed to call function %s.").
//
// Plain functions without state; safe on any thread.
#pragma once

#include <cstdarg>
#include <string>

namespace pux_comp {

// The formatted text. A formatting error, or an output of 32 MiB or more,
// gives an empty string.
std::string StringPrintf(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// Appends the formatted text to `*out`. Tries a 1024-byte stack buffer, then
// heap buffers of 2048, 4096, ... up to 32 MiB; when none holds the whole text
// (or formatting fails) `*out` is left as it was.
void StringAppendV(std::string* out, const char* format, va_list args)
    __attribute__((format(gnu_printf, 2, 0)));

}  // namespace pux_comp
