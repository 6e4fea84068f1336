#include "update/patch/streamed_patch_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "update/patch/patch_file_io.h"

namespace binpatch {

namespace {

// Compressed bytes read per request by each cursor.
constexpr int64_t kInputSize = 256 * 1024;
// Output thrown away while a cursor moves forward to its start.
constexpr int64_t kSkipSize = 64 * 1024;

}  // namespace

// One zlib inflater over the patch file's stream, reading the compressed bytes
// with positioned reads so that several cursors share the file.
class InflateCursor : public BlockReader {
 public:
  InflateCursor() = default;
  ~InflateCursor() override {
    if (initialized_)
      ::inflateEnd(&stream_);
  }
  InflateCursor(const InflateCursor&) = delete;
  InflateCursor& operator=(const InflateCursor&) = delete;

  // A fresh inflater for the compressed bytes [offset, end) of `file`; the
  // image it yields is `limit` bytes long.
  bool Start(HANDLE file, int64_t offset, int64_t end, int64_t limit) {
    file_ = file;
    next_input_ = offset;
    input_end_ = end;
    limit_ = limit;
    input_.reset(new (std::nothrow) uint8_t[kInputSize]);
    if (!input_ || ::inflateInit(&stream_) != Z_OK)
      return false;
    initialized_ = true;
    return true;
  }

  // The same inflater state as `other`, with its own copy of the pending input.
  bool CopyFrom(const InflateCursor& other) {
    file_ = other.file_;
    next_input_ = other.next_input_;
    input_end_ = other.input_end_;
    limit_ = other.limit_;
    position_ = other.position_;
    ended_ = other.ended_;
    failed_ = other.failed_;
    read_failed_ = other.read_failed_;
    input_.reset(new (std::nothrow) uint8_t[kInputSize]);
    if (!input_ || ::inflateCopy(&stream_, const_cast<z_stream*>(&other.stream_)) != Z_OK) {
      return false;
    }
    initialized_ = true;
    if (other.stream_.avail_in > 0)
      std::memcpy(input_.get(), other.stream_.next_in, other.stream_.avail_in);
    stream_.next_in = input_.get();
    stream_.avail_in = other.stream_.avail_in;
    return true;
  }

  // Inflates up to `count` bytes; fewer at the stream end or on a failure.
  int64_t Inflate(uint8_t* dest, int64_t count) {
    int64_t produced = 0;
    while (produced < count && !ended_ && !failed_) {
      if (stream_.avail_in == 0) {
        int64_t want = std::min(kInputSize, input_end_ - next_input_);
        if (want <= 0) {
          failed_ = true;  // the stream needs more than its declared length
          break;
        }
        int64_t got = ReadAt(file_, next_input_, input_.get(), want);
        if (got <= 0) {
          failed_ = true;
          read_failed_ = true;
          break;
        }
        next_input_ += got;
        stream_.next_in = input_.get();
        stream_.avail_in = static_cast<uInt>(got);
      }
      uInt room = static_cast<uInt>(std::min<int64_t>(count - produced, 1 << 30));
      stream_.next_out = dest + produced;
      stream_.avail_out = room;
      int status = ::inflate(&stream_, Z_NO_FLUSH);
      produced += room - stream_.avail_out;
      if (status == Z_STREAM_END) {
        ended_ = true;
      } else if (status == Z_BUF_ERROR) {
        if (stream_.avail_in != 0)
          failed_ = true;  // no progress with input and room: never expected
      } else if (status != Z_OK) {
        failed_ = true;
      }
    }
    position_ += produced;
    return produced;
  }

  // Moves forward to image offset `target`; false when the stream ends first.
  bool SkipTo(int64_t target, uint8_t* scratch) {
    while (position_ < target) {
      if (Inflate(scratch, std::min(kSkipSize, target - position_)) == 0)
        return false;
    }
    return position_ == target;
  }

  int64_t Take(uint8_t* dest, int64_t count) override {
    int64_t n = std::max<int64_t>(0, std::min(count, limit_ - position_));
    return n > 0 ? Inflate(dest, n) : 0;
  }

  int64_t position() const { return position_; }
  bool ended() const { return ended_; }
  bool failed() const { return failed_; }
  bool read_failed() const { return read_failed_; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  int64_t next_input_ = 0;
  int64_t input_end_ = 0;
  int64_t limit_ = 0;
  int64_t position_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool read_failed_ = false;
  bool initialized_ = false;
  z_stream stream_ = {};
  std::unique_ptr<uint8_t[]> input_;
};

StreamedPatchImage::StreamedPatchImage(HANDLE patch_file) : file_(patch_file) {}

StreamedPatchImage::~StreamedPatchImage() = default;

bool StreamedPatchImage::Remember(const InflateCursor& cursor) {
  if (snapshots_.count(cursor.position()))
    return true;
  auto copy = std::make_unique<InflateCursor>();
  if (!copy->CopyFrom(cursor))
    return false;
  snapshots_[cursor.position()] = std::move(copy);
  return true;
}

int StreamedPatchImage::Open() {
  int64_t raw_size = 0;
  int64_t compressed_size = 0;
  const int sizes = ReadPatchSizes(file_, &raw_size, &compressed_size);
  if (sizes != kReadOk)
    return sizes;
  LARGE_INTEGER zero = {}, here;
  if (!::SetFilePointerEx(file_, zero, &here, FILE_CURRENT))
    return kReadCompressedFailed;

  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[kSkipSize]);
  InflateCursor main;
  if (!scratch || !main.Start(file_, here.QuadPart, here.QuadPart + compressed_size, raw_size) ||
      !Remember(main)) {
    return kReadInflateFailed;
  }

  // The header first: it says where the cursors of a patch will start.
  int64_t header_length = main.Inflate(header_, std::min(kHeaderSize, raw_size));
  std::set<int64_t> starts;
  ImageHeader parsed;
  if (header_length == kHeaderSize &&
      ParseImageHeader(header_, raw_size, &parsed) == HeaderStatus::kOk) {
    for (int64_t start : {kHeaderSize, parsed.diff_start(), parsed.extra_start()}) {
      if (start <= raw_size)
        starts.insert(start);
    }
  }
  for (int64_t start : starts) {
    if (!main.SkipTo(start, scratch.get()))
      break;
    if (!Remember(main))
      return kReadInflateFailed;
  }

  // Then the rest, to prove the stream is whole and exactly as long as declared.
  while (!main.ended() && !main.failed() && main.position() <= raw_size)
    main.Inflate(scratch.get(), kSkipSize);
  if (main.read_failed())
    return kReadCompressedFailed;
  if (!main.ended() || main.failed() || main.position() != raw_size)
    return kReadInflateFailed;
  length_ = raw_size;
  return kReadOk;
}

std::unique_ptr<BlockReader> StreamedPatchImage::OpenReader(int64_t offset) {
  if (offset < 0 || offset > length_ || snapshots_.empty())
    return nullptr;
  auto nearest = snapshots_.upper_bound(offset);
  --nearest;  // the entry at offset 0 always exists
  auto cursor = std::make_unique<InflateCursor>();
  if (!cursor->CopyFrom(*nearest->second))
    return nullptr;
  if (cursor->position() < offset) {
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[kSkipSize]);
    if (!scratch || !cursor->SkipTo(offset, scratch.get()))
      return nullptr;
  }
  return cursor;
}

}  // namespace binpatch
