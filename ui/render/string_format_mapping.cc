#include "ui/render/string_format_mapping.h"

#include <windows.h>

#include <vector>

#include "ui/render/cluster_breaks.h"

namespace ui {

StringFormatSpec MapTextFlags(uint32_t dt_flags, bool line_limit) {
  StringFormatSpec spec;
  spec.ellipsis = (dt_flags & DT_END_ELLIPSIS) != 0;
  if (dt_flags & DT_NOCLIP)
    spec.flags |= kFormatFlagsNoClip;
  if (dt_flags & DT_SINGLELINE)
    spec.flags |= kFormatFlagsNoWrap;
  if (line_limit)
    spec.flags |= kFormatFlagsLineLimit;
  if (dt_flags & DT_CENTER) {
    spec.alignment = 1;
  } else if (dt_flags & DT_RIGHT) {
    spec.alignment = 2;
  }
  if (dt_flags & DT_VCENTER) {
    spec.line_alignment = 1;
  } else if (dt_flags & DT_BOTTOM) {
    spec.line_alignment = 2;
  }
  return spec;
}

int32_t MeasureFormatFlags(uint32_t dt_flags) {
  return (dt_flags & DT_SINGLELINE) ? kFormatFlagsNoWrap : 0;
}

std::wstring FitWithEndEllipsis(const std::wstring& text,
                                double width,
                                const std::function<double(const std::wstring&)>& measure) {
  if (text.empty() || measure(text) <= width)
    return text;
  static const wchar_t kEllipsis[] = L"\u2026";
  // The places the text may be cut: between clusters only, never inside a
  // surrogate pair or before a combining mark.
  std::vector<size_t> cuts;
  for (size_t at = 0; at < text.size(); at = NextClusterBoundary(text, at))
    cuts.push_back(at);
  // Binary search for the longest cut prefix that fits with the ellipsis.
  size_t low = 0;
  size_t high = cuts.size() - 1;
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (measure(text.substr(0, cuts[mid]) + kEllipsis) <= width)
      low = mid;
    else
      high = mid - 1;
  }
  const size_t keep = cuts[low];
  return text.substr(0, keep) + kEllipsis;
}

}  // namespace ui
