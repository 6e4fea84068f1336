// Registration of custom URL schemes, offered to the application object in
// every process during the runtime's start.
#pragma once

#include "include/cef_base.h"
#include "include/cef_string.h"

class CefSchemeRegistrar : public virtual CefBaseRefCounted {
 public:
  virtual bool AddCustomScheme(const CefString& scheme_name,
                               bool is_standard,
                               bool is_local,
                               bool is_display_isolated) = 0;
};
