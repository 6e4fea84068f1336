#include "update/download/transfer_memory.h"

#include <windows.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include <curl/curl.h>

namespace transfer_memory {
namespace {

// In front of every block of libcurl's; 16 bytes keep the block aligned as
// malloc's are.
struct alignas(16) BlockHeader {
  size_t size;  // what libcurl asked for
  bool paged;   // a mapping of its own, else a C heap block
};
static_assert(sizeof(BlockHeader) == 16, "the header keeps 16-byte alignment");

std::atomic<size_t> g_paged_blocks{0};

void* MapPages(size_t bytes) {
  void* pages = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (pages)
    ++g_paged_blocks;
  return pages;
}

void UnmapPages(void* pages) {
  if (pages && ::VirtualFree(pages, 0, MEM_RELEASE))
    --g_paged_blocks;
}

BlockHeader* HeaderOf(void* block) {
  return static_cast<BlockHeader*>(block) - 1;
}

}  // namespace

void PageDeleter::operator()(char* bytes) const {
  UnmapPages(bytes);
}

PageBuffer AllocatePages(size_t bytes) {
  if (bytes == 0)
    bytes = 1;
  return PageBuffer(static_cast<char*>(MapPages(bytes)));
}

size_t PagedBlocksInUse() {
  return g_paged_blocks.load();
}

void* CurlMalloc(size_t size) {
  if (size > SIZE_MAX - sizeof(BlockHeader))
    return nullptr;
  const size_t total = size + sizeof(BlockHeader);
  const bool paged = size >= kPagedBlockBytes;
  void* raw = paged ? MapPages(total) : malloc(total);
  if (!raw)
    return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->size = size;
  header->paged = paged;
  return header + 1;
}

void CurlFree(void* block) {
  if (!block)
    return;
  BlockHeader* header = HeaderOf(block);
  if (header->paged)
    UnmapPages(header);
  else
    free(header);
}

void* CurlRealloc(void* block, size_t size) {
  if (!block)
    return CurlMalloc(size);
  BlockHeader* header = HeaderOf(block);
  if (!header->paged && size < kPagedBlockBytes) {
    void* raw = realloc(header, size + sizeof(BlockHeader));
    if (!raw)
      return nullptr;
    header = static_cast<BlockHeader*>(raw);
    header->size = size;
    return header + 1;
  }
  // Into or out of pages of its own, or between two paged sizes.
  void* moved = CurlMalloc(size);
  if (!moved)
    return nullptr;
  memcpy(moved, block, header->size < size ? header->size : size);
  CurlFree(block);
  return moved;
}

char* CurlStrdup(const char* text) {
  const size_t size = strlen(text) + 1;
  auto* copy = static_cast<char*>(CurlMalloc(size));
  if (copy)
    memcpy(copy, text, size);
  return copy;
}

void* CurlCalloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size)
    return nullptr;
  void* block = CurlMalloc(count * size);
  // Fresh pages are zero already.
  if (block && !HeaderOf(block)->paged)
    memset(block, 0, count * size);
  return block;
}

bool InstallCurlAllocator() {
  return curl_global_init_mem(CURL_GLOBAL_ALL, &CurlMalloc, &CurlFree, &CurlRealloc, &CurlStrdup,
                              &CurlCalloc) == CURLE_OK;
}

}  // namespace transfer_memory
