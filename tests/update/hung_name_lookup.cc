#include "tests/update/hung_name_lookup.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <atomic>
#include <cstring>

namespace test {
namespace {

using LookupFunction = int(WSAAPI*)(PCSTR, PCSTR, const ADDRINFOA*, PADDRINFOA*);

// Process-wide and never freed: a resolver thread libcurl has let go of may
// still be waiting here after the object and the test are gone. Each object
// has its own event (left open for such a thread) and generation, so that a
// lookup of an earlier one, ending late, is not counted for the next.
struct HangState {
  char name[256] = {};
  DWORD bound_ms = 0;
  std::atomic<HANDLE> released{nullptr};
  std::atomic<int> generation{0};
  std::atomic<int> begun{0};
  std::atomic<int> returned{0};
  LookupFunction original = nullptr;
};

HangState& State() {
  static HangState* state = new HangState;
  return *state;
}

int WSAAPI HangingLookup(PCSTR node, PCSTR service, const ADDRINFOA* hints, PADDRINFOA* result) {
  HangState& state = State();
  if (!node || _stricmp(node, state.name) != 0)
    return state.original(node, service, hints, result);
  const int generation = state.generation.load();
  ++state.begun;
  ::WaitForSingleObject(state.released.load(), state.bound_ms);
  if (generation == state.generation.load())
    ++state.returned;
  *result = nullptr;
  return WSAHOST_NOT_FOUND;
}

// The executable's import slot of ws2_32's getaddrinfo, or null.
void** LookupImportSlot() {
  auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0)
    return nullptr;
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       import->Name != 0; ++import) {
    if (_stricmp(reinterpret_cast<const char*>(base + import->Name), "ws2_32.dll") != 0)
      continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "getaddrinfo") == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

bool WriteSlot(void** slot, void* value) {
  DWORD old_protection = 0;
  if (!::VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &old_protection))
    return false;
  *slot = value;
  ::VirtualProtect(slot, sizeof(*slot), old_protection, &old_protection);
  return true;
}

}  // namespace

HungNameLookup::HungNameLookup(const std::string& name, unsigned long bound_ms) {
  HangState& state = State();
  void** slot = LookupImportSlot();
  if (!slot || name.size() >= sizeof(state.name))
    return;
  std::memcpy(state.name, name.c_str(), name.size() + 1);
  state.bound_ms = bound_ms;
  ++state.generation;
  state.begun = 0;
  state.returned = 0;
  state.released = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  state.original = reinterpret_cast<LookupFunction>(*slot);
  installed_ = WriteSlot(slot, reinterpret_cast<void*>(&HangingLookup));
}

HungNameLookup::~HungNameLookup() {
  if (!installed_)
    return;
  HangState& state = State();
  WriteSlot(LookupImportSlot(), reinterpret_cast<void*>(state.original));
  ++state.generation;
  ::SetEvent(state.released.load());
}

int HungNameLookup::begun() const {
  return State().begun.load();
}

int HungNameLookup::returned() const {
  return State().returned.load();
}

}  // namespace test
