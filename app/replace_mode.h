// The replacement run of the self-update: a temporary copy of the launcher,
// started with "replace NEW TARGET RESTART", waits until the old launcher has
// let go of its executable, copies the new executable over it, applies the
// update lists (waiting as well for listed files still in use), starts the
// restart target and deletes itself.
//
// Runs on the process's only thread, with no window and without the
// single-instance guard. Stateless.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The old launcher may still be ending when the copy starts, so the copy is
// tried again every 500 ms for up to 60 s.
constexpr int kReplaceCopyRetryMs = 500;
constexpr int kReplaceCopyAttempts = 1 + 60000 / kReplaceCopyRetryMs;

// Copies `from` over `to` (overwriting), at most `attempts` times, calling
// `wait` between two attempts. True once a copy has succeeded.
bool CopyFileWithRetries(const std::wstring& from,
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
// start afterwards (may be empty). A failed copy is not reported: the lists
// are applied and the restart happens anyway. The caller then deletes the copy
// and ends the process (SysUtil::SelfDelete).
void RunReplaceMode(const std::vector<std::wstring>& arguments);
