// A node of a page's document, as a render process sees it (only what the
// launcher reads of it). Render thread only.
#pragma once

#include "include/cef_base.h"
#include "include/cef_string.h"
#include "include/cef_types.h"

class CefDOMNode : public virtual CefBaseRefCounted {
 public:
  using Type = cef_dom_node_type_t;

  virtual Type GetType() = 0;
  virtual bool IsText() = 0;
  virtual bool IsElement() = 0;
  // A text field, a text area or an element with content editing on.
  virtual bool IsEditable() = 0;
  virtual bool IsFormControlElement() = 0;
  virtual CefString GetName() = 0;
  virtual CefString GetValue() = 0;
  virtual CefString GetElementTagName() = 0;
};
