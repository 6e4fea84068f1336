/*
 * Cuts a file into fixed 32 MiB ranges and checks a recorded range against the same grid, so both
 * functions must compute the boundaries alike.
 */
#include "update/download/download_segment.h"

#include <algorithm>

std::vector<DownloadSegment> SplitIntoSegments(int32_t size) {
  std::vector<DownloadSegment> segments;
  for (int64_t start = 0, index = 0; start < size; start += kSegmentBytes, ++index) {
    DownloadSegment segment;
    segment.index = static_cast<int32_t>(index);
    segment.begin = static_cast<int32_t>(start);
    // The end is inclusive: 40 MiB gives 0 to 33554431, then 33554432 to 41943039.
    segment.end = static_cast<int32_t>(std::min<int64_t>(start + kSegmentBytes, size) - 1);
    segments.push_back(segment);
  }
  return segments;
}

bool SegmentFitsFile(const DownloadSegment& segment, int32_t size) {
  if (size <= 0 || segment.index < 0)
    return false;
  int64_t first = static_cast<int64_t>(segment.index) * kSegmentBytes;
  if (first >= size)
    return false;
  int64_t last = std::min<int64_t>(first + kSegmentBytes, size) - 1;
  return segment.end == last && segment.begin >= first && segment.begin <= last + 1;
}
