/*
 * Puts the launcher's fonts into the Windows fonts folder and takes them out again. InstallFonts
 * works font by font: a file that cannot be opened is written from the executable's resources and
 * added to the session, then its registry value is set. The update list, the preferred faces and
 * the anti-alias flag follow only when the whole loop succeeded. File names, resource ids and
 * registry names are read with one shared index, so a change to the order of one table must be
 * made in the others too.
 */
#include "app/font_util.h"

#include "app/self_update/self_update.h"
#include "app/sys/reg_util.h"
#include "base/scoped_win_handle.h"
#include "ui/core/ui_globals.h"

namespace FontUtil {
namespace {

// Any failure to open counts as not installed, not just a missing file: InstallFonts then tries to
// write the font, and UninstallFonts passes over it.
bool CanOpenForReading(const std::wstring& path) {
  pbase::ScopedWinHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.IsValid();
}

std::wstring FontPath(const std::wstring& folder, int index) {
  return folder + L"\\" + kFontFileNames[index];
}

// Writes the font resource `index` of the executable to `path`. A file that
// could not be written whole is removed again: left behind, it would count
// as installed at every later start.
bool WriteFontFile(int index, const std::wstring& path) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC found =
      ::FindResourceW(module, MAKEINTRESOURCEW(kFontResourceIds[index]), kFontResourceType);
  if (!found)
    return false;
  HGLOBAL loaded = ::LoadResource(module, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  const DWORD size = ::SizeofResource(module, found);
  if (!data)
    return false;
  DWORD written = 0;
  bool complete = false;
  {
    // The inner block closes the handle before the delete below. The file is opened without
    // sharing, so deleting it while the handle is open would fail.
    pbase::ScopedWinHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
      return false;
    complete = ::WriteFile(file.Get(), data, size, &written, nullptr) && written == size;
  }
  if (!complete)
    ::DeleteFileW(path.c_str());
  return complete;
}

void BroadcastFontChange() {
  // Posted: a hung window must not stall the launcher's start or exit.
  ::PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
}

}  // namespace

std::wstring FontsFolder() {
  // Asked with no buffer, the system returns the length including the final null; the second call
  // returns it without. For "C:\Windows" that is 11, then 10, and the resize drops the spare
  // character.
  UINT length = ::GetWindowsDirectoryW(nullptr, 0);
  if (length == 0)
    return std::wstring();
  std::wstring folder(length, L'\0');
  length = ::GetWindowsDirectoryW(&folder[0], length);
  if (length == 0 || length >= folder.size())
    return std::wstring();
  folder.resize(length);
  // Trailing separators go first, so a Windows folder at a drive root, "C:\", gives "C:\Fonts" and
  // not a doubled separator.
  while (!folder.empty() && folder.back() == L'\\')
    folder.pop_back();
  return folder + L"\\Fonts";
}

bool TextAntiAliasFor(const CommandLineOverrides& overrides) {
  // An option that was given but matches neither name turns anti-aliasing off, while no option at
  // all leaves it on.
  if (!overrides.text_option_set)
    return true;
  return overrides.text_option == L"text_anti_alias" || overrides.text_option == L"taa";
}

void SetPreferredFaces() {
  ui::UiGlobals::SetSystemFontFaces(kFontFaceNames[2], kFontFaceNames[3], kFontFaceNames[2]);
  SetPreferredButtonFaces();
}

void SetPreferredButtonFaces() {
  ui::UiGlobals::SetButtonFontFaces(kFontFaceNames[2], kFontFaceNames[3], kFontFaceNames[2]);
}

void MakeFontsAvailable(const std::vector<std::wstring>& paths) {
  if (paths.empty())
    return;
  for (const std::wstring& path : paths)
    ::AddFontResourceW(path.c_str());
  BroadcastFontChange();
}

int InstallFonts(const CommandLineOverrides& overrides) {
  const std::wstring folder = FontsFolder();
  if (folder.empty())
    return 0;
  for (int i = 0; i < kFontCount; ++i) {
    const std::wstring path = FontPath(folder, i);
    if (!CanOpenForReading(path)) {
      if (!WriteFontFile(i, path))
        return 0;
      // Available to this session at once, not only after the next boot.
      MakeFontsAvailable({path});
    }
    // The value is written for fonts already present as well, so a lost registration is restored
    // by the next call.
    if (RegUtil::SetStringValue(kFontRegistryKey, std::wstring(), kFontRegistryNames[i],
                                kFontFileNames[i]) < 0) {
      return 0;
    }
  }
  UpdateUtil::ApplyFontUpdateList();
  SetPreferredFaces();
  ui::g_textAntiAlias = TextAntiAliasFor(overrides);
  return 1;
}

void UninstallFonts(std::map<std::wstring, DWORD>* errors) {
  // The registry values need no folder path, so they are removed even when the fonts folder cannot
  // be found and the files have to stay.
  for (int i = 0; i < kFontCount; ++i)
    RegUtil::DeleteValue(kFontRegistryKey, std::wstring(), kFontRegistryNames[i]);
  BroadcastFontChange();
  const std::wstring folder = FontsFolder();
  if (folder.empty())
    return;
  for (int i = 0; i < kFontCount; ++i) {
    const std::wstring path = FontPath(folder, i);
    if (!CanOpenForReading(path))
      continue;
    // A font this process added holds its file open until removed.
    ::RemoveFontResourceW(path.c_str());
    // A failed delete is noted under its path and the loop goes on, so one font in use does not
    // keep the others from being removed.
    if (!::DeleteFileW(path.c_str()) && errors)
      (*errors)[path] = ::GetLastError();
  }
}

}  // namespace FontUtil
