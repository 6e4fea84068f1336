/*
 * Turns a byte count into a short text with two decimals and a unit.
 */
#include "forms/dialogs/size_text.h"

#include <stdio.h>

namespace DialogText {

std::wstring SizeText(uint64_t bytes) {
  constexpr uint64_t kGiB = 1ull << 30;
  constexpr uint64_t kMiB = 1ull << 20;
  const float value = static_cast<float>(bytes);
  wchar_t text[32] = {};
  // The unit is chosen on the exact integer, so 2^30 - 1 bytes read "1024.00M".
  if (bytes >= kGiB)
    swprintf(text, 32, L"%5.2fG", static_cast<double>(value / static_cast<float>(kGiB)));
  else if (bytes >= kMiB)
    swprintf(text, 32, L"%5.2fM", static_cast<double>(value / static_cast<float>(kMiB)));
  else
    swprintf(text, 32, L"%5.2fKB", static_cast<double>(value / 1024.0f));
  return text;
}

}  // namespace DialogText
