/*
 * Checks the incremental MD5 class and the two file helpers, one taking a path and one an open
 * stream, against digests fixed in advance. The digest tests hash strings in memory, whole or in
 * pieces, and reuse one object after its digest was taken. The file tests write content to a
 * temporary folder, then compare the return value, the reported digest and the byte count. Outputs
 * are often prefilled with stale values, so a helper that leaves them untouched fails the test.
 */
#include "app/util/md5.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <algorithm>

#include "app/util/file_md5.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace {

using test::Narrow;

// HexDigest is called without Finalize, so it has to finish the message by itself.
std::string Md5Of(const std::string& bytes) {
  MD5 md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.HexDigest();
}

// Deterministic content for the file digests below; the expected digests were
// produced by md5sum from the same bytes.
std::string Generated(size_t size) {
  std::string bytes(size, '\0');
  // The generator's state does not depend on `size`, so a shorter result is a prefix of a longer
  // one. Unsigned arithmetic wraps at 2^32 by definition, which keeps the bytes the same on every
  // build. The first step gives x = 3554416254, and its bits 16 to 23 make the first byte 0xdc.
  uint32_t x = 12345;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<char>((x >> 16) & 0xff);
  }
  return bytes;
}

// ---- The digest ----

TEST(Md5, Rfc1321TestSuite) {
  const struct {
    const char* message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.digest, Md5Of(c.message)) << '"' << c.message << '"';
  // A million bytes are exactly 15625 blocks of 64, so the padding falls in a block of its own.
  EXPECT_EQ("7707d6ae4e027c70eea2a935c2296f21", Md5Of(std::string(1000000, 'a')));
}

TEST(Md5, AnySplitOfTheInputGivesTheSameDigest) {
  const std::string bytes = Generated(5000);
  const std::string whole = Md5Of(bytes);
  // The sizes lie on both sides of the 64-byte block and of the 56-byte padding limit. 4999 leaves
  // a last piece of one byte.
  for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 1000u, 4999u}) {
    MD5 md5;
    for (size_t at = 0; at < bytes.size(); at += piece)
      md5.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(whole, md5.HexDigest()) << "pieces of " << piece;
  }
  // Padding boundaries: 55 bytes fit one block with the length, 56 need two.
  EXPECT_EQ("ef1772b6dff9a122358552954ad0df65", Md5Of(std::string(55, 'a')));
  // The padding needs one marker byte and eight length bytes: 55 + 9 = 64 still fits, 56 + 9 = 65
  // does not.
  EXPECT_EQ("3b0c8ac703f828b04c6c197006d17218", Md5Of(std::string(56, 'a')));
  EXPECT_EQ("014842d480b571495a4a0363793f7367", Md5Of(std::string(64, 'a')));
}

TEST(Md5, FinalizeOnceAndStartAfresh) {
  MD5 md5;
  md5.Update("abc", 3);
  md5.Finalize();
  ASSERT_TRUE(md5.finalized());
  md5.Finalize();  // no second padding
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", md5.HexDigest());
  // An update after the digest begins a new message instead of extending the
  // finished one.
  md5.Update("a", 1);
  EXPECT_FALSE(md5.finalized());
  EXPECT_EQ("0cc175b9c0f1b6a831c399e269772661", md5.HexDigest());
}

// ---- Files ----

struct FileCase {
  // Serves both as the length to generate and as the size the helper must report.
  size_t size;
  const char* md5sum;
};

TEST(Md5Files, DigestsEqualMd5sum) {
  // Around the 1024-byte pieces and 64-byte blocks, and several read pieces.
  const FileCase cases[] = {
      {0, "d41d8cd98f00b204e9800998ecf8427e"},      {1, "b96a24be7c40dc85f976c0f866b2cd3b"},
      {63, "0ffbbcff213794129c9133ec2c051894"},     {64, "9b7de4df9a621b460e55a1bd91d5d128"},
      {65, "df6bf98a0af8fd63ee9bc0e35a6928af"},     {1023, "c43445b8d24476b2833008aa5ddfe437"},
      {1024, "196993f0c2ff42ffcf45bcb67217d16b"},   {1025, "f6e3459c9cb30aae7f0f9a73135ed79f"},
      {600000, "02007a5bbbf9463b5804b0b2a514c1b3"},
  };
  test::TempDir temp;
  for (const FileCase& c : cases) {
    temp.WriteFile(L"file.bin", Generated(c.size));
    const std::string path = Narrow(temp.Join(L"file.bin"));
    std::string md5;
    // Starts at -1 so that the empty file's 0 has to be written by the helper.
    int32_t size = -1;
    EXPECT_TRUE(FileUtil::FileMd5Equals(path, c.md5sum, &md5, &size)) << c.size;
    EXPECT_EQ(c.md5sum, md5) << c.size;
    EXPECT_EQ(static_cast<int32_t>(c.size), size);

    std::ifstream stream(temp.Join(L"file.bin").c_str(), std::ios::binary);
    ASSERT_TRUE(stream.is_open());
    // Cleared so that the digest left by the path helper cannot pass for the stream's.
    md5.clear();
    EXPECT_TRUE(FileUtil::StreamMd5(stream, &md5, &size));
    EXPECT_EQ(c.md5sum, md5) << c.size;
    // StreamMd5 closes the caller's stream; code that wants to read on must open it again.
    EXPECT_FALSE(stream.is_open());
  }
}

TEST(Md5Files, ComparisonIsExactAndLowercase) {
  test::TempDir temp;
  temp.WriteFile(L"abc.txt", "abc");
  const std::string path = Narrow(temp.Join(L"abc.txt"));
  std::string md5;
  int32_t size = 0;
  EXPECT_FALSE(FileUtil::FileMd5Equals(path, "900150983CD24FB0D6963F7D28E17F72", &md5, &size));
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", md5);  // still reported
  EXPECT_EQ(3, size);
  EXPECT_FALSE(FileUtil::FileMd5Equals(path, "", &md5, &size));
  EXPECT_TRUE(FileUtil::FileMd5Equals(path, "900150983cd24fb0d6963f7d28e17f72", &md5, &size));
}

TEST(Md5Files, UnopenedFilesGiveFalse) {
  test::TempDir temp;
  std::string md5 = "stale";
  int32_t size = 9;
  // The expected digest is that of zero bytes, so hashing nothing and comparing would wrongly
  // report a match.
  EXPECT_FALSE(FileUtil::FileMd5Equals(Narrow(temp.Join(L"missing.bin")),
                                       "d41d8cd98f00b204e9800998ecf8427e", &md5, &size));
  EXPECT_EQ("", md5);
  EXPECT_EQ(0, size);

  std::ifstream closed;
  md5 = "stale";
  EXPECT_FALSE(FileUtil::StreamMd5(closed, &md5, &size));
  EXPECT_EQ("", md5);
}

// Makes a file of `size` bytes without writing them: a sparse file where the
// file system supports it, so the test stays small and fast.
void MakeSparseFile(const std::wstring& path, int64_t size) {
  // Opened without sharing, so the handle must be closed before a helper can read the file.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD returned = 0;
  // The result is ignored on purpose: without sparse support the file still gets its size.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = size;
  // Moving the pointer alone does not resize the file; SetEndOfFile makes the current position its
  // end.
  bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  ASSERT_TRUE(sized) << "cannot size the test file, error " << GetLastError();
}

TEST(Md5Files, FilesOf2GiBOrMoreAreRefused) {
  test::TempDir temp;
  const std::wstring path = temp.Join(L"huge.bin");
  // Cut to 32 signed bits, 2^31 turns negative and 2^32 + 5 becomes a plausible 5, so the limit
  // has to be checked on the full 64-bit size.
  for (int64_t size : {int64_t{1} << 31, (int64_t{1} << 32) + 5}) {
    // A failed ASSERT in the helper only leaves the helper; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(MakeSparseFile(path, size));
    std::string md5 = "stale";
    int32_t count = 9;
    EXPECT_FALSE(
        FileUtil::FileMd5Equals(Narrow(path), "d41d8cd98f00b204e9800998ecf8427e", &md5, &count))
        << size;
    EXPECT_EQ("", md5);
    EXPECT_EQ(0, count);

    std::ifstream stream(path.c_str(), std::ios::binary);
    ASSERT_TRUE(stream.is_open());
    // A refused stream is closed just like one that was hashed.
    EXPECT_FALSE(FileUtil::StreamMd5(stream, &md5, &count)) << size;
    EXPECT_FALSE(stream.is_open());
  }
}

}  // namespace
