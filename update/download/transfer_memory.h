// Memory for the large buffers of transfers, taken from the system in whole
// pages and given back to it once the transfers rest.
//
// The process heap keeps a freed block below its large-block size (about
// 1 MiB, under Wine as on Windows) committed for later use: the receive and
// write buffers of a few transfers, hundreds of kilobytes each, stayed in
// the launcher's private memory for as long as it rested after a download.
// Blocks taken here are mappings of their own. One freed while transfers go
// on is kept for the next (up to 16 blocks); the download manager gives
// every kept block back to the system when it comes to rest
// (ReleaseKeptPages), so a launcher at rest holds none.
//
// PageBuffer serves the download manager's own buffers. The libcurl
// allocator (InstallCurlAllocator) sends every block of libcurl's of at
// least kPagedBlockBytes here (the receive buffer of each transfer, made
// when it starts and freed when it ends) and smaller ones to the C heap.
// All of it is thread-safe.
#pragma once

#include <stddef.h>

#include <memory>

namespace transfer_memory {

// libcurl's blocks of at least this size get pages of their own.
constexpr size_t kPagedBlockBytes = 64 * 1024;

struct PageDeleter {
  size_t bytes = 0;  // as asked of AllocatePages
  void operator()(char* pages) const;
};
// Whole pages of read-write memory, kept for reuse or unmapped when the
// pointer lets go.
using PageBuffer = std::unique_ptr<char[], PageDeleter>;

// `bytes` bytes in pages of their own; null when the system has none.
PageBuffer AllocatePages(size_t bytes);

// Unmaps every block kept for reuse; returns how many there were.
size_t ReleaseKeptPages();

// How many blocks of pages of their own (PageBuffers and libcurl's large
// blocks, in use or kept for reuse) are mapped.
size_t MappedBlocks();

// Makes libcurl's process-wide set-up with the allocator above. Must run
// before anything else of libcurl's; false when libcurl refused it.
bool InstallCurlAllocator();

// libcurl's allocation functions, given to it by InstallCurlAllocator. Each
// block carries a header saying where it came from, so that realloc and
// free hand it back to the same place.
void* CurlMalloc(size_t size);
void CurlFree(void* block);
void* CurlRealloc(void* block, size_t size);
char* CurlStrdup(const char* text);
void* CurlCalloc(size_t count, size_t size);

}  // namespace transfer_memory
