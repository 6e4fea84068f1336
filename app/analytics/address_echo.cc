/*
 * Decides whether a text is an IPv4 or IPv6 address by splitting it at its separators and judging
 * each piece. A reply runs from AddressFromReply through RemoveWhiteSpace into IsIpAddress, which
 * tries the dotted form first and the colon form second. Both forms rely on SplitAt keeping empty
 * pieces: a doubled, leading or trailing separator leaves an empty piece, and an empty piece is
 * refused.
 */
#include "app/analytics/address_echo.h"

#include <vector>

namespace AddressEcho {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Pieces of `text` between `separator`s; empty pieces are kept.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
  // Starts with one piece, so empty text yields a single empty piece and back() below is valid
  // from the first character.
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == separator)
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

bool IsHexGroup(const std::string& group) {
  if (group.empty() || group.size() > 4)
    return false;
  for (char c : group) {
    if (!IsHexDigit(c))
      return false;
  }
  return true;
}

// Counts the 16-bit groups of a run of groups without "::" ("" is none). An
// IPv4 tail counts as two groups and is allowed only when `may_end_in_ipv4`.
bool CountGroups(const std::string& run, bool may_end_in_ipv4, size_t* groups) {
  *groups = 0;
  // Either side of "::" may be empty, as in "::1". SplitAt would give one empty piece here, which
  // IsHexGroup refuses.
  if (run.empty())
    return true;
  std::vector<std::string> pieces = SplitAt(run, ':');
  for (size_t i = 0; i < pieces.size(); ++i) {
    const bool last = i + 1 == pieces.size();
    if (last && may_end_in_ipv4 && pieces[i].find('.') != std::string::npos) {
      if (!IsIpv4Address(pieces[i]))
        return false;
      *groups += 2;
    } else if (IsHexGroup(pieces[i])) {
      *groups += 1;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsIpv4Address(const std::string& text) {
  std::vector<std::string> parts = SplitAt(text, '.');
  if (parts.size() != 4)
    return false;
  for (const std::string& part : parts) {
    // At most three digits reach the sum below, so value stays within 999 and cannot overflow.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
      return false;
    int value = 0;
    for (char c : part) {
      if (!IsDigit(c))
        return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255)
      return false;
  }
  return true;
}

bool IsIpv6Address(const std::string& text) {
  if (text.size() < 2 || text.size() > 45)
    return false;
  const size_t gap = text.find("::");
  if (gap == std::string::npos) {
    size_t groups = 0;
    return CountGroups(text, true, &groups) && groups == 8;
  }
  // Searching from gap + 1 rather than gap + 2 lets the matches overlap, so ":::" is refused too.
  if (text.find("::", gap + 1) != std::string::npos)
    return false;
  const std::string head = text.substr(0, gap);
  const std::string tail = text.substr(gap + 2);
  size_t head_groups = 0;
  size_t tail_groups = 0;
  if (!CountGroups(head, false, &head_groups) || !CountGroups(tail, true, &tail_groups))
    return false;
  // "::" stands for at least one zero group.
  return head_groups + tail_groups <= 7;
}

bool IsIpAddress(const std::string& text) {
  return IsIpv4Address(text) || IsIpv6Address(text);
}

std::string RemoveWhiteSpace(const std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
      kept += c;
  }
  return kept;
}

bool AddressFromReply(int32_t code, const char* data, int32_t size, std::string* address) {
  if (code < 0 || !data || size <= 0)
    return false;
  std::string text = RemoveWhiteSpace(std::string(data, static_cast<size_t>(size)));
  if (!IsIpAddress(text))
    return false;
  *address = text;
  return true;
}

}  // namespace AddressEcho
