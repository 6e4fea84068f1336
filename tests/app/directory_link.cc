/*
 * Makes a folder link by trying three ways in turn and keeps the first that really yields a
 * reparse point. Success is judged by looking at the link path afterwards, since API results and
 * host exit codes are not enough under Wine. The constructor records which way worked, and the
 * destructor uses that to choose how to remove the link. Each failed attempt must leave the link
 * path free for the next one.
 */
#include "tests/app/directory_link.h"

#include <windows.h>
#include <winioctl.h>

#include <string.h>

#include <vector>

namespace test {
namespace {

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
// Lets a process without elevation create the link when Windows is in developer mode.
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

// The mount-point layout of REPARSE_DATA_BUFFER (not in the MinGW headers).
struct MountPointHeader {
  ULONG tag;
  USHORT data_length;
  USHORT reserved;
  // Offsets and lengths are in bytes, and offsets count from the end of this header, where the
  // names begin.
  USHORT substitute_offset;
  USHORT substitute_length;
  USHORT print_offset;
  USHORT print_length;
};

// Starts a host program under Wine. Its exit code does not come back through
// Wine, so callers watch for its effect instead.
bool StartHostProgram(const std::wstring& command_line) {
  // CreateProcessW may write into its command line, so it gets a private, writable copy.
  std::wstring command = command_line;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return false;
  }
  // A program still running after ten seconds is left alone and still counts as started.
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// Waits up to five seconds for `path` to be (or stop being) a reparse point.
bool AwaitReparsePoint(const std::wstring& path, bool present) {
  for (int i = 0; i < 500; ++i) {
    if (IsReparsePoint(path) == present)
      return true;
    Sleep(10);
  }
  return false;
}

// The host path of a Windows path, when running under Wine.
bool HostPath(const std::wstring& path, std::wstring* host) {
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  // Through void* so the compiler accepts the cast to the real signature.
  auto unix_file_name = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  // Only Wine exports this function, so on Windows the host link attempt ends here.
  if (unix_file_name == nullptr)
    return false;
  char* name = unix_file_name(path.c_str());
  if (name == nullptr)
    return false;
  std::string utf8 = name;
  // Wine allocates the name on the process heap and leaves the caller to free it.
  HeapFree(GetProcessHeap(), 0, name);
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  host->assign(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &(*host)[0], n);
  return true;
}

std::wstring Quoted(const std::wstring& s) {
  return L"\"" + s + L"\"";
}

}  // namespace

bool IsReparsePoint(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a reparse point.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

DirectoryLink::DirectoryLink(const std::wstring& link, const std::wstring& target)
    : link_(link), target_(target) {
  if (TrySymbolicLink()) {
    how_ = "directory symbolic link";
  } else if (TryJunction()) {
    how_ = "mount-point junction";
  } else if (TryHostLink()) {
    how_ = "host symbolic link (Wine)";
    host_link_ = true;
  } else {
    how_ = "this system can make neither a symbolic link nor a junction";
    // Leaves created_ false, so the destructor touches nothing, and how() serves as the reason for
    // skipping a test.
    return;
  }
  created_ = true;
}

DirectoryLink::~DirectoryLink() {
  // The test may already have removed the link, or a plain folder may stand in its place; neither
  // is touched.
  if (!created_ || !IsReparsePoint(link_))
    return;
  // On a link this removes the link itself and leaves the target's contents alone.
  if (RemoveDirectoryW(link_.c_str()))
    return;
  std::wstring host;
  if (host_link_ && HostPath(link_, &host) && StartHostProgram(L"Z:\\bin\\rm " + Quoted(host)))
    AwaitReparsePoint(link_, false);
}

bool DirectoryLink::TrySymbolicLink() {
  // Wine 8 reports success here without making anything: check the result.
  CreateSymbolicLinkW(link_.c_str(), target_.c_str(),
                      SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  return IsReparsePoint(link_);
}

bool DirectoryLink::TryJunction() {
  if (!CreateDirectoryW(link_.c_str(), nullptr))
    return false;
  // Opening a folder needs backup semantics; the reparse flag opens the link path itself rather
  // than what it points to.
  HANDLE folder = CreateFileW(link_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  bool made = false;
  if (folder != INVALID_HANDLE_VALUE) {
    // The substitute name is an NT path, so target_ has to be absolute with a drive letter.
    const std::wstring substitute = L"\\??\\" + target_;
    const size_t substitute_bytes = substitute.size() * sizeof(wchar_t);
    const size_t print_bytes = target_.size() * sizeof(wchar_t);
    // Both names are stored with a terminating zero.
    const size_t path_bytes = substitute_bytes + sizeof(wchar_t) + print_bytes + sizeof(wchar_t);
    // The zero fill supplies both terminators and the reserved field.
    std::vector<char> buffer(sizeof(MountPointHeader) + path_bytes, 0);
    MountPointHeader* header = reinterpret_cast<MountPointHeader*>(buffer.data());
    header->tag = IO_REPARSE_TAG_MOUNT_POINT;
    // Counts what follows the reserved field: four USHORTs (8 bytes) plus the names. For the
    // target C:\t the names take 16 + 2 + 8 + 2 = 28 bytes, so this is 36 and print_offset is 18.
    header->data_length = static_cast<USHORT>(8 + path_bytes);
    header->substitute_offset = 0;
    header->substitute_length = static_cast<USHORT>(substitute_bytes);
    header->print_offset = static_cast<USHORT>(substitute_bytes + sizeof(wchar_t));
    header->print_length = static_cast<USHORT>(print_bytes);
    char* paths = buffer.data() + sizeof(MountPointHeader);
    memcpy(paths, substitute.data(), substitute_bytes);
    memcpy(paths + header->print_offset, target_.data(), print_bytes);
    DWORD returned = 0;
    made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(),
                           static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) &&
           IsReparsePoint(link_);
    // The handle shares nothing, so it must be closed before the folder can be removed below.
    CloseHandle(folder);
  }
  if (!made)
    RemoveDirectoryW(link_.c_str());
  return made;
}

bool DirectoryLink::TryHostLink() {
  std::wstring host_target, host_link;
  if (!HostPath(target_, &host_target) || !HostPath(link_, &host_link))
    return false;
  return StartHostProgram(L"Z:\\bin\\ln -s " + Quoted(host_target) + L" " + Quoted(host_link)) &&
         AwaitReparsePoint(link_, true);
}

}  // namespace test
