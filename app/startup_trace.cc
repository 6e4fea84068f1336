/*
 * Builds one Trace object on first use, which reads its file path from the environment once and
 * holds the step list and the lock. Record writes to the list and the file, Note to the file
 * alone, and Steps and Clear touch just the list. Holding the lock across both writes keeps
 * recorded steps in the same order in memory and on file.
 */
#include "app/startup_trace.h"

#include <windows.h>

#include "base/critical_section.h"

namespace StartupTrace {
namespace {

struct Trace {
  Trace() {
    DWORD length = ::GetEnvironmentVariableW(L"TVL_STARTUP_TRACE", nullptr, 0);
    if (length > 1) {
      file_path.resize(length);
      DWORD written = ::GetEnvironmentVariableW(L"TVL_STARTUP_TRACE", &file_path[0], length);
      // Success returns fewer characters than `length`, which counted the terminator: 8 against 9
      // for an 8-character path. Otherwise the path is emptied and file output stays off.
      file_path.resize(written < length ? written : 0);
    }
  }

  void AppendToFile(const std::string& line) {
    if (file_path.empty())
      return;
    HANDLE file = ::CreateFileW(file_path.c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return;
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(file);
  }

  pbase::CriticalSection lock;
  std::vector<std::string> steps;
  std::wstring file_path;
};

Trace& GetTrace() {
  static Trace trace;
  return trace;
}

}  // namespace

void Record(const std::string& step) {
  Trace& trace = GetTrace();
  pbase::AutoLock hold(trace.lock);
  trace.steps.push_back(step);
  trace.AppendToFile(step + "\n");
}

void Note(const std::string& step) {
  Trace& trace = GetTrace();
  // The path changes only in the constructor, so it can be tested before locking.
  if (trace.file_path.empty())
    return;
  pbase::AutoLock hold(trace.lock);
  trace.AppendToFile(step + "\n");
}

std::vector<std::string> Steps() {
  Trace& trace = GetTrace();
  pbase::AutoLock hold(trace.lock);
  return trace.steps;
}

void Clear() {
  Trace& trace = GetTrace();
  pbase::AutoLock hold(trace.lock);
  trace.steps.clear();
}

}  // namespace StartupTrace
