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

// Blocks given back while transfers go on are kept for the next transfer,
// up to this many: mapping and unmapping a receive buffer and two write
// blocks for each of a thousand small files took longer than fetching them
// under Wine. ReleaseKeptPages gives them back when the manager rests.
constexpr size_t kMaxKeptBlocks = 16;

struct KeptBlock {
  void* pages;
  size_t bytes;
};

struct Pages {
  SRWLOCK lock = SRWLOCK_INIT;
  KeptBlock kept[kMaxKeptBlocks] = {};
  size_t kept_count = 0;
  std::atomic<size_t> mapped{0};
};

// Constant-initialised, so libcurl may allocate during static set-up.
Pages g_pages;

size_t PageRound(size_t bytes) {
  return (bytes + 0xFFF) & ~static_cast<size_t>(0xFFF);
}

void* MapPages(size_t bytes) {
  bytes = PageRound(bytes == 0 ? 1 : bytes);
  ::AcquireSRWLockExclusive(&g_pages.lock);
  for (size_t i = 0; i < g_pages.kept_count; ++i) {
    if (g_pages.kept[i].bytes == bytes) {
      void* pages = g_pages.kept[i].pages;
      g_pages.kept[i] = g_pages.kept[--g_pages.kept_count];
      ::ReleaseSRWLockExclusive(&g_pages.lock);
      return pages;
    }
  }
  ::ReleaseSRWLockExclusive(&g_pages.lock);
  void* pages = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (pages)
    ++g_pages.mapped;
  return pages;
}

void UnmapPages(void* pages, size_t bytes) {
  if (!pages)
    return;
  bytes = PageRound(bytes == 0 ? 1 : bytes);
  ::AcquireSRWLockExclusive(&g_pages.lock);
  if (g_pages.kept_count < kMaxKeptBlocks) {
    g_pages.kept[g_pages.kept_count++] = KeptBlock{pages, bytes};
    ::ReleaseSRWLockExclusive(&g_pages.lock);
    return;
  }
  ::ReleaseSRWLockExclusive(&g_pages.lock);
  if (::VirtualFree(pages, 0, MEM_RELEASE))
    --g_pages.mapped;
}

BlockHeader* HeaderOf(void* block) {
  return static_cast<BlockHeader*>(block) - 1;
}

}  // namespace

void PageDeleter::operator()(char* pages) const {
  UnmapPages(pages, bytes);
}

PageBuffer AllocatePages(size_t bytes) {
  return PageBuffer(static_cast<char*>(MapPages(bytes)), PageDeleter{bytes});
}

size_t ReleaseKeptPages() {
  KeptBlock taken[kMaxKeptBlocks];
  ::AcquireSRWLockExclusive(&g_pages.lock);
  const size_t count = g_pages.kept_count;
  for (size_t i = 0; i < count; ++i)
    taken[i] = g_pages.kept[i];
  g_pages.kept_count = 0;
  ::ReleaseSRWLockExclusive(&g_pages.lock);
  for (size_t i = 0; i < count; ++i) {
    if (::VirtualFree(taken[i].pages, 0, MEM_RELEASE))
      --g_pages.mapped;
  }
  return count;
}

size_t MappedBlocks() {
  return g_pages.mapped.load();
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
    UnmapPages(header, header->size + sizeof(BlockHeader));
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
  // Kept pages hold what their last user left.
  if (block)
    memset(block, 0, count * size);
  return block;
}

bool InstallCurlAllocator() {
  return curl_global_init_mem(CURL_GLOBAL_ALL, &CurlMalloc, &CurlFree, &CurlRealloc, &CurlStrdup,
                              &CurlCalloc) == CURLE_OK;
}

}  // namespace transfer_memory
