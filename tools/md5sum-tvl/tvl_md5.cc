// Prints "<md5>  <file>" for each file, computed exactly as the launcher
// computes file digests. With --time, also prints to stderr the seconds spent
// opening and hashing the files, without the program's own start-up.
//   tvl_md5 [--time] FILE...
// Exit status 1 when any file cannot be hashed.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include <fstream>
#include <string>

#include "app/util/file_md5.h"

namespace {

std::string ToUtf8(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1)
    return std::string();
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], n, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(n - 1));
  return utf8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool timed = false;
  int first = 1;
  if (argc > 1 && wcscmp(argv[1], L"--time") == 0) {
    timed = true;
    first = 2;
  }
  if (first >= argc) {
    fprintf(stderr, "usage: tvl_md5 [--time] FILE...\n");
    return 2;
  }
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  int status = 0;
  for (int i = first; i < argc; ++i) {
    std::ifstream stream(argv[i], std::ios::in | std::ios::binary);
    std::string md5;
    int32_t size = 0;
    if (!stream.is_open() || !FileUtil::StreamMd5(stream, &md5, &size)) {
      fprintf(stderr, "tvl_md5: %s: cannot hash (missing, unreadable or 2 GiB and more)\n",
              ToUtf8(argv[i]).c_str());
      status = 1;
      continue;
    }
    printf("%s  %s\n", md5.c_str(), ToUtf8(argv[i]).c_str());
  }
  QueryPerformanceCounter(&end);
  if (timed) {
    fprintf(stderr, "%.6f\n",
            static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart);
  }
  return status;
}
