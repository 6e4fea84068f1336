// Builds ZIP archives in memory for the reader's tests, including archives no
// honest tool would write: wrong CRCs, sizes that lie, names that climb out
// of the tree, chosen hosts and attributes, extra fields of any content.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace test {

struct ZipMember {
  std::string name;
  std::string data;
  // Deflated (8) or stored (0).
  bool deflate = true;
  // Host in the high byte ("made by"): 0 MS-DOS, 3 Unix.
  uint16_t version_made_by = 20;
  uint32_t external_attributes = 0x20;
  uint16_t dos_time = 0x6000;  // 12:00:00
  uint16_t dos_date = 0x5821;  // 2024-01-01
  std::string local_extra;
  // Overrides of what the headers record; negative = the true value.
  int64_t recorded_crc = -1;
  int64_t recorded_size = -1;
  // The compression method the headers name (the data stays as `deflate`
  // made it), e.g. 12 for bzip2, which the reader cannot unpack.
  int32_t recorded_method = -1;
  // Bytes left out at the end of the stored data, while the headers still
  // record its full length: a member cut short.
  size_t cut_stored_bytes = 0;
};

// The archive with its members in order, a central directory and an end
// record.
std::string BuildZip(const std::vector<ZipMember>& members);

// An extended-timestamp ("UT") extra block with the flag byte and the given
// Unix times, in order.
std::string ExtendedTimestamp(uint8_t flags, const std::vector<uint32_t>& times);

}  // namespace test
