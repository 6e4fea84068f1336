// Downloads the files of a manifest through the launcher's DownloadManager,
// pumped every 2 ms like the worker thread's tick, and reports the time and
// the process's peak memory.
//   tvl_dlbench BASE_URL MANIFEST OUT_FOLDER
// MANIFEST: one "relative/path size md5" per line ("-" for no MD5). Prints
//   queue_seconds=<s> first_request_seconds=<s> seconds=<s> bytes=<n> files=<n>
//   peak_working_set=<bytes> peak_private=<bytes>
// (first_request_seconds: from the start until the end of the first pump
// step that has sent a request.)
// Exit status 1 when any file fails.
#include <windows.h>

#include <psapi.h>
#include <stdio.h>

#include <fstream>
#include <string>
#include <vector>

#include "update/download/download_manager.h"

namespace {

int g_done = 0;
int g_failed = 0;

void OnFileDone(int32_t, int32_t code, std::string path, std::string message) {
  ++g_done;
  if (code != 0) {
    ++g_failed;
    fprintf(stderr, "%s: %d %s\n", path.c_str(), code, message.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: tvl_dlbench BASE_URL MANIFEST OUT_FOLDER\n");
    return 2;
  }
  struct Entry {
    std::string path;
    int32_t size;
    std::string md5;
  };
  std::vector<Entry> entries;
  std::ifstream manifest(argv[2]);
  Entry entry;
  int64_t total = 0;
  while (manifest >> entry.path >> entry.size >> entry.md5) {
    entries.push_back(entry);
    total += entry.size;
  }
  if (entries.empty()) {
    fprintf(stderr, "empty manifest\n");
    return 2;
  }
  std::string out = argv[3];
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.SetTraceLogPathForTesting(out + "\\dltrace.log");
  manager.Init();
  manager.SetActiveUrls({argv[1]});

  LARGE_INTEGER frequency;
  LARGE_INTEGER start;
  LARGE_INTEGER end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  manager.CancelAll(0);
  for (const Entry& e : entries) {
    std::string local = out + "\\" + e.path;
    for (char& c : local) {
      if (c == '/')
        c = '\\';
    }
    manager.DownloadFile(e.path, local, e.md5 == "-" ? std::string() : e.md5, e.size, &OnFileDone,
                         0);
  }
  manager.set_total_bytes(total);
  manager.StartStatsClock();
  LARGE_INTEGER queued;
  ::QueryPerformanceCounter(&queued);
  LARGE_INTEGER first_request = {};
  while (g_done < static_cast<int>(entries.size())) {
    manager.Poll();
    if (first_request.QuadPart == 0 && (manager.runningTaskCount() > 0 || g_done > 0))
      ::QueryPerformanceCounter(&first_request);
    ::Sleep(2);
  }
  ::QueryPerformanceCounter(&end);
  manager.Shutdown();

  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof(memory);
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof(memory));
  double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
  printf("queue_seconds=%.3f ",
         static_cast<double>(queued.QuadPart - start.QuadPart) / frequency.QuadPart);
  printf("first_request_seconds=%.3f ",
         static_cast<double>(first_request.QuadPart - start.QuadPart) / frequency.QuadPart);
  printf("seconds=%.3f bytes=%lld files=%d peak_working_set=%llu peak_private=%llu\n", seconds,
         static_cast<long long>(total), static_cast<int>(entries.size()),
         static_cast<unsigned long long>(memory.PeakWorkingSetSize),
         static_cast<unsigned long long>(memory.PeakPagefileUsage));
  return g_failed ? 1 : 0;
}
