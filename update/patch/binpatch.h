// Applies a downloaded patch file to an installed file, producing the next
// version of that file.
//
// A patch file holds a bsdiff-style image ("BSDIFN40": control triples, diff
// bytes and extra bytes) inside one zlib stream. Patch files come from the CDN,
// so every size, offset and number in them is checked with 64-bit arithmetic
// before it is used. Two appliers exist:
//  - the streaming applier writes the new file run by run through bounded
//    buffers, never holding the image, the old file or the new file whole, and
//    stops early when `g_abortPatch` is set;
//  - the in-memory applier reads the whole old file, builds the whole new file
//    in memory, writes it only when the patch succeeded, and prints a text on
//    standard output for each failure.
// Narrow paths are UTF-8 (never the system code page) and reach the system
// through the wide API. The caller owns all paths and
// handles it passes in; everything allocated here is released before return.
// Neither applier deletes or verifies anything: that is the caller's job.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "update/patch/patch_image.h"

namespace binpatch {

// Set by the UI thread to stop a running streaming patch; cleared by the
// update pipeline before it applies files. Read between chunks and triples.
extern std::atomic<bool> g_abortPatch;

// Streaming entries. Result 0: new file written. -1: the patch file cannot be
// opened (`*error_code` = system error code) or read/inflated (`*error_code`
// untouched). -2: bad image header. -3: old file cannot be opened. -4: new file
// cannot be created. Otherwise `*error_code` is set to 0 and the result is that
// of PatchStreaming(); on -12 `*error_code` holds the detail (see below).
// Old and new must be different files.
int ApplyPatchStreamingA(const char* old_path,
                         const char* new_path,
                         const char* patch_path,
                         int* error_code);
int ApplyPatchStreamingW(const wchar_t* old_path,
                         const wchar_t* new_path,
                         const wchar_t* patch_path,
                         int* error_code);

// Detail codes of a streaming patch that stopped (result -12).
enum StreamingDetail {
  kDetailControlCutShort = -1,  // a control number cut short by the image end
  kDetailBadDiffRun = -2,       // a negative or unsupported number, or a diff run past the new size
  kDetailDiffRunFailed = -3,    // diff bytes cut short, old read or new write failed, or aborted
  kDetailBadExtraRun = -4,      // an extra run past the new size
  kDetailExtraRunFailed = -5,   // extra bytes cut short, new write failed, or aborted
  kDetailAborted = -6,          // the abort flag seen after a triple
};

// Streaming core. Writes the new file from its start through `new_file` (read
// and write access), reading old bytes through `old_file` (null when
// `old_size` is 0). Result 0, -6 (bad header), -8 (control block ends beyond
// the image), -9 (diff block ends beyond the image), -10 / -11 (work buffers
// cannot be allocated) or -12 (stopped; `*detail` says why). A stopped patch
// leaves the new file holding the bytes produced so far.
int PatchStreaming(HANDLE old_file,
                   int64_t old_size,
                   HANDLE new_file,
                   int64_t new_size,
                   PatchImage& image,
                   int* detail);

// In-memory entries. 0: new file written; -1: failure, with its text printed
// (nothing printed when the patch file cannot be opened or read). The new file
// is created only after the patch has been computed.
int ApplyPatchInMemoryA(const char* old_path, const char* new_path, const char* patch_path);
int ApplyPatchInMemoryW(const wchar_t* old_path,
                        const wchar_t* new_path,
                        const wchar_t* patch_path);

// In-memory core: fills `new_bytes[0, new_size)` from the old bytes and the
// image. 0 on success; -1 with its text printed on any refusal. `new_size`
// must equal the image header's new size.
int PatchInMemory(const uint8_t* old_bytes,
                  int64_t old_size,
                  uint8_t* new_bytes,
                  int64_t new_size,
                  const uint8_t* image,
                  int64_t image_length);

}  // namespace binpatch
