/*
 * Scans the four-byte ranges behind the table's four-byte header and tests the chosen range's grey
 * bit.
 */
#include "ui/render/gasp_table.h"

namespace ui {
namespace {

constexpr uint16_t kDoGrey = 0x0002;

uint16_t BigEndianAt(const uint8_t* bytes, size_t at) {
  return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

}  // namespace

bool GaspAllowsGrey(const uint8_t* table, size_t size, int ppem) {
  if (!table || size < 4)
    return true;
  const uint16_t version = BigEndianAt(table, 0);
  const size_t ranges = BigEndianAt(table, 2);
  if (version > 1 || ranges == 0 || size < 4 + ranges * 4)
    return true;
  uint16_t behaviour = 0;
  for (size_t i = 0; i < ranges; ++i) {
    // Set before the test, so when no limit reaches `ppem` the last range's flags remain: limits 8
    // and 16 at 20 ppem give the second's.
    behaviour = BigEndianAt(table, 4 + i * 4 + 2);
    if (ppem <= BigEndianAt(table, 4 + i * 4))
      break;
  }
  return (behaviour & kDoGrey) != 0;
}

}  // namespace ui
