/*
 * Looks up user32.dll functions by name at run time, once per process, so that a Windows lacking
 * one leaves a null pointer, which callers such as ReadMonitorDpi test before the call.
 */
#include "ui/core/user32_entries.h"

namespace ui {

namespace {

template <typename F>
F Find(HMODULE module, const char* name) {
  // Nothing checks F against the export, so a wrong signature or calling convention shows only
  // when the pointer is called.
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)))
                : nullptr;
}

User32Entries Load() {
  User32Entries entries;
  // Takes no reference on the module, so there is nothing to free; were it not loaded, every entry
  // would stay null.
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  entries.register_touch_window =
      Find<User32Entries::RegisterTouchWindowFn>(user32, "RegisterTouchWindow");
  entries.unregister_touch_window =
      Find<User32Entries::UnregisterTouchWindowFn>(user32, "UnregisterTouchWindow");
  entries.get_touch_input_info =
      Find<User32Entries::GetTouchInputInfoFn>(user32, "GetTouchInputInfo");
  entries.close_touch_input_handle =
      Find<User32Entries::CloseTouchInputHandleFn>(user32, "CloseTouchInputHandle");
  entries.get_pointer_type = Find<User32Entries::GetPointerTypeFn>(user32, "GetPointerType");
  entries.get_pointer_touch_info =
      Find<User32Entries::GetPointerInfoFn>(user32, "GetPointerTouchInfo");
  entries.get_pointer_pen_info = Find<User32Entries::GetPointerInfoFn>(user32, "GetPointerPenInfo");
  // BecomeDpiAware takes 0 from this one as success, but nonzero from set_process_dpi_aware.
  entries.set_process_dpi_awareness =
      Find<User32Entries::SetProcessDpiAwarenessFn>(user32, "SetProcessDpiAwarenessInternal");
  entries.set_process_dpi_aware =
      Find<User32Entries::SetProcessDpiAwareFn>(user32, "SetProcessDPIAware");
  entries.get_dpi_for_monitor =
      Find<User32Entries::GetDpiForMonitorFn>(user32, "GetDpiForMonitorInternal");
  return entries;
}

}  // namespace

const User32Entries& User32Entries::Get() {
  // Filled on the first call; later calls return the same table without another lookup.
  static const User32Entries entries = Load();
  return entries;
}

}  // namespace ui
