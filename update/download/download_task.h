// One segment of one file on its way to disk: what to fetch, where to write
// it, which base URLs to use and how far it has got.
//
// Created by the download manager when a file is queued and owned by its
// pending or running list; deleted when the segment finishes for good.
#pragma once

#include <windows.h>

#include <curl/curl.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "base/critical_section.h"
#include "update/download/download_callbacks.h"
#include "update/download/download_write_buffer.h"
#include "update/download/file_reply_check.h"
#include "update/download/local_file.h"

class DownloadManager;

struct DownloadTask {
  DownloadManager* owner = nullptr;  // receives libcurl's callbacks
  std::string path;                  // relative path on the server
  std::string localFile;             // where the file is written (system code page)
  std::string md5;                   // expected MD5 of the whole file, or empty
  // The base URLs the file was queued with; later changes of the manager's
  // active list do not redirect a queued file.
  std::vector<std::string> urls;
  CURL* easy = nullptr;  // the running transfer's handle, from the pool
  LocalFile file;
  int32_t attempt = 0;   // failed attempts on the current base URL
  int32_t urlIndex = 0;  // index into `urls`
  int32_t userData = 0;
  uint32_t lastFlushTick = 0;
  int32_t segmentIndex = 0;
  int32_t next = 0;  // next byte to write; complete once next > last
  int32_t last = 0;  // the segment's last byte
  int32_t fileSize = 0;
  // The local file was missing when the file was queued: no resume write of
  // an earlier run can have left anything beside it.
  bool freshFile = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  pbase::CriticalSection taskLock;  // held while the resume data is rewritten
  FileDoneCallback onDone = nullptr;

  // The running attempt: where it started, whether the player paused it,
  // and what the reply's headers allow.
  int32_t attemptStart = 0;
  bool pausedDuringAttempt = false;
  FileReplyHeaders reply;
  bool replyChecked = false;
  bool replyAccepted = false;
  int64_t discardedBytes = 0;  // error body bytes thrown away
  // Bytes from `next` on, taken from the reply but not written yet (a block
  // being written, then the block filling), and the tick when the first of
  // the filling block came.
  DownloadWriteBuffer buffer;
  uint32_t bufferTick = 0;
  // A write failed: nothing more may be taken, since the bytes that follow
  // would land at the wrong place.
  bool writeFailed = false;

  // Pacing under a speed limit: bytes per second (0: none), counted from a
  // start that moves whenever the limit changes.
  int64_t rateLimit = 0;
  DWORD paceStartTick = 0;
  int32_t paceStartNext = 0;
  bool throttled = false;  // held back by the pacing, not by the player

  // The next byte the reply will hand over.
  int32_t taken() const {
    return next + static_cast<int32_t>(buffer.writing_size() + buffer.size());
  }
};
