// The GDI+ headers, with what they need from COM: the project builds with
// WIN32_LEAN_AND_MEAN, which leaves out the property and stream types GDI+
// declares its image functions with.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>
