// The reply of the address-echo service, which answers with the caller's
// public address as plain text. The service is outside the launcher's
// control, so a reply is taken only when, once its white space is removed, it
// is an IPv4 or IPv6 address in textual form; anything else falls back to
// the machine's own address.
//
// Pure functions; safe on any thread.
#pragma once

#include <stdint.h>

#include <string>

namespace AddressEcho {

// The service the launcher asks.
constexpr char kServiceUrl[] = "https://echo.tarnvale.example/ip";

// Dotted decimal IPv4 ("203.0.113.7": four numbers 0-255 without leading
// zeros) or IPv6 in its text forms (eight groups of 1-4 hexadecimal digits,
// one "::" for a run of zero groups, an IPv4 tail). Zone indexes, brackets,
// ports and prefixes are refused.
bool IsIpv4Address(const std::string& text);
bool IsIpv6Address(const std::string& text);
bool IsIpAddress(const std::string& text);

// `text` without its white space (space, tab, line feed, vertical tab, form
// feed, carriage return), wherever it stands.
std::string RemoveWhiteSpace(const std::string& text);

// The address of an echo reply: request `code` (negative on failure) and the
// reply's `size` bytes at `data`. False when the request failed or the reply
// is not an address; `address` is then untouched and the caller uses the
// machine's own address.
bool AddressFromReply(int32_t code, const char* data, int32_t size, std::string* address);

}  // namespace AddressEcho
