// The runtime's list value: an ordered list of typed values, the argument list
// of every process message.
//
// Reading an index that is out of range or of another type yields the type's
// zero value (false, 0, 0.0, empty string), never a fault: a list that came
// from another process is checked with GetSize and GetType first. Created with
// CefListValue::Create; reference counted; not locked, so one thread uses a
// list at a time.
#pragma once

#include <cstddef>

#include "include/cef_base.h"
#include "include/cef_string.h"
#include "include/cef_types.h"

class CefListValue : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefListValue> Create();

  virtual bool IsValid() = 0;
  virtual bool IsOwned() = 0;
  virtual bool IsReadOnly() = 0;
  virtual bool IsSame(CefRefPtr<CefListValue> that) = 0;
  virtual bool IsEqual(CefRefPtr<CefListValue> that) = 0;
  virtual CefRefPtr<CefListValue> Copy() = 0;

  // Grows with null values or shrinks to `size`.
  virtual bool SetSize(size_t size) = 0;
  virtual size_t GetSize() = 0;
  virtual bool Clear() = 0;
  virtual bool Remove(size_t index) = 0;
  // VTYPE_INVALID for an index out of range.
  virtual CefValueType GetType(size_t index) = 0;

  virtual bool GetBool(size_t index) = 0;
  virtual int GetInt(size_t index) = 0;
  virtual double GetDouble(size_t index) = 0;
  virtual CefString GetString(size_t index) = 0;
  virtual CefRefPtr<CefListValue> GetList(size_t index) = 0;

  // Setting past the end grows the list with nulls. False on a read-only list.
  virtual bool SetNull(size_t index) = 0;
  virtual bool SetBool(size_t index, bool value) = 0;
  virtual bool SetInt(size_t index, int value) = 0;
  virtual bool SetDouble(size_t index, double value) = 0;
  virtual bool SetString(size_t index, const CefString& value) = 0;
  virtual bool SetList(size_t index, CefRefPtr<CefListValue> value) = 0;
};
