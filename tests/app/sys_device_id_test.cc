/*
 * Checks how a device id is made from a machine's name and hardware numbers. Network addresses are
 * folded to 16 bits and two folds make one adapter number, while the processor's words are summed
 * by halves. The numbers are then appended in decimal to the computer name. The last test rebuilds
 * the id from this machine's values and compares it with the one GetDeviceId keeps.
 */
#include "app/sys/device_id.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

namespace SysUtil {
namespace {

TEST(DeviceIdFold, AddressTable) {
  // Bytes are added in pairs, low byte first, and an odd last byte is added alone. The last case
  // gives 0xFFFF + 0x02 = 0x10001, which keeps 0x0001.
  const struct {
    std::vector<uint8_t> address;
    uint16_t fold;
  } cases[] = {
      {{}, 0},
      {{0xAB}, 0xAB},
      {{0x01, 0x02}, 0x0201},
      {{0x01, 0x02, 0x03}, 0x0201 + 0x03},
      {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, 0x1A00 + 0x3C2B + 0x5E4D},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, static_cast<uint16_t>(3 * 0xFFFF)},  // modulo 65536
      {{0xFF, 0xFF, 0x02}, 0x0001},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.fold, FoldAddress(c.address.data(), c.address.size())) << c.address.size();
}

TEST(DeviceIdFold, AdapterNumberPutsTheSmallerFoldHigh) {
  EXPECT_EQ(0u, CombineAdapterFolds({}));
  EXPECT_EQ(0x1234u, CombineAdapterFolds({0x1234}));
  EXPECT_EQ(0x00050009u, CombineAdapterFolds({9, 5}));
  EXPECT_EQ(0x00050009u, CombineAdapterFolds({5, 9}));  // whichever is listed first
  EXPECT_EQ(0x00070007u, CombineAdapterFolds({7, 7}));
  EXPECT_EQ(0xFFFEFFFFu, CombineAdapterFolds({0xFFFF, 0xFFFE, 1}));  // a third is not used
}

TEST(DeviceIdFold, ProcessorNumberSumsEightHalvesWithoutWrapping) {
  const uint32_t vendor[4] = {0x0000000D, 0x756E6547, 0x6C65746E, 0x49656E69};
  // Seven terms suffice, as the upper half of the first word is zero.
  EXPECT_EQ(0x000Du + 0x6547u + 0x756Eu + 0x746Eu + 0x6C65u + 0x6E69u + 0x4965u,
            FoldProcessorId(vendor));
  const uint32_t full[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  EXPECT_EQ(8u * 0xFFFF, FoldProcessorId(full));
}

TEST(DeviceId, PartsAreJoinedWithoutSeparators) {
  // Without a listed adapter the 999 is left out; with one, even a 0 is appended.
  EXPECT_EQ("DESKTOP-A12345", MakeDeviceId("DESKTOP-A", 12345, false, 999));
  EXPECT_EQ("DESKTOP-A123450", MakeDeviceId("DESKTOP-A", 12345, true, 0));
  EXPECT_EQ("PC4294967295", MakeDeviceId("PC", 4294967295u, false, 0));
}

TEST(DeviceId, BuiltOnceFromThisMachine) {
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof(name);
  ASSERT_TRUE(GetComputerNameA(name, &size));
  uint32_t adapters = 0;
  bool listed = GetAdapterHash(&adapters);
  std::string expected =
      MakeDeviceId(std::string(name, size), GetProcessorNumber(), listed, adapters);

  std::string from_thread;
  std::thread other([&from_thread] { from_thread = GetDeviceId(); });
  const std::string& id = GetDeviceId();
  other.join();
  EXPECT_EQ(expected, id);
  EXPECT_EQ(id, from_thread);
  // Equal addresses show that both calls return the same string object.
  EXPECT_EQ(&id, &GetDeviceId());
}

}  // namespace
}  // namespace SysUtil
