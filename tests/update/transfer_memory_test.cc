// The memory of transfers: libcurl's blocks from the paged size up and the
// manager's buffers are mappings of their own that go back to the system
// when freed, libcurl's reallocations keep their bytes whichever side of the
// size they cross, and a transfer's buffers are all given back once it has
// ended and the manager is at rest.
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

TEST(TransferMemoryTest, LargeBlocksAreMappingsOfTheirOwnAndGoBackWhenFreed) {
  struct Case {
    size_t size;
    bool paged;
  } const cases[] = {
      {1, false},
      {kPagedBlockBytes - 1, false},
      {kPagedBlockBytes, true},
      {500000, true},  // a transfer's receive buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const size_t before = transfer_memory::PagedBlocksInUse();
    auto* block = static_cast<char*>(transfer_memory::CurlMalloc(c.size));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    memset(block, 0x5A, c.size);
    EXPECT_EQ(c.paged, StartsItsOwnMapping(block));
    EXPECT_EQ(before + (c.paged ? 1 : 0), transfer_memory::PagedBlocksInUse());
    transfer_memory::CurlFree(block);
    EXPECT_EQ(before, transfer_memory::PagedBlocksInUse());
    if (c.paged) {
      EXPECT_EQ(static_cast<DWORD>(MEM_FREE), Query(block).State);
    }
  }

  const size_t before = transfer_memory::PagedBlocksInUse();
  transfer_memory::PageBuffer pages = transfer_memory::AllocatePages(256 * 1024);
  ASSERT_NE(nullptr, pages);
  char* const address = pages.get();
  address[256 * 1024 - 1] = 1;
  EXPECT_EQ(address, Query(address).AllocationBase);
  EXPECT_EQ(before + 1, transfer_memory::PagedBlocksInUse());
  pages.reset();
  EXPECT_EQ(static_cast<DWORD>(MEM_FREE), Query(address).State);
  EXPECT_EQ(before, transfer_memory::PagedBlocksInUse());
}

TEST(TransferMemoryTest, ReallocAndCallocKeepLibcurlsContract) {
  // Grown and shrunk across the paged size: the bytes that fit both stay.
  const size_t steps[] = {100, 1000, kPagedBlockBytes + 10, 3 * kPagedBlockBytes, 2000, 50};
  const size_t before = transfer_memory::PagedBlocksInUse();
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
    EXPECT_EQ(before + (size >= kPagedBlockBytes ? 1 : 0), transfer_memory::PagedBlocksInUse());
  }
  transfer_memory::CurlFree(block);
  EXPECT_EQ(before, transfer_memory::PagedBlocksInUse());

  for (size_t count : {size_t{3}, kPagedBlockBytes}) {
    SCOPED_TRACE(count);
    auto* zeros = static_cast<unsigned char*>(transfer_memory::CurlCalloc(count, 4));
    ASSERT_NE(nullptr, zeros);
    for (size_t i = 0; i < count * 4; ++i)
      ASSERT_EQ(0, zeros[i]) << i;
    transfer_memory::CurlFree(zeros);
  }
  EXPECT_EQ(nullptr, transfer_memory::CurlCalloc(SIZE_MAX / 2, 4));

  char* copy = transfer_memory::CurlStrdup("range: 0-99");
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ("range: 0-99", copy);
  transfer_memory::CurlFree(copy);
}

using TransferBuffersTest = DownloadTest;

// A slow file keeps its transfer running: meanwhile its receive buffer and
// write block are pages of their own; once the file is done and the manager
// has released what rest does not need, every one of them is given back.
TEST_F(TransferBuffersTest, ATransfersBuffersGoBackToTheSystemWhenItEnds) {
  const size_t size = 1500000;
  const std::string bytes = RandomBytes(77, size);
  AddContent("slow.bin", bytes);
  StartServer();
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "rate": 500000}])"));
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  const size_t at_rest = transfer_memory::PagedBlocksInUse();
  manager_->DownloadFile("slow.bin", Local("slow.bin"), Md5Of(bytes), static_cast<int32_t>(size),
                         &RecordFileDone, nullptr, 0);
  // The receive buffer, and a write block from the first byte on.
  EXPECT_TRUE(PumpUntil([&] { return transfer_memory::PagedBlocksInUse() >= at_rest + 2; }));
  ASSERT_TRUE(PumpUntilFileResults(1));
  ASSERT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_TRUE(ReadLocal(Local("slow.bin")) == bytes);
  EXPECT_TRUE(PumpUntil([&] {
    manager_->ReleaseIdleResources();
    return transfer_memory::PagedBlocksInUse() == at_rest;
  }));
}

}  // namespace
}  // namespace test
