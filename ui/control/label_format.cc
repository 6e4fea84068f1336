/*
 * Turns skin attribute strings into text flags, padding and effect settings, picks the colour name
 * for a control state, and works out a label's size. The gradient and outline parsers check their
 * input before they write, so a false result leaves the caller's struct untouched. Text is
 * measured through a callback, a second time when it has to wrap. No state is kept between calls.
 */
#include "ui/control/label_format.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "ui/control/place_holder.h"
#include "ui/core/image_descriptor.h"
#include "ui/core/skin_limits.h"

namespace ui {
namespace {

bool Has(const std::wstring& value, const wchar_t* keyword) {
  return value.find(keyword) != std::wstring::npos;
}

// The comma-separated items of `value`, empty ones dropped.
std::vector<std::wstring> SplitItems(const std::wstring& value) {
  std::vector<std::wstring> items;
  size_t start = 0;
  // The bound includes the end of the string, and the last step moves past it: for "a,,b" start
  // goes 0, 2, 3, 5. Dropping the empty item moves later ones up, so "b" becomes item 1. Spaces
  // are kept.
  while (start <= value.size()) {
    size_t comma = value.find(L',', start);
    if (comma == std::wstring::npos)
      comma = value.size();
    if (comma > start)
      items.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

int32_t ReadInt(const std::wstring& text) {
  // Reads leading digits, so "12px" gives 12 and a text without a number gives 0. The clamp comes
  // before the cast: 3000000000 becomes 2147483647.
  long long number = std::wcstoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(
      std::min<long long>(INT32_MAX, std::max<long long>(INT32_MIN, number)));
}

float ReadFloat(const std::wstring& text) {
  return static_cast<float>(std::wcstod(text.c_str(), nullptr));
}

}  // namespace

uint32_t ApplyTextAlign(uint32_t style, const std::wstring& value) {
  // Later tests win over earlier ones, so "left,right" ends up right. From a label's default
  // 0x8120, "vcenter" first matches "center" and gives 0x8121, then its own test gives 0x8125.
  if (Has(value, L"left"))
    style &= ~(kTextCenter | kTextRight | kTextVCenter | kTextSingleLine);
  if (Has(value, L"center")) {
    style &= ~kTextRight;
    style |= kTextCenter;
  }
  if (Has(value, L"right")) {
    style &= ~(kTextCenter | kTextVCenter | kTextSingleLine);
    style |= kTextRight;
  }
  if (Has(value, L"top")) {
    style &= ~(kTextVCenter | kTextBottom);
    style |= kTextSingleLine;
  }
  if (Has(value, L"vcenter")) {
    style &= ~kTextBottom;
    style |= kTextCenter | kTextVCenter | kTextSingleLine;
  }
  if (Has(value, L"bottom")) {
    style &= ~kTextVCenter;
    // The Windows text API honours bottom and vertical centring only together with the single-line
    // bit.
    style |= kTextBottom | kTextSingleLine;
  }
  return style;
}

Rect ParseTextPadding(const std::wstring& value) {
  return Rect(ParseFourInts(value));
}

bool ParseTextGradient(const std::wstring& value, TextGradientSpec* spec) {
  const std::vector<std::wstring> items = SplitItems(value);
  if (items.size() < 4)
    return false;
  spec->color1 = items[0];
  spec->color2 = items[1];
  spec->width_factor = ReadFloat(items[2]);
  spec->height_factor = ReadFloat(items[3]);
  // Spacing is read only from a list of exactly five items.
  spec->has_spacing = items.size() == 5;
  spec->spacing = spec->has_spacing ? ReadInt(items[4]) : 0;
  return true;
}

bool ParseTextOutline(const std::wstring& value, TextOutlineSpec* spec) {
  const std::vector<std::wstring> items = SplitItems(value);
  if (items.size() < 3)
    return false;
  const int32_t width = ReadInt(items[2]);
  if (width <= 0 || width > kMaxOutlineEntries)
    return false;
  spec->color1 = items[0];
  spec->color2 = items[1];
  spec->width = width;
  // On by default: only a fourth item of exactly "false" or "0" turns the gradient off.
  spec->gradient = !(items.size() > 3 && (items[3] == L"false" || items[3] == L"0"));
  return true;
}

std::wstring ChooseTextColor(const std::map<ControlState, std::wstring>& colors,
                             ControlState state) {
  // A missing entry and an empty one both read as empty, so both lead to the fallback.
  auto color = [&colors](ControlState which) {
    auto found = colors.find(which);
    return found == colors.end() ? std::wstring() : found->second;
  };
  std::wstring name;
  switch (state) {
    case kControlStatePushed:
      name = color(kControlStatePushed);
      if (name.empty())
        name = color(kControlStateHot);
      break;
    case kControlStateHot:
    case kControlStateDisabled:
      name = color(state);
      break;
    case kControlStateNormal:
      break;
  }
  return name.empty() ? color(kControlStateNormal) : name;
}

Size MeasureLabelSize(const LabelMeasure& label,
                      Size available,
                      const TextMeasurer& measure,
                      bool* measure_again) {
  Size result;
  if (label.text.empty())
    return result;
  // Auto and stretch are negative and become 0, no limit, so the first measurement gives the
  // unwrapped width.
  const int32_t limit = label.fixed_width < 0 ? 0 : label.fixed_width;
  Size text = measure(limit);
  const int32_t pad_x = label.padding.left + label.padding.right;
  const int32_t pad_y = label.padding.top + label.padding.bottom;
  if (label.fixed_width == kSizeAuto)
    result.width = pad_x + text.width;
  if (label.fixed_height == kSizeAuto) {
    // Any negative maximum means no limit ("stretch"; a DPI-scaled
    // "stretch" can read as -2).
    if (!label.single_line && label.fixed_width == kSizeAuto && label.max_width < 0) {
      *measure_again = true;
      // A room of 0 would read as "no limit": wrap at one pixel at least.
      const int32_t room = std::max(0, available.width - pad_x);
      // With 200 available, 20 of horizontal padding and a text 300 wide, the room is 180: the
      // text is measured again at 180 for its height, and the result is 200 wide. A text that fits
      // skips the second measurement, but measure_again stays set.
      if (text.width > room) {
        text.height = measure(std::max(1, room)).height;
        text.width = room;
      }
    }
    result.width = pad_x + text.width;
    result.height = pad_y + text.height;
  }
  return result;
}

}  // namespace ui
