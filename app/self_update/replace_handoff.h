// The meeting point of the replacement run and a start of launcher.exe in the
// same folder while that run is under way.
//
// While the replacement copy has not yet moved the new executable in place, a
// launcher started from launcher.exe would hold the old executable open and
// make the move wait (and finally give up). Such a start instead hands itself
// over: it asks the run to start the launcher when it is done and ends at
// once. Once the run has passed the point where it decides on its restart, a
// start goes on as usual (the run no longer needs the executable).
//
// The two sides meet through two named manual-reset events per launcher
// folder: "start wanted" (set by a start) and "closing" (set by the run before
// it decides). Each side sets its own event and then reads the other's, so at
// least one of them sees the other: either the run restarts the launcher, or
// the start goes on itself (both may happen; the second launcher then finds
// the first through the single-instance guard). The events live only as long
// as a process holds them: a run that was ended leaves nothing behind.
//
// ReplaceRunMarker is owned by the replacement run on its only thread;
// HandStartToReplacementRun is called by a normal start before anything else.
#pragma once

#include <string>

#include "base/scoped_win_handle.h"

namespace ReplaceHandoff {

// The name of one of the folder's events: `prefix` followed by a digest of
// the folder's path (case-insensitive, with or without a trailing "\").
std::wstring EventName(const wchar_t* prefix, const std::wstring& folder);

}  // namespace ReplaceHandoff

// Held by the replacement run from its start: marks the folder as having a
// run under way.
class ReplaceRunMarker {
 public:
  explicit ReplaceRunMarker(const std::wstring& folder);
  ReplaceRunMarker(const ReplaceRunMarker&) = delete;
  ReplaceRunMarker& operator=(const ReplaceRunMarker&) = delete;

  // Marks the run as closing and tells whether a start asked to be done by
  // the run meanwhile. Called once, before the restart.
  bool CloseAndTakeStartRequest();

 private:
  pbase::ScopedWinHandle start_wanted_;
  pbase::ScopedWinHandle closing_;
};

// True when a replacement run under way in `folder` took over this start: the
// caller then ends without a window. False when there is no run, or it is
// already closing.
bool HandStartToReplacementRun(const std::wstring& folder);

// True while a replacement run holds its marker for `folder`.
bool ReplacementRunUnderWay(const std::wstring& folder);
