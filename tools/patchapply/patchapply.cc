// Command-line front end of the patch applier, for benchmarks and manual
// checks: applies one patch file and reports the result, the time the apply
// took and the process's peak memory.
//
//   patchapply [--in-memory] OLD NEW PATCH
//
// Paths reach the applier in their wide form. Exit code 0 when the new file
// was written.

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cwchar>

#include "update/patch/binpatch.h"

int wmain(int argc, wchar_t** argv) {
  bool in_memory = argc > 1 && std::wcscmp(argv[1], L"--in-memory") == 0;
  int first = in_memory ? 2 : 1;
  if (argc - first != 3) {
    std::fprintf(stderr, "usage: patchapply [--in-memory] OLD NEW PATCH\n");
    return 2;
  }
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  int code = 0;
  int result =
      in_memory
          ? binpatch::ApplyPatchInMemoryW(argv[first], argv[first + 1], argv[first + 2])
          : binpatch::ApplyPatchStreamingW(argv[first], argv[first + 1], argv[first + 2], &code);
  QueryPerformanceCounter(&end);
  std::fflush(stdout);

  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  std::printf("result=%d code=%d seconds=%.3f peak_working_set=%llu peak_pagefile=%llu\n", result,
              code, static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart,
              static_cast<unsigned long long>(counters.PeakWorkingSetSize),
              static_cast<unsigned long long>(counters.PeakPagefileUsage));
  return result == 0 ? 0 : 1;
}
