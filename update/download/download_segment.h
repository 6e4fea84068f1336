// How a file is cut into the ranges that are fetched one transfer each, and
// the record of one range still to fetch.
#pragma once

#include <stdint.h>

#include <vector>

// One range of a file: `begin` is the next byte still to fetch and `end` the
// range's last byte; the range is complete once begin > end.
struct DownloadSegment {
  int32_t index = 0;
  int32_t begin = 0;
  int32_t end = 0;
};

constexpr int32_t kSegmentBytes = 32 * 1024 * 1024;

// The segments of a file of `size` bytes (none for size <= 0): segment i
// covers i * 32 MiB up to the next boundary or the file's end.
std::vector<DownloadSegment> SplitIntoSegments(int32_t size);

// True when `segment` may stand for a part of a file of `size` bytes still to
// fetch: its index is one of the file's segments, `end` is that segment's
// last byte and `begin` lies inside it (or just past it, when complete).
bool SegmentFitsFile(const DownloadSegment& segment, int32_t size);
