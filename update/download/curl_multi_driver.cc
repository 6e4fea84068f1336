/*
 * Keeps a table of the sockets libcurl wants watched and one deadline, both filled in by the
 * callbacks that Reset registers, and turns them into select calls. WaitAndRun waits on the table,
 * passes ready sockets to libcurl through Act, then lets RunDue serve the deadline. libcurl may
 * call OnSocket and OnTimer back from inside those calls, so the table and the deadline can change
 * while they run.
 */
#include "update/download/curl_multi_driver.h"

#include <algorithm>

void CurlMultiDriver::Reset() {
  Clear();
  multi_.reset(curl_multi_init());
  if (!multi_)
    return;
  curl_multi_setopt(multi_.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::OnSocket);
  curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_.get(), CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::OnTimer);
  curl_multi_setopt(multi_.get(), CURLMOPT_TIMERDATA, this);
}

void CurlMultiDriver::Clear() {
  // The clean-up may still report sockets going away; they are forgotten
  // after it.
  multi_.reset();
  sockets_.clear();
  timerSet_ = false;
  running_ = 0;
}

// static
int CurlMultiDriver::OnSocket(CURL*, curl_socket_t socket, int what, void* data, void*) {
  auto* self = static_cast<CurlMultiDriver*>(data);
  auto found = std::find_if(self->sockets_.begin(), self->sockets_.end(),
                            [&](const std::pair<curl_socket_t, int>& s) { return s.first == socket; });
  if (what == CURL_POLL_REMOVE) {
    if (found != self->sockets_.end())
      self->sockets_.erase(found);
  } else if (found != self->sockets_.end()) {
    // A known socket gets its new wait mask in place, so the table holds one entry per socket.
    found->second = what;
  } else {
    self->sockets_.emplace_back(socket, what);
  }
  return 0;
}

// static
int CurlMultiDriver::OnTimer(CURLM*, long timeout_ms, void* data) {
  auto* self = static_cast<CurlMultiDriver*>(data);
  // libcurl passes -1 to drop its timer; 0 means due at once.
  self->timerSet_ = timeout_ms >= 0;
  if (self->timerSet_)
    self->timerDue_ = ::GetTickCount() + static_cast<DWORD>(timeout_ms);
  return 0;
}

bool CurlMultiDriver::TimerDue() const {
  // The signed difference survives the tick counter's wrap: due at 0xFFFFFFFB and read at 5, it is
  // 10, so the timer is due.
  return timerSet_ && static_cast<LONG>(::GetTickCount() - timerDue_) >= 0;
}

void CurlMultiDriver::Act(curl_socket_t socket, int bits) {
  curl_multi_socket_action(multi_.get(), socket, bits, &running_);
}

int CurlMultiDriver::RunDue() {
  if (multi_ && TimerDue()) {
    // libcurl sets the timer again, if it needs it, during the call.
    timerSet_ = false;
    Act(CURL_SOCKET_TIMEOUT, 0);
  }
  return running_;
}

CurlMultiDriver::Wake CurlMultiDriver::WaitAndRun(long max_us, long* waited_us) {
  *waited_us = 0;
  if (!multi_)
    return Wake::kIdle;
  Wake wake = Wake::kIdle;
  if (!sockets_.empty()) {
    long wait_us = max_us;
    if (timerSet_) {
      LONG left_ms = static_cast<LONG>(timerDue_ - ::GetTickCount());
      // With max_us 50000 and a timer due in 20 ms, the wait is 20000; an overdue timer makes
      // select a mere poll.
      wait_us = left_ms <= 0 ? 0 : std::min<long>(wait_us, left_ms * 1000L);
    }
    fd_set read_set;
    fd_set write_set;
    fd_set error_set;
    FD_ZERO(&read_set);
    FD_ZERO(&write_set);
    FD_ZERO(&error_set);
    for (const auto& s : sockets_) {
      if (s.second & CURL_POLL_IN)
        FD_SET(s.first, &read_set);
      if (s.second & CURL_POLL_OUT) {
        FD_SET(s.first, &write_set);
        // Windows reports a failed connect as an exception, not as writable.
        FD_SET(s.first, &error_set);
      }
    }
    timeval wait = {wait_us / 1000000L, wait_us % 1000000L};
    // Winsock ignores the first argument, so no highest socket number is worked out.
    if (::select(0, &read_set, &write_set, &error_set, &wait) <= 0) {
      *waited_us = wait_us;
      // Only the timer can have shortened the wait, so a smaller value tells the two endings
      // apart.
      if (wait_us < max_us)
        wake = Wake::kTimer;
    } else {
      wake = Wake::kSocket;
      // libcurl may change the list from the callbacks: the sockets are
      // taken first.
      std::vector<std::pair<curl_socket_t, int>> events;
      for (const auto& s : sockets_) {
        int bits = 0;
        if (FD_ISSET(s.first, &read_set))
          bits |= CURL_CSELECT_IN;
        if (FD_ISSET(s.first, &write_set))
          bits |= CURL_CSELECT_OUT;
        if (FD_ISSET(s.first, &error_set))
          bits |= CURL_CSELECT_ERR;
        if (bits)
          events.emplace_back(s.first, bits);
      }
      for (const auto& e : events)
        Act(e.first, e.second);
    }
  }
  // Runs after ready sockets and with an empty table too, since a newly added transfer has a timer
  // before it has a socket.
  RunDue();
  return wake;
}
