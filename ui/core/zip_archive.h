// Reader of the skin archive: opens a ZIP archive from an open file handle, a
// file path or a memory block, describes its members, finds one by name
// without regard to ASCII case and unpacks it into the caller's buffer.
//
// The ZIP format itself is minizip's and zlib's business; this layer fixes the
// result codes, cleans member names (a name never climbs out with ".." or
// names a drive), checks every member's CRC and refuses members above 64 MiB
// and archives with more members than kMaxArchiveMembers, since the archive
// may come from an update the launcher did not build. The central directory
// is walked once, at open, into an index: a look-up is a hash probe and
// reaching a member one seek, whatever the member count. A file is read in
// blocks, a few of them kept, since minizip reads a record field by field
// and describing a member visits its record and its local header. Thread
// 0 only; nothing here takes a lock. An archive opened from a handle or a
// memory block borrows them: they must outlive it.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

// Result codes of the reader; 0 is success.
enum ZipResult : uint32_t {
  kZipOk = 0,
  kZipCannotOpen = 0x200,
  kZipNotFound = 0x500,
  kZipMore = 0x600,
  kZipBadDirectoryRecord = 0x700,
  kZipBadExtraField = 0x800,
  kZipWrongPassword = 0x1000,
  kZipBadArgument = 0x10000,
  kZipNotReadingHandle = 0x80000,
  kZipAlreadyOpen = 0x1000000,
  kZipNoPosition = 0x2000000,
  kZipUnpackFailed = 0x5000000,
};

// Where an archive's bytes come from.
enum ZipSourceKind : int32_t {
  // An open file handle, read from its current position, never closed here.
  kZipSourceHandle = 1,
  // A file path (wide), opened for reading with read sharing.
  kZipSourcePath = 2,
  // A memory block with its length, not copied.
  kZipSourceMemory = 3,
};

// Members above this size are refused: no skin file comes near it, and a
// hostile size must not decide how much memory is taken.
constexpr int32_t kZipMaxMemberSize = 64 * 1024 * 1024;

// Result of the last open or lookup (thread 0).
extern uint32_t g_lastZipError;

struct ZipEntry {
  // Position in the central directory; -1 = not found. For the count query,
  // the number of members.
  int32_t index = -1;
  // The cleaned member name, at most 259 characters.
  std::wstring name;
  // Windows file attributes (read-only 0x1, hidden 0x2, system 0x4, folder
  // 0x10, archive 0x20).
  uint32_t attributes = 0;
  FILETIME access_time = {};
  FILETIME creation_time = {};
  FILETIME modification_time = {};
  // Sizes beyond 32 bits are reported as INT32_MAX.
  int32_t compressed_size = 0;
  int32_t uncompressed_size = 0;
};

class ZipSource;

class ZipArchive {
 public:
  // `password` (may be null) is used for encrypted members only.
  explicit ZipArchive(const char* password);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // `source` is a HANDLE, a wide path or a memory pointer, by `kind`;
  // `length` is for memory only.
  uint32_t Open(const void* source, uint32_t length, int32_t kind);

  // Describes member `index`; -1 asks for the member count (in `entry->index`).
  uint32_t GetEntry(int32_t index, ZipEntry* entry);

  // Unpacks member `index` into `buffer`. kZipMore when the buffer is full
  // and data remains: the next call with the same index continues. The
  // member's CRC is checked once its last byte has been delivered; a member
  // that is shorter or longer than its recorded size fails.
  uint32_t UnzipEntry(int32_t index, void* buffer, uint32_t length);

  // Finds a member by its stored name, ASCII case ignored ("/" and "\" differ);
  // of members stored under one name, the first. `index` receives its
  // position or -1.
  uint32_t Locate(const std::string& utf8_name, int32_t* index);

  // The whole member that Locate finds by `utf8_name`, unpacked and its CRC
  // checked, into `bytes` (untouched unless kZipOk). kZipMore when the
  // member holds more than `max_size` bytes; nothing is unpacked then.
  uint32_t ReadMember(const std::string& utf8_name, uint32_t max_size, std::string* bytes);

  int32_t member_count() const { return member_count_; }

  // Reads made from the archive's file or handle since it was opened; a
  // memory source makes none. The file is read in blocks, so describing
  // every member costs about one read per block of the archive, not a read
  // per field of every record.
  uint64_t file_reads() const;

  void Close();

 private:
  // Walks the central directory once into `positions_` and `by_name_`, up to
  // the first damaged record: the members from there on are not reachable
  // (described and unpacked as kZipBadDirectoryRecord, never found).
  void IndexMembers();
  // Makes `index` the current member, through its recorded position.
  bool MoveTo(int32_t index);
  void CloseOpenMember();
  uint32_t FinishMember(bool encrypted);

  std::unique_ptr<ZipSource> source_;
  void* reader_ = nullptr;
  int32_t member_count_ = 0;
  // Where each member's directory record lies, by index, for the members
  // before the first damaged record.
  struct MemberPosition {
    uint64_t directory_offset;
    uint64_t number;
  };
  std::vector<MemberPosition> positions_;
  // Stored names, ASCII lower case, to the first member of that name.
  std::unordered_map<std::string, int32_t> by_name_;
  // Index the directory stands on; -1 when unknown.
  int32_t current_ = -1;
  int32_t open_entry_ = -1;
  bool open_encrypted_ = false;
  int64_t open_remaining_ = 0;
  ZipEntry cached_entry_;
  int32_t cached_index_ = -1;
  // Where a stored name (at most 65535 bytes) is read, made once at open.
  std::vector<char> stored_name_;
  std::unique_ptr<std::string> password_;
};

// What OpenZipArchive hands out; mode 1 marks a reading handle.
struct ZipHandle {
  static constexpr uint32_t kReadingMode = 1;
  uint32_t mode = kReadingMode;
  std::unique_ptr<ZipArchive> archive;
};

// Opens an archive; null on failure. g_lastZipError receives the result.
std::unique_ptr<ZipHandle> OpenZipArchive(const void* source,
                                          uint32_t length,
                                          int32_t kind,
                                          const char* password);

// The name rules applied to stored member names: a leading drive part and
// leading separators are skipped, and everything up to a ".." segment is
// dropped, so the name stays inside the archive's own tree.
std::wstring CleanZipMemberName(const std::wstring& stored);

}  // namespace ui
