// The runtime's set-up records: the process-wide settings given to
// CefInitialize and the per-browser settings given with each new browser.
//
// The caller zero-fills a record and sets `size` to sizeof the record before
// handing it over; every field left at zero keeps the runtime's default.
// Strings are in their C form (cef_string_t), set through CefString
// attached to the field: CefString(&settings.cache_path) = path. Strings are
// empty when unset. Value types; no thread affinity.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "include/cef_string.h"
#include "include/cef_types.h"

typedef struct _cef_settings_t {
  size_t size;
  int single_process;
  int no_sandbox;
  cef_string_t browser_subprocess_path;
  int multi_threaded_message_loop;
  int windowless_rendering_enabled;
  int command_line_args_disabled;
  cef_string_t cache_path;
  cef_string_t user_data_path;
  int persist_session_cookies;
  cef_string_t user_agent;
  cef_string_t product_version;
  cef_string_t locale;
  cef_string_t log_file;
  cef_log_severity_t log_severity;
  cef_string_t javascript_flags;
  cef_string_t resources_dir_path;
  cef_string_t locales_dir_path;
  int pack_loading_disabled;
  int remote_debugging_port;
  int uncaught_exception_stack_size;
  int context_safety_implementation;
  int ignore_certificate_errors;
  uint32_t background_color;
  cef_string_t accept_language_list;
} cef_settings_t;


// 0 in a state field means "the runtime's default"; 1 enabled, 2 disabled.
enum cef_state_t {
  STATE_DEFAULT = 0,
  STATE_ENABLED,
  STATE_DISABLED,
};

typedef struct _cef_browser_settings_t {
  size_t size;
  int windowless_frame_rate;
  cef_string_t standard_font_family;
  cef_string_t fixed_font_family;
  int default_font_size;
  int minimum_font_size;
  cef_string_t default_encoding;
  cef_state_t remote_fonts;
  cef_state_t javascript;
  cef_state_t javascript_open_windows;
  cef_state_t javascript_close_windows;
  cef_state_t javascript_access_clipboard;
  cef_state_t plugins;
  cef_state_t universal_access_from_file_urls;
  cef_state_t file_access_from_file_urls;
  cef_state_t web_security;
  cef_state_t image_loading;
  cef_state_t local_storage;
  cef_state_t databases;
  cef_state_t webgl;
  uint32_t background_color;
  cef_string_t accept_language_list;
} cef_browser_settings_t;

// The string fields of each record, for copying and freeing them.
inline std::array<cef_string_t*, 11> CefRecordStrings(cef_settings_t* r) {
  return {&r->browser_subprocess_path,
          &r->cache_path,
          &r->user_data_path,
          &r->user_agent,
          &r->product_version,
          &r->locale,
          &r->log_file,
          &r->javascript_flags,
          &r->resources_dir_path,
          &r->locales_dir_path,
          &r->accept_language_list};
}
inline std::array<cef_string_t*, 4> CefRecordStrings(cef_browser_settings_t* r) {
  return {&r->standard_font_family,
          &r->fixed_font_family,
          &r->default_encoding,
          &r->accept_language_list};
}

// A record with its strings owned: zero-filled when made, its strings copied
// with it and freed with it.
template <typename Record>
class CefOwnedRecord : public Record {
 public:
  CefOwnedRecord() : Record() {}
  CefOwnedRecord(const CefOwnedRecord& other) : Record() { *this = other; }
  CefOwnedRecord& operator=(const CefOwnedRecord& other) {
    if (this == &other)
      return *this;
    Clear();
    static_cast<Record&>(*this) = other;
    auto to = CefRecordStrings(static_cast<Record*>(this));
    auto from = CefRecordStrings(const_cast<Record*>(static_cast<const Record*>(&other)));
    for (size_t i = 0; i < to.size(); ++i) {
      *to[i] = cef_string_t{nullptr, 0, nullptr};
      cef_string_set(from[i]->str, from[i]->length, to[i], 1);
    }
    return *this;
  }
  ~CefOwnedRecord() { Clear(); }

 private:
  void Clear() {
    for (cef_string_t* string : CefRecordStrings(static_cast<Record*>(this)))
      cef_string_clear(string);
  }
};

using CefSettings = CefOwnedRecord<cef_settings_t>;
using CefBrowserSettings = CefOwnedRecord<cef_browser_settings_t>;
