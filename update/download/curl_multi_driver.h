// Drives the download manager's libcurl multi handle through libcurl's
// socket interface: libcurl names the sockets its transfers wait on and when
// it next needs to run for time's sake (callbacks), the pump waits on exactly
// those sockets with one select and hands libcurl the ones that are ready.
// curl_multi_perform, called after every wake, made each running transfer
// poll its socket once more with a zero time-out, which under Wine is a
// round trip to the server per transfer and call: the largest share of what
// each of many small files cost the server.
//
// Owned by the download manager and used on its worker thread only. The
// callbacks it registers point at this object, which must not move; the
// multi handle it owns goes with it.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <curl/curl.h>

#include <utility>
#include <vector>

#include "update/download/curl_handles.h"

class CurlMultiDriver {
 public:
  CurlMultiDriver() = default;
  CurlMultiDriver(const CurlMultiDriver&) = delete;
  CurlMultiDriver& operator=(const CurlMultiDriver&) = delete;

  // A fresh multi handle in place of the old one, whose connections close.
  void Reset();
  // Closes the multi handle, if any, and forgets its sockets and timer.
  void Clear();
  CURLM* get() const { return multi_.get(); }
  explicit operator bool() const { return multi_ != nullptr; }

  // Lets libcurl do what its timer asks for once it is due (a transfer just
  // added is due at once: its request goes out here). Returns the number of
  // transfers still running.
  int RunDue();
  // What ended a wait.
  enum class Wake {
    kSocket,  // a socket was ready
    kTimer,   // libcurl's timer came due first
    kIdle,    // the whole wait passed, or there was no socket to wait on
  };
  // Waits at most `max_us` microseconds, less when libcurl's timer comes due
  // sooner, for one of the sockets libcurl waits on; hands every ready one to
  // libcurl, then runs what is due. `waited_us` is how long a wait that no
  // socket ended was asked to last.
  Wake WaitAndRun(long max_us, long* waited_us);
  // Transfers running after the last call into libcurl.
  int running() const { return running_; }

 private:
  static int OnSocket(CURL* easy, curl_socket_t socket, int what, void* data, void* socket_data);
  static int OnTimer(CURLM* multi, long timeout_ms, void* data);
  void Act(curl_socket_t socket, int bits);
  bool TimerDue() const;

  ScopedCurlMulti multi_;
  // The sockets libcurl waits on, with CURL_POLL_IN, _OUT or _INOUT; a few
  // per running transfer at most.
  std::vector<std::pair<curl_socket_t, int>> sockets_;
  bool timerSet_ = false;
  DWORD timerDue_ = 0;  // GetTickCount value at which the timer runs out
  int running_ = 0;
};
