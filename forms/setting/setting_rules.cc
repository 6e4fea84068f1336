/*
 * Turns speed text, language indices, update states and scroll offsets into plain answers, without
 * touching a control. Both speed functions parse through ReadLeadingNumber and differ in the low
 * end: typing leaves a small number alone, committing raises it. LanguageRowOf searches the order
 * that LanguageRows defines, so the two cannot disagree.
 */
#include "forms/setting/setting_rules.h"

namespace SettingRules {

namespace {

// Reads the leading decimal digits of `text`. False when it does not start
// with a digit; a number past the 32-bit range is reported as such.
bool ReadLeadingNumber(const std::wstring& text, int64_t* value, bool* too_large) {
  *value = 0;
  *too_large = false;
  size_t i = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
    // Adding stops once the limit is passed, so the 64-bit value cannot overflow on a long digit
    // string; "2147483648" sets the flag at its tenth digit.
    if (!*too_large) {
      *value = *value * 10 + (text[i] - L'0');
      if (*value > INT32_MAX)
        *too_large = true;
    }
    ++i;
  }
  return i > 0;
}

}  // namespace

std::wstring SpeedTextWhileTyping(const std::wstring& text) {
  int64_t value = 0;
  bool too_large = false;
  if (!ReadLeadingNumber(text, &value, &too_large))
    return text;
  if (too_large || value > kMaxSpeed)
    return std::to_wstring(kMaxSpeed);
  return std::to_wstring(value);
}

int32_t SpeedValueOnCommit(const std::wstring& text) {
  int64_t value = 0;
  bool too_large = false;
  if (!ReadLeadingNumber(text, &value, &too_large))
    return kMinSpeed;
  if (too_large || value > kMaxSpeed)
    return kMaxSpeed;
  if (value < kMinSpeed)
    return kMinSpeed;
  return static_cast<int32_t>(value);
}

const std::vector<int32_t>& LanguageRows() {
  static const std::vector<int32_t> rows = {0, 6, 15, 14, 12, 9, 8,  1, 4,
                                            3, 7, 10, 11, 17, 5, 13, 16};
  return rows;
}

int32_t LanguageRowOf(int32_t index) {
  const std::vector<int32_t>& rows = LanguageRows();
  for (size_t row = 0; row < rows.size(); ++row) {
    if (rows[row] == index)
      return static_cast<int32_t>(row);
  }
  return 0;
}

bool FindGameEnabled(const PublishedStateInfo& state) {
  return !(state.currentType >= 1 && state.currentType <= 6 && state.currentPhase == 1);
}

bool UpdateActionsEnabled(const PublishedStateInfo& state) {
  if (state.currentType == 0)
    return true;
  // Type 3 in phase 2 turns these buttons off, although FindGameEnabled still allows the folder
  // change.
  return state.currentPhase == 1 && state.currentType >= 7;
}

int32_t PageAtScroll(const std::vector<int32_t>& offsets, int32_t scroll_y) {
  int32_t page = 0;
  for (size_t i = 0; i < offsets.size(); ++i) {
    // No early exit, so the last match wins: offsets 0, 400, 900 at scroll 450 give page 1.
    if (offsets[i] <= scroll_y)
      page = static_cast<int32_t>(i);
  }
  return page;
}

int32_t PageOffset(const std::vector<int32_t>& offsets, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= offsets.size())
    return 0;
  return offsets[static_cast<size_t>(index)];
}

}  // namespace SettingRules
