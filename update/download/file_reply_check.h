// Decides from a file transfer's reply headers whether its body may be
// written into the file: only the bytes the range asked for may land there.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The headers of the reply being received, fed line by line from libcurl's
// header callback. A new status line (a redirect, an interim reply) starts
// over.
struct FileReplyHeaders {
  long status = 0;
  int64_t rangeStart = -1;  // first byte of "Content-Range: bytes a-b/n", or -1

  void Reset() { *this = FileReplyHeaders(); }
  void OnHeaderLine(const char* line, size_t length);
};

// A 206 must start exactly at the requested byte; a 200 carries the whole
// file and fits only a request that starts at byte 0. Anything else (error
// statuses included) must not reach the file.
bool FileReplyAcceptable(const FileReplyHeaders& headers, int32_t requested_start);
