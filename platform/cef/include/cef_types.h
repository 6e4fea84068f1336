// The runtime's plain types: ids of its threads and processes, the enums its
// callbacks carry, geometry records and input events.
//
// Shaped like the runtime's published API (the numeric values are the ones
// its callers depend on: RV_CONTINUE is 1, the event flags are bit masks).
// Value types; no thread affinity.
#pragma once

#include <windows.h>

#include <cstdint>

#include "include/cef_string.h"

using CefWindowHandle = HWND;
using CefCursorHandle = HCURSOR;
using char16 = wchar_t;

// The runtime's own threads. The browser process's UI thread is TID_UI; with
// a multi-threaded message loop it is not the program's first thread.
enum cef_thread_id_t {
  // Values count up from 0 in declaration order, so TID_UI is 0, TID_IO is 6 and TID_RENDERER is
  // 7. Inserting or reordering an entry renumbers those after it and breaks callers that rely on
  // the numbers.
  TID_UI,
  TID_DB,
  TID_FILE,
  TID_FILE_USER_BLOCKING,
  TID_PROCESS_LAUNCHER,
  TID_CACHE,
  TID_IO,
  // The render process's main thread.
  TID_RENDERER,
};
using CefThreadId = cef_thread_id_t;

enum cef_process_id_t {
  PID_BROWSER,
  PID_RENDERER,
};
using CefProcessId = cef_process_id_t;

enum cef_log_severity_t {
  // Zero, so a zero-filled cef_settings_t keeps the runtime's default log level.
  LOGSEVERITY_DEFAULT,
  LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  // Set apart from the run 0 to 4 above, so it compares greater than LOGSEVERITY_ERROR.
  LOGSEVERITY_DISABLE = 99,
};

enum cef_paint_element_type_t {
  PET_VIEW = 0,
  PET_POPUP,
};

enum cef_return_value_t {
  // Zero means cancel here, the reverse of bool callbacks such as OnBeforeBrowse, where false lets
  // the load go on. Compare against the names: as a plain truth value, RV_CONTINUE (1) and
  // RV_CONTINUE_ASYNC (2) look the same.
  RV_CANCEL = 0,
  RV_CONTINUE,
  RV_CONTINUE_ASYNC,
};

// Network error codes (a few; the runtime passes others through unchanged).
enum cef_errorcode_t {
  // Zero is the only non-failure listed and the failures are negative. Codes without a name here
  // can still arrive, so a switch over this type needs a default branch.
  ERR_NONE = 0,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_INVALID_ARGUMENT = -4,
  ERR_INVALID_HANDLE = -5,
  ERR_FILE_NOT_FOUND = -6,
  ERR_TIMED_OUT = -7,
  ERR_CONNECTION_CLOSED = -100,
  ERR_CONNECTION_RESET = -101,
  ERR_CONNECTION_REFUSED = -102,
  ERR_CONNECTION_ABORTED = -103,
  ERR_CONNECTION_FAILED = -104,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_INTERNET_DISCONNECTED = -106,
  ERR_CERT_COMMON_NAME_INVALID = -200,
  ERR_CERT_DATE_INVALID = -201,
  ERR_CERT_AUTHORITY_INVALID = -202,
  ERR_INVALID_URL = -300,
  ERR_DISALLOWED_URL_SCHEME = -301,
  ERR_UNKNOWN_URL_SCHEME = -302,
  ERR_TOO_MANY_REDIRECTS = -310,
  ERR_EMPTY_RESPONSE = -324,
};

enum cef_termination_status_t {
  TS_ABNORMAL_TERMINATION,
  TS_PROCESS_WAS_KILLED,
  TS_PROCESS_CRASHED,
};

enum cef_window_open_disposition_t {
  WOD_UNKNOWN,
  WOD_CURRENT_TAB,
  WOD_SINGLETON_TAB,
  WOD_NEW_FOREGROUND_TAB,
  WOD_NEW_BACKGROUND_TAB,
  WOD_NEW_POPUP,
  WOD_NEW_WINDOW,
  WOD_SAVE_TO_DISK,
  WOD_OFF_THE_RECORD,
  WOD_IGNORE_ACTION,
};

enum cef_file_dialog_mode_t {
  FILE_DIALOG_OPEN = 0,
  FILE_DIALOG_OPEN_MULTIPLE,
  FILE_DIALOG_OPEN_FOLDER,
  FILE_DIALOG_SAVE,
};

enum cef_jsdialog_type_t {
  JSDIALOGTYPE_ALERT = 0,
  JSDIALOGTYPE_CONFIRM,
  JSDIALOGTYPE_PROMPT,
};

// Masks to be joined with | in the modifiers field of the input events: Shift with Control is 2 |
// 4 = 6. Test a bit with &, since == fails as soon as Caps Lock or Num Lock adds its own bit.
enum cef_event_flags_t {
  EVENTFLAG_NONE = 0,
  EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
  EVENTFLAG_SHIFT_DOWN = 1 << 1,
  EVENTFLAG_CONTROL_DOWN = 1 << 2,
  EVENTFLAG_ALT_DOWN = 1 << 3,
  EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
  EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
  EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
  EVENTFLAG_COMMAND_DOWN = 1 << 7,
  EVENTFLAG_NUM_LOCK_ON = 1 << 8,
  EVENTFLAG_IS_KEY_PAD = 1 << 9,
  EVENTFLAG_IS_LEFT = 1 << 10,
  EVENTFLAG_IS_RIGHT = 1 << 11,
};

enum cef_key_event_type_t {
  KEYEVENT_RAWKEYDOWN = 0,
  KEYEVENT_KEYDOWN,
  KEYEVENT_KEYUP,
  KEYEVENT_CHAR,
};

enum cef_mouse_button_type_t {
  MBT_LEFT = 0,
  MBT_MIDDLE,
  MBT_RIGHT,
};

enum cef_cursor_type_t {
  CT_POINTER = 0,
  CT_CROSS,
  CT_HAND,
  CT_IBEAM,
  CT_WAIT,
  CT_HELP,
  // Jumps from CT_HELP (5) to 42, so the values between have no name here and a switch needs a
  // default branch.
  CT_CUSTOM = 42,
};

enum cef_drag_operations_mask_t {
  DRAG_OPERATION_NONE = 0,
  DRAG_OPERATION_COPY = 1,
  DRAG_OPERATION_LINK = 2,
  DRAG_OPERATION_GENERIC = 4,
  DRAG_OPERATION_PRIVATE = 8,
  DRAG_OPERATION_MOVE = 16,
  DRAG_OPERATION_DELETE = 32,
  // Sets all 31 non-sign bits, not just the six named ones, whose union is 63. Check for an
  // operation with &, never by comparing with a sum of the named values.
  DRAG_OPERATION_EVERY = 0x7fffffff,
};

enum cef_value_type_t {
  // What CefListValue::GetType answers for an index out of range; an element that exists but holds
  // null is VTYPE_NULL instead.
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
  VTYPE_BINARY,
  VTYPE_DICTIONARY,
  VTYPE_LIST,
};
using CefValueType = cef_value_type_t;

enum cef_urlrequest_status_t {
  UR_UNKNOWN = 0,
  UR_SUCCESS,
  UR_IO_PENDING,
  UR_CANCELED,
  UR_FAILED,
};

enum cef_navigation_type_t {
  NAVIGATION_LINK_CLICKED = 0,
  NAVIGATION_FORM_SUBMITTED,
  NAVIGATION_BACK_FORWARD,
  NAVIGATION_RELOAD,
  NAVIGATION_FORM_RESUBMITTED,
  NAVIGATION_OTHER,
};

enum cef_context_menu_type_flags_t {
  CM_TYPEFLAG_NONE = 0,
  CM_TYPEFLAG_PAGE = 1 << 0,
  CM_TYPEFLAG_FRAME = 1 << 1,
  CM_TYPEFLAG_LINK = 1 << 2,
  CM_TYPEFLAG_MEDIA = 1 << 3,
  CM_TYPEFLAG_SELECTION = 1 << 4,
  CM_TYPEFLAG_EDITABLE = 1 << 5,
};

// Numbered without gaps, so these are not the DOM standard's nodeType values: the two agree up to
// CDATA_SECTION (4), but a comment is 6 here and 8 in the DOM.
enum cef_dom_node_type_t {
  DOM_NODE_TYPE_UNSUPPORTED = 0,
  DOM_NODE_TYPE_ELEMENT,
  DOM_NODE_TYPE_ATTRIBUTE,
  DOM_NODE_TYPE_TEXT,
  DOM_NODE_TYPE_CDATA_SECTION,
  DOM_NODE_TYPE_PROCESSING_INSTRUCTIONS,
  DOM_NODE_TYPE_COMMENT,
  DOM_NODE_TYPE_DOCUMENT,
  DOM_NODE_TYPE_DOCUMENT_TYPE,
  DOM_NODE_TYPE_DOCUMENT_FRAGMENT,
};

// Bit masks, but CefV8Value::SetValue takes the enum type itself: READONLY | DONTDELETE gives the
// int 5, which must be cast back before it is passed.
enum cef_v8_propertyattribute_t {
  V8_PROPERTY_ATTRIBUTE_NONE = 0,
  V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2,
};

struct CefPoint {
  int x = 0;
  int y = 0;
  CefPoint() = default;
  CefPoint(int x_in, int y_in) : x(x_in), y(y_in) {}
  void Set(int x_in, int y_in) { x = x_in, y = y_in; }
  friend bool operator==(const CefPoint& a, const CefPoint& b) { return a.x == b.x && a.y == b.y; }
};

struct CefSize {
  int width = 0;
  int height = 0;
  CefSize() = default;
  CefSize(int w, int h) : width(w), height(h) {}
  friend bool operator==(const CefSize& a, const CefSize& b) {
    return a.width == b.width && a.height == b.height;
  }
};

// x, y, width, height: the runtime's rectangles are origin and size.
struct CefRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  CefRect() = default;
  // The last two arguments are a size, not the far corner: a Windows RECT of left 10, top 20,
  // right 110, bottom 70 becomes (10, 20, 100, 50).
  CefRect(int x_in, int y_in, int w, int h) : x(x_in), y(y_in), width(w), height(h) {}
  void Set(int x_in, int y_in, int w, int h) { x = x_in, y = y_in, width = w, height = h; }
  // Either side being zero or negative is enough, so 0 by 100 is empty; the origin plays no part.
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  // Compares the origin too, so two empty rectangles at different places are not equal.
  friend bool operator==(const CefRect& a, const CefRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
  friend bool operator!=(const CefRect& a, const CefRect& b) { return !(a == b); }
};

struct CefDraggableRegion {
  CefRect bounds;
  int draggable = 0;
};

struct CefScreenInfo {
  float device_scale_factor = 1.0f;
  int depth = 32;
  int depth_per_component = 8;
  int is_monochrome = 0;
  // Both rectangles start as 0 by 0, so IsEmpty holds for them until they are filled in.
  CefRect rect;
  CefRect available_rect;
};

struct CefCursorInfo {
  CefPoint hotspot;
  float image_scale_factor = 1.0f;
  // A plain pointer: copying the record shares the buffer, and destroying the record does not free
  // it.
  void* buffer = nullptr;
  CefSize size;
};

struct CefMouseEvent {
  int x = 0;
  int y = 0;
  uint32_t modifiers = 0;  // cef_event_flags_t bits
};

struct CefKeyEvent {
  cef_key_event_type_t type = KEYEVENT_RAWKEYDOWN;
  uint32_t modifiers = 0;  // cef_event_flags_t bits
  int windows_key_code = 0;
  int native_key_code = 0;
  int is_system_key = 0;
  // One UTF-16 unit on Windows, so a character above U+FFFF does not fit in one event's field:
  // U+1F600 takes the two units D83D and DE00.
  char16 character = 0;
  char16 unmodified_character = 0;
  int focus_on_editable_field = 0;
};

// What a page asked for when it opened a window.
struct CefPopupFeatures {
  // Each position and size value pairs with a _set flag, because 0 is also a valid coordinate:
  // read x only when x_set is nonzero.
  int x = 0;
  int x_set = 0;
  int y = 0;
  int y_set = 0;
  int width = 0;
  int width_set = 0;
  int height = 0;
  int height_set = 0;
  // The window decorations start at 1, so a default-made record describes an ordinary window;
  // zero-filling it, as is done for the settings records, would switch them off.
  int menu_bar_visible = 1;
  int status_bar_visible = 1;
  int tool_bar_visible = 1;
  int location_bar_visible = 1;
  int scrollbars_visible = 1;
  int resizable = 1;
  int fullscreen = 0;
  int dialog = 0;
};

// The program's Windows sandbox data; this launcher runs without a sandbox.
using CefSandboxInfo = void*;
