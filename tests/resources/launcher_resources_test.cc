// The art the launcher executable carries in its own resources, read from
// the built launcher.exe as the system reads it: icon group 107 at every
// size the windows and the tray ask for, and the four "FONTS" resources
// byte for byte the font files of resources/fonts.
#include <windows.h>

#include <string>

#include "gtest/gtest.h"
#include "tests/support/file_content.h"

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

TEST_F(LauncherResources, IconGroup107HasEverySize) {
  for (int size : {16, 24, 32, 48, 64, 256}) {
    // The group's own entry of that size: LookupIconIdFromDirectoryEx picks
    // the nearest, so an exact width says the size is there.
    HRSRC group = ::FindResourceW(module_, MAKEINTRESOURCEW(107), RT_GROUP_ICON);
    ASSERT_NE(nullptr, group);
    BYTE* directory = static_cast<BYTE*>(::LockResource(::LoadResource(module_, group)));
    ASSERT_NE(nullptr, directory);
    const int id = ::LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(0, id) << size;
    HRSRC entry = ::FindResourceW(module_, MAKEINTRESOURCEW(id), RT_ICON);
    ASSERT_NE(nullptr, entry) << size;
    HICON icon = ::CreateIconFromResourceEx(
        static_cast<BYTE*>(::LockResource(::LoadResource(module_, entry))),
        ::SizeofResource(module_, entry), TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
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
    HRSRC found = ::FindResourceW(module_, MAKEINTRESOURCEW(font.id), L"FONTS");
    ASSERT_NE(nullptr, found) << font.id;
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(module_, found)));
    ASSERT_NE(nullptr, data);
    const std::string resource(data, ::SizeofResource(module_, found));
    const std::string file =
        test::ReadFileContent(std::wstring(TVL_RESOURCES_DIR) + L"\\fonts\\" + font.file);
    ASSERT_FALSE(file.empty()) << font.id;
    EXPECT_TRUE(resource == file) << font.id;
  }
}

}  // namespace
