// The skin-archive reader over its three sources, its result codes, the name
// rules, and hostile archives: bad CRCs, lying sizes, oversized members.
#include "ui/core/zip_archive.h"

#include <windows.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/zip_builder.h"
#include "ui/core/skin_limits.h"

namespace {

using test::BuildZip;
using test::ZipMember;

// `bytes` written behind an 8-byte prefix in `dir`, and a handle to that
// file standing where they start (a handle source starts where it stands).
HANDLE OpenBehindPrefix(test::TempDir& dir, const std::string& bytes) {
  // The prefix is exactly 8 characters long, the distance skipped below; change one and the other
  // must follow.
  dir.WriteFile(L"prefixed.bin", "PREFIX--" + bytes);
  HANDLE file = ::CreateFileW(dir.Join(L"prefixed.bin").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER skip;
  skip.QuadPart = 8;
  // A failed seek closes the file here, so a caller sees a single failure value and has nothing to
  // release. On success the caller owns the handle and must close it.
  if (file != INVALID_HANDLE_VALUE && !::SetFilePointerEx(file, skip, nullptr, FILE_BEGIN)) {
    ::CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Members are deflated unless the caller passes false, which stores the data as it is. Tests that
// need a lying header change further fields on the returned value.
ZipMember Member(const std::string& name, const std::string& data, bool deflate = true) {
  ZipMember member;
  member.name = name;
  member.data = data;
  member.deflate = deflate;
  return member;
}

// The order is relied on: the look-up test expects global.xml at index 0, and the three-source
// test expects four members. big.txt comes to 28,890 bytes, more than the 1,000-byte buffer it is
// read with, so it takes several calls.
std::string SkinLikeArchive() {
  std::string big;
  for (int i = 0; i < 3000; ++i)
    big += "line " + std::to_string(i) + "\n";
  return BuildZip({Member("themes/default/global.xml", "<Global/>"),
                   Member("resources/lang/en.ini", "STRING_A=A\n", false), Member("big.txt", big),
                   Member("empty.txt", "", false)});
}

std::unique_ptr<ui::ZipHandle> OpenMemory(const std::string& bytes) {
  return ui::OpenZipArchive(bytes.data(), static_cast<uint32_t>(bytes.size()), ui::kZipSourceMemory,
                            "");
}

// Unpacks a member whole with buffers of `chunk` bytes.
uint32_t Unpack(ui::ZipArchive* archive, int32_t index, size_t chunk, std::string* out) {
  // The size of `out` also serves as the count of bytes delivered so far, so it has to start from
  // empty.
  out->clear();
  ui::ZipEntry entry;
  // Describing a member closes an open one, so it is done before reading.
  if (archive->GetEntry(index, &entry) != ui::kZipOk)
    return 0xFFFFFFFE;
  std::vector<char> buffer(chunk);
  // The bound ends the loop if the reader keeps answering kZipMore. The value returned then,
  // 0xFFFFFFFF, differs from the 0xFFFFFFFE given when describing the member fails.
  for (int rounds = 0; rounds < 100000; ++rounds) {
    // Each call continues where the last one stopped, so the same index is passed every round and
    // nothing else may be asked of the archive in between.
    uint32_t result = archive->UnzipEntry(index, buffer.data(), static_cast<uint32_t>(chunk));
    if (result != ui::kZipOk && result != ui::kZipMore)
      return result;
    // UnzipEntry does not say how many bytes it wrote, so the count comes from the described size.
    // For big.txt in chunks of 1,000 that is 28 full rounds, then min(1000, 28890 - 28000) = 890.
    size_t delivered = std::min(chunk, static_cast<size_t>(entry.uncompressed_size) - out->size());
    out->append(buffer.data(), delivered);
    if (result == ui::kZipOk)
      return result;
  }
  return 0xFFFFFFFF;
}

// Gives -1 for a name that is not there. Unpack does not stop at that in GetEntry, which takes -1
// as a question about the whole archive; it is UnzipEntry that is expected to refuse it.
int32_t Find(ui::ZipArchive* archive, const std::string& name) {
  int32_t index = -1;
  archive->Locate(name, &index);
  return index;
}

TEST(ZipArchive, AllThreeSourcesReadTheSameMembers) {
  const std::string bytes = SkinLikeArchive();
  test::TempDir dir;
  // The handle source starts where the handle stands: here behind a prefix.
  dir.WriteFile(L"skin.zip", bytes);
  HANDLE file = OpenBehindPrefix(dir, bytes);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);

  const std::wstring path = dir.Join(L"skin.zip");
  std::vector<std::unique_ptr<ui::ZipHandle>> handles;
  // Only the memory source is given a size; the handle and path sources pass 0. The last argument
  // is null here and an empty string below, and both must open.
  handles.push_back(ui::OpenZipArchive(file, 0, ui::kZipSourceHandle, nullptr));
  handles.push_back(ui::OpenZipArchive(path.c_str(), 0, ui::kZipSourcePath, ""));
  handles.push_back(OpenMemory(bytes));
  for (auto& handle : handles) {
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(ui::ZipHandle::kReadingMode, handle->mode);
    ui::ZipArchive* archive = handle->archive.get();
    ui::ZipEntry count;
    // Index -1 asks about the archive instead of a member, and the number of members comes back in
    // the `index` field.
    ASSERT_EQ(ui::kZipOk, archive->GetEntry(-1, &count));
    EXPECT_EQ(4, count.index);
    std::string text;
    EXPECT_EQ(ui::kZipOk, Unpack(archive, Find(archive, "resources/lang/en.ini"), 64, &text));
    EXPECT_EQ("STRING_A=A\n", text);
    // The buffer is smaller than the member, so this goes through the kZipMore path on all three
    // sources, while the small members around it fit in one buffer.
    EXPECT_EQ(ui::kZipOk, Unpack(archive, Find(archive, "big.txt"), 1000, &text));
    EXPECT_EQ(0u, text.find("line 0\nline 1\n"));
    EXPECT_EQ(ui::kZipOk, Unpack(archive, Find(archive, "empty.txt"), 16, &text));
    EXPECT_EQ("", text);
  }
  // The archives must be gone before the two checks below: one asks whether the borrowed handle
  // outlived them, the other whether the path source let go of its file.
  handles.clear();
  // The handle was only borrowed.
  EXPECT_NE(0u, ::GetFileType(file));
  ::CloseHandle(file);
  // The path source closed its file: it can be deleted now.
  EXPECT_TRUE(::DeleteFileW(path.c_str()));
}

// A failed open gives a null pointer and leaves the reason in a global, so each reason is checked
// before the next open can replace it.
TEST(ZipArchive, OpenReportsItsFailures) {
  test::TempDir dir;
  dir.WriteFile(L"not.zip", "this is not an archive at all");
  const std::wstring not_zip = dir.Join(L"not.zip");
  const std::wstring missing = dir.Join(L"missing.zip");
  EXPECT_EQ(nullptr, ui::OpenZipArchive(not_zip.c_str(), 0, ui::kZipSourcePath, ""));
  EXPECT_EQ(ui::kZipCannotOpen, ui::g_lastZipError);
  EXPECT_EQ(nullptr, ui::OpenZipArchive(missing.c_str(), 0, ui::kZipSourcePath, ""));
  EXPECT_EQ(ui::kZipCannotOpen, ui::g_lastZipError);
  EXPECT_EQ(nullptr, ui::OpenZipArchive(nullptr, 0, ui::kZipSourceMemory, ""));
  EXPECT_EQ(ui::kZipCannotOpen, ui::g_lastZipError);
  // The same file gave kZipCannotOpen as a path source, so a different code here shows that the
  // source kind itself was refused.
  EXPECT_EQ(nullptr, ui::OpenZipArchive(not_zip.c_str(), 0, 4, ""));
  EXPECT_EQ(ui::kZipBadArgument, ui::g_lastZipError);
  // A handle source begins at the handle's current position, so a handle that has none fails with
  // its own code.
  EXPECT_EQ(nullptr, ui::OpenZipArchive(INVALID_HANDLE_VALUE, 0, ui::kZipSourceHandle, ""));
  EXPECT_EQ(ui::kZipNoPosition, ui::g_lastZipError);

  const std::string bytes = SkinLikeArchive();
  // OpenZipArchive gives back a new archive each time, so opening one twice can only be tried on a
  // ZipArchive directly. Its Open returns the result code itself.
  ui::ZipArchive archive("");
  ASSERT_EQ(ui::kZipOk,
            archive.Open(bytes.data(), static_cast<uint32_t>(bytes.size()), ui::kZipSourceMemory));
  EXPECT_EQ(ui::kZipAlreadyOpen,
            archive.Open(bytes.data(), static_cast<uint32_t>(bytes.size()), ui::kZipSourceMemory));
}

TEST(ZipArchive, LookupIgnoresAsciiCaseButNotSeparators) {
  const std::string bytes = SkinLikeArchive();
  auto handle = OpenMemory(bytes);
  ASSERT_NE(nullptr, handle);
  ui::ZipArchive* archive = handle->archive.get();
  // Starts at -2, which is neither a valid index nor the -1 of a miss, so the checks below show
  // that Locate wrote the value.
  int32_t index = -2;
  EXPECT_EQ(ui::kZipOk, archive->Locate("THEMES/Default/Global.XML", &index));
  EXPECT_EQ(0, index);
  // The index still holds 0 from the hit above; a miss has to overwrite it with -1, not leave the
  // old member standing.
  EXPECT_EQ(ui::kZipNotFound, archive->Locate("themes\\default\\global.xml", &index));
  EXPECT_EQ(-1, index);
  EXPECT_EQ(ui::kZipNotFound, archive->Locate("missing.png", &index));
  EXPECT_EQ(-1, index);
  // A name too long for the lookup buffer is not cut to a shorter name.
  EXPECT_EQ(ui::kZipNotFound, archive->Locate("big.txt" + std::string(300, 'x'), &index));
}

// Archives up to the member bound open, and every member is found by name
// and read, in any order, the first of a name stored twice winning; one
// member more and the archive does not open.
TEST(ZipArchive, MembersAreBoundedAndFoundThroughTheIndex) {
  // Three named members follow the padding, so the total is pad_members + 3: kMaxArchiveMembers -
  // 3 lands exactly on the bound and - 2 goes one over.
  struct Case {
    const char* what;
    int32_t pad_members;
    bool opens;
  } const cases[] = {
      {"a few members", 3, true},
      {"at the bound", ui::kMaxArchiveMembers - 3, true},
      {"one above", ui::kMaxArchiveMembers - 2, false},
      {"100,000 before the genuine ones", 100000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ZipMember> members;
    members.reserve(static_cast<size_t>(c.pad_members) + 3);
    for (int32_t i = 0; i < c.pad_members; ++i)
      members.push_back(Member("pad/" + std::to_string(i), std::string(1, 'a' + i % 26), false));
    // The named members come after the padding, at indexes pad_members to pad_members + 2. The
    // first and third differ only in case, so a look-up of that name must give pad_members, not
    // pad_members + 2.
    members.push_back(Member("Main/Skin.xml", "<Window/>"));
    members.push_back(Member("lang/en.ini", "STRING_A=A\n", false));
    members.push_back(Member("MAIN/skin.XML", "the second of that name"));
    const std::string bytes = BuildZip(members);
    auto handle = OpenMemory(bytes);
    // An assertion, because the checks below need to know which of the two outcomes they are in; a
    // refused archive has only its error code left to check.
    ASSERT_EQ(c.opens, handle != nullptr);
    if (!handle) {
      EXPECT_EQ(ui::kZipCannotOpen, ui::g_lastZipError);
      continue;
    }
    ui::ZipArchive* archive = handle->archive.get();
    EXPECT_EQ(c.pad_members + 3, archive->member_count());
    std::string text;
    // Backwards first: a look-up never depends on where the last one stood.
    EXPECT_EQ(ui::kZipOk, Unpack(archive, Find(archive, "lang/EN.ini"), 64, &text));
    EXPECT_EQ("STRING_A=A\n", text);
    EXPECT_EQ(c.pad_members, Find(archive, "main/skin.xml"));
    EXPECT_EQ(ui::kZipOk, Unpack(archive, Find(archive, "main/skin.xml"), 64, &text));
    EXPECT_EQ("<Window/>", text);
    // With 3 padding members this is index 1, named pad/1 and holding 'b', the letter for 1 % 26.
    const int32_t middle = c.pad_members / 2;
    EXPECT_EQ(middle, Find(archive, "PAD/" + std::to_string(middle)));
    EXPECT_EQ(ui::kZipOk, Unpack(archive, middle, 4, &text));
    EXPECT_EQ(std::string(1, 'a' + middle % 26), text);
    // Padding names run from 0 to pad_members - 1, so this one is the first that does not exist:
    // pad/3 when there are three.
    EXPECT_EQ(-1, Find(archive, "pad/" + std::to_string(c.pad_members)));
  }
}

// A file at the member bound, through a path and through a handle standing
// behind a prefix: every member described and read back as it was stored,
// the file read in blocks. Read field by field, each record took some two
// hundred reads of the file (opening and describing every member, seconds
// under Wine).
TEST(ZipArchive, DescribingEveryMemberOfAFileReadsItInBlocks) {
  // Even members are deflated and odd ones stored, so both ways of packing are read from the file.
  std::vector<ZipMember> members;
  for (int32_t i = 0; i < ui::kMaxArchiveMembers; ++i)
    members.push_back(Member("pad/" + std::to_string(i), std::string(1, 'a' + i % 26), i % 2 == 0));
  const std::string bytes = BuildZip(members);
  test::TempDir dir;
  dir.WriteFile(L"full.zip", bytes);
  HANDLE file = OpenBehindPrefix(dir, bytes);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  const std::wstring path = dir.Join(L"full.zip");
  std::vector<std::unique_ptr<ui::ZipHandle>> handles;
  handles.push_back(ui::OpenZipArchive(path.c_str(), 0, ui::kZipSourcePath, ""));
  handles.push_back(ui::OpenZipArchive(file, 0, ui::kZipSourceHandle, nullptr));
  for (auto& handle : handles) {
    ASSERT_NE(nullptr, handle);
    ui::ZipArchive* archive = handle->archive.get();
    ASSERT_EQ(ui::kMaxArchiveMembers, archive->member_count());
    // Mismatches are counted and checked once after the loop, so a broken reader reports two
    // numbers and not a failure for every member.
    int32_t misdescribed = 0;
    int32_t misread = 0;
    for (int32_t i = 0; i < archive->member_count(); ++i) {
      ui::ZipEntry entry;
      std::string text;
      if (archive->GetEntry(i, &entry) != ui::kZipOk ||
          entry.name != L"pad/" + std::to_wstring(i) || entry.uncompressed_size != 1) {
        ++misdescribed;
      }
      // Every seventh member is also unpacked. Seven is odd, so the picks alternate between
      // deflated and stored: 0, 7, 14, 21. Each unpacking leaves the next GetEntry to move on from
      // a member that was just read.
      if (i % 7 == 0 &&
          (Unpack(archive, i, 16, &text) != ui::kZipOk || text != std::string(1, 'a' + i % 26))) {
        ++misread;
      }
    }
    EXPECT_EQ(0, misdescribed);
    EXPECT_EQ(0, misread);
    // Fewer reads than the archive has pages of 4 KiB.
    EXPECT_LE(archive->file_reads(), bytes.size() / 4096);
    // Without this, a counter that stayed at zero would pass the upper limit above.
    EXPECT_GT(archive->file_reads(), 0u);
  }
  // The handle source only borrows the file, so its archive goes before the handle is closed.
  handles.clear();
  ::CloseHandle(file);
}

TEST(ZipArchive, ASmallBufferContinuesWhereTheLastCallStopped) {
  // With "end" added the member is 10,003 bytes, and its last three differ from the rest, so a
  // lost or repeated tail shows up.
  const std::string data(10000, 'q');
  const std::string bytes = BuildZip({Member("a.bin", data + "end")});
  auto handle = OpenMemory(bytes);
  ASSERT_NE(nullptr, handle);
  ui::ZipArchive* archive = handle->archive.get();
  std::vector<char> exact(data.size() + 3);
  // A buffer of exactly the member's size must finish with kZipOk in one call, not with kZipMore
  // and an empty call after it.
  EXPECT_EQ(ui::kZipOk, archive->UnzipEntry(0, exact.data(), static_cast<uint32_t>(exact.size())));
  EXPECT_EQ(data + "end", std::string(exact.data(), exact.size()));

  // Two calls of 5,002 bytes offer one byte more than the member holds. The first takes 5,002 and
  // leaves 5,001, that is 4,998 'q' and "end", so only 5,001 bytes of the second are compared.
  std::vector<char> half(5002);
  EXPECT_EQ(ui::kZipMore, archive->UnzipEntry(0, half.data(), 5002));
  EXPECT_EQ(std::string(5002, 'q'), std::string(half.data(), 5002));
  EXPECT_EQ(ui::kZipOk, archive->UnzipEntry(0, half.data(), 5002));
  EXPECT_EQ(std::string(4998, 'q') + "end", std::string(half.data(), 5001));
  // A further read starts the member again.
  EXPECT_EQ(ui::kZipMore, archive->UnzipEntry(0, half.data(), 10));
  // Member 0 is partly read at this point. The archive has one member, so index 1 is the first
  // past the end, and -1, which GetEntry accepts, is refused for unpacking.
  EXPECT_EQ(ui::kZipBadArgument, archive->UnzipEntry(1, half.data(), 10));
  EXPECT_EQ(ui::kZipBadArgument, archive->UnzipEntry(-1, half.data(), 10));
}

TEST(ZipArchive, DescribesMembersWithCleanedNamesAttributesAndTimes) {
  ZipMember climbing = Member("../../evil.txt", "evil");
  ZipMember drive = Member("C:\\x\\y.txt", "drive");
  ZipMember nested = Member("a/b/../../../c.txt", "nested");
  ZipMember unix_dir = Member("folder/", "", false);
  // In the ZIP format the high byte of this field names the host system, and 3 is Unix. The file
  // mode then sits in the upper 16 bits of the external attributes, hence the shifts by 16.
  unix_dir.version_made_by = 0x0314;
  // A directory that nobody may write to. The check below expects this to become the directory and
  // read-only attributes, with the archive attribute added.
  unix_dir.external_attributes = (040555u << 16);
  ZipMember unix_file = Member("unix.txt", "u");
  unix_file.version_made_by = 0x0314;
  // A regular file its owner may write to, so no read-only attribute is expected, only the archive
  // one.
  unix_file.external_attributes = (0100644u << 16);
  ZipMember dos_hidden = Member("hidden.txt", "h");
  // Read-only, hidden and archive (0x01 + 0x02 + 0x20) in Windows terms; these must come through
  // unchanged.
  dos_hidden.external_attributes = 0x23;
  // The three flag bits announce modification, access and creation time, in that order. The three
  // values differ, so a mix-up between the fields is caught.
  dos_hidden.local_extra = test::ExtendedTimestamp(0x7, {1700000000u, 1600000000u, 1500000000u});
  // The order here fixes the indexes 0 to 5 used by the checks below.
  const std::string bytes = BuildZip({climbing, drive, nested, unix_dir, unix_file, dos_hidden});
  auto handle = OpenMemory(bytes);
  ASSERT_NE(nullptr, handle);
  ui::ZipArchive* archive = handle->archive.get();

  ui::ZipEntry entry;
  ASSERT_EQ(ui::kZipOk, archive->GetEntry(0, &entry));
  EXPECT_EQ(L"evil.txt", entry.name);
  EXPECT_EQ(0, entry.index);
  EXPECT_EQ(4, entry.uncompressed_size);
  ASSERT_EQ(ui::kZipOk, archive->GetEntry(1, &entry));
  EXPECT_EQ(L"x\\y.txt", entry.name);
  ASSERT_EQ(ui::kZipOk, archive->GetEntry(2, &entry));
  EXPECT_EQ(L"c.txt", entry.name);
  ASSERT_EQ(ui::kZipOk, archive->GetEntry(3, &entry));
  EXPECT_EQ(static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                                  FILE_ATTRIBUTE_ARCHIVE),
            entry.attributes);
  ASSERT_EQ(ui::kZipOk, archive->GetEntry(4, &entry));
  EXPECT_EQ(static_cast<uint32_t>(FILE_ATTRIBUTE_ARCHIVE), entry.attributes);
  ASSERT_EQ(ui::kZipOk, archive->GetEntry(5, &entry));
  EXPECT_EQ(0x23u, entry.attributes);
  // Joins the two halves of a FILETIME into one 64-bit count of 100-nanosecond ticks.
  auto ticks = [](const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  // Unix time counts seconds from 1970 and FILETIME ticks from 1601, which is 11,644,473,600
  // seconds earlier. So 1,700,000,000 becomes 13,344,473,600 seconds, times ten million ticks.
  EXPECT_EQ((1700000000ull + 11644473600ull) * 10000000ull, ticks(entry.modification_time));
  EXPECT_EQ((1600000000ull + 11644473600ull) * 10000000ull, ticks(entry.access_time));
  EXPECT_EQ((1500000000ull + 11644473600ull) * 10000000ull, ticks(entry.creation_time));
  // Back to an earlier member, and the cached one again.
  ASSERT_EQ(ui::kZipOk, archive->GetEntry(0, &entry));
  EXPECT_EQ(L"evil.txt", entry.name);
  ASSERT_EQ(ui::kZipOk, archive->GetEntry(0, &entry));
  // Six members end at index 5, so 6 is the first past the end. On the other side -1 is the query
  // for the member count, which makes -2 the first negative index refused.
  EXPECT_EQ(ui::kZipBadArgument, archive->GetEntry(6, &entry));
  EXPECT_EQ(ui::kZipBadArgument, archive->GetEntry(-2, &entry));
}

TEST(ZipArchive, NameRulesKeepNamesInsideTheTree) {
  // Each pair is the stored name and the cleaned one. Drive letters, leading separators and ".."
  // parts go, while the remaining separators keep their direction. Dots inside a name, as in
  // "name..txt", are no such part and stay. A name made only of climbing comes out empty, which a
  // user of the result has to expect.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"../../evil.txt", L"evil.txt"},
      {L"C:\\x\\y.txt", L"x\\y.txt"},
      {L"\\\\server\\share\\f", L"server\\share\\f"},
      {L"a\\..\\b", L"b"},
      {L"..\\x", L"x"},
      {L"c:/../d:/x", L"x"},
      {L"a/..", L""},
      {L"..", L""},
      {L"ok/name..txt", L"ok/name..txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.second, ui::CleanZipMemberName(c.first)) << c.first;
}

// Each member is packed alone into its own archive, so it is always at index 0; the label names
// the case in failure messages.
struct HostileCase {
  const char* label;
  ZipMember member;
};

TEST(ZipArchive, HostileMembersFailWithoutCrashing) {
  ZipMember bad_crc = Member("crc.txt", "some text that is checked");
  // The recorded fields make the archive state something other than what its data gives, while the
  // data itself stays intact.
  bad_crc.recorded_crc = 0x12345678;
  ZipMember stored_bad_crc = Member("crc_stored.txt", "stored text", false);
  stored_bad_crc.recorded_crc = 1;
  ZipMember longer_than_recorded = Member("short.txt", "0123456789abcdef");
  // The data unpacks to 16 bytes but 8 are recorded. The member must fail, not come back cut to
  // its first 8 bytes.
  longer_than_recorded.recorded_size = 8;
  ZipMember shorter_than_recorded = Member("long.txt", "0123456789");
  // The opposite lie: 10 bytes are there and 20 are recorded, so a reader that trusted the size
  // would hand out bytes it never wrote.
  shorter_than_recorded.recorded_size = 20;
  ZipMember stored_shorter = Member("stored_long.txt", "0123456789", false);
  // The same lie on stored data, where there is no deflate stream whose end could give the
  // shortage away.
  stored_shorter.recorded_size = 20;
  ZipMember over_cap = Member("huge.bin", "tiny");
  // One byte over the cap, though only 4 bytes are really there, so the recorded size alone must
  // be enough to refuse. The LL makes the sum 64 bits wide, so it cannot overflow an int.
  over_cap.recorded_size = ui::kZipMaxMemberSize + 1LL;
  // A method the reader cannot unpack must not hand out the packed bytes
  // unchecked as if they were the content.
  ZipMember bzip2 = Member("bzip2.txt", "bytes said to be packed by bzip2", false);
  bzip2.recorded_method = 12;
  const HostileCase cases[] = {
      {"bad crc", bad_crc},
      {"stored bad crc", stored_bad_crc},
      {"longer than recorded", longer_than_recorded},
      {"shorter than recorded", shorter_than_recorded},
      {"stored shorter", stored_shorter},
      {"over the cap", over_cap},
      {"unknown method", bzip2},
  };
  for (const HostileCase& c : cases) {
    const std::string bytes = BuildZip({c.member});
    auto handle = OpenMemory(bytes);
    // Opening has to succeed: these faults belong to a member and show only when it is read.
    ASSERT_NE(nullptr, handle) << c.label;
    std::string out;
    // Unpack answers 0xFFFFFFFE if describing fails, so expecting this exact code also means that
    // GetEntry still describes every one of these members.
    EXPECT_EQ(ui::kZipUnpackFailed, Unpack(handle->archive.get(), 0, 4096, &out)) << c.label;
    // Read whole, the member gives nothing either: what was there stays.
    std::string kept = "kept";
    EXPECT_NE(ui::kZipOk,
              handle->archive->ReadMember(c.member.name, ui::kZipMaxMemberSize, &kept))
        << c.label;
    EXPECT_EQ("kept", kept) << c.label;
  }
}

// A member read whole by its name: the bytes exactly, or a reason and the
// caller's bytes untouched.
TEST(ZipArchive, ReadMemberGivesAWholeMemberOrNothing) {
  const std::string archive = SkinLikeArchive();
  auto handle = OpenMemory(archive);
  ASSERT_NE(nullptr, handle);
  // Must stay the same text as the one built in SkinLikeArchive, since the first case compares all
  // of it.
  std::string big;
  for (int i = 0; i < 3000; ++i)
    big += "line " + std::to_string(i) + "\n";
  // `max_size` is the largest size accepted, and `bytes` is what the caller's string holds
  // afterwards. The en.ini member is 11 bytes: a limit of 11 reads it, a limit of 10 gives
  // kZipMore. Here that code means too large and nothing delivered, not a part to be continued as
  // with UnzipEntry.
  struct Case {
    const char* name;
    uint32_t max_size;
    uint32_t result;
    std::string bytes;
  } const cases[] = {
      {"big.txt", ui::kZipMaxMemberSize, ui::kZipOk, big},
      {"RESOURCES/lang/EN.ini", 11, ui::kZipOk, "STRING_A=A\n"},
      {"empty.txt", 0, ui::kZipOk, ""},
      {"resources/lang/en.ini", 10, ui::kZipMore, "before"},
      {"resources\\lang\\en.ini", 100, ui::kZipNotFound, "before"},
      {"", 100, ui::kZipNotFound, "before"},
  };
  for (const Case& c : cases) {
    // Set afresh for every case, so a refused read must leave "before" in place, while the empty
    // member must replace it with nothing.
    std::string bytes = "before";
    EXPECT_EQ(c.result, handle->archive->ReadMember(c.name, c.max_size, &bytes)) << c.name;
    EXPECT_EQ(c.bytes, bytes) << c.name;
  }
}

TEST(ZipArchive, ATruncatedArchiveFailsToOpenOrToUnpack) {
  // The end record of a ZIP without a comment is 22 bytes. Cutting 22 removes it whole; cutting 10
  // leaves its first 12, which lack the size and offset of the directory.
  const std::string bytes = BuildZip({Member("a.txt", std::string(5000, 'a') + "tail")});
  // Without its end record the archive is not an archive; with half of it,
  // it may open but gives nothing.
  EXPECT_EQ(nullptr, OpenMemory(bytes.substr(0, bytes.size() - 22)));
  EXPECT_EQ(ui::kZipCannotOpen, ui::g_lastZipError);
  if (auto half = OpenMemory(bytes.substr(0, bytes.size() - 10))) {
    std::string out;
    EXPECT_NE(ui::kZipOk, Unpack(half->archive.get(), 0, 4096, &out));
  }
  // The member's data cut short while the directory stays intact.
  for (bool deflate : {true, false}) {
    ZipMember cut = Member("cut.txt", std::string(5000, 'a') + "tail", deflate);
    // Takes seven bytes off the packed data. For the stored variant that leaves 4,997 of the 5,004
    // bytes the member should have.
    cut.cut_stored_bytes = 7;
    // A second member follows, so reading past the shortened data runs into that member's records
    // and not into the end of the input. The reader must fail and not take them for content.
    const std::string cut_bytes = BuildZip({cut, Member("after.txt", "after")});
    auto handle = OpenMemory(cut_bytes);
    ASSERT_NE(nullptr, handle);
    std::string out;
    EXPECT_EQ(ui::kZipUnpackFailed, Unpack(handle->archive.get(), 0, 4096, &out)) << deflate;
  }
}

}  // namespace
