/*
 * Gathers a transfer's bytes in one block while the FileWriter works on a second. Append fills the
 * first, StartWrite swaps the two and submits the filled one, and TakeWrite must collect the
 * result before another StartWrite can succeed.
 */
#include "update/download/download_write_buffer.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <utility>

DownloadWriteBuffer::~DownloadWriteBuffer() {
  Release();
}

size_t DownloadWriteBuffer::Append(const char* bytes, size_t count) {
  if (!bytes_) {
    bytes_ = transfer_memory::AllocatePages(kCapacity);
    if (!bytes_)
      return 0;
  }
  size_t n = std::min(count, kCapacity - size_);
  memcpy(bytes_.get() + size_, bytes, n);
  size_ += n;
  return n;
}

void DownloadWriteBuffer::Release() {
  bool ok = false;
  DWORD error = 0;
  // The writer may still be using the spare block and job_, so the wait comes before the memory
  // goes.
  TakeWrite(&ok, &error);
  bytes_.reset();
  spare_.reset();
  size_ = 0;
}

bool DownloadWriteBuffer::StartWrite(FileWriter* writer, HANDLE file, int64_t offset) {
  if (writing_ || size_ == 0)
    return false;
  if (!spare_) {
    spare_ = transfer_memory::AllocatePages(kCapacity);
    if (!spare_)
      return false;
  }
  // From here spare_ holds the submitted bytes.
  std::swap(bytes_, spare_);
  job_.file = file;
  job_.offset = offset;
  job_.data = spare_.get();
  job_.size = static_cast<DWORD>(size_);
  size_ = 0;
  writer_ = writer;
  writing_ = true;
  writer->Submit(&job_);
  return true;
}

size_t DownloadWriteBuffer::TakeWrite(bool* ok, DWORD* error) {
  if (!writing_) {
    *ok = true;
    *error = 0;
    return 0;
  }
  writer_->Wait(&job_);
  writing_ = false;
  *ok = job_.ok;
  *error = job_.error;
  return job_.size;
}
