// Which installed files already hold the bytes an update map expects of them,
// decided a slice of reading at a time, so that a check of large files never
// holds up the worker's tick (the downloads, a pause, the exit) for longer
// than its slice.
//
// Owned by the state that runs it (DownloadFilesState), thread 1 only. It
// holds at most one open file, read-only and shared, between two steps.
#pragma once

#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/util/md5.h"
#include "app/version_map.h"
#include "base/scoped_win_handle.h"

class TargetCheck {
 public:
  struct Verdict {
    std::string key;  // as given to Add
    bool inPlace = false;
  };

  TargetCheck();
  ~TargetCheck();
  TargetCheck(const TargetCheck&) = delete;
  TargetCheck& operator=(const TargetCheck&) = delete;

  // Queues the file `file` to be compared with `expected`; `key` names it in
  // the verdict.
  void Add(const std::string& key, const std::wstring& file, const VersionFileInfo& expected);

  // Reads for about `slice_ms` milliseconds (at least one piece) and appends
  // a verdict for every file decided meanwhile. A file of another size, or
  // one that cannot be read, is not in place; only a file of the expected
  // size is read.
  void Step(uint32_t slice_ms, std::vector<Verdict>* verdicts);

  bool done() const { return items_.empty(); }
  // Bytes of the files queued so far, and of those decided or read.
  int64_t totalBytes() const { return totalBytes_; }
  int64_t checkedBytes() const { return checkedBytes_; }
  // 0 to 100.
  int percent() const;

 private:
  struct Item {
    std::string key;
    std::wstring file;
    VersionFileInfo expected;
  };

  // Opens the first queued file when its size is the expected one; false
  // when it is decided without reading.
  bool OpenFirst();
  void Decide(bool in_place, std::vector<Verdict>* verdicts);

  std::deque<Item> items_;
  pbase::ScopedWinHandle file_;
  MD5 digest_;
  int64_t hashed_ = 0;
  std::unique_ptr<char[]> piece_;
  int64_t totalBytes_ = 0;
  int64_t checkedBytes_ = 0;
  // checkedBytes_ before the reads of the open file.
  int64_t checkedBefore_ = 0;
};
