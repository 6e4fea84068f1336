// The replacement run of the self-update: a temporary copy of the launcher,
// started with "replace NEW TARGET RESTART", waits until the old launcher has
// let go of its executable, puts the new executable in its place, applies the
// update lists (waiting as well for listed files still in use), starts the
// restart target and deletes itself.
//
// The run may be ended at any moment (a crash, a power cut). The executable is
// therefore never written in place: the new one is written beside it as a
// temporary file, flushed, and moved over it in one step, so launcher.exe is
// always a whole executable, old or new. A run that was ended leaves the new
// executable in the update folder, and the next run finishes the job.
//
// Runs on the process's only thread, with no window and without the
// single-instance guard. Stateless apart from the folder's run marker (see
// replace_handoff.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

// The old launcher may still be ending when the run starts, so the move is
// tried again every 500 ms for up to 60 s; once the old launcher has ended,
// for a few seconds more only (replace_wait.h).
constexpr int kReplaceCopyRetryMs = 500;
constexpr int kReplaceCopyAttempts = 1 + 60000 / kReplaceCopyRetryMs;

// The moments of a run at which a test can end it as a kill would, or hold
// it while the old launcher is killed: only in the tests' own build of the
// launcher, which sets a step hook (replace_test_hooks.h). The launcher
// players get sets none, so a step is nothing there.
enum class ReplaceStep : int {
  kStarted = 1,        // marker held, nothing written
  kCopyPartlyWritten,  // the temporary executable holds part of the new one
  kCopyWritten,        // the temporary executable is complete and flushed
  kMoved,              // launcher.exe is the new executable
  kSourceDeleted,      // the update folder's copy is gone
  kListsApplied,       // the update lists were applied
  kRestarted,          // the restart target was started
  // Not a step: any wait of the run while the old launcher still runs.
  kWaitingForOldLauncher,
};
constexpr int kReplaceStepCount = 7;
constexpr unsigned kReplaceEndedExitCode = 77;

// What the run does at each step besides its work; null (the default) for
// nothing. Set once, before the run, by the tests' build of the launcher.
using ReplaceStepHook = void (*)(ReplaceStep step);
void SetReplaceStepHook(ReplaceStepHook hook);

// Calls the step hook, when one is set, with `step`.
void ReachReplaceStep(ReplaceStep step);

// Puts the content of `from` in place of `to`: writes it to `to`'s temporary
// file (FileUtil::TemporaryPathFor) beside it, flushes it, and moves it over
// `to` with write-through. At most `attempts` tries, calling `wait` between
// two; a try fails while `to` is in use. True once the move has succeeded;
// otherwise `to` keeps its old content and the temporary file is removed.
bool ReplaceExecutableWithRetries(const std::wstring& from,
                                  const std::wstring& to,
                                  int attempts,
                                  const std::function<void()>& wait);

// The copies of the update lists in the replacement run. Without a new
// executable nothing waits for the old launcher to end before the lists are
// applied, so its browser runtime and fonts may still be in use: a copy whose
// destination is in use (a sharing or lock violation) is tried again every
// `wait`, within one budget of `waits` shared by all copies of the run. Any
// other failure (a missing source, say) ends that copy at once.
class InUseRetryCopier {
 public:
  InUseRetryCopier(int waits, std::function<void()> wait);

  bool Copy(const std::wstring& from, const std::wstring& to);
  int waits_left() const { return waits_left_; }

 private:
  int waits_left_;
  std::function<void()> wait_;
};

// Runs the mode with its three arguments: the new executable, the executable
// to replace (both empty when only the lists are applied) and the program to
// start afterwards (may be empty). A failed replacement is not reported: the
// lists are applied and the restart happens anyway. Once the new executable is
// in place its copy in the update folder is deleted. When a start of the
// launcher handed itself over to this run meanwhile, the launcher is started
// even without a restart target. The caller then deletes the copy and ends
// the process (SysUtil::SelfDelete).
void RunReplaceMode(const std::vector<std::wstring>& arguments);
