// The in-memory applier: entries and core.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "update/patch/binpatch.h"
#include "update/patch/patch_file_io.h"
#include "update/patch/patch_format.h"

namespace binpatch {

namespace {

constexpr char kCorruptPatch[] = "Corrupt patch\n";
// The core is handed bytes, not a path, so its messages carry this word where the entry prints the
// patch path.
constexpr char kPatchFileWord[] = "patchfile";

int Refuse(const char* text) {
  std::fputs(text, stdout);
  return -1;
}

// The old file whole; false when it cannot be opened or read, or is 2 GiB or
// larger.
template <typename Char>
bool ReadOldFile(const Char* path, std::unique_ptr<uint8_t[]>* bytes, int64_t* size) {
  ScopedHandle file(OpenForReading(path));
  if (!file.valid() || !GetFileSize64(file.get(), size) || *size > kMaxFileSize)
    return false;
  // The size limit above is tested before this cast. The extra byte gives an empty old file a
  // block too, and ReadExact then succeeds with nothing to read.
  bytes->reset(new (std::nothrow) uint8_t[static_cast<size_t>(*size) + 1]);
  return *bytes && ReadExact(file.get(), bytes->get(), *size) == IoStatus::kOk;
}

// Shared body of both entries: the character type picks the overloads that open files and print
// paths. A null path fails at the open and ends in -1.
template <typename Char>
int ApplyInMemory(const Char* old_path, const Char* new_path, const Char* patch_path) {
  std::unique_ptr<uint8_t[]> image;
  int image_length = 0;
  {
    ScopedHandle patch_file(OpenForReading(patch_path));
    if (!patch_file.valid() || ReadPatchFile(patch_file.get(), &image, &image_length) != kReadOk)
      return -1;
  }
  ImageHeader header;
  switch (ParseImageHeader(image.get(), image_length, &header)) {
    case HeaderStatus::kTooShort:
      std::printf("fread(%s)", PrintablePath(patch_path).c_str());
      return -1;
    case HeaderStatus::kBadMagic:
    case HeaderStatus::kBadNumber:
      return Refuse(kCorruptPatch);
    case HeaderStatus::kOk:
      break;
  }

  std::unique_ptr<uint8_t[]> old_bytes;
  int64_t old_size = 0;
  if (!ReadOldFile(old_path, &old_bytes, &old_size)) {
    std::printf("old file: %s", PrintablePath(old_path).c_str());
    return -1;
  }

  // Every new byte comes out of the image, so a bigger new size is a lie that
  // must not cost an allocation of up to 2 GiB. A block that starts past the
  // image fails before any new byte is written, so it needs no room for them.
  const bool blocks_inside =
      header.diff_start() <= image_length && header.extra_start() <= image_length;
  if (blocks_inside && header.new_size > MaxSuppliedNewSize(header, image_length))
    return Refuse(kCorruptPatch);
  const size_t new_room = blocks_inside ? static_cast<size_t>(header.new_size) + 1 : 1;
  std::unique_ptr<uint8_t[]> new_bytes(new (std::nothrow) uint8_t[new_room]);
  if (!new_bytes)
    return Refuse("Failed to allocate memory for new");

  // The core has already printed its own reason, so a bad triple shows the corrupt-patch line
  // first and the text below after it.
  if (PatchInMemory(old_bytes.get(), old_size, new_bytes.get(), header.new_size, image.get(),
                    image_length) != 0) {
    return Refuse("bapatch failed:");
  }
  // Only the new bytes are needed from here on, so the inputs do not occupy memory during the
  // write.
  image.reset();
  old_bytes.reset();

  ScopedHandle new_file(CreateForWriting(new_path));
  if (!new_file.valid()) {
    std::printf("failed to write new file: %s", PrintablePath(new_path).c_str());
    return -1;
  }
  DWORD wrote = 0;
  if (!::WriteFile(new_file.get(), new_bytes.get(), static_cast<DWORD>(header.new_size), &wrote,
                   nullptr)) {
    std::printf("failed to write to new file: %s", PrintablePath(new_path).c_str());
    return -1;
  }
  // WriteFile can succeed with fewer bytes than asked, which counts as a failure here. The short
  // file stays on disk for the caller to deal with.
  if (static_cast<int64_t>(wrote) != header.new_size) {
    std::printf("failed to write to new file: %s, diff size(%u:%u)",
                PrintablePath(new_path).c_str(), static_cast<unsigned>(wrote),
                static_cast<unsigned>(header.new_size));
    return -1;
  }
  return 0;
}

}  // namespace

// Walks three cursors through the image: each control triple takes x diff bytes, to which old
// bytes are added, then y extra bytes copied as they are. The header is checked again because
// callers can come here directly.
int PatchInMemory(const uint8_t* old_bytes,
                  int64_t old_size,
                  uint8_t* new_bytes,
                  int64_t new_size,
                  const uint8_t* image,
                  int64_t image_length) {
  if (image_length < kHeaderSize) {
    std::printf("fread(%s)", kPatchFileWord);
    return -1;
  }
  ImageHeader header;
  // The length test above comes first, so the magic and the three numbers behind it are read
  // inside the image.
  if (image_length > kMaxFileSize || std::memcmp(image, kImageMagic, sizeof(kImageMagic)) != 0 ||
      !DecodeNumber(image + 8, &header.control_length) ||
      !DecodeNumber(image + 16, &header.diff_length) ||
      !DecodeNumber(image + 24, &header.new_size)) {
    return Refuse(kCorruptPatch);
  }
  // The loop bounds its writes by this size, which is the caller's room.
  if (header.new_size != new_size)
    return Refuse("Corrupt param of newsize\n");
  // A negative length would move a block start backwards and slip past the two upper-bound tests
  // below.
  if (header.control_length < 0 || header.diff_length < 0 || new_size < 0)
    return Refuse(kCorruptPatch);
  if (header.diff_start() > image_length) {
    std::printf("fseeko(%s, %lld)", kPatchFileWord, static_cast<long long>(header.diff_start()));
    return -1;
  }
  if (header.extra_start() > image_length) {
    std::printf("fseeko(%s, %lld)", kPatchFileWord, static_cast<long long>(header.extra_start()));
    return -1;
  }
  // An empty new file needs no triple; the entry then creates it with no bytes.
  if (new_size <= 0)
    return 0;

  int64_t new_position = 0;
  int64_t old_position = 0;
  int64_t control = kHeaderSize;
  int64_t diff = header.diff_start();
  int64_t extra = header.extra_start();
  // A triple with both lengths 0 adds no new bytes but still uses up control bytes, so the loop
  // ends at the latest with the image.
  while (new_position < new_size) {
    Triple triple;
    if (image_length - control < kTripleSize || !DecodeTriple(image + control, &triple))
      return Refuse(kCorruptPatch);
    control += kTripleSize;
    const int64_t x = triple.diff_length;
    const int64_t y = triple.extra_length;
    // Everything is tested before a byte is copied. With new_size 100 and new_position 90, x = 8
    // fits, but y = 5 would reach 103 and is refused.
    if (x < 0 || y < 0 || new_position + x > new_size || new_position + x + y > new_size ||
        image_length - diff < x || image_length - extra < y) {
      return Refuse(kCorruptPatch);
    }
    uint8_t* out = new_bytes + new_position;
    std::memcpy(out, image + diff, static_cast<size_t>(x));
    // Old positions outside the old file leave the diff bytes as they are.
    int64_t first = std::max<int64_t>(old_position, 0);
    // For old_size 100, old_position -4 and x = 10, first is 0 and end is 6: old bytes 0 to 5 are
    // added to out[4] to out[9], and out[0] to out[3] stay plain diff bytes.
    int64_t end = std::min(old_position + x, old_size);
    if (first < end) {
      AddOldBytes(out + (first - old_position), old_bytes + first,
                  static_cast<size_t>(end - first));
    }
    std::memcpy(out + x, image + extra, static_cast<size_t>(y));
    new_position += x + y;
    // The seek counts from the end of the diff run: from 50, x = 10 and a seek of -20 lead to 40.
    // Extra bytes do not move the old position.
    old_position += x + triple.old_seek;
    diff += x;
    extra += y;
  }
  return 0;
}

int ApplyPatchInMemoryA(const char* old_path, const char* new_path, const char* patch_path) {
  return ApplyInMemory(old_path, new_path, patch_path);
}

int ApplyPatchInMemoryW(const wchar_t* old_path,
                        const wchar_t* new_path,
                        const wchar_t* patch_path) {
  return ApplyInMemory(old_path, new_path, patch_path);
}

}  // namespace binpatch
