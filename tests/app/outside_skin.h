// The outside skin archive ("resources.zip" beside launcher.exe) the launcher
// tests start with: the shipped skin packed from the source tree with every
// language text marked, so the main window's texts tell which archive it was
// built from, and the edits a test makes to its members to give it a shape
// or a damage of its own. Shared by the tests that start the launcher beside
// such an archive. Plain functions; the members are the caller's.
#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "tests/ui/zip_builder.h"

namespace test {

// What marks a text of the outside archive.
inline constexpr char kOutsideMark[] = "Outside: ";

inline constexpr char kMainSkin[] = "resources/themes/default/main/skin.xml";
inline constexpr char kGlobal[] = "resources/themes/default/global.xml";
inline constexpr char kCommonConfig[] = "resources/themes/default/common_config.json";
inline constexpr char kBackground[] = "resources/themes/default/main/bg.png";
inline constexpr char kSettingsPage[] = "resources/themes/default/setting/tab_page0.xml";

inline std::string Utf8(const std::wstring& wide) {
  std::string out;
  for (wchar_t c : wide)
    out.push_back(static_cast<char>(c));  // the skin's file names are ASCII
  return out;
}

// The files of `folder` below the skin source, as members "resources/...".
inline void AddTree(const std::wstring& root,
                    const std::wstring& relative,
                    std::vector<ZipMember>* out) {
  WIN32_FIND_DATAW found = {};
  HANDLE search = ::FindFirstFileW((root + L"\\" + relative + L"\\*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, search) << Utf8(relative);
  std::vector<std::wstring> names;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..")
      continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      AddTree(root, relative + L"\\" + name, out);
    } else {
      names.push_back(name);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const std::wstring& name : names) {
    ZipMember member;
    std::wstring member_name = L"resources/" + relative + L"/" + name;
    std::replace(member_name.begin(), member_name.end(), L'\\', L'/');
    member.name = Utf8(member_name);
    member.data = ReadFileContent(root + L"\\" + relative + L"\\" + name);
    out->push_back(member);
  }
}

// Every "id=text" line of a language file with its text marked.
inline std::string MarkTexts(const std::string& file) {
  std::istringstream lines(file);
  std::string line;
  std::string marked;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos && line.find(';') == std::string::npos)
      line.insert(equals + 1, kOutsideMark);
    marked += line + "\n";
  }
  return marked;
}

inline bool IsLanguageFile(const ZipMember& member) {
  return member.name.rfind("resources/lang/", 0) == 0;
}

inline std::vector<ZipMember> OutsideSkin() {
  std::vector<ZipMember> members;
  AddTree(TVL_SKIN_SOURCE, L"lang", &members);
  AddTree(TVL_SKIN_SOURCE, L"themes", &members);
  for (ZipMember& member : members) {
    if (IsLanguageFile(member))
      member.data = MarkTexts(member.data);
  }
  return members;
}

inline ZipMember* Find(std::vector<ZipMember>* members, const std::string& name) {
  for (ZipMember& member : *members) {
    if (member.name == name)
      return &member;
  }
  return nullptr;
}

inline void Remove(std::vector<ZipMember>* members,
                   const std::function<bool(const ZipMember&)>& which) {
  members->erase(std::remove_if(members->begin(), members->end(), which), members->end());
}

// Adds `name` below the theme with `data`.
inline void AddMember(std::vector<ZipMember>* members,
                      const std::string& name,
                      const std::string& data) {
  ZipMember member;
  member.name = "resources/themes/default/" + name;
  member.data = data;
  members->push_back(member);
}

// common_config.json with `entries` (objects of a key and a value, comma
// separated) as its override texts, in the place of the empty list it ships.
inline void SetOverrideTexts(std::vector<ZipMember>* members, const std::string& entries) {
  std::string& data = Find(members, kCommonConfig)->data;
  const std::string empty = "\"OverwriteStrings\": []";
  data.replace(data.find(empty), empty.size(), "\"OverwriteStrings\": [" + entries + "]");
}

// `elements` placed first in main/skin.xml's root box, under every other
// control of the main window.
inline void IntoMainRootBox(std::vector<ZipMember>* members, const std::string& elements) {
  std::string& main = Find(members, kMainSkin)->data;
  const size_t root_box = main.find('>', main.find("<VBox", main.find("<Window"))) + 1;
  main.insert(root_box, elements);
}

// `elements` placed first in the settings page's column of options.
inline void IntoSettingsPage(std::vector<ZipMember>* members, const std::string& elements) {
  std::string& page = Find(members, kSettingsPage)->data;
  const size_t column = page.find('>', page.find("<VBox", page.find("<ListContainerElement"))) + 1;
  page.insert(column, elements);
}

// A layout file of `count` plain controls in one box.
inline std::string ControlsFile(int count) {
  std::string file = "<Window><VBox>";
  for (int i = 0; i < count; ++i)
    file += "<Control/>";
  return file + "</VBox></Window>";
}

}  // namespace test
