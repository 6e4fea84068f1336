#include "app/sys/device_id.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <cpuid.h>

#include <algorithm>
#include <memory>

namespace SysUtil {
namespace {

// The adapter list is read into a buffer of this size; a machine with more
// adapters than fit gets no adapter number.
constexpr ULONG kAdapterBufferBytes = 0x5800;

std::string ComputerName() {
  char name[1024];
  DWORD size = sizeof(name);
  if (!GetComputerNameA(name, &size))
    return std::string();
  return std::string(name, size);
}

}  // namespace

uint32_t FoldProcessorId(const uint32_t registers[4]) {
  uint32_t sum = 0;
  for (int i = 0; i < 4; ++i)
    sum += (registers[i] & 0xFFFF) + (registers[i] >> 16);
  return sum;
}

uint16_t FoldAddress(const uint8_t* address, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; i += 2) {
    uint32_t word = address[i];
    if (i + 1 < length)
      word |= static_cast<uint32_t>(address[i + 1]) << 8;
    sum += word;
  }
  return static_cast<uint16_t>(sum & 0xFFFF);
}

uint32_t CombineAdapterFolds(const std::vector<uint16_t>& folds) {
  if (folds.empty())
    return 0;
  if (folds.size() == 1)
    return folds[0];
  uint32_t low = std::min(folds[0], folds[1]);
  uint32_t high = std::max(folds[0], folds[1]);
  return low * 65536u + high;
}

bool GetAdapterHash(uint32_t* number) {
  *number = 0;
  // IP_ADAPTER_INFO needs pointer alignment; a plain byte array would not
  // guarantee it.
  std::unique_ptr<uint64_t[]> buffer(new uint64_t[kAdapterBufferBytes / sizeof(uint64_t)]);
  auto* adapters = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
  ULONG size = kAdapterBufferBytes;
  if (GetAdaptersInfo(adapters, &size) != ERROR_SUCCESS)
    return false;
  std::vector<uint16_t> folds;
  for (IP_ADAPTER_INFO* a = adapters; a && folds.size() < 2; a = a->Next) {
    size_t length = std::min<size_t>(a->AddressLength, sizeof(a->Address));
    folds.push_back(FoldAddress(a->Address, length));
  }
  *number = CombineAdapterFolds(folds);
  return true;
}

uint32_t GetProcessorNumber() {
  uint32_t registers[4] = {0, 0, 0, 0};
  __cpuid(0, registers[0], registers[1], registers[2], registers[3]);
  return FoldProcessorId(registers);
}

std::string MakeDeviceId(const std::string& computer_name,
                         uint32_t processor_number,
                         bool has_adapter_number,
                         uint32_t adapter_number) {
  std::string id = computer_name + std::to_string(processor_number);
  if (has_adapter_number)
    id += std::to_string(adapter_number);
  if (id.size() > 259)
    id.resize(259);
  return id;
}

const std::string& GetDeviceId() {
  // A function-local static is built once even when two threads arrive at once.
  static const std::string id = [] {
    uint32_t adapter_number = 0;
    bool has_adapter_number = GetAdapterHash(&adapter_number);
    return MakeDeviceId(ComputerName(), GetProcessorNumber(), has_adapter_number, adapter_number);
  }();
  return id;
}

}  // namespace SysUtil
