// The GDI+ C++ headers, made to compile in this build: the build defines
// NOMINMAX and WIN32_LEAN_AND_MEAN, but the headers use min and max inside
// their own namespace and need the COM stream interfaces.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <algorithm>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus

#include <gdiplus.h>
