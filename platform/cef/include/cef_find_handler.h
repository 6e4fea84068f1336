// Results of a find-in-page. The launcher offers no handler for it.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_types.h"

class CefFindHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnFindResult(CefRefPtr<CefBrowser> browser,
                            int identifier,
                            int count,
                            const CefRect& selection_rect,
                            int active_match_ordinal,
                            bool final_update) {}
};
