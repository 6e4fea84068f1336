// How a transfer's end treats a name lookup still under way.
//
// libcurl looks a name up on a thread of its own and, by default, waits for
// that thread when the transfer ends, time-out or not: a system lookup that
// hangs (name servers that never answer, several of them tried in turn)
// then holds the request for as long as it lasts, far beyond the request's
// own time-out. Let go of, the thread ends by itself when the system
// answers and frees what it holds; the transfer ends at its time-out.
#pragma once

#include <curl/curl.h>

inline void LetGoOfNameLookupAtTheEnd(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
}
