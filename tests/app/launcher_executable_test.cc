// The built launcher.exe as a Windows program: its version resource carries
// the launcher's version, it has its application manifest, and it ships
// without its debug information, which lies beside it in launcher.exe.debug.
#include <windows.h>

#include <string>
#include <vector>

#include "app/launcher_version.h"
#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "tests/support/module_resource.h"

namespace {

// Stops at `length` or at the first zero, whichever comes first, so a count that includes the
// terminator does no harm. Each character is cut to one byte, which is enough for the ASCII texts
// used here.
std::string Narrow(const wchar_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length && text[i]; ++i)
    out.push_back(static_cast<char>(text[i]));
  return out;
}

TEST(LauncherExecutable, ItsVersionResourceCarriesTheLaunchersVersion) {
  DWORD ignored = 0;
  // A size of 0 is how Windows reports a failure, including a file without a version resource.
  const DWORD size = ::GetFileVersionInfoSizeW(TVL_LAUNCHER_EXE, &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoW(TVL_LAUNCHER_EXE, 0, size, info.data()));

  // VerQueryValueW hands back pointers into `info`, so the buffer has to outlive `fixed` and the
  // texts read below.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
  // Each DWORD packs two numbers: 0x00010002 and 0x00030000 would give "1.2.3". The fourth number,
  // in the low half of the second DWORD, is left out of the text.
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(TVL_LAUNCHER_VERSION_TEXT, numbers);
  EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
  EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
  EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed->dwFileType);

  // The block name is a language and a code page in hexadecimal: 0409 is US English and 04B0 is
  // 1200, Unicode.
  for (const wchar_t* name : {L"\\StringFileInfo\\040904B0\\FileVersion",
                              L"\\StringFileInfo\\040904B0\\ProductVersion"}) {
    wchar_t* text = nullptr;
    ASSERT_TRUE(::VerQueryValueW(info.data(), name, reinterpret_cast<void**>(&text), &length))
        << Narrow(name, 64);
    EXPECT_EQ(TVL_LAUNCHER_VERSION_TEXT, Narrow(text, length)) << Narrow(name, 64);
  }
}

TEST(LauncherExecutable, HasItsApplicationManifest) {
  // Mapped as data only, so none of the launcher's code runs and the administrator level its
  // manifest asks for does not matter here.
  HMODULE image = ::LoadLibraryExW(TVL_LAUNCHER_EXE, nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(nullptr, image);
  std::string manifest;
  // Type 24 is RT_MANIFEST, and 1 is the id under which an executable carries its own manifest.
  // The result is kept so that the image is freed before an assertion can leave the test.
  const bool found =
      test::ReadModuleResource(image, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), &manifest);
  ::FreeLibrary(image);
  ASSERT_TRUE(found) << "no manifest (RT_MANIFEST 1)";
  for (const char* part : {
           "level=\"requireAdministrator\"",
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
       }) {
    EXPECT_NE(std::string::npos, manifest.find(part)) << part;
  }
}

TEST(LauncherExecutable, ShipsWithoutItsDebugInformation) {
  const std::string image = test::ReadFileContent(TVL_LAUNCHER_EXE);
  const std::string debug = test::ReadFileContent(std::wstring(TVL_LAUNCHER_EXE) + L".debug");
  // An image that could not be read would hold no debug sections either, and would pass the next
  // check for the wrong reason.
  ASSERT_FALSE(image.empty());
  // Section names longer than eight letters live in the image's string table.
  EXPECT_EQ(std::string::npos, image.find(".debug_info")) << "debug sections in launcher.exe";
  EXPECT_NE(std::string::npos, image.find("launcher.exe.debug")) << "no debug link";
  EXPECT_NE(std::string::npos, debug.find(".debug_info")) << "launcher.exe.debug holds none";
  EXPECT_GT(debug.size(), image.size());
}

}  // namespace
