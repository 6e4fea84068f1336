#include "update/prefix_hasher.h"

#include <algorithm>
#include <memory>
#include <new>

#include "app/util/md5.h"

namespace {

constexpr DWORD kReadPiece = 1024 * 1024;
constexpr DWORD kIdleWaitMs = 20;

}  // namespace

PrefixHasher::PrefixHasher(const std::string& path) : path_(path) {
  wake_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  thread_ = std::thread(&PrefixHasher::Run, this);
}

PrefixHasher::~PrefixHasher() {
  stop_ = true;
  if (wake_)
    ::SetEvent(wake_);
  if (thread_.joinable())
    thread_.join();
  if (wake_)
    ::CloseHandle(wake_);
}

void PrefixHasher::Run() {
  HANDLE file = ::CreateFileA(path_.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::unique_ptr<char[]> piece(new (std::nothrow) char[kReadPiece]);
  if (file == INVALID_HANDLE_VALUE || !piece) {
    failed_ = true;
    if (file != INVALID_HANDLE_VALUE)
      ::CloseHandle(file);
    return;
  }
  MD5 digest;
  for (;;) {
    int64_t target = target_.load(std::memory_order_acquire);
    int64_t limit = target >= 0 ? target : written_.load(std::memory_order_acquire);
    if (hashed_ < limit) {
      DWORD want = static_cast<DWORD>(std::min<int64_t>(kReadPiece, limit - hashed_));
      OVERLAPPED where = {};
      where.Offset = static_cast<DWORD>(hashed_ & 0xFFFFFFFF);
      where.OffsetHigh = static_cast<DWORD>(hashed_ >> 32);
      DWORD got = 0;
      if (!::ReadFile(file, piece.get(), want, &got, &where) || got == 0) {
        failed_ = true;
        break;
      }
      digest.Update(piece.get(), got);
      hashed_ += got;
      continue;
    }
    if (target >= 0 || stop_)
      break;
    // Caught up: look again a little later, or at once when finishing. Every
    // wait is a request to the system, so the hasher does not spin.
    if (wake_)
      ::WaitForSingleObject(wake_, kIdleWaitMs);
    else
      ::Sleep(kIdleWaitMs);
  }
  ::CloseHandle(file);
  if (!failed_)
    digest_ = digest.HexDigest();
}

std::string PrefixHasher::Finish(int64_t size) {
  target_.store(size, std::memory_order_release);
  if (wake_)
    ::SetEvent(wake_);
  if (thread_.joinable())
    thread_.join();
  if (failed_ || hashed_ != size)
    return std::string();
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (!::GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &attributes))
    return std::string();
  int64_t length = (static_cast<int64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
  return length == size ? digest_ : std::string();
}
