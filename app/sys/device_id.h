// The device identifier the launcher sends to its services ("udid") and in
// analytics ("pc_id"): the computer name, a number folded from the processor
// identification and, when the network adapters can be listed, a number
// folded from the first two adapters' hardware addresses, joined without
// separators.
//
// The folding arithmetic is plain functions; GetDeviceId builds the text once
// per process (safe when both application threads ask at once) and keeps it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace SysUtil {

// The four result registers EAX, EBX, ECX, EDX of the processor
// identification: the sum of their eight 16-bit halves (no wrap to 16 bits).
uint32_t FoldProcessorId(const uint32_t registers[4]);

// A hardware address folded to 16 bits: the sum of its little-endian 16-bit
// words modulo 65536, a last odd byte counting as a word of its own. Length 0
// gives 0.
uint16_t FoldAddress(const uint8_t* address, size_t length);

// The adapter number from the folds of the first (and second) adapter: one
// fold as it is; two as smaller * 65536 + larger. Later folds are ignored; no
// folds give 0.
uint32_t CombineAdapterFolds(const std::vector<uint16_t>& folds);

// Lists the adapters and combines their folds into `number`. False when the
// adapters cannot be listed.
bool GetAdapterHash(uint32_t* number);

// The processor number of this machine.
uint32_t GetProcessorNumber();

// Name, processor number and (when known) adapter number.
std::string MakeDeviceId(const std::string& computer_name,
                         uint32_t processor_number,
                         bool has_adapter_number,
                         uint32_t adapter_number);

// This machine's identifier, built on first use.
const std::string& GetDeviceId();

}  // namespace SysUtil
