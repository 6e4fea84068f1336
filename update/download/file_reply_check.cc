/*
 * Tracks the reply being received and judges whether its body fits the byte the request started
 * at. OnHeaderLine takes the header lines in order, and each status line clears what an earlier
 * reply left. FileReplyAcceptable then compares the status and range start that remain.
 */
#include "update/download/file_reply_check.h"

#include <ctype.h>

#include <string>

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    // Only the text is folded, so the prefix must be given in lower case.
    if (i >= text.size() || tolower(static_cast<unsigned char>(text[i])) != prefix[i])
      return false;
  }
  return true;
}

// Reads the decimal number at `pos`; -1 when there is none or it is too big.
int64_t ReadNumber(const std::string& text, size_t* pos) {
  int64_t value = -1;
  while (*pos < text.size() && isdigit(static_cast<unsigned char>(text[*pos]))) {
    int digit = text[*pos] - '0';
    value = (value < 0 ? 0 : value);
    // Tested before multiplying, because signed overflow is undefined.
    if (value > (INT64_MAX - digit) / 10)
      return -1;
    value = value * 10 + digit;
    ++*pos;
  }
  return value;
}

void SkipBlanks(const std::string& text, size_t* pos) {
  while (*pos < text.size() && (text[*pos] == ' ' || text[*pos] == '\t'))
    ++*pos;
}

}  // namespace

void FileReplyHeaders::OnHeaderLine(const char* line, size_t length) {
  std::string text(line, length);
  if (text.compare(0, 5, "HTTP/") == 0) {
    Reset();
    size_t pos = text.find(' ');
    if (pos == std::string::npos)
      return;
    SkipBlanks(text, &pos);
    int64_t code = ReadNumber(text, &pos);
    status = (code >= 100 && code <= 999) ? static_cast<long>(code) : 0;
    return;
  }
  if (!StartsWithNoCase(text, "content-range:"))
    return;
  size_t pos = 14;
  SkipBlanks(text, &pos);
  if (!StartsWithNoCase(text.substr(pos), "bytes"))
    return;
  pos += 5;
  SkipBlanks(text, &pos);
  int64_t start = ReadNumber(text, &pos);
  if (start >= 0 && pos < text.size() && text[pos] == '-')
    rangeStart = start;
}

bool FileReplyAcceptable(const FileReplyHeaders& headers, int32_t requested_start) {
  // Without a readable range rangeStart is still -1, which equals no non-negative start.
  if (headers.status == 206)
    return headers.rangeStart == requested_start;
  if (headers.status == 200)
    return requested_start == 0;
  return false;
}
