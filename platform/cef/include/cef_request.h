// A network request as the request handler sees it, and the small objects that
// travel with request callbacks: the response, the asynchronous answer to a
// request or quota question, and the hooks the launcher leaves at their
// defaults. Reference counted; methods may be called on any thread.
#pragma once

#include <cstdint>
#include <map>

#include "include/cef_base.h"
#include "include/cef_string.h"
#include "include/cef_types.h"

class CefRequest : public virtual CefBaseRefCounted {
 public:
  using HeaderMap = std::multimap<CefString, CefString>;

  static CefRefPtr<CefRequest> Create();

  virtual bool IsReadOnly() = 0;
  virtual CefString GetURL() = 0;
  virtual void SetURL(const CefString& url) = 0;
  virtual CefString GetMethod() = 0;
  virtual void SetMethod(const CefString& method) = 0;
  virtual CefString GetReferrerURL() = 0;
  virtual void GetHeaderMap(HeaderMap& header_map) = 0;
  virtual void SetHeaderMap(const HeaderMap& header_map) = 0;
  virtual CefString GetFirstPartyForCookies() = 0;
  virtual uint64_t GetIdentifier() = 0;
};

class CefResponse : public virtual CefBaseRefCounted {
 public:
  virtual bool IsReadOnly() = 0;
  virtual int GetStatus() = 0;
  virtual CefString GetStatusText() = 0;
  virtual CefString GetMimeType() = 0;
  virtual CefString GetHeader(const CefString& name) = 0;
};

// The answer to a question the runtime asked asynchronously (a resource load
// continued later, a quota request): Continue once, or Cancel.
class CefRequestCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool allow) = 0;
  virtual void Cancel() = 0;
};

class CefAuthCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(const CefString& username, const CefString& password) = 0;
  virtual void Cancel() = 0;
};

class CefSSLInfo : public virtual CefBaseRefCounted {
 public:
  virtual int GetCertStatus() = 0;
};

// A handler that would serve a request itself; the launcher returns none.
class CefResourceHandler : public virtual CefBaseRefCounted {};
// A filter over response bodies; the launcher returns none.
class CefResponseFilter : public virtual CefBaseRefCounted {};
// The request context a browser may be given; the launcher passes none.
class CefRequestContext : public virtual CefBaseRefCounted {};
