// The result callbacks of the download manager: plain functions that get
// their integer user data back unchanged. Strings are passed by value; the
// bytes of a reply are valid only during the call.
#pragma once

#include <stdint.h>

#include <string>

using FileDoneCallback = void (*)(int32_t user_data,
                                  int32_t code,
                                  std::string path,
                                  std::string message);
using RequestDoneCallback = void (*)(int32_t user_data,
                                     int32_t code,
                                     std::string url,
                                     const char* data,
                                     int32_t size,
                                     std::string message);
using ProbeDoneCallback =
    void (*)(int32_t user_data, int32_t code, std::string url, bool exists, std::string message);
