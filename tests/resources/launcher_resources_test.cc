// The art the launcher executable carries in its own resources, read from
// the built launcher.exe as the system reads it: icon group 107 at every
// size the windows and the tray ask for, the four "FONTS" resources byte for
// byte the font files of resources/fonts, and the "LICENSES" resources: every
// notice text of the source tree, and in them each library's and each font's
// own notice.
#include <windows.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "tests/support/module_resource.h"

namespace {

class LauncherResources : public testing::Test {
 protected:
  void SetUp() override {
    module_ = ::LoadLibraryExW(TVL_LAUNCHER_EXE, nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, module_) << "the built launcher.exe";
  }
  void TearDown() override {
    if (module_)
      ::FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

// The notice texts of the source tree and the names launcher.rc gives them:
// every text of resources/licenses under its own file name, and the fonts'
// notices, which stand beside the fonts.
std::vector<std::pair<std::wstring, std::wstring>> NoticeFiles() {
  const std::wstring resources = TVL_RESOURCES_DIR;
  std::vector<std::pair<std::wstring, std::wstring>> files = {
      {L"fonts-LICENSES.md", resources + L"\\fonts\\LICENSES.md"},
      {L"GPL-2.txt", resources + L"\\fonts\\GPL-2.txt"},
      {L"OFL.txt", resources + L"\\fonts\\OFL.txt"}};
  WIN32_FIND_DATAW entry = {};
  HANDLE find = ::FindFirstFileW((resources + L"\\licenses\\*.txt").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE)
    return files;
  do {
    files.emplace_back(entry.cFileName, resources + L"\\licenses\\" + entry.cFileName);
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return files;
}

TEST_F(LauncherResources, IconGroup107HasEverySize) {
  for (int size : {16, 24, 32, 48, 64, 256}) {
    // The group's own entry of that size: LookupIconIdFromDirectoryEx picks
    // the nearest, so an exact width says the size is there.
    std::string directory;
    ASSERT_TRUE(
        test::ReadModuleResource(module_, RT_GROUP_ICON, MAKEINTRESOURCEW(107), &directory));
    const int id = ::LookupIconIdFromDirectoryEx(reinterpret_cast<BYTE*>(&directory[0]), TRUE,
                                                 size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(0, id) << size;
    std::string entry;
    ASSERT_TRUE(test::ReadModuleResource(module_, RT_ICON, MAKEINTRESOURCEW(id), &entry)) << size;
    HICON icon = ::CreateIconFromResourceEx(reinterpret_cast<BYTE*>(&entry[0]),
                                            static_cast<DWORD>(entry.size()), TRUE, 0x00030000,
                                            size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(nullptr, icon) << size;
    ICONINFO info = {};
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP bitmap = {};
    ::GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(size, bitmap.bmWidth);
    EXPECT_EQ(size, bitmap.bmHeight);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
  }
}

TEST_F(LauncherResources, FontsAreTheFilesOfTheResourcesFolder) {
  const struct {
    int id;
    const wchar_t* file;
  } fonts[] = {{138, L"LomaN.ttf"},
               {139, L"LomaB.ttf"},
               {143, L"SourceHanSansCNRegular.ttf"},
               {142, L"SourceHanSansCNBold.ttf"}};
  for (const auto& font : fonts) {
    std::string resource;
    ASSERT_TRUE(test::ReadModuleResource(module_, L"FONTS", MAKEINTRESOURCEW(font.id), &resource))
        << font.id;
    const std::string file =
        test::ReadFileContent(std::wstring(TVL_RESOURCES_DIR) + L"\\fonts\\" + font.file);
    ASSERT_FALSE(file.empty()) << font.id;
    EXPECT_TRUE(resource == file) << font.id;
  }
}

TEST_F(LauncherResources, EveryNoticeTextIsBuiltIn) {
  const auto files = NoticeFiles();
  // The three of the fonts and at least one of resources/licenses.
  ASSERT_GT(files.size(), 3u);
  for (const auto& [name, path] : files) {
    SCOPED_TRACE(testing::Message() << "LICENSES resource " << std::string(name.begin(), name.end()));
    const std::string file = test::ReadFileContent(path);
    ASSERT_FALSE(file.empty());
    std::string resource;
    ASSERT_TRUE(test::ReadModuleResource(module_, L"LICENSES", name.c_str(), &resource));
    EXPECT_TRUE(resource == file);
  }
}

// A line that only the notice of that library or font holds, in the resource
// that carries it: a library whose text went missing, or a file that holds
// another text under its name, fails here.
TEST_F(LauncherResources, EachLibraryAndFontHasItsNotice) {
  const struct {
    const char* part;
    const wchar_t* resource;
    const char* line;
  } notices[] = {
      {"ICU", L"ICU-LICENSE.txt", "ICU License - ICU 1.8.1 to ICU 57.1"},
      {"ICU's Unicode data", L"ICU-LICENSE.txt",
       "UNICODE, INC. LICENSE AGREEMENT - DATA FILES AND SOFTWARE"},
      {"libcurl", L"curl-LICENSE.txt", "Copyright (c) 1996 - 2023, Daniel Stenberg, <daniel@haxx.se>"},
      {"HarfBuzz", L"HarfBuzz-LICENSE.txt",
       "HarfBuzz is licensed under the so-called \"Old MIT\" license."},
      {"HarfBuzz's Unicode functions", L"HarfBuzz-LICENSE.txt",
       "Copyright (C) 2012 Grigori Goronzy <greg@kinoho.net>"},
      {"FreeType", L"FreeType-LICENSE.txt",
       "Portions of this software are copyright \xC2\xA9 <year> The FreeType"},
      {"jsoncpp", L"jsoncpp-LICENSE.txt",
       "Copyright (c) 2007-2010 Baptiste Lepilleur and The JsonCpp Authors"},
      {"minizip", L"minizip-LICENSE.txt",
       "Copyright (C) 1998-2010 Gilles Vollant (minizip)"},
      {"zlib", L"zlib-LICENSE.txt", "(C) 1995-2022 Jean-loup Gailly and Mark Adler"},
      {"MinGW-w64 runtime", L"MinGW-w64-runtime-LICENSE.txt",
       "This program or library was built using MinGW-w64 and statically"},
      {"winpthreads", L"winpthreads-LICENSE.txt", "Copyright (c) 2011 mingw-w64 project"},
      {"libstdc++ and libgcc", L"GCC-runtime-LICENSE.txt", "GCC RUNTIME LIBRARY EXCEPTION"},
      {"Loma", L"fonts-LICENSES.md",
       "Copyright: 2003 National Electronics and Computer Technology Center"},
      {"Loma's font exception", L"fonts-LICENSES.md",
       "As a special exception, if you create a document which uses this font,"},
      {"Loma's licence", L"GPL-2.txt", "Version 2, June 1991"},
      {"Tarnvale Sans CN", L"fonts-LICENSES.md", "Copyright: \xC2\xA9 2014-2021 Adobe"},
      {"Tarnvale Sans CN's licence", L"OFL.txt",
       "SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007"},
  };
  for (const auto& notice : notices) {
    std::string text;
    ASSERT_TRUE(test::ReadModuleResource(module_, L"LICENSES", notice.resource, &text))
        << notice.part;
    EXPECT_NE(std::string::npos, text.find(notice.line)) << notice.part;
  }
}

}  // namespace
