// The framework's skin archive, resource reads and language loading at
// start-up and reload, from the archive and from disk.
#include "ui/core/ui_globals.h"

#include <windows.h>

#include <string>

#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/zip_builder.h"
#include "ui/core/language_table.h"
#include "ui/core/skin_limits.h"

namespace {

// Fields other than the name and data keep their defaults; a test that wants a damaged member
// changes the returned value before building the archive.
test::ZipMember Member(const std::string& name, const std::string& data) {
  test::ZipMember member;
  member.name = name;
  member.data = data;
  return member;
}

// The archive, resource path, language and last error are static state shared by all tests in the
// process. The fixture resets only the archive, so a test sets whatever path, language or texts it
// depends on.
class UiGlobalsTest : public testing::Test {
 protected:
  void SetUp() override { ui::UiGlobals::CloseResourceZip(); }
  // Runs before the fixture's members are destroyed, so the archive is closed while the bytes it
  // reads from still exist.
  void TearDown() override { ui::UiGlobals::CloseResourceZip(); }

  // The archive lives in the fixture: memory sources are borrowed.
  void UseArchive(const std::string& bytes) {
    // Assigning may free the buffer an open archive still points into, so a test that calls this
    // again closes the previous archive first.
    archive_bytes_ = bytes;
    auto handle =
        ui::OpenZipArchive(archive_bytes_.data(), static_cast<uint32_t>(archive_bytes_.size()),
                           ui::kZipSourceMemory, "");
    ASSERT_NE(nullptr, handle);
    ui::UiGlobals::SetResourceZip(std::move(handle));
  }

  test::TempDir dir_;
  std::string archive_bytes_;
};

TEST_F(UiGlobalsTest, ResourcePathGetsOneTrailingSeparator) {
  ui::UiGlobals::SetResourcePath(L"resources\\themes\\default");
  EXPECT_EQ(L"resources\\themes\\default\\", ui::UiGlobals::GetResourcePath());
  // A forward slash already counts as the separator, so no backslash follows it.
  ui::UiGlobals::SetResourcePath(L"skin/");
  EXPECT_EQ(L"skin/", ui::UiGlobals::GetResourcePath());
  // An empty path stays empty: a lone backslash would mean the root of the current drive.
  ui::UiGlobals::SetResourcePath(L"");
  EXPECT_EQ(L"", ui::UiGlobals::GetResourcePath());
}

TEST_F(UiGlobalsTest, WithoutAnArchiveLookupsReportNoArchive) {
  // Starts at a value no failed lookup gives, so the -1 below proves that the call wrote it.
  int32_t index = 5;
  ui::ZipEntry entry;
  EXPECT_EQ(ui::kZipBadArgument, ui::UiGlobals::FindZipEntry(L"x", &index, &entry));
  EXPECT_EQ(ui::kZipBadArgument, ui::g_lastZipError);
  EXPECT_EQ(-1, index);
  EXPECT_EQ(nullptr, ui::UiGlobals::GetZipData(L"x"));
  std::string bytes;
  EXPECT_FALSE(ui::UiGlobals::ReadResourceFile(dir_.Join(L"missing.xml"), &bytes));
}

TEST_F(UiGlobalsTest, FindsAndUnpacksMembersOfTheArchive) {
  UseArchive(test::BuildZip({Member("resources/themes/default/global.xml", "<Global/>"),
                             Member("resources/lang/de.ini", "STRING_A=Deutsch\n")}));
  int32_t index = -1;
  ui::ZipEntry entry;
  // The lookup ignores case, while the entry reports the name as the archive spells it.
  EXPECT_EQ(ui::kZipOk, ui::UiGlobals::FindZipEntry(L"RESOURCES/LANG/DE.INI", &index, &entry));
  // Indices count from 0 in the order the members were added, so de.ini is 1.
  EXPECT_EQ(1, index);
  EXPECT_EQ(L"resources/lang/de.ini", entry.name);
  EXPECT_EQ(ui::kZipNotFound,
            ui::UiGlobals::FindZipEntry(L"resources/lang/fr.ini", &index, &entry));
  // The miss overwrites the 1 left by the hit above, so a caller can't go on with a stale index.
  EXPECT_EQ(-1, index);
  EXPECT_EQ(-1, entry.index);
  EXPECT_EQ(ui::kZipNotFound, ui::g_lastZipError);

  // Backslashes and the "." segment are normalised before the lookup: this becomes
  // resources/lang/de.ini.
  HGLOBAL data = ui::UiGlobals::GetZipData(L"resources\\lang\\.\\de.ini");
  ASSERT_NE(nullptr, data);
  // The string is built from a bare pointer, so the comparison relies on a zero byte after the
  // member's 17 bytes.
  EXPECT_EQ("STRING_A=Deutsch\n", std::string(static_cast<const char*>(::GlobalLock(data))));
  ::GlobalUnlock(data);
  ::GlobalFree(data);

  ui::UiGlobals::SetResourcePath(L"resources\\themes\\default");
  std::string bytes;
  EXPECT_TRUE(ui::UiGlobals::ReadResourceFile(L"global.xml", &bytes));
  EXPECT_EQ("<Global/>", bytes);
  // Missing from the archive: read from disk under the same path.
  dir_.WriteFile(L"resources\\themes\\default\\disk_only.json", "{}");
  // The resource path is relative, so the disk read resolves against the working directory, which
  // has to be the one holding the file.
  test::ScopedCurrentDirectory cwd(dir_.path());
  EXPECT_TRUE(ui::UiGlobals::ReadResourceFile(L"disk_only.json", &bytes));
  EXPECT_EQ("{}", bytes);

  ui::UiGlobals::CloseResourceZip();
  EXPECT_FALSE(ui::UiGlobals::HasResourceZip());
  EXPECT_EQ(ui::kZipOk, ui::g_lastZipError);
}

TEST_F(UiGlobalsTest, AMemberThatFailsItsCrcGivesNoData) {
  test::ZipMember broken = Member("resources/lang/en.ini", "STRING_A=A\n");
  // Only the recorded checksum is wrong, so the name is still found and the failure comes from
  // unpacking, not as kZipNotFound.
  broken.recorded_crc = 7;
  UseArchive(test::BuildZip({broken}));
  EXPECT_EQ(nullptr, ui::UiGlobals::GetZipData(L"resources/lang/en.ini"));
  EXPECT_EQ(ui::kZipUnpackFailed, ui::g_lastZipError);
}

TEST_F(UiGlobalsTest, StartupAndReloadLoadTheLanguageFromTheArchive) {
  UseArchive(test::BuildZip({Member("resources/lang/en.ini", "STRING_HELLO=Hello\n"),
                             Member("resources/lang/fr.ini", "STRING_HELLO=Bonjour\n")}));
  // The theme is joined to the root to give the resource path, but languages are read from lang
  // under the root itself: resources/lang/en.ini.
  ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", L"en");
  EXPECT_EQ(L"resources\\themes\\default\\", ui::UiGlobals::GetResourcePath());
  EXPECT_EQ(L"en", ui::UiGlobals::GetLanguage());
  EXPECT_EQ(L"Hello", ui::LanguageTable::GetInstance()->GetText(L"STRING_HELLO"));

  ui::UiGlobals::SetLanguage(L"fr");
  bool done = false;
  // An empty path keeps the current one. The callback has run by the time the call returns, as
  // `done` is read straight afterwards.
  ui::UiGlobals::ReloadSkin(L"", [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(L"resources\\themes\\default\\", ui::UiGlobals::GetResourcePath());
  EXPECT_EQ(L"Bonjour", ui::LanguageTable::GetInstance()->GetText(L"STRING_HELLO"));

  // A language the archive lacks keeps the texts already loaded.
  ui::UiGlobals::SetLanguage(L"xx");
  // A null callback is accepted.
  ui::UiGlobals::ReloadSkin(L"", nullptr);
  EXPECT_EQ(L"Bonjour", ui::LanguageTable::GetInstance()->GetText(L"STRING_HELLO"));
}

TEST_F(UiGlobalsTest, WithoutAnArchiveLanguagesComeFromDisk) {
  dir_.WriteFile(L"resources\\lang\\de.ini", "STRING_HELLO=Hallo\n");
  // The value is given as UTF-8 bytes, two to each Cyrillic letter, so the last check also covers
  // decoding.
  dir_.WriteFile(L"resources\\lang\\ru.ini",
                 "STRING_HELLO=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n");
  test::ScopedCurrentDirectory cwd(dir_.path());
  ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", L"de");
  EXPECT_EQ(L"Hallo", ui::LanguageTable::GetInstance()->GetText(L"STRING_HELLO"));
  ui::UiGlobals::SetLanguage(L"ru");
  // A path that isn't empty replaces the resource path, yet ru.ini still loads from
  // resources\lang: the language root stays the one given to Startup.
  ui::UiGlobals::ReloadSkin(L"other\\root", nullptr);
  EXPECT_EQ(L"other\\root\\", ui::UiGlobals::GetResourcePath());
  EXPECT_EQ(L"Привет", ui::LanguageTable::GetInstance()->GetText(L"STRING_HELLO"));
}

// A language file of exactly `size` bytes whose last line defines
// STRING_LAST=last, after filler lines.
std::string LanguageFileOf(size_t size) {
  std::string text;
  const std::string last = "STRING_LAST=last\n";
  const std::string filler_line = "STRING_FILL=" + std::string(100, 'f') + "\n";
  while (text.size() + filler_line.size() + last.size() <= size)
    text += filler_line;
  // Spaces make up the rest, 13 for a size of 256, and stand in front of STRING_LAST on its line.
  // The size must be at least 17, or the unsigned subtraction wraps round.
  text += std::string(size - text.size() - last.size(), ' ');
  return text + last;
}

// A language file larger than its bound is not taken, from the archive or
// from disk; one at the bound is.
TEST_F(UiGlobalsTest, LanguageFilesAboveTheirBoundAreRefusedFromEitherSource) {
  struct Case {
    const char* what;
    bool archive;
    size_t size;
    // Whether STRING_LAST should be found; as it is the final line, finding it shows the file was
    // read to its end.
    bool taken;
  } const cases[] = {
      {"archive, at the bound", true, ui::kMaxLanguageFileSize, true},
      {"archive, one byte above", true, ui::kMaxLanguageFileSize + 1, false},
      {"archive, 50 MiB", true, 50u << 20, false},
      {"disk, at the bound", false, ui::kMaxLanguageFileSize, true},
      {"disk, one byte above", false, ui::kMaxLanguageFileSize + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The archive from the previous pass must be closed before UseArchive replaces its bytes, and
    // must not answer for the disk cases.
    ui::UiGlobals::CloseResourceZip();
    // A refused file leaves the loaded texts alone, so without this "last" from the previous pass
    // would still be there.
    ui::LanguageTable::GetInstance()->Clear();
    // Stays empty in the archive cases, so a refused member has no copy on disk to fall back on.
    test::TempDir dir;
    const std::string file = LanguageFileOf(c.size);
    if (c.archive)
      UseArchive(test::BuildZip({Member("resources/lang/en.ini", file)}));
    else
      dir.WriteFile(L"resources\\lang\\en.ini", file);
    // Declared after `dir` so that it ends first, because Windows won't remove a directory that is
    // still a process's current one.
    test::ScopedCurrentDirectory cwd(dir.path());
    ui::UiGlobals::SetLanguage(L"en");
    ui::UiGlobals::ReloadSkin(L"", nullptr);
    ui::LanguageTable* table = ui::LanguageTable::GetInstance();
    // A key the table lacks gives an empty text, which is how a refusal shows.
    EXPECT_EQ(c.taken ? L"last" : L"", table->GetText(L"STRING_LAST"));
  }
  ui::UiGlobals::CloseResourceZip();
  // TearDown closes the archive but doesn't touch the table, so the texts are cleared here for the
  // tests that follow.
  ui::LanguageTable::GetInstance()->Clear();
}

}  // namespace
