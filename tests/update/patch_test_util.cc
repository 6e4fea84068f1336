/*
 * Builds patch images and patch files for tests, and takes them apart again with a plain reader.
 * Numbers become triples, triples and blocks become an image behind a 32-byte header, and
 * PatchFile compresses that image behind two sizes; InflatePatchFile and Reconstruct go the other
 * way. Many builders accept false lengths, so tests can make damaged input as easily as sound
 * input. The remaining helpers read and write whole files, end a buffer at an inaccessible page,
 * and report the process's committed memory.
 */
#include "tests/update/patch_test_util.h"

#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace binpatch_test {

// Stores the magnitude in little-endian order and the sign in the top bit of the last byte, not as
// two's complement: -5 becomes 05 00 00 00 00 00 00 80.
std::string Number(int64_t value) {
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  std::string bytes(8, '\0');
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<char>(magnitude >> (8 * i));
  if (value < 0)
    bytes[7] = static_cast<char>(bytes[7] | 0x80);
  return bytes;
}

// Writes the bits untouched, which allows patterns that Number never produces, such as a zero with
// its sign bit set.
std::string RawNumber(uint64_t bits) {
  std::string bytes(8, '\0');
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<char>(bits >> (8 * i));
  return bytes;
}

std::string Triples(const std::vector<TripleValues>& triples) {
  std::string out;
  for (const TripleValues& t : triples)
    out += Number(t.x) + Number(t.y) + Number(t.z);
  return out;
}

// The block lengths come from the real blocks, 24 bytes of control per triple, while new_size is
// written as given and may disagree with what the triples produce.
std::string Image(const std::vector<TripleValues>& triples,
                  const std::string& diff,
                  const std::string& extra,
                  int64_t new_size) {
  std::string control = Triples(triples);
  return ImageWithHeader(Number(static_cast<int64_t>(control.size())),
                         Number(static_cast<int64_t>(diff.size())), Number(new_size),
                         control + diff + extra);
}

// Takes the fields as ready-made bytes and checks nothing. The body starts at offset 32 only if
// the magic and the three fields are 8 bytes each.
std::string ImageWithHeader(const std::string& control_length,
                            const std::string& diff_length,
                            const std::string& new_size,
                            const std::string& body,
                            const std::string& magic) {
  return magic + control_length + diff_length + new_size + body;
}

// A negative declared size means the true one is written; zero or more is written as given, even
// when it is false.
std::string PatchFile(const std::string& image,
                      int64_t declared_raw_size,
                      int64_t declared_compressed_size) {
  // compress2 reads `length` as the room available and overwrites it with the bytes used, hence
  // the resize afterwards.
  uLongf length = compressBound(static_cast<uLong>(image.size()));
  std::string compressed(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&compressed[0]), &length,
                reinterpret_cast<const Bytef*>(image.data()), static_cast<uLong>(image.size()),
                1) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  compressed.resize(length);
  uint32_t raw = static_cast<uint32_t>(declared_raw_size >= 0 ? declared_raw_size : image.size());
  uint32_t packed =
      static_cast<uint32_t>(declared_compressed_size >= 0 ? declared_compressed_size : length);
  std::string out(8, '\0');
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<char>(raw >> (8 * i));
    out[4 + i] = static_cast<char>(packed >> (8 * i));
  }
  return out + compressed;
}

// Returns an empty string for a short file, a failed inflate or output larger than the declared
// raw size, so a caller cannot tell these from an empty image.
std::string InflatePatchFile(const std::string& patch_file) {
  if (patch_file.size() < 8)
    return std::string();
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = v << 8 | static_cast<uint8_t>(patch_file[at + i]);
    return v;
  };
  uLongf length = u32(0);
  // The buffer has at least one byte, but `length` still limits zlib to the declared size.
  std::string image(std::max<uLongf>(length, 1), '\0');
  if (uncompress(reinterpret_cast<Bytef*>(&image[0]), &length,
                 reinterpret_cast<const Bytef*>(patch_file.data() + 8),
                 static_cast<uLong>(patch_file.size() - 8)) != Z_OK) {
    return std::string();
  }
  image.resize(length);
  return image;
}

namespace {

// Reverses Number, and reads negative zero as 0. When fewer than 8 bytes remain, `value` is left
// unchanged.
bool ReadNumberAt(const std::string& image, size_t at, int64_t* value) {
  if (at + 8 > image.size())
    return false;
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i)
    bits = bits << 8 | static_cast<uint8_t>(image[at + i]);
  int64_t magnitude = static_cast<int64_t>(bits & 0x7FFFFFFFFFFFFFFFull);
  *value = (bits >> 63) ? -magnitude : magnitude;
  return true;
}

}  // namespace

// Applies each triple by adding x diff bytes to old bytes, copying y extra bytes, then moving the
// old position by x + z. With (4, 2, -1) the output grows by 6 and the old position by 3.
// `new_bytes` is written only on success.
bool Reconstruct(const std::string& old_bytes, const std::string& image, std::string* new_bytes) {
  int64_t control_length, diff_length, new_size;
  if (image.compare(0, 8, "BSDIFN40") != 0 || !ReadNumberAt(image, 8, &control_length) ||
      !ReadNumberAt(image, 16, &diff_length) || !ReadNumberAt(image, 24, &new_size)) {
    return false;
  }
  const int64_t length = static_cast<int64_t>(image.size());
  const int64_t old_size = static_cast<int64_t>(old_bytes.size());
  int64_t c = 32, d = 32 + control_length, e = 32 + control_length + diff_length, o = 0;
  std::string out;
  while (static_cast<int64_t>(out.size()) < new_size) {
    int64_t x, y, z;
    if (!ReadNumberAt(image, c, &x) || !ReadNumberAt(image, c + 8, &y) ||
        !ReadNumberAt(image, c + 16, &z) || x < 0 || y < 0 || d + x > length || e + y > length) {
      return false;
    }
    // Advancing here also ends a run of triples that produce nothing, since the control reads
    // finally pass the end of the image.
    c += 24;
    for (int64_t i = 0; i < x; ++i) {
      char byte = image[d + i];
      // z can be negative, so the old position may lie before the start or past the end; there the
      // diff byte is used alone.
      if (o + i >= 0 && o + i < old_size)
        byte = static_cast<char>(byte + old_bytes[o + i]);
      out.push_back(byte);
    }
    out.append(image, e, y);
    d += x;
    e += y;
    o += x + z;
  }
  // The last triple may overshoot new_size, which the loop condition alone would let through.
  if (static_cast<int64_t>(out.size()) != new_size)
    return false;
  *new_bytes = std::move(out);
  return true;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty())
    return std::string();
  // A length of -1 makes the count include the terminating null, which the final resize drops.
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], length, nullptr, nullptr);
  out.resize(length - 1);
  return out;
}

// After a failed read the result still has the file's full size, so only `ok` tells whether its
// bytes are complete.
std::string ReadWholeFile(const std::wstring& path, bool* ok) {
  if (ok)
    *ok = false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return std::string();
  LARGE_INTEGER size;
  std::string bytes;
  bool good = GetFileSizeEx(file, &size) != 0;
  if (good) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (good && done < bytes.size()) {
      DWORD got = 0;
      DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 26));
      // A read of zero bytes counts as failure; otherwise a file that shrank meanwhile would loop
      // forever.
      good = ReadFile(file, &bytes[done], want, &got, nullptr) && got > 0;
      done += got;
    }
  }
  CloseHandle(file);
  if (ok)
    *ok = good;
  return bytes;
}

// Replaces an existing file, and closes the handle before throwing on a failed write.
void WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot create a test file");
  size_t done = 0;
  bool good = true;
  while (good && done < bytes.size()) {
    DWORD wrote = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 26));
    good = WriteFile(file, bytes.data() + done, want, &wrote, nullptr) && wrote == want;
    done += wrote;
  }
  CloseHandle(file);
  if (!good)
    throw std::runtime_error("cannot write a test file");
}

// Also true for a directory.
bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring ExecutableDirectory() {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
  path.resize(length);
  // Keeps the trailing separator, so a file name can be appended directly.
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

void GuardedBuffer::Assign(const std::string& bytes) {
  // Resize must come first because it moves data_, even when the memory is reused.
  Resize(bytes.size());
  std::copy(bytes.begin(), bytes.end(), data_);
}

// Places the data so that its end touches the no-access page, and one byte past it faults at once.
// Earlier contents are not carried over.
void GuardedBuffer::Resize(size_t size) {
  if (!base_ || size > capacity_) {
    if (base_)
      VirtualFree(base_, 0, MEM_RELEASE);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    // With 4096-byte pages, 5000 bytes round up to 8192, but the 16-page minimum makes it 65536,
    // so the data starts at offset 60536.
    capacity_ = std::max<size_t>((size + page - 1) / page * page, 16 * page);
    base_ = VirtualAlloc(nullptr, capacity_ + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    // base_ is null after a failure, so a later Resize allocates afresh and the destructor frees
    // nothing.
    if (!base_)
      throw std::runtime_error("VirtualAlloc failed");
    DWORD previous;
    VirtualProtect(static_cast<uint8_t*>(base_) + capacity_, page, PAGE_NOACCESS, &previous);
  }
  data_ = static_cast<uint8_t*>(base_) + capacity_ - size;
  size_ = size;
}

GuardedBuffer::~GuardedBuffer() {
  if (base_)
    VirtualFree(base_, 0, MEM_RELEASE);
}

namespace {

PROCESS_MEMORY_COUNTERS MemoryCounters() {
  // Zeroed first, so a failed query reports 0.
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters;
}

}  // namespace

uint64_t CommittedBytes() {
  return MemoryCounters().PagefileUsage;
}

// This peak covers the whole life of the process and never falls, so a test has to compare it with
// a value taken beforehand.
uint64_t PeakCommittedBytes() {
  return MemoryCounters().PeakPagefileUsage;
}

}  // namespace binpatch_test
