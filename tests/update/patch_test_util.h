// Helpers of the patch applier tests: building images and patch files by
// hand (for corrupt and hostile cases the diff engine never writes), buffers
// that fault on any access past their end, and the reconstruction rule in its
// plainest form as the reference for expected output.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace binpatch_test {

// Sign-and-magnitude number of the image format.
std::string Number(int64_t value);
// Eight raw little-endian bytes, for numbers the format does not allow.
std::string RawNumber(uint64_t bits);

struct TripleValues {
  int64_t x;  // diff run
  int64_t y;  // extra run
  int64_t z;  // old seek
};

std::string Triples(const std::vector<TripleValues>& triples);

// A well-formed image: header from the real block lengths, then the blocks.
std::string Image(const std::vector<TripleValues>& triples,
                  const std::string& diff,
                  const std::string& extra,
                  int64_t new_size);

// Magic and three header numbers (each already encoded), then `body`.
std::string ImageWithHeader(const std::string& control_length,
                            const std::string& diff_length,
                            const std::string& new_size,
                            const std::string& body,
                            const std::string& magic = "BSDIFN40");

// A patch file: sizes, then the image deflated. `declared_raw_size` and
// `declared_compressed_size` replace the true sizes when not negative.
std::string PatchFile(const std::string& image,
                      int64_t declared_raw_size = -1,
                      int64_t declared_compressed_size = -1);

// The image inside a patch file made by the maker; empty on failure.
std::string InflatePatchFile(const std::string& patch_file);

// The reconstruction rule, byte by byte; false for anything it cannot follow.
bool Reconstruct(const std::string& old_bytes, const std::string& image, std::string* new_bytes);

std::string Narrow(const std::wstring& wide);

// Whole file; `ok` false when it cannot be read.
std::string ReadWholeFile(const std::wstring& path, bool* ok = nullptr);
void WriteWholeFile(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);

// Folder of the running test executable, with a trailing separator.
std::wstring ExecutableDirectory();

// Bytes placed so that the first byte past their end is a no-access page:
// reading or writing one byte too far crashes the test. Assign() reuses the
// pages when the new content fits.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(const std::string& bytes) { Assign(bytes); }
  explicit GuardedBuffer(size_t size) { Resize(size); }
  GuardedBuffer() = default;
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  void Assign(const std::string& bytes);
  // `size` bytes of undefined content.
  void Resize(size_t size);

  uint8_t* data() { return data_; }
  size_t size() const { return size_; }
  std::string str() const { return std::string(reinterpret_cast<const char*>(data_), size_); }

 private:
  void* base_ = nullptr;
  size_t capacity_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Committed memory of the process now and at its peak, in bytes.
uint64_t CommittedBytes();
uint64_t PeakCommittedBytes();

}  // namespace binpatch_test
