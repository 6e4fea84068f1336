// The user32 functions that older systems (and Wine) may lack: touch
// registration and input, the pointer queries, and the DPI awareness and
// monitor DPI entries. Each is looked up by name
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
  // (awareness level); 0 on success.
  using SetProcessDpiAwarenessFn = LONG(WINAPI*)(int);
  using SetProcessDpiAwareFn = BOOL(WINAPI*)();
  // (monitor, kind, x, y)
  using GetDpiForMonitorFn = BOOL(WINAPI*)(HMONITOR, int, UINT*, UINT*);

  RegisterTouchWindowFn register_touch_window = nullptr;
  UnregisterTouchWindowFn unregister_touch_window = nullptr;
  GetTouchInputInfoFn get_touch_input_info = nullptr;
  CloseTouchInputHandleFn close_touch_input_handle = nullptr;
  GetPointerTypeFn get_pointer_type = nullptr;
  GetPointerInfoFn get_pointer_touch_info = nullptr;
  GetPointerInfoFn get_pointer_pen_info = nullptr;
  SetProcessDpiAwarenessFn set_process_dpi_awareness = nullptr;
  SetProcessDpiAwareFn set_process_dpi_aware = nullptr;
  GetDpiForMonitorFn get_dpi_for_monitor = nullptr;

  static const User32Entries& Get();
};

}  // namespace ui
