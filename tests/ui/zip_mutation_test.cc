// Seeded mutations of valid archives: whatever the bytes, the reader answers
// with a result code, never a crash or a hang, and never hands out more bytes
// than a member records.
#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/zip_builder.h"
#include "ui/core/zip_archive.h"

namespace {

constexpr int kArchives = 20000;

std::string SeedArchive() {
  std::vector<test::ZipMember> members;
  const char* names[] = {"resources/lang/en.ini", "themes/default/global.xml", "../up.txt",
                         "a/b/c/d.png"};
  for (int i = 0; i < 4; ++i) {
    test::ZipMember member;
    member.name = names[i];
    for (int line = 0; line < 20 * (i + 1); ++line)
      member.data += "STRING_" + std::to_string(line) + "=text " + std::to_string(i) + "\n";
    member.deflate = i != 1;
    if (i == 2) {
      member.version_made_by = 0x0314;
      member.external_attributes = 0100644u << 16;
    }
    if (i == 3)
      member.local_extra = test::ExtendedTimestamp(0x7, {1, 2, 3});
    members.push_back(member);
  }
  return test::BuildZip(members);
}

void Mutate(std::mt19937& random, std::string* bytes) {
  const int edits = 1 + static_cast<int>(random() % 8);
  for (int e = 0; e < edits && !bytes->empty(); ++e) {
    const size_t at = random() % bytes->size();
    switch (random() % 6) {
      case 0:
        (*bytes)[at] = static_cast<char>((*bytes)[at] ^ (1 << (random() % 8)));
        break;
      case 1:
        (*bytes)[at] = static_cast<char>(random());
        break;
      case 2: {
        // Sizes, counts and offsets are the interesting fields: 0 and all ones.
        const char fill = random() % 2 ? '\xff' : '\0';
        for (size_t i = at; i < std::min(bytes->size(), at + 4); ++i)
          (*bytes)[i] = fill;
        break;
      }
      case 3:
        bytes->resize(at);
        break;
      case 4:
        bytes->insert(at, std::string(1 + random() % 16, static_cast<char>(random())));
        break;
      default:
        bytes->erase(at, std::min<size_t>(1 + random() % 16, bytes->size() - at));
        break;
    }
  }
}

// Reads everything the archive claims to hold through every operation;
// counts the members that unpacked whole.
void Exercise(const std::string& bytes, int* unpacked) {
  auto handle = ui::OpenZipArchive(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                   ui::kZipSourceMemory, "");
  if (!handle)
    return;
  ui::ZipArchive* archive = handle->archive.get();
  ui::ZipEntry count;
  ASSERT_EQ(ui::kZipOk, archive->GetEntry(-1, &count));
  const int32_t members = std::min(count.index, 16);
  std::vector<char> buffer(4096);
  for (int32_t index = 0; index < members; ++index) {
    ui::ZipEntry entry;
    if (archive->GetEntry(index, &entry) != ui::kZipOk)
      continue;
    ASSERT_LT(entry.name.size(), static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(std::wstring::npos, entry.name.find(L"\\..\\"));
    EXPECT_EQ(std::wstring::npos, entry.name.find(L"/../"));
    if (entry.uncompressed_size < 0)
      continue;
    // Chunks of 4 KiB; a member can need at most its recorded size of them.
    const int64_t rounds = entry.uncompressed_size / 4096 + 2;
    for (int64_t round = 0; round < rounds; ++round) {
      const uint32_t result =
          archive->UnzipEntry(index, buffer.data(), static_cast<uint32_t>(buffer.size()));
      *unpacked += result == ui::kZipOk;
      if (result != ui::kZipMore)
        break;
      ASSERT_LT(round + 1, rounds) << "more data than the member records";
    }
  }
  int32_t found = -1;
  archive->Locate("RESOURCES/LANG/EN.INI", &found);
  EXPECT_LT(found, std::max(count.index, 1));
}

TEST(ZipMutation, MutatedArchivesNeverCrashOrHang) {
  const std::string seed = SeedArchive();
  std::mt19937 random(20240601u);
  int opened = 0;
  int unpacked = 0;
  for (int i = 0; i < kArchives; ++i) {
    std::string bytes = seed;
    Mutate(random, &bytes);
    Exercise(bytes, &unpacked);
    if (HasFatalFailure())
      FAIL() << "archive " << i;
    auto handle = ui::OpenZipArchive(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                     ui::kZipSourceMemory, "");
    opened += handle != nullptr;
  }
  // Most mutations leave an archive worth reading; the run is not only about
  // refusing to open.
  EXPECT_GT(opened, kArchives / 4);
  EXPECT_GT(unpacked, kArchives / 4);
}

}  // namespace
