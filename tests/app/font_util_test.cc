// Installing the launcher's fonts into the Windows fonts folder of the test
// prefix, their registration, the framework settings that follow, the font
// update list and the removal before a font update. The executable carries
// small stand-in fonts with the launcher's four faces.
#include "app/font_util.h"

#include <windows.h>

#include <map>
#include <set>
#include <string>

#include "app/self_update/replace_mode.h"
#include "app/self_update/self_update.h"
#include "app/sys/reg_util.h"
#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/file_content.h"
#include "tests/support/module_resource.h"
#include "tests/support/temp_dir.h"
#include "ui/core/ui_globals.h"

namespace {

// A font just registered may still be held open by the font table; share
// writes so that reading it back does not fail on that.
std::string ReadFontFile(const std::wstring& path) {
  return test::ReadFileContent(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

// A fatal assertion here only leaves this helper, so the calling case runs on after a failed open.
// The share mode of 0 makes the open fail while another handle has the file open for reading or
// writing.
void WriteAll(const std::wstring& path, const std::string& data) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  ::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  ::CloseHandle(file);
}

// The same index picks a font's resource, file name, registry name and face name, so Resource(i)
// holds the bytes expected at FontPath(i).
std::string Resource(int index) {
  std::string bytes;
  test::ReadModuleResource(nullptr, FontUtil::kFontResourceType,
                           MAKEINTRESOURCEW(FontUtil::kFontResourceIds[index]), &bytes);
  return bytes;
}

std::wstring FontPath(int index) {
  return FontUtil::FontsFolder() + L"\\" + kFontFileNames[index];
}

// The LPARAM carries a pointer to the caller's set. Returning nonzero keeps the enumeration going;
// 0 would stop it at the first face.
int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM faces) {
  reinterpret_cast<std::set<std::wstring>*>(faces)->insert(font->lfFaceName);
  return 1;
}

std::set<std::wstring> SystemFaces() {
  std::set<std::wstring> faces;
  LOGFONTW query = {};
  // DEFAULT_CHARSET with the zeroed, empty face name asks for every face in every character set.
  // Left at zero the field would mean ANSI_CHARSET and narrow the result. A face reported once per
  // character set still counts as 1, since the set drops duplicates.
  query.lfCharSet = DEFAULT_CHARSET;
  HDC dc = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(dc, &query, CollectFace, reinterpret_cast<LPARAM>(&faces), 0);
  ::ReleaseDC(nullptr, dc);
  return faces;
}

// The cases install stand-ins under the launcher's face names and remove
// them again; the launcher's real fonts, which a launcher.exe started by
// another test may have installed in the prefix, are put back as they were
// once the cases are done, so that no later start writes them anew while
// other tests' processes read the fonts folder.
class PrefixFontsKept : public testing::Environment {
 public:
  // googletest runs this before the first case, so the snapshot is taken before FontInstall::SetUp
  // uninstalls anything. File and registration are noted separately because either may exist
  // without the other.
  void SetUp() override {
    for (int i = 0; i < kFontCount; ++i) {
      kept_[i].file_present = ::GetFileAttributesW(FontPath(i).c_str()) != INVALID_FILE_ATTRIBUTES;
      if (kept_[i].file_present)
        kept_[i].file = ReadFontFile(FontPath(i));
      kept_[i].registered = RegUtil::ReadWideString(FontUtil::kFontRegistryKey,
                                                    kFontRegistryNames[i], &kept_[i].value);
    }
  }
  // Uninstalling comes first so that a font absent at the start stays absent: only what the
  // snapshot marked as present or registered is written back.
  void TearDown() override {
    FontUtil::UninstallFonts(nullptr);
    for (int i = 0; i < kFontCount; ++i) {
      if (kept_[i].file_present)
        WriteAll(FontPath(i), kept_[i].file);
      if (kept_[i].registered) {
        RegUtil::SetStringValue(FontUtil::kFontRegistryKey, std::wstring(),
                                kFontRegistryNames[i], kept_[i].value);
      }
    }
  }

 private:
  // `file` counts only with file_present, and `value` only with registered; the flags tell an
  // empty file or value from a missing one.
  struct Kept {
    bool file_present = false;
    std::string file;
    bool registered = false;
    std::wstring value;
  };
  Kept kept_[kFontCount];
};

// The initializer at namespace scope registers the environment before RUN_ALL_TESTS. googletest
// takes ownership of the object, so it must not be deleted here.
testing::Environment* const kPrefixFontsKept =
    testing::AddGlobalTestEnvironment(new PrefixFontsKept);

class FontInstall : public testing::Test {
 protected:
  // Every case starts and ends without the launcher's fonts in the prefix.
  void SetUp() override {
    // With an empty folder, FontPath would give a path at the root of the current drive. A fatal
    // failure here also skips the test body.
    ASSERT_FALSE(FontUtil::FontsFolder().empty());
    FontUtil::UninstallFonts(nullptr);
    // Starting from false, a case that later sees true knows that InstallFonts set it.
    ui::g_textAntiAlias = false;
  }
  void TearDown() override {
    FontUtil::UninstallFonts(nullptr);
    ui::g_textAntiAlias = true;  // the framework's own default
  }

  // The cases' ScopedCurrentDirectory objects are locals of the test body, so they end before this
  // folder is removed; Windows does not delete a folder that is a process's current directory.
  test::TempDir dir_;
};

TEST_F(FontInstall, MissingFontsAreWrittenRegisteredAndMadeAvailable) {
  // The update list is looked up as update\font_update.txt under the current directory, so each
  // case moves to its own empty folder before installing.
  test::ScopedCurrentDirectory cwd(dir_.path());
  EXPECT_EQ(1, FontUtil::InstallFonts(CommandLineOverrides()));
  const std::set<std::wstring> faces = SystemFaces();
  for (int i = 0; i < kFontCount; ++i) {
    EXPECT_EQ(Resource(i), ReadFontFile(FontPath(i))) << i;
    std::wstring registered;
    EXPECT_TRUE(
        RegUtil::ReadWideString(FontUtil::kFontRegistryKey, kFontRegistryNames[i], &registered));
    // The registered value is the bare file name, without the fonts folder's path.
    EXPECT_EQ(kFontFileNames[i], registered);
    EXPECT_EQ(1u, faces.count(kFontFaceNames[i])) << i;
  }
  EXPECT_TRUE(ui::g_textAntiAlias);
  EXPECT_EQ(L"Tarnvale Sans CN Regular", ui::UiGlobals::GetConfiguredFontFace(0));
  EXPECT_EQ(L"Tarnvale Sans CN Bold", ui::UiGlobals::GetConfiguredFontFace(1));
  EXPECT_EQ(L"Tarnvale Sans CN Regular", ui::UiGlobals::GetConfiguredFontFace(5));
}

TEST_F(FontInstall, WithAllFontsPresentNothingIsWrittenAndTheUpdateListIsApplied) {
  test::ScopedCurrentDirectory cwd(dir_.path());
  ASSERT_EQ(1, FontUtil::InstallFonts(CommandLineOverrides()));
  // Whatever lies there counts as the font; it is not written again.
  for (int i = 0; i < kFontCount; ++i) {
    ::RemoveFontResourceW(FontPath(i).c_str());
    // The index in the text makes each file's content differ, so a font written over the wrong
    // file would show as well.
    WriteAll(FontPath(i), "already installed " + std::to_string(i));
  }
  // An empty list names no font, so its disappearance alone shows that InstallFonts handles the
  // list even when no font is missing.
  dir_.WriteFile(L"update\\font_update.txt", "[]");
  EXPECT_EQ(1, FontUtil::InstallFonts(CommandLineOverrides()));
  for (int i = 0; i < kFontCount; ++i)
    EXPECT_EQ("already installed " + std::to_string(i), ReadFontFile(FontPath(i)));
  EXPECT_FALSE(dir_.Exists(L"update\\font_update.txt"));
}

TEST_F(FontInstall, ADeletedBoldChineseFontComesFromResource142) {
  test::ScopedCurrentDirectory cwd(dir_.path());
  ASSERT_EQ(1, FontUtil::InstallFonts(CommandLineOverrides()));
  ::RemoveFontResourceW(FontPath(3).c_str());
  ASSERT_TRUE(::DeleteFileW(FontPath(3).c_str()));
  EXPECT_EQ(1, FontUtil::InstallFonts(CommandLineOverrides()));
  EXPECT_EQ(142, FontUtil::kFontResourceIds[3]);
  EXPECT_EQ(Resource(3), ReadFontFile(FontPath(3)));
  // If resources 2 and 3 were equal, the check above could not tell the bold font from its
  // neighbour.
  EXPECT_NE(Resource(2), Resource(3));
}

TEST_F(FontInstall, TheTextOptionDecidesAntiAliasing) {
  // `set` false gives anti-aliasing whatever the text is. Once set, only the exact spellings
  // count: "taa" gives true, "TAA" gives false.
  struct Case {
    bool set;
    const wchar_t* option;
    bool anti_alias;
  };
  const Case cases[] = {
      {false, L"", true},     {true, L"taa", true},  {true, L"text_anti_alias", true},
      {true, L"none", false}, {true, L"TAA", false},
  };
  for (const Case& c : cases) {
    CommandLineOverrides overrides;
    overrides.text_option_set = c.set;
    overrides.text_option = c.option;
    EXPECT_EQ(c.anti_alias, FontUtil::TextAntiAliasFor(overrides)) << c.option;
  }
  test::ScopedCurrentDirectory cwd(dir_.path());
  CommandLineOverrides other;
  other.text_option_set = true;
  other.text_option = L"other";
  ASSERT_EQ(1, FontUtil::InstallFonts(other));
  EXPECT_FALSE(ui::g_textAntiAlias);
  // The fonts are already in place from the install before, yet the flag must still change: it
  // follows the options of each call, not the writing of files.
  CommandLineOverrides taa;
  taa.text_option_set = true;
  taa.text_option = L"taa";
  ASSERT_EQ(1, FontUtil::InstallFonts(taa));
  EXPECT_TRUE(ui::g_textAntiAlias);
}

TEST_F(FontInstall, UninstallRecordsALockedFileAndRemovesTheRest) {
  test::ScopedCurrentDirectory cwd(dir_.path());
  ASSERT_EQ(1, FontUtil::InstallFonts(CommandLineOverrides()));
  // Another program holds the bold Thai font.
  HANDLE held = ::CreateFileW(FontPath(1).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  std::map<std::wstring, DWORD> errors;
  // The handle shares reading but not deletion, so deleting file 1 fails for as long as it is
  // open. It may be closed only after this call.
  FontUtil::UninstallFonts(&errors);
  ::CloseHandle(held);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(FontPath(1), errors.begin()->first);
  EXPECT_NE(0u, errors.begin()->second);
  for (int i : {0, 2, 3})
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(FontPath(i).c_str())) << i;
  // This loop includes index 1: the locked font loses its registration although its file stays
  // behind.
  for (int i = 0; i < kFontCount; ++i) {
    std::wstring registered;
    EXPECT_FALSE(
        RegUtil::ReadWideString(FontUtil::kFontRegistryKey, kFontRegistryNames[i], &registered));
  }
}

// These cases call ApplyFontUpdateList directly, without InstallFonts, so a font found in the
// fonts folder comes from the update folder or was put there by the case itself.
class FontUpdateList : public FontInstall {};

TEST_F(FontUpdateList, PlacesListedFontsMakesThemAvailableAndForgetsTheList) {
  dir_.WriteFile(L"update\\SourceHanSansCNBold.ttf", Resource(3));
  dir_.WriteFile(L"update\\LomaN.ttf", Resource(0));
  dir_.WriteFile(L"update\\font_update.txt", "[\"SourceHanSansCNBold.ttf\", \"LomaN.ttf\"]");
  // The face must be unknown beforehand, or finding it after the call would prove nothing.
  ASSERT_EQ(0u, SystemFaces().count(kFontFaceNames[3]));
  test::ScopedCurrentDirectory cwd(dir_.path());
  UpdateUtil::ApplyFontUpdateList();
  const std::set<std::wstring> faces = SystemFaces();
  for (int i : {3, 0}) {
    EXPECT_EQ(Resource(i), ReadFontFile(FontPath(i))) << i;
    // Besides the fonts folder, a copy goes beside the launcher, here the current directory, and
    // the source then leaves the update folder.
    EXPECT_EQ(Resource(i), dir_.ReadFile(kFontFileNames[i])) << i;
    EXPECT_FALSE(dir_.Exists(std::wstring(L"update\\") + kFontFileNames[i])) << i;
    // Usable in this session at once, not only after the next boot.
    EXPECT_EQ(1u, faces.count(kFontFaceNames[i])) << i;
  }
  EXPECT_EQ(0u, faces.count(kFontFaceNames[1]));
  EXPECT_FALSE(dir_.Exists(L"update\\font_update.txt"));
}

// In the replacement run the old launcher may still hold a font it uses.
TEST_F(FontUpdateList, AFontInUseIsPlacedOnceTheOldLauncherLetsGo) {
  WriteAll(FontPath(3), "old bold font");
  dir_.WriteFile(L"update\\SourceHanSansCNBold.ttf", "new bold font");
  dir_.WriteFile(L"update\\font_update.txt", "[\"SourceHanSansCNBold.ttf\"]");
  // Share mode 0 keeps everyone else from opening the file, so it cannot be overwritten until the
  // handle is closed.
  HANDLE held =
      ::CreateFileW(FontPath(3).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  int waits = 0;
  // The callback takes the place of real waiting and closes the handle on its second call. The
  // count of exactly 2 below shows that no further wait follows once the file is free.
  InUseRetryCopier copier(10, [&] {
    if (++waits == 2)
      ::CloseHandle(held);
  });
  test::ScopedCurrentDirectory cwd(dir_.path());
  UpdateUtil::ApplyFontUpdateList(
      [&](const std::wstring& from, const std::wstring& to) { return copier.Copy(from, to); });
  EXPECT_EQ(2, waits);
  EXPECT_EQ("new bold font", ReadFontFile(FontPath(3)));
  EXPECT_FALSE(dir_.Exists(L"update\\font_update.txt"));
}

TEST_F(FontUpdateList, AFailedSpareCopyKeepsTheSourceButNotTheList) {
  // This is plain text that GDI cannot load as a font, so dropping the list does not depend on the
  // font becoming usable.
  dir_.WriteFile(L"update\\LomaN.ttf", "new thai font");
  dir_.WriteFile(L"update\\font_update.txt", "[\"LomaN.ttf\"]");
  // A folder of that name beside the launcher: the spare copy cannot be made.
  ASSERT_TRUE(::CreateDirectoryW(dir_.Join(L"LomaN.ttf").c_str(), nullptr));
  test::ScopedCurrentDirectory cwd(dir_.path());
  UpdateUtil::ApplyFontUpdateList();
  EXPECT_EQ("new thai font", ReadFontFile(FontPath(0)));
  EXPECT_TRUE(dir_.Exists(L"update\\LomaN.ttf"));
  EXPECT_FALSE(dir_.Exists(L"update\\font_update.txt"));
}

TEST_F(FontUpdateList, AMissingSourceOrAPathEntryKeepsTheList) {
  struct Case {
    const char* label;
    const char* list;
  };
  // Backslashes are escaped for C++ and again for JSON: four in the source are two in the file and
  // one in the entry, which reads ..\..\evil.ttf.
  const Case cases[] = {
      {"missing source", "[\"LomaB.ttf\"]"},
      {"climbing entry", "[\"..\\\\..\\\\evil.ttf\"]"},
      {"entry with a folder", "[\"sub/LomaB.ttf\"]"},
      {"drive", "[\"C:evil.ttf\"]"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps a list left by one from being read by the next. It is
    // declared before cwd so that it is destroyed after it.
    test::TempDir dir;
    dir.WriteFile(L"update\\font_update.txt", c.list);
    // This source exists, so "sub/LomaB.ttf" is turned down for its folder part and not for a
    // missing file.
    dir.WriteFile(L"update\\sub\\LomaB.ttf", "font");
    dir.WriteFile(L"evil.ttf", "font");
    test::ScopedCurrentDirectory cwd(dir.path());
    UpdateUtil::ApplyFontUpdateList();
    EXPECT_TRUE(dir.Exists(L"update\\font_update.txt")) << c.label;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(FontPath(1).c_str())) << c.label;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES,
              ::GetFileAttributesW((FontUtil::FontsFolder() + L"\\evil.ttf").c_str()))
        << c.label;
  }
}

}  // namespace
