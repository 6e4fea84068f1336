// The streaming applier: entries, core loop and runs.

#include <algorithm>
#include <new>

#include "update/patch/binpatch.h"
#include "update/patch/patch_file_io.h"
#include "update/patch/patch_format.h"
#include "update/patch/patch_runs.h"
#include "update/patch/streamed_patch_image.h"

namespace binpatch {

std::atomic<bool> g_abortPatch{false};

namespace {

// Work buffers: new bytes are collected before each write, old bytes are read
// ahead into a window. A few MiB keep the requests large while the bytes are
// still in the processor's cache when they are written; 50 MiB buffers
// measured a third slower. The abort flag is tested per chunk all the same.
constexpr int64_t kNewBufferSize = 4 * 1024 * 1024;
constexpr int64_t kOldBufferSize = 8 * 1024 * 1024;
// Bytes inflated, added and copied in one go, small enough to stay in cache
// between those steps.
constexpr int64_t kPieceSize = 1024 * 1024;

template <typename Char>
int ApplyStreaming(const Char* old_path,
                   const Char* new_path,
                   const Char* patch_path,
                   int* error_code) {
  ScopedHandle patch_file(OpenForReading(patch_path));
  if (!patch_file.valid()) {
    *error_code = static_cast<int>(::GetLastError());
    return -1;
  }
  StreamedPatchImage image(patch_file.get());
  if (image.Open() != kReadOk)
    return -1;
  ImageHeader header;
  if (ParseImageHeader(image.header(), image.length(), &header) != HeaderStatus::kOk)
    return -2;

  ScopedHandle old_file(OpenForReading(old_path));
  int64_t old_size = 0;
  if (!old_file.valid() || !GetFileSize64(old_file.get(), &old_size) || old_size > kMaxFileSize)
    return -3;
  ScopedHandle new_file(CreateForWriting(new_path));
  if (!new_file.valid())
    return -4;

  *error_code = 0;
  return PatchStreaming(old_file.get(), old_size, new_file.get(), header.new_size, image,
                        error_code);
}

}  // namespace

int64_t WriteChunk(BlockReader& reader,
                   int64_t chunk_length,
                   NewFileWriter& new_file,
                   OldFileWindow* old_file,
                   int64_t old_file_size,
                   int64_t old_position) {
  int64_t done = 0;
  while (done < chunk_length) {
    int64_t piece = std::min({chunk_length - done, new_file.space_left(), kPieceSize});
    if (old_file)
      piece = std::min(piece, old_file->capacity());
    uint8_t* dest = new_file.space();
    if (reader.Take(dest, piece) != piece)
      return -1;
    if (old_file) {
      // Old positions outside the file leave the taken bytes as they are.
      int64_t position = old_position + done;
      int64_t first = std::max<int64_t>(position, 0);
      int64_t end = std::min(position + piece, old_file_size);
      if (first < end) {
        const uint8_t* old_bytes = nullptr;
        int status = old_file->Get(first, end - first, &old_bytes);
        if (status != 0)
          return status;
        AddOldBytes(dest + (first - position), old_bytes, static_cast<size_t>(end - first));
      }
    }
    int status = new_file.Commit(piece);
    if (status != 0)
      return status;
    done += piece;
  }
  return chunk_length;
}

int64_t WriteBlock(BlockReader& reader,
                   int64_t run_length,
                   NewFileWriter& new_file,
                   OldFileWindow* old_file,
                   int64_t old_file_size,
                   int64_t old_position) {
  const int64_t full_chunks = run_length / kChunkSize;
  const int64_t remainder = run_length % kChunkSize;
  for (int64_t i = 0; i < full_chunks; ++i) {
    if (WriteChunk(reader, kChunkSize, new_file, old_file, old_file_size, old_position) !=
        kChunkSize) {
      return -1;
    }
    if (g_abortPatch.load())
      return -1;
    old_position += kChunkSize;
  }
  if (remainder > 0 &&
      WriteChunk(reader, remainder, new_file, old_file, old_file_size, old_position) != remainder) {
    return -2;
  }
  return run_length;
}

int PatchStreaming(HANDLE old_file,
                   int64_t old_size,
                   HANDLE new_file,
                   int64_t new_size,
                   PatchImage& image,
                   int* detail) {
  *detail = 0;
  ImageHeader header;
  if (image.length() > kMaxFileSize ||
      ParseImageHeader(image.header(), image.length(), &header) != HeaderStatus::kOk) {
    return -6;
  }
  if (header.diff_start() > image.length())
    return -8;
  if (header.extra_start() > image.length())
    return -9;

  // No run can be longer than the new file, and no old read longer than the
  // old file: small files get small buffers.
  const int64_t new_capacity = std::clamp<int64_t>(new_size, 1, kNewBufferSize);
  std::unique_ptr<uint8_t[]> new_buffer(new (std::nothrow) uint8_t[new_capacity]);
  if (!new_buffer)
    return -10;
  const int64_t old_capacity = std::clamp<int64_t>(old_size, 1, kOldBufferSize);
  std::unique_ptr<uint8_t[]> old_buffer(new (std::nothrow) uint8_t[old_capacity]);
  if (!old_buffer)
    return -11;
  if (new_size <= 0)
    return 0;

  std::unique_ptr<BlockReader> control = image.OpenReader(kHeaderSize);
  std::unique_ptr<BlockReader> diff = image.OpenReader(header.diff_start());
  std::unique_ptr<BlockReader> extra = image.OpenReader(header.extra_start());
  if (!control || !diff || !extra)
    return -10;

  NewFileWriter writer(new_file, new_buffer.get(), new_capacity);
  OldFileWindow old_window(old_file, old_size, old_buffer.get(), old_capacity);
  OldFileWindow* old_bytes = old_size > 0 ? &old_window : nullptr;
  if (!writer.Rewind()) {
    *detail = kDetailDiffRunFailed;
    return -12;
  }

  int64_t new_position = 0;
  int64_t old_position = 0;
  int last_run = kDetailDiffRunFailed;  // blamed when the final write fails
  while (new_position < new_size) {
    uint8_t bytes[kTripleSize];
    Triple triple;
    if (control->Take(bytes, kTripleSize) != kTripleSize) {
      *detail = kDetailControlCutShort;
      break;
    }
    if (!DecodeTriple(bytes, &triple) || triple.diff_length < 0 || triple.extra_length < 0 ||
        new_position + triple.diff_length > new_size) {
      *detail = kDetailBadDiffRun;
      break;
    }
    if (WriteBlock(*diff, triple.diff_length, writer, old_bytes, old_size, old_position) < 0) {
      *detail = kDetailDiffRunFailed;
      break;
    }
    if (triple.diff_length > 0)
      last_run = kDetailDiffRunFailed;
    if (new_position + triple.diff_length + triple.extra_length > new_size) {
      *detail = kDetailBadExtraRun;
      break;
    }
    if (WriteBlock(*extra, triple.extra_length, writer, nullptr, 0, 0) < 0) {
      *detail = kDetailExtraRunFailed;
      break;
    }
    if (triple.extra_length > 0)
      last_run = kDetailExtraRunFailed;
    if (g_abortPatch.load()) {
      *detail = kDetailAborted;
      break;
    }
    old_position += triple.diff_length + triple.old_seek;
    new_position += triple.diff_length + triple.extra_length;
  }

  // What was produced before a stop still goes to the file, as if each run
  // had been written as soon as it was made.
  if (writer.Flush() != 0 && *detail == 0)
    *detail = last_run;
  return *detail < 0 ? -12 : 0;
}

int ApplyPatchStreamingA(const char* old_path,
                         const char* new_path,
                         const char* patch_path,
                         int* error_code) {
  int ignored = 0;
  return ApplyStreaming(old_path, new_path, patch_path, error_code ? error_code : &ignored);
}

int ApplyPatchStreamingW(const wchar_t* old_path,
                         const wchar_t* new_path,
                         const wchar_t* patch_path,
                         int* error_code) {
  int ignored = 0;
  return ApplyStreaming(old_path, new_path, patch_path, error_code ? error_code : &ignored);
}

}  // namespace binpatch
