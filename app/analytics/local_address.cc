/*
 * Resolves the machine's own host name through WinSock and returns the first IPv4 address that
 * converts to text, inside a session object that pairs a successful WSAStartup with one
 * WSACleanup.
 */
#include "app/analytics/local_address.h"

#include <winsock2.h>

#include <string.h>

namespace LocalAddress {
namespace {

class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data;
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockSession() {
    if (started_)
      ::WSACleanup();
  }
  // A copy would call WSACleanup a second time for a single start.
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;

  bool started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace

std::string FirstIpv4() {
  WinsockSession session;
  if (!session.started())
    return std::string();
  char host[128] = {};
  if (::gethostname(host, sizeof(host)) != 0)
    return std::string();
  host[sizeof(host) - 1] = '\0';
  hostent* entry = ::gethostbyname(host);
  if (!entry || entry->h_addrtype != AF_INET || entry->h_length != sizeof(in_addr) ||
      !entry->h_addr_list) {
    return std::string();
  }
  for (char** address = entry->h_addr_list; *address; ++address) {
    in_addr value;
    // The entries are plain char pointers, so the bytes are copied instead of cast; the h_length
    // check above guarantees their size.
    memcpy(&value, *address, sizeof(value));
    // The text lies in WinSock's own buffer and is copied into the returned string before the
    // session ends.
    if (const char* text = ::inet_ntoa(value))
      return text;
  }
  return std::string();
}

}  // namespace LocalAddress
