// Blocking requests of the download manager (directory service, version
// maps, patch lists, probes, the address echo) and the analytics transport.
#include <exception>

#include "app/util/json_util.h"
#include "update/download/curl_lookup.h"
#include "update/download/download_manager.h"

namespace {

const char* const kUserAgent = "libcurl-agent/1.0";

// Passed by pointer to both the write and the progress callback. It lives on the stack of the
// requesting method, which is enough because curl_easy_perform blocks until the last callback has
// returned.
struct RequestSink {
  DownloadManager* manager;
  ReplyBuffer* buffer;  // null: the body is dropped
};

struct DownloadManagerRequestCallbacks {
  // libcurl treats a return value other than the size it handed over as a write error. Returning 0
  // for a non-empty block therefore ends the transfer, both when the manager has stopped and when
  // the buffer refuses the bytes.
  static size_t OnData(char* bytes, size_t size, size_t count, void* data) {
    auto* sink = static_cast<RequestSink*>(data);
    size_t n = size * count;
    if (!sink->manager->running())
      return 0;
    if (sink->buffer && !sink->buffer->Append(bytes, n))
      return 0;
    return n;
  }
  // The analytics replies are collected for nobody; they keep no check of
  // the manager's state.
  static size_t OnPostData(char* bytes, size_t size, size_t count, void* data) {
    auto* buffer = static_cast<ReplyBuffer*>(data);
    size_t n = size * count;
    return buffer->Append(bytes, n) ? n : 0;
  }
  // libcurl calls these about once a second even while a server sends
  // nothing, so a stalled request ends soon after the stop begins instead of
  // holding the exit for its whole time-out. Non-zero aborts the transfer.
  static int OnProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<RequestSink*>(data)->manager->running() ? 0 : 1;
  }
  // A post gets a short grace after the stop began, so that the events sent
  // at the end still leave when the server answers.
  static int OnPostProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // The data pointer here is the manager itself, not a RequestSink as in OnProgress; PostJson
    // registers it that way.
    return static_cast<DownloadManager*>(data)->StopGraceOver() ? 1 : 0;
  }
};

// One transfer's outcome on two levels. The status stays 0 when no response arrived, and it has to
// be a long because curl_easy_getinfo writes a long for the response code.
struct AttemptResult {
  CURLcode curl = CURLE_OK;
  long status = 0;
};

}  // namespace

// Releases a request's handle when its attempt ends, however it ends; a
// handle that shutdown has already released is left alone.
class DownloadManager::RequestScope {
 public:
  RequestScope(DownloadManager* manager, CURL* easy) : manager_(manager), easy_(easy) {}
  ~RequestScope() { manager_->ReleaseRequestHandle(easy_); }
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

 private:
  DownloadManager* manager_;
  CURL* easy_;
};

// Each handle is entered in requestHandles_ before the caller sees it, and that entry marks it as
// still to be released. A null result is not recorded, so callers must test for it before building
// a RequestScope.
CURL* DownloadManager::NewRequestHandle() {
  CURL* easy = curl_easy_init();
  if (easy)
    requestHandles_.push_back(easy);
  return easy;
}

// Cleans up only a handle that is still listed. The entry goes first, so a second call with the
// same pointer finds nothing and does no second cleanup.
void DownloadManager::ReleaseRequestHandle(CURL* easy) {
  for (auto it = requestHandles_.begin(); it != requestHandles_.end(); ++it) {
    if (*it == easy) {
      requestHandles_.erase(it);
      curl_easy_cleanup(easy);
      return;
    }
  }
}

namespace {

// Options shared by the three request kinds; the body, when there is one,
// makes the request a POST. `body` must outlive the transfer.
void SetRequestOptions(CURL* easy,
                       const std::string& url,
                       const std::string& body,
                       long connect_timeout,
                       long timeout,
                       const std::string& ca_file) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes libcurl require that the certificate's name matches the host, in addition to
  // the chain check above.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // With no file configured the option stays unset, and libcurl uses its built-in default for the
  // CA certificates.
  if (!ca_file.empty())
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connect_timeout);
  // Both limits are in seconds, and this one covers the whole transfer including the connect
  // phase.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, timeout);
  LetGoOfNameLookupAtTheEnd(easy);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, 120L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, 20L);
  // Because redirects are followed, the status the callers test is that of the last response. A
  // 302 leading to a 200 counts as 200, while an eleventh hop fails the transfer.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  if (!body.empty()) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    // libcurl keeps only the pointer to the body. The explicit size means it need not look for a
    // terminating zero, so a body containing zero bytes is sent whole.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
}

void SetAbortOnStop(CURL* easy, RequestSink* sink) {
  // libcurl calls the progress function only when NOPROGRESS is 0; without this line a stop would
  // go unnoticed until data arrived.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &DownloadManagerRequestCallbacks::OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, sink);
}

// A transport error wins over the HTTP status: a time-out yields libcurl's text, a completed 503
// reply yields "503".
std::string StatusText(const AttemptResult& result) {
  if (result.curl != CURLE_OK)
    return curl_easy_strerror(result.curl);
  return std::to_string(result.status);
}

}  // namespace

// Tries each base URL attemptsPerUrl_ times before moving to the next, until one answers 200. With
// two URLs and three attempts that is at most six transfers, the first three to the first URL. The
// return value is false only when there is no URL; failure of the request itself is reported
// through the callback's code, -2 for the last failed attempt.
bool DownloadManager::RequestData(const std::string& path,
                                  const std::string& body,
                                  RequestDoneCallback callback,
                                  int32_t user_data) {
  std::string reported_url = JoinUrl(path, body);
  // Working on a copy keeps the index and the URLs valid for the whole loop, even if activeUrls_
  // changes during a blocking transfer.
  std::vector<std::string> urls = activeUrls_;
  if (urls.empty()) {
    if (callback)
      callback(user_data, -1, reported_url, nullptr, 0, "DownloadMemory URL is empty");
    return false;
  }
  int32_t code = 0;
  std::string message;
  ReplyBuffer reply;
  bool done = false;
  for (size_t url_index = 0; url_index < urls.size() && !done && running_; ++url_index) {
    for (int32_t attempt = 0; attempt < attemptsPerUrl_ && !done && running_; ++attempt) {
      // Results are reset per attempt, so an earlier failure's code, text or partial body doesn't
      // leak into a later success.
      code = 0;
      message.clear();
      reply.Clear();
      try {
        CURL* easy = NewRequestHandle();
        if (!easy) {
          code = -2;
          message = "no request handle";
          // Uses up one attempt, like any other failure; the loop conditions then decide whether
          // to go on.
          continue;
        }
        RequestScope scope(this, easy);
        RequestSink sink{this, &reply};
        SetRequestOptions(easy, JoinUrl(urls[url_index], path), body, tuning_.requestConnectTimeout,
                          tuning_.requestTimeout, tuning_.caFile);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DownloadManagerRequestCallbacks::OnData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
        SetAbortOnStop(easy, &sink);
        AttemptResult result;
        result.curl = curl_easy_perform(easy);
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
        if (result.curl != CURLE_OK || result.status != 200) {
          code = -2;
          message = StatusText(result);
          continue;
        }
        // Set before the body is parsed, so a 200 reply that is not JSON is not requested again.
        // It reaches the callback with code 0 and a non-empty message; an empty body skips the
        // check.
        done = true;
        if (reply.size() > 0) {
          Json::Value parsed;
          std::string error;
          if (!JsonUtil::Parse(std::string_view(reply.data(), static_cast<size_t>(reply.size())),
                               &parsed, &error))
            message = error.empty() ? "not JSON" : error;
        }
      } catch (const std::exception& e) {
        code = -2;
        message = e.what();
      }
    }
  }
  // After a stop no callback is made, although the method still returns true. The data pointer
  // refers to the local reply buffer, so the callback must copy whatever it wants to keep.
  if (running_ && callback)
    callback(user_data, code, reported_url, reply.data(), reply.size(), message);
  return true;
}

// Asks whether a file exists, with the same URL and attempt order as RequestData. A definite "not
// there" ends the loop just as a hit does, with code 0 and exists false; other outcomes lead to
// the next attempt. Without any URL it returns false and makes no callback.
bool DownloadManager::ProbeFile(const std::string& path,
                                const std::string& body,
                                ProbeDoneCallback callback,
                                int32_t user_data) {
  std::vector<std::string> urls = activeUrls_;
  if (urls.empty())
    return false;
  int32_t code = 0;
  bool exists = false;
  std::string message;
  bool done = false;
  for (size_t url_index = 0; url_index < urls.size() && !done && running_; ++url_index) {
    for (int32_t attempt = 0; attempt < attemptsPerUrl_ && !done && running_; ++attempt) {
      code = 0;
      exists = false;
      message.clear();
      try {
        CURL* easy = NewRequestHandle();
        if (!easy) {
          code = -2;
          message = "no request handle";
          continue;
        }
        RequestScope scope(this, easy);
        // The null buffer makes OnData accept and drop the bytes while still checking for a stop.
        RequestSink sink{this, nullptr};
        SetRequestOptions(easy, JoinFileUrl(urls[url_index], path), body,
                          tuning_.requestConnectTimeout, tuning_.requestTimeout, tuning_.caFile);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DownloadManagerRequestCallbacks::OnData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
        SetAbortOnStop(easy, &sink);
        // Requests just the first byte. A server that honours the range answers 206, one that
        // ignores it answers 200, hence both count as existing below.
        curl_easy_setopt(easy, CURLOPT_RANGE, "0-0");
        AttemptResult result;
        result.curl = curl_easy_perform(easy);
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
        if (result.curl == CURLE_REMOTE_FILE_NOT_FOUND) {
          done = true;
        } else if (result.curl == CURLE_OK && (result.status == 200 || result.status == 206)) {
          exists = true;
          done = true;
        } else if (result.curl == CURLE_OK && result.status == 404) {
          done = true;
        } else {
          code = -2;
          message = curl_easy_strerror(result.curl);
        }
      } catch (const std::exception& e) {
        code = -2;
        message = e.what();
      }
    }
  }
  if (running_ && callback)
    callback(user_data, code, JoinUrl(path, body), exists, message);
  return true;
}

// Makes a single attempt at a complete URL, with its own pair of time-outs and no use of
// activeUrls_. The body is handed over without a JSON check, and the return value is always true,
// so the outcome is known only from the callback.
bool DownloadManager::RequestUrl(const std::string& url,
                                 const std::string& body,
                                 RequestDoneCallback callback,
                                 int32_t user_data) {
  int32_t code = 0;
  std::string message;
  ReplyBuffer reply;
  try {
    CURL* easy = NewRequestHandle();
    if (!easy) {
      code = -2;
      message = "no request handle";
    } else {
      RequestScope scope(this, easy);
      RequestSink sink{this, &reply};
      SetRequestOptions(easy, url, body, tuning_.urlConnectTimeout, tuning_.urlTimeout,
                        tuning_.caFile);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DownloadManagerRequestCallbacks::OnData);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
      SetAbortOnStop(easy, &sink);
      AttemptResult result;
      result.curl = curl_easy_perform(easy);
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
      if (result.curl != CURLE_OK || result.status != 200) {
        code = -2;
        message = StatusText(result);
      }
    }
  } catch (const std::exception& e) {
    code = -2;
    message = e.what();
  }
  if (running_ && callback)
    callback(user_data, code, JoinUrl(url, body), reply.data(), reply.size(), message);
  return true;
}

// Either posts at once, blocking the caller, or queues the body under its URL for SendQueuedEvent.
// Order is kept within one URL, not between URLs, and an immediate event overtakes queued ones.
void DownloadManager::ReportEvent(const std::string& body, const std::string& url, bool send_now) {
  if (send_now) {
    PostJson(body, url);
    return;
  }
  eventQueue_[url].push_back(body);
}

// Sends at most one event per call, from the first non-empty queue. With two events for one URL
// and one for the next, three calls drain them in that order.
void DownloadManager::SendQueuedEvent() {
  for (auto& entry : eventQueue_) {
    if (entry.second.empty())
      continue;
    // The body is moved out before the pop destroys the queue's element. Emptied queues stay in
    // the map, so the key passed to PostJson remains valid.
    std::string body = std::move(entry.second.front());
    entry.second.pop_front();
    PostJson(body, entry.first);
    return;
  }
}

// Sends one event and blocks until it ends. For attributionUrl_ the body becomes the query string
// of a GET; for other URLs it is the payload of a POST. Failures, exceptions included, are not
// passed to the caller.
void DownloadManager::PostJson(const std::string& body, const std::string& url) {
  try {
    CURL* easy = NewRequestHandle();
    if (!easy)
      return;
    RequestScope scope(this, easy);
    // libcurl doesn't copy the header list, so it must stay alive until the transfer is over; the
    // scoped holder ensures that.
    ScopedCurlSlist headers(
        curl_slist_append(nullptr, "Content-Type:application/json; charset=UTF-8"));
    std::string target = url;
    bool attribution = url == attributionUrl_;
    if (attribution)
      target = url + "?" + body;
    curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_HEADER, 0L);
    if (attribution) {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!tuning_.caFile.empty())
      curl_easy_setopt(easy, CURLOPT_CAINFO, tuning_.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DownloadManagerRequestCallbacks::OnPostData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &postResponse_);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION,
                     &DownloadManagerRequestCallbacks::OnPostProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, tuning_.postConnectTimeout);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, tuning_.postTimeout);
    LetGoOfNameLookupAtTheEnd(easy);
    // The reply buffer is a member reused by every post, so it is emptied before the transfer
    // starts to append to it.
    postResponse_.Clear();
    curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // The outcome is not used: a lost event is not sent again.
  } catch (const std::exception&) {
  }
}
