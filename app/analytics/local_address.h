// The machine's own IPv4 address, which analytics sends when the
// address-echo service cannot tell the public one: the first address the
// machine's host name resolves to, as dotted text.
//
// A thin wrapper over WinSock's host-name lookup; it starts and ends its own
// WinSock session, so it works whether or not anything else did. Stateless;
// safe on any thread (the lookup's result is per thread).
#pragma once

#include <string>

namespace LocalAddress {

// "" when the host name cannot be taken or resolved, or none of its
// addresses converts.
std::string FirstIpv4();

}  // namespace LocalAddress
