// The memory of transfers: libcurl's blocks from the paged size up and the
// manager's buffers are mappings of their own, kept for the next block of
// their size once freed and given back to the system on release; libcurl's
// reallocations keep their bytes whichever side of the size they cross; and
// a transfer's buffers are all given back once it has ended and the manager
// is at rest.
#include "update/download/transfer_memory.h"

#include <windows.h>

#include <stdint.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/update/download_test_util.h"

namespace test {
namespace {

using transfer_memory::kPagedBlockBytes;

MEMORY_BASIC_INFORMATION Query(const void* address) {
  MEMORY_BASIC_INFORMATION info = {};
  ::VirtualQuery(address, &info, sizeof(info));
  return info;
}

bool StartsItsOwnMapping(const void* block) {
  const MEMORY_BASIC_INFORMATION info = Query(block);
  const uintptr_t page = reinterpret_cast<uintptr_t>(block) & ~static_cast<uintptr_t>(0xFFF);
  return info.State == MEM_COMMIT && reinterpret_cast<uintptr_t>(info.AllocationBase) == page;
}

TEST(TransferMemoryTest, LargeBlocksAreMappingsOfTheirOwnKeptUntilReleased) {
  struct Case {
    size_t size;
    bool paged;
  } const cases[] = {
      {1, false},
      {kPagedBlockBytes - 1, false},
      {kPagedBlockBytes, true},
      {500000, true},  // a transfer's receive buffer
  };
  transfer_memory::ReleaseKeptPages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const size_t before = transfer_memory::MappedBlocks();
    auto* block = static_cast<char*>(transfer_memory::CurlMalloc(c.size));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    memset(block, 0x5A, c.size);
    EXPECT_EQ(c.paged, StartsItsOwnMapping(block));
    const size_t mapped = before + (c.paged ? 1 : 0);
    EXPECT_EQ(mapped, transfer_memory::MappedBlocks());
    transfer_memory::CurlFree(block);
    // Kept: the next block of the size takes the same pages.
    EXPECT_EQ(mapped, transfer_memory::MappedBlocks());
    auto* again = static_cast<char*>(transfer_memory::CurlMalloc(c.size));
    if (c.paged) {
      EXPECT_EQ(block, again);
    }
    transfer_memory::CurlFree(again);
    EXPECT_EQ(c.paged ? 1u : 0u, transfer_memory::ReleaseKeptPages());
    EXPECT_EQ(before, transfer_memory::MappedBlocks());
    if (c.paged) {
      EXPECT_EQ(static_cast<DWORD>(MEM_FREE), Query(block).State);
    }
  }

  const size_t before = transfer_memory::MappedBlocks();
  transfer_memory::PageBuffer pages = transfer_memory::AllocatePages(256 * 1024);
  ASSERT_NE(nullptr, pages);
  char* const address = pages.get();
  address[256 * 1024 - 1] = 1;
  EXPECT_EQ(address, Query(address).AllocationBase);
  EXPECT_EQ(before + 1, transfer_memory::MappedBlocks());
  pages.reset();
  EXPECT_EQ(1u, transfer_memory::ReleaseKeptPages());
  EXPECT_EQ(static_cast<DWORD>(MEM_FREE), Query(address).State);
  EXPECT_EQ(before, transfer_memory::MappedBlocks());
}

TEST(TransferMemoryTest, ReallocAndCallocKeepLibcurlsContract) {
  transfer_memory::ReleaseKeptPages();
  const size_t before = transfer_memory::MappedBlocks();
  // Grown and shrunk across the paged size: the bytes that fit both stay.
  const size_t steps[] = {100, 1000, kPagedBlockBytes + 10, 3 * kPagedBlockBytes, 2000, 50};
  char* block = nullptr;
  size_t kept = 0;
  for (size_t size : steps) {
    SCOPED_TRACE(size);
    block = static_cast<char*>(transfer_memory::CurlRealloc(block, size));
    ASSERT_NE(nullptr, block);
    for (size_t i = 0; i < kept && i < size; ++i)
      ASSERT_EQ(static_cast<char>(i * 7), block[i]) << i;
    for (size_t i = 0; i < size; ++i)
      block[i] = static_cast<char>(i * 7);
    kept = size;
    EXPECT_EQ(size >= kPagedBlockBytes, StartsItsOwnMapping(block));
  }
  transfer_memory::CurlFree(block);

  // Zeroed even when the pages are reused ones holding old bytes.
  for (size_t count : {size_t{3}, kPagedBlockBytes, kPagedBlockBytes}) {
    SCOPED_TRACE(count);
    auto* zeros = static_cast<unsigned char*>(transfer_memory::CurlCalloc(count, 4));
    ASSERT_NE(nullptr, zeros);
    for (size_t i = 0; i < count * 4; ++i)
      ASSERT_EQ(0, zeros[i]) << i;
    memset(zeros, 0xEE, count * 4);
    transfer_memory::CurlFree(zeros);
  }
  EXPECT_EQ(nullptr, transfer_memory::CurlCalloc(SIZE_MAX / 2, 4));

  char* copy = transfer_memory::CurlStrdup("range: 0-99");
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ("range: 0-99", copy);
  transfer_memory::CurlFree(copy);
  transfer_memory::ReleaseKeptPages();
  EXPECT_EQ(before, transfer_memory::MappedBlocks());
}

using TransferBuffersTest = DownloadTest;

// A slow file keeps its transfer running: meanwhile its receive buffer and
// write block are pages of their own; once the file is done and the manager
// has released what rest does not need, every one of them is given back to
// the system.
TEST_F(TransferBuffersTest, ATransfersBuffersGoBackToTheSystemWhenItEnds) {
  const size_t size = 1500000;
  const std::string bytes = RandomBytes(77, size);
  AddContent("slow.bin", bytes);
  StartServer();
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "rate": 500000}])"));
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  transfer_memory::ReleaseKeptPages();
  const size_t at_rest = transfer_memory::MappedBlocks();
  manager_->DownloadFile("slow.bin", Local("slow.bin"), Md5Of(bytes), static_cast<int32_t>(size),
                         &RecordFileDone, 0);
  // The receive buffer, and a write block from the first byte on.
  EXPECT_TRUE(PumpUntil([&] { return transfer_memory::MappedBlocks() >= at_rest + 2; }));
  ASSERT_TRUE(PumpUntilFileResults(1));
  ASSERT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_TRUE(ReadLocal(Local("slow.bin")) == bytes);
  EXPECT_TRUE(PumpUntil([&] {
    manager_->ReleaseIdleResources();
    return transfer_memory::MappedBlocks() == at_rest;
  }));
}

}  // namespace
}  // namespace test
