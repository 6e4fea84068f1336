// The resume file kept beside a file while it downloads ("<file>.cfg"): the
// expected MD5 and, per segment, the next byte still to fetch and the
// segment's last byte. This is the text format only; the download manager
// reads, writes and deletes the files.
//
//   {
//   	"infoList" : [ { "begin" : 0, "end" : 33554431, "index" : 0 } ],
//   	"md5" : "..."
//   }
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "update/download/download_segment.h"

// A record lists at most one entry per segment of a file below 2 GiB, a few
// kilobytes in all. A larger file is no record of this system: it is neither
// read whole nor parsed, whatever it holds.
constexpr size_t kMaxResumeTextBytes = 64 * 1024;

enum class ResumeParse {
  kNotJson,   // not JSON at all, or larger than a record: ignore the file, keep it
  kUnusable,  // another MD5, a wrong shape or bad numbers
  kUsable,    // `segments` holds the incomplete segments, in file order
  // The record fits the file and lists nothing left to fetch: every byte
  // arrived, and only the file's digest can tell whether it is done.
  kComplete,
};

// Reads `text` for a download of `md5`; a text over kMaxResumeTextBytes is
// kNotJson. With `file_size` >= 0 every listed segment must also fit a file of
// that size (SegmentFitsFile) and no index may repeat; otherwise the whole
// text is unusable. Complete segments are skipped. A record of the right MD5
// whose segments are all complete (or that lists none) is kComplete.
ResumeParse ParseResumeText(const std::string& text,
                            const std::string& md5,
                            int32_t file_size,
                            std::vector<DownloadSegment>* segments);

// True when `text` is JSON, within kMaxResumeTextBytes, whose "md5" is a
// string equal to `md5`.
bool ResumeTextMatches(const std::string& text, const std::string& md5);

// The styled text of {"md5": md5, "infoList": segments}.
std::string BuildResumeText(const std::string& md5, const std::vector<DownloadSegment>& segments);
