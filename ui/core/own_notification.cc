#include "ui/core/own_notification.h"

namespace ui {
namespace {

// Whether [address, address + size) lies in committed memory of this process
// that can be read without a fault.
bool IsReadable(const void* address, size_t size) {
  const char* at = static_cast<const char*>(address);
  const char* const end = at + size;
  if (end < at)
    return false;
  while (at < end) {
    MEMORY_BASIC_INFORMATION region = {};
    if (::VirtualQuery(at, &region, sizeof(region)) != sizeof(region))
      return false;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (region.State != MEM_COMMIT || (region.Protect & readable) == 0 ||
        (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
      return false;
    }
    at = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
  }
  return true;
}

}  // namespace

const NMHDR* OwnNotification(HWND window, LPARAM lparam) {
  if (lparam == 0 || !window)
    return nullptr;
  // Sent from another thread, or from another process: the number is not a
  // pointer this window's code handed over.
  if (::InSendMessage())
    return nullptr;
  const auto* header = reinterpret_cast<const NMHDR*>(lparam);
  // A posted one carries any number at all; the header first, then the
  // record its code makes a receiver read.
  if (!IsReadable(header, sizeof(NMHDR)) ||
      !IsReadable(header, NotificationRecordSize(header->code)))
    return nullptr;
  const HWND from = header->hwndFrom;
  if (from != window && !::IsChild(window, from))
    return nullptr;
  return header;
}

}  // namespace ui
