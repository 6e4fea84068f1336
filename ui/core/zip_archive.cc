#include "ui/core/zip_archive.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include <minizip/unzip.h>

#include "base/scoped_win_handle.h"
#include "ui/core/skin_limits.h"

namespace ui {

uint32_t g_lastZipError = kZipOk;

// The bytes of an archive, behind the read, tell and seek hooks minizip calls.
// Positions are relative to where the archive starts.
class ZipSource {
 public:
  static std::unique_ptr<ZipSource> FromHandle(HANDLE handle, uint32_t* result) {
    LARGE_INTEGER position = {};
    if (!pbase::ScopedWinHandle::IsValidHandle(handle) ||
        !::SetFilePointerEx(handle, LARGE_INTEGER(), &position, FILE_CURRENT)) {
      *result = kZipNoPosition;
      return nullptr;
    }
    std::unique_ptr<ZipSource> source(new ZipSource());
    source->handle_ = handle;
    source->base_ = static_cast<uint64_t>(position.QuadPart);
    *result = kZipOk;
    return source;
  }

  static std::unique_ptr<ZipSource> FromPath(const wchar_t* path, uint32_t* result) {
    *result = kZipCannotOpen;
    if (!path)
      return nullptr;
    HANDLE handle = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      return nullptr;
    std::unique_ptr<ZipSource> source(new ZipSource());
    source->owned_.Reset(handle);
    source->handle_ = handle;
    *result = kZipOk;
    return source;
  }

  static std::unique_ptr<ZipSource> FromMemory(const void* data, uint32_t length) {
    std::unique_ptr<ZipSource> source(new ZipSource());
    source->memory_ = static_cast<const uint8_t*>(data);
    source->memory_length_ = data ? length : 0;
    return source;
  }

  uLong Read(void* buffer, uLong size) {
    if (!handle_) {
      uint64_t available = position_ < memory_length_ ? memory_length_ - position_ : 0;
      uLong count = static_cast<uLong>(std::min<uint64_t>(size, available));
      if (count)
        memcpy(buffer, memory_ + position_, count);
      position_ += count;
      return count;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uLong count = 0;
    while (count < size) {
      const Block* block = BlockAt(position_);
      if (!block)
        break;
      const uint64_t offset = position_ - block->start;
      if (offset >= block->bytes.size())
        break;  // the end of the file
      const size_t piece =
          static_cast<size_t>(std::min<uint64_t>(size - count, block->bytes.size() - offset));
      memcpy(out + count, block->bytes.data() + offset, piece);
      count += static_cast<uLong>(piece);
      position_ += piece;
    }
    return count;
  }

  ZPOS64_T Tell() { return position_; }

  long Seek(ZPOS64_T offset, int origin) {
    int64_t from = 0;
    switch (origin) {
      case ZLIB_FILEFUNC_SEEK_SET:
        from = 0;
        break;
      case ZLIB_FILEFUNC_SEEK_CUR:
        from = static_cast<int64_t>(position_);
        break;
      case ZLIB_FILEFUNC_SEEK_END:
        if (!Length(&from))
          return -1;
        break;
      default:
        return -1;
    }
    const int64_t target = from + static_cast<int64_t>(offset);
    if (target < 0)
      return -1;
    // A file is read where a read asks, block by block, so a seek only
    // moves the position.
    position_ = static_cast<uint64_t>(target);
    return 0;
  }

  int Error() const { return failed_ ? 1 : 0; }

  // Reads made from the file or handle so far; a memory source makes none.
  uint64_t file_reads() const { return file_reads_; }

 private:
  // A file is read in aligned blocks of this size, a few of them kept.
  static constexpr uint64_t kBlockSize = 16 * 1024;
  struct Block {
    bool filled = false;
    uint64_t start = 0;
    // When it was last used, on the source's own count.
    uint64_t used = 0;
    // Fewer than kBlockSize at the end of the file.
    std::vector<uint8_t> bytes;
  };

  ZipSource() = default;

  bool Length(int64_t* length) {
    if (!handle_) {
      *length = static_cast<int64_t>(memory_length_);
      return true;
    }
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(handle_, &size) || static_cast<uint64_t>(size.QuadPart) < base_) {
      failed_ = true;
      return false;
    }
    *length = size.QuadPart - static_cast<int64_t>(base_);
    return true;
  }

  // The block of the file holding `position`, read unless one of the cached
  // blocks holds it; null when the file cannot be read there. minizip reads
  // a directory record field by field, and describing a member visits both
  // its directory record and its local header: a few cached blocks serve
  // both walks with one read per block rather than a system call per field.
  const Block* BlockAt(uint64_t position) {
    const uint64_t start = position - position % kBlockSize;
    Block* oldest = &blocks_[0];
    for (Block& block : blocks_) {
      if (block.filled && block.start == start) {
        block.used = ++uses_;
        return &block;
      }
      if (!block.filled || (oldest->filled && block.used < oldest->used))
        oldest = &block;
    }
    oldest->filled = false;
    LARGE_INTEGER absolute;
    absolute.QuadPart = static_cast<LONGLONG>(base_ + start);
    oldest->bytes.resize(kBlockSize);
    DWORD read = 0;
    ++file_reads_;
    if (absolute.QuadPart < 0 || !::SetFilePointerEx(handle_, absolute, nullptr, FILE_BEGIN) ||
        !::ReadFile(handle_, oldest->bytes.data(), static_cast<DWORD>(kBlockSize), &read,
                    nullptr)) {
      failed_ = true;
      return nullptr;
    }
    oldest->bytes.resize(read);
    oldest->start = start;
    oldest->used = ++uses_;
    oldest->filled = true;
    return oldest;
  }

  // Null for memory sources.
  HANDLE handle_ = nullptr;
  // Set when the archive opened the file itself.
  pbase::ScopedWinHandle owned_;
  uint64_t base_ = 0;
  const uint8_t* memory_ = nullptr;
  uint64_t memory_length_ = 0;
  // Where the next read starts, from the start of the archive.
  uint64_t position_ = 0;
  Block blocks_[4];
  uint64_t uses_ = 0;
  uint64_t file_reads_ = 0;
  bool failed_ = false;
};

namespace {

// minizip hands the "file name" given to unzOpen2_64 to the open hook; the
// archive passes its source object there, so the stream is the source.
voidpf ZCALLBACK OpenHook(voidpf /*opaque*/, const void* source, int /*mode*/) {
  return const_cast<void*>(source);
}

uLong ZCALLBACK ReadHook(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
  return static_cast<ZipSource*>(stream)->Read(buffer, size);
}

uLong ZCALLBACK WriteHook(voidpf, voidpf, const void*, uLong) {
  return 0;
}

ZPOS64_T ZCALLBACK TellHook(voidpf /*opaque*/, voidpf stream) {
  return static_cast<ZipSource*>(stream)->Tell();
}

long ZCALLBACK SeekHook(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
  return static_cast<ZipSource*>(stream)->Seek(offset, origin);
}

int ZCALLBACK CloseHook(voidpf, voidpf) {
  // The archive owns the source and closes it itself.
  return 0;
}

int ZCALLBACK ErrorHook(voidpf /*opaque*/, voidpf stream) {
  return static_cast<ZipSource*>(stream)->Error();
}

unzFile Reader(void* reader) {
  return static_cast<unzFile>(reader);
}

int32_t ClampSize(ZPOS64_T size) {
  return size > static_cast<ZPOS64_T>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
}

// Hosts whose attribute bits are Windows' own: MS-DOS, Macintosh, NTFS, VFAT.
bool HasWindowsAttributes(uLong version_made_by) {
  const uLong host = (version_made_by >> 8) & 0xff;
  return host == 0 || host == 7 || host == 11 || host == 14;
}

uint32_t AttributesOf(const unz_file_info64& info) {
  if (HasWindowsAttributes(info.version))
    return static_cast<uint32_t>(info.external_fa) & 0x37;
  const uint32_t mode = static_cast<uint32_t>(info.external_fa >> 16);
  uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE;
  if (!(mode & 0x80))
    attributes |= FILE_ATTRIBUTE_READONLY;
  if (mode & 0x4000)
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  return attributes;
}

FILETIME UnixTimeToFileTime(int32_t seconds) {
  const uint64_t ticks = (static_cast<int64_t>(seconds) + 11644473600LL) * 10000000ULL;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

uint32_t ReadLittleEndian(const uint8_t* bytes, size_t count) {
  uint32_t value = 0;
  for (size_t i = count; i > 0; --i)
    value = (value << 8) | bytes[i - 1];
  return value;
}

// The extended-timestamp block ("UT") of a local extra field: a flag byte
// naming which of modification, access and creation time follow.
void ApplyExtendedTimestamp(const std::vector<uint8_t>& extra, ZipEntry* entry) {
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    const uint32_t id = ReadLittleEndian(&extra[at], 2);
    const size_t size = ReadLittleEndian(&extra[at + 2], 2);
    const size_t data = at + 4;
    if (size > extra.size() - data)
      return;
    if (id == 0x5455 && size >= 1) {
      const uint8_t flags = extra[data];
      size_t field = data + 1;
      FILETIME* targets[3] = {&entry->modification_time, &entry->access_time,
                              &entry->creation_time};
      for (int bit = 0; bit < 3; ++bit) {
        if (!(flags & (1u << bit)))
          continue;
        if (field + 4 > data + size)
          break;
        *targets[bit] =
            UnixTimeToFileTime(static_cast<int32_t>(ReadLittleEndian(&extra[field], 4)));
        field += 4;
      }
      return;
    }
    at = data + size;
  }
}

// The index key of a stored or asked-for name: ASCII letters in lower case,
// cut at a zero byte, as minizip compares names.
std::string NameKey(const char* name, size_t length) {
  std::string key(name, length);
  key.resize(std::min(key.size(), key.find('\0')));
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

bool StartsWithSeparator(const std::wstring& text, size_t at) {
  return at < text.size() && (text[at] == L'\\' || text[at] == L'/');
}

}  // namespace

std::wstring CleanZipMemberName(const std::wstring& stored) {
  std::wstring name = stored;
  bool changed = true;
  while (changed) {
    changed = false;
    if (name.size() >= 2 && name[1] == L':') {
      name.erase(0, 2);
      changed = true;
    }
    size_t separators = 0;
    while (StartsWithSeparator(name, separators))
      ++separators;
    if (separators) {
      name.erase(0, separators);
      changed = true;
    }
    // A ".." segment at the very start climbs as well as one further in.
    if (name == L".." || (name.compare(0, 2, L"..") == 0 && StartsWithSeparator(name, 2))) {
      name.erase(0, std::min<size_t>(3, name.size()));
      changed = true;
    }
    size_t climb = std::wstring::npos;
    for (const wchar_t* pattern : {L"\\..\\", L"\\../", L"/../", L"/..\\"}) {
      size_t at = name.find(pattern);
      if (at != std::wstring::npos && (climb == std::wstring::npos || at < climb))
        climb = at;
    }
    if (climb != std::wstring::npos) {
      name.erase(0, climb + 4);
      changed = true;
    }
    // A trailing ".." segment names the folder above; nothing of the name is
    // worth keeping then.
    if (name.size() >= 3 && name.compare(name.size() - 2, 2, L"..") == 0 &&
        StartsWithSeparator(name, name.size() - 3)) {
      name.clear();
      changed = true;
    }
  }
  return name;
}

ZipArchive::ZipArchive(const char* password) {
  if (password)
    password_ = std::make_unique<std::string>(password);
}

ZipArchive::~ZipArchive() {
  Close();
}

uint32_t ZipArchive::Open(const void* source, uint32_t length, int32_t kind) {
  if (reader_ || open_entry_ != -1)
    return kZipAlreadyOpen;
  uint32_t result = kZipOk;
  std::unique_ptr<ZipSource> opened;
  switch (kind) {
    case kZipSourceHandle:
      opened = ZipSource::FromHandle(const_cast<HANDLE>(source), &result);
      break;
    case kZipSourcePath:
      opened = ZipSource::FromPath(static_cast<const wchar_t*>(source), &result);
      break;
    case kZipSourceMemory:
      opened = ZipSource::FromMemory(source, length);
      break;
    default:
      return kZipBadArgument;
  }
  if (!opened)
    return result;

  zlib_filefunc64_def hooks = {};
  hooks.zopen64_file = OpenHook;
  hooks.zread_file = ReadHook;
  hooks.zwrite_file = WriteHook;
  hooks.ztell64_file = TellHook;
  hooks.zseek64_file = SeekHook;
  hooks.zclose_file = CloseHook;
  hooks.zerror_file = ErrorHook;
  unzFile reader = unzOpen2_64(opened.get(), &hooks);
  if (!reader)
    return kZipCannotOpen;
  unz_global_info64 global = {};
  if (unzGetGlobalInfo64(reader, &global) != UNZ_OK ||
      global.number_entry > static_cast<ZPOS64_T>(kMaxArchiveMembers)) {
    unzClose(reader);
    return kZipCannotOpen;
  }
  source_ = std::move(opened);
  reader_ = reader;
  stored_name_.assign(65536, '\0');
  member_count_ = ClampSize(global.number_entry);
  current_ = -1;
  cached_index_ = -1;
  IndexMembers();
  return kZipOk;
}

void ZipArchive::IndexMembers() {
  unzFile reader = Reader(reader_);
  positions_.clear();
  by_name_.clear();
  positions_.reserve(static_cast<size_t>(member_count_));
  std::vector<char>& stored = stored_name_;
  current_ = -1;
  for (int32_t i = 0; i < member_count_; ++i) {
    const int moved = i == 0 ? unzGoToFirstFile(reader) : unzGoToNextFile(reader);
    unz_file_info64 info = {};
    unz64_file_pos position = {};
    if (moved != UNZ_OK ||
        unzGetCurrentFileInfo64(reader, &info, stored.data(), static_cast<uLong>(stored.size()),
                                nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzGetFilePos64(reader, &position) != UNZ_OK) {
      // Each record is found through the one before it: from a damaged
      // record on, no member can be reached.
      current_ = -1;
      return;
    }
    positions_.push_back(MemberPosition{position.pos_in_zip_directory, position.num_of_file});
    const size_t name_bytes = std::min<size_t>(info.size_filename, stored.size());
    by_name_.emplace(NameKey(stored.data(), name_bytes), i);
    current_ = i;
  }
}

void ZipArchive::Close() {
  CloseOpenMember();
  if (reader_)
    unzClose(Reader(reader_));
  reader_ = nullptr;
  source_.reset();
  stored_name_.clear();
  stored_name_.shrink_to_fit();
  password_.reset();
  member_count_ = 0;
  positions_.clear();
  by_name_.clear();
  current_ = -1;
  cached_index_ = -1;
}

void ZipArchive::CloseOpenMember() {
  if (open_entry_ != -1 && reader_)
    unzCloseCurrentFile(Reader(reader_));
  open_entry_ = -1;
  open_remaining_ = 0;
}

bool ZipArchive::MoveTo(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= positions_.size())
    return false;
  if (current_ == index)
    return true;
  unz64_file_pos position = {};
  position.pos_in_zip_directory = positions_[static_cast<size_t>(index)].directory_offset;
  position.num_of_file = positions_[static_cast<size_t>(index)].number;
  if (unzGoToFilePos64(Reader(reader_), &position) != UNZ_OK) {
    current_ = -1;
    return false;
  }
  current_ = index;
  return true;
}

uint32_t ZipArchive::GetEntry(int32_t index, ZipEntry* entry) {
  if (!reader_ || !entry || index < -1 || index >= member_count_)
    return kZipBadArgument;
  CloseOpenMember();
  if (index == -1) {
    *entry = ZipEntry();
    entry->index = member_count_;
    return kZipOk;
  }
  if (index == cached_index_) {
    *entry = cached_entry_;
    return kZipOk;
  }

  unzFile reader = Reader(reader_);
  unz_file_info64 info = {};
  // The whole name is read and then converted with its explicit length.
  std::vector<char>& stored = stored_name_;
  if (!MoveTo(index) ||
      unzGetCurrentFileInfo64(reader, &info, stored.data(), static_cast<uLong>(stored.size()),
                              nullptr, 0, nullptr, 0) != UNZ_OK) {
    return kZipBadDirectoryRecord;
  }

  std::vector<uint8_t> extra;
  if (unzOpenCurrentFile3(reader, nullptr, nullptr, 1, nullptr) != UNZ_OK)
    return kZipBadExtraField;
  const int extra_size = unzGetLocalExtrafield(reader, nullptr, 0);
  bool extra_ok = extra_size >= 0;
  if (extra_ok && extra_size > 0) {
    extra.resize(static_cast<size_t>(extra_size));
    extra_ok = unzGetLocalExtrafield(reader, extra.data(), static_cast<unsigned>(extra_size)) ==
               extra_size;
  }
  unzCloseCurrentFile(reader);
  if (!extra_ok)
    return kZipBadExtraField;

  ZipEntry described;
  described.index = index;
  const size_t name_bytes = std::min<size_t>(info.size_filename, stored.size());
  std::wstring name;
  if (name_bytes > 0) {
    int length =
        ::MultiByteToWideChar(CP_UTF8, 0, stored.data(), static_cast<int>(name_bytes), nullptr, 0);
    if (length > 0) {
      name.resize(static_cast<size_t>(length));
      ::MultiByteToWideChar(CP_UTF8, 0, stored.data(), static_cast<int>(name_bytes), &name[0],
                            length);
    }
  }
  name.resize(std::min(name.size(), name.find(L'\0')));
  if (name.size() > MAX_PATH - 1)
    name.resize(MAX_PATH - 1);
  described.name = CleanZipMemberName(name);
  described.attributes = AttributesOf(info);
  FILETIME local = {};
  FILETIME utc = {};
  if (::DosDateTimeToFileTime(HIWORD(info.dosDate), LOWORD(info.dosDate), &local) &&
      ::LocalFileTimeToFileTime(&local, &utc)) {
    described.access_time = described.creation_time = described.modification_time = utc;
  }
  ApplyExtendedTimestamp(extra, &described);
  described.compressed_size = ClampSize(info.compressed_size);
  described.uncompressed_size = ClampSize(info.uncompressed_size);

  cached_entry_ = described;
  cached_index_ = index;
  *entry = described;
  return kZipOk;
}

uint32_t ZipArchive::Locate(const std::string& utf8_name, int32_t* index) {
  if (index)
    *index = -1;
  if (!reader_)
    return kZipBadArgument;
  CloseOpenMember();
  // A name that does not fit the lookup buffer is not shortened: a cut name
  // could match a different member.
  if (utf8_name.empty() || utf8_name.size() + 1 > MAX_PATH ||
      utf8_name.find('\0') != std::string::npos) {
    return kZipNotFound;
  }
  auto found = by_name_.find(NameKey(utf8_name.data(), utf8_name.size()));
  if (found == by_name_.end())
    return kZipNotFound;
  if (index)
    *index = found->second;
  return kZipOk;
}

uint32_t ZipArchive::FinishMember(bool encrypted) {
  // minizip compares the CRC here, now that every byte has been read.
  const int closed = unzCloseCurrentFile(Reader(reader_));
  open_entry_ = -1;
  open_remaining_ = 0;
  if (closed == UNZ_OK)
    return kZipOk;
  return encrypted ? kZipWrongPassword : kZipUnpackFailed;
}

uint32_t ZipArchive::ReadMember(const std::string& utf8_name,
                                uint32_t max_size,
                                std::string* bytes) {
  int32_t index = -1;
  uint32_t result = Locate(utf8_name, &index);
  ZipEntry entry;
  if (result == kZipOk)
    result = GetEntry(index, &entry);
  if (result != kZipOk)
    return result;
  if (entry.uncompressed_size < 0 || static_cast<uint32_t>(entry.uncompressed_size) > max_size)
    return kZipMore;
  std::string data(static_cast<size_t>(entry.uncompressed_size), '\0');
  // A member of size 0 is read too: the read checks its CRC.
  char empty = 0;
  result = UnzipEntry(index, data.empty() ? &empty : &data[0], static_cast<uint32_t>(data.size()));
  if (result == kZipOk)
    bytes->swap(data);
  return result;
}

uint32_t ZipArchive::UnzipEntry(int32_t index, void* buffer, uint32_t length) {
  if (!reader_)
    return kZipBadArgument;
  if (index < 0 || index >= member_count_) {
    CloseOpenMember();
    return kZipBadArgument;
  }
  unzFile reader = Reader(reader_);
  if (index != open_entry_) {
    CloseOpenMember();
    unz_file_info64 info = {};
    if (!MoveTo(index) ||
        unzGetCurrentFileInfo64(reader, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return kZipBadDirectoryRecord;
    }
    if (info.uncompressed_size > static_cast<ZPOS64_T>(kZipMaxMemberSize))
      return kZipUnpackFailed;
    // minizip hands out the packed bytes of a method it cannot unpack (such
    // as bzip2) as they are, without the CRC check: only stored and deflated
    // members are read.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
      return kZipUnpackFailed;
    // minizip decrypts every member when given a password, so it is passed
    // only for members marked as encrypted.
    const bool encrypted = (info.flag & 1) != 0;
    const char* password = encrypted && password_ ? password_->c_str() : nullptr;
    if (encrypted && !password)
      return kZipWrongPassword;
    if (unzOpenCurrentFilePassword(reader, password) != UNZ_OK)
      return kZipUnpackFailed;
    open_entry_ = index;
    open_encrypted_ = encrypted;
    open_remaining_ = static_cast<int64_t>(info.uncompressed_size);
  }

  if (open_remaining_ == 0)
    return FinishMember(open_encrypted_);
  if (!buffer || length == 0) {
    CloseOpenMember();
    return kZipBadArgument;
  }
  const unsigned wanted = static_cast<unsigned>(std::min<int64_t>(length, open_remaining_));
  const int read = unzReadCurrentFile(reader, buffer, wanted);
  if (read < 0 || static_cast<unsigned>(read) < wanted) {
    // A failed inflate, or a member whose data ends before its recorded size.
    const bool encrypted = open_encrypted_;
    CloseOpenMember();
    return encrypted ? kZipWrongPassword : kZipUnpackFailed;
  }
  open_remaining_ -= read;
  if (open_remaining_ > 0)
    return kZipMore;
  return FinishMember(open_encrypted_);
}

uint64_t ZipArchive::file_reads() const {
  return source_ ? source_->file_reads() : 0;
}

std::unique_ptr<ZipHandle> OpenZipArchive(const void* source,
                                          uint32_t length,
                                          int32_t kind,
                                          const char* password) {
  auto archive = std::make_unique<ZipArchive>(password);
  g_lastZipError = archive->Open(source, length, kind);
  if (g_lastZipError != kZipOk)
    return nullptr;
  auto handle = std::make_unique<ZipHandle>();
  handle->archive = std::move(archive);
  return handle;
}

}  // namespace ui
