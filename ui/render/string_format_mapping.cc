#include "ui/render/string_format_mapping.h"

#include <windows.h>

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

}  // namespace ui
