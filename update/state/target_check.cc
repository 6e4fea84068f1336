/*
 * Works through a queue of files, comparing size first and then MD5. Step resumes where the last
 * call stopped, because the open handle, the running digest and the hashed count live in the
 * object between calls. Decide closes the front file and removes it, and the invalid handle then
 * makes the loop open the next one.
 */
#include "update/state/target_check.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "update/state/pipeline_support.h"

namespace {

// One read; large enough that a slice is a few reads, small enough that the
// time check between reads keeps the slice near its length.
constexpr DWORD kPieceSize = 1024 * 1024;

uint32_t TickNow() {
  return ::GetTickCount();
}

}  // namespace

TargetCheck::TargetCheck() = default;

TargetCheck::~TargetCheck() = default;

void TargetCheck::Add(const std::string& key,
                      const std::wstring& file,
                      const VersionFileInfo& expected) {
  items_.push_back({key, file, expected});
  totalBytes_ += expected.size;
}

// Rounds down: 50 of 200 bytes gives 25. It can reach 100 while zero-size files still wait, so use
// done() to detect the end.
int TargetCheck::percent() const {
  if (totalBytes_ <= 0)
    return done() ? 100 : 0;
  return static_cast<int>(std::min<int64_t>(100, checkedBytes_ * 100 / totalBytes_));
}

bool TargetCheck::OpenFirst() {
  const Item& item = items_.front();
  if (!Pipeline::SizeIs(item.file, item.expected.size))
    return false;
  file_.Reset(::CreateFileW(item.file.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file_.IsValid())
    return false;
  Pipeline::CountDigestRead();
  // The digest and count start afresh for each file; leftovers from the previous one would spoil
  // the comparison.
  digest_ = MD5();
  hashed_ = 0;
  return true;
}

// Credits the full expected size even after an early failure: if a 100-byte file fails at byte 30,
// the count goes to 100 and the next file starts there. It destroys the front item, so references
// to it must not be used afterwards.
void TargetCheck::Decide(bool in_place, std::vector<Verdict>* verdicts) {
  file_.Reset();
  checkedBytes_ = checkedBefore_ + items_.front().expected.size;
  checkedBefore_ = checkedBytes_;
  verdicts->push_back({items_.front().key, in_place});
  items_.pop_front();
}

void TargetCheck::Step(uint32_t slice_ms, std::vector<Verdict>* verdicts) {
  const uint32_t start = TickNow();
  bool read_once = false;
  while (!items_.empty()) {
    // The first read happens even with a slice of 0, so reading calls make progress. Unsigned
    // subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (read_once && TickNow() - start >= slice_ms)
      return;
    if (!file_.IsValid()) {
      if (!OpenFirst()) {
        Decide(false, verdicts);
        continue;
      }
    }
    const Item& item = items_.front();
    // A file expected to be empty arrives here without a read, and the digest of no bytes is
    // compared.
    if (hashed_ >= item.expected.size) {
      // Every expected byte is read: a byte more means the file grew.
      char extra = 0;
      DWORD got = 0;
      const bool at_end = ::ReadFile(file_.Get(), &extra, 1, &got, nullptr) && got == 0;
      Decide(at_end && digest_.HexDigest() == item.expected.md5, verdicts);
      continue;
    }
    if (!piece_) {
      piece_.reset(new (std::nothrow) char[kPieceSize]);
      if (!piece_) {
        Decide(false, verdicts);
        continue;
      }
    }
    // A 2.5 MiB file is read as 1 MiB, 1 MiB and 512 KiB.
    const DWORD want = static_cast<DWORD>(
        std::min<int64_t>(kPieceSize, static_cast<int64_t>(item.expected.size) - hashed_));
    DWORD got = 0;
    read_once = true;
    // Zero bytes here means the file ended before its expected size, so it shrank after the size
    // check.
    if (!::ReadFile(file_.Get(), piece_.get(), want, &got, nullptr) || got == 0) {
      Decide(false, verdicts);
      continue;
    }
    digest_.Update(piece_.get(), got);
    hashed_ += got;
    checkedBytes_ = checkedBefore_ + hashed_;
  }
  // Nothing left to read: the piece buffer is not kept for the next check.
  piece_.reset();
}
