// The user32 functions that older systems (and Wine) may lack: touch
// registration and input, and the pointer queries. Each is looked up by name
// once per process; a missing one is null and its step is skipped.
//
// A plain record of function pointers, built on first use (thread-safe static)
// and never changed afterwards; any thread may read it.
#pragma once

#include <windows.h>

namespace ui {

struct User32Entries {
  using RegisterTouchWindowFn = BOOL(WINAPI*)(HWND, ULONG);
  using UnregisterTouchWindowFn = BOOL(WINAPI*)(HWND);
  // (touch input handle, count, records, record size)
  using GetTouchInputInfoFn = BOOL(WINAPI*)(HANDLE, UINT, void*, int);
  using CloseTouchInputHandleFn = BOOL(WINAPI*)(HANDLE);
  using GetPointerTypeFn = BOOL(WINAPI*)(UINT32, DWORD*);
  using GetPointerInfoFn = BOOL(WINAPI*)(UINT32, void*);

  RegisterTouchWindowFn register_touch_window = nullptr;
  UnregisterTouchWindowFn unregister_touch_window = nullptr;
  GetTouchInputInfoFn get_touch_input_info = nullptr;
  CloseTouchInputHandleFn close_touch_input_handle = nullptr;
  GetPointerTypeFn get_pointer_type = nullptr;
  GetPointerInfoFn get_pointer_touch_info = nullptr;
  GetPointerInfoFn get_pointer_pen_info = nullptr;

  static const User32Entries& Get();
};

}  // namespace ui
