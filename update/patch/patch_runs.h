// Writing one run of a streaming patch: bytes taken from a block cursor, with
// the old file's bytes added for a diff run, appended to the new file.
//
// A run is processed in chunks of kChunkSize bytes and a remainder; the abort
// flag is tested after each full chunk, so a long run stops within one chunk.
// Buffers and handles belong to the caller.
#pragma once

#include <cstdint>

#include "update/patch/patch_file_io.h"
#include "update/patch/patch_image.h"

namespace binpatch {

// Writes `run_length` bytes taken from `reader`; for a diff run `old_file` is
// given and old bytes from `old_position` on are added where they exist
// (positions below 0 or past the old file's end add nothing). Returns the run
// length; -1 when a full chunk failed or the abort flag was set after it; -2
// when the remainder failed.
int64_t WriteBlock(BlockReader& reader,
                   int64_t run_length,
                   NewFileWriter& new_file,
                   OldFileWindow* old_file,
                   int64_t old_file_size,
                   int64_t old_position);

// One chunk of a run. Returns `chunk_length`; -1 when the reader has fewer
// bytes; -2 / -3 when the old file's read fails / comes back short; -4 / -5
// when the new file's write fails / comes back short.
int64_t WriteChunk(BlockReader& reader,
                   int64_t chunk_length,
                   NewFileWriter& new_file,
                   OldFileWindow* old_file,
                   int64_t old_file_size,
                   int64_t old_position);

}  // namespace binpatch
