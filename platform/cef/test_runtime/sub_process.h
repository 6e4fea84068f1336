// The test runtime's render sub-process as a process of its own: the helper
// executable the settings name (browser_subprocess_path, ".\cef\cef_helper.exe"
// for the launcher), started the way a runtime starts its render process.
//
// Browser side (SubProcess): started on the runtime's render thread when the
// render process is first needed, with "--type=renderer", the browser
// process's id and a channel number on its command line; it is ready once
// the helper has signalled the channel's "ready" event. Stop signals the
// channel's "quit" event and waits for the helper to end (bounded; it is
// killed after that), so shutting the runtime down leaves no helper behind.
// Owned by the runtime's core; Start and Stop run on one thread at a time.
//
// Helper side (RunSubProcess): what CefExecuteProcess does in a process
// started that way: signal "ready", then wait for "quit" or for the browser
// process to end.
#pragma once

#include <windows.h>

#include <string>

namespace cef_test {

class SubProcess {
 public:
  SubProcess() = default;
  ~SubProcess();
  SubProcess(const SubProcess&) = delete;
  SubProcess& operator=(const SubProcess&) = delete;

  // Starts `path` (relative paths from the working directory, as the runtime
  // resolves its settings) and waits until it is ready. False, with the
  // reason in `error`, when it cannot be started or ends before it is ready.
  bool Start(const std::wstring& path, std::string* error);
  // Ends a started helper; its exit code, or -1 when none was running.
  int Stop();

  bool running() const { return process_ != nullptr; }
  DWORD pid() const { return pid_; }
  const std::wstring& command_line() const { return command_line_; }

 private:
  HANDLE process_ = nullptr;
  HANDLE ready_ = nullptr;
  HANDLE quit_ = nullptr;
  DWORD pid_ = 0;
  std::wstring command_line_;
};

// The process type of this process's command line ("renderer" for
// "--type=renderer"); empty for the browser process.
std::wstring ProcessTypeOfThisProcess();

// The helper's side, in a process started by SubProcess::Start: its exit
// code (0 when told to quit or when the browser process ended, 1 for a
// command line without a channel).
int RunSubProcess();

}  // namespace cef_test
