// What the download manager keeps for each local file with a segment queued,
// running or waiting for its check: one record per file, so that a file
// queued again, finished or dropped loses all of it in one place (Forget,
// Clear) and the next file of that name never finds a stale piece of an
// earlier one. The records are hashed by local file, so that they cost the
// same per file with thousands of files queued; the files whose arrived
// bytes wait for a record (MarkArrived) are listed beside them, so that the
// pump visits only those.
//
// Owned by the DownloadManager; worker thread only.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "update/download/download_segment.h"
#include "update/download/prefix_hasher.h"

struct FileRecord {
  // A file queued as missing that no segment has made yet: its length, and
  // whether its first record (and the file) went to the flusher.
  struct Unmade {
    int32_t size = 0;
    bool handed = false;
  };

  // The digest the file is checked against (empty: none).
  std::string md5;
  // Segments still to fetch. A running task's entry follows its progress
  // byte by byte; the resume file is rewritten from it after a flush, so it
  // never claims bytes that are not on disk.
  std::vector<DownloadSegment> segments;
  // When its resume file was last handed to the flusher, once it was.
  std::optional<uint32_t> flushTick;
  // Since when a segment complete on disk waits for the resume file to show
  // it (FileRecords::MarkArrived). A file whose last bytes arrived is
  // checked only once its whole batch has ended, which a slow transfer
  // beside it may put off for long: should the launcher end meanwhile, the
  // next start must find it complete, not fetch it again.
  std::optional<uint32_t> arrivedSince;
  std::optional<Unmade> unmade;
  // Its digest, computed on the hashing thread while it downloads.
  std::unique_ptr<PrefixHasher> hasher;
};

class FileRecords {
 public:
  // The file's record, null when it has none.
  FileRecord* Find(const std::string& local_file);
  // The file's record, made with `md5` when it has none.
  FileRecord& Get(const std::string& local_file, const std::string& md5);
  // Everything kept for the file goes.
  void Forget(const std::string& local_file);
  void Clear();

  // The file's arrived bytes wait for a record since `tick` (an earlier mark
  // stands); nothing when the file has no record.
  void MarkArrived(const std::string& local_file, uint32_t tick);
  void ClearArrived(const std::string& local_file);
  // The files marked arrived, in no order.
  std::vector<std::string> ArrivedFiles() const;

  // Calls `visit` with each file and its record.
  void ForEach(const std::function<void(const std::string&, FileRecord&)>& visit);
  // Whether any file is being hashed.
  bool AnyHasher() const;

 private:
  std::unordered_map<std::string, FileRecord> records_;
  std::unordered_set<std::string> arrived_;
};
