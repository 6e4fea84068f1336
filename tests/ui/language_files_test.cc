// The language files as the launcher carries them: all 18 inside the built
// skin archive, each with every text id the interface asks for (the list
// below, and every id the launcher's code or its skins name), the same
// placeholders as the English text, and a comment as its first line.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/data/language_tables.h"
#include "gtest/gtest.h"
#include "ui/core/language_table.h"
#include "ui/core/string_util.h"
#include "ui/core/zip_archive.h"

namespace {

// Ids are looked up exactly as spelled here, STRING_LANG_SPAISH included, so a spelling changed on
// one side alone reads as a missing text. A new id needs its text in every language file and a
// higher count at the end of the first test.
const char* const kTextIds[] = {
    "STRING_CONFIRM",
    "STRING_CANCEL",
    "STRING_NOTICE",
    "STRING_GAME_TITLE",
    "STRING_SELECT_PATH",
    "STRING_GET_GAME",
    "STRING_SET_PATH",
    "STRING_DOWNLOAD_CONTINUE",
    "STRING_DOWNLOAD_ASSET",
    "STRING_DOWNLOAD_LAUNCHER",
    "STRING_DOWNLOAD_TIME",
    "STRING_DOWNLOAD_SPEED",
    "STRING_CHECK_ASSET",
    "STRING_START_GAME",
    "STRING_UPDATE_GAME",
    "STRING_DLC_PAUSED",
    "STRING_SETTING",
    "STRING_TAB_NORMAL",
    "STRING_TAB_RESOURCE",
    "STRING_TAB_VERSION",
    "STRING_LANGUAGE_LABEL",
    "STRING_START_LABEL",
    "STRING_START_CHECKBOX",
    "STRING_SHUT_LABEL",
    "STRING_SHUT_OPTION_TRAYICON",
    "STRING_SHUT_OPTION_EXIT",
    "STRING_SHUT_OPTION_NOTICE",
    "STRING_SHUT_OPTION_BTN_TRAYICON",
    "STRING_SHUT_OPTION_BTN_EXIT",
    "STRING_DOWNLOAD_LIMIT",
    "STRING_DOWNLOAD_NOLIMIT",
    "STRING_DOWNLOAD_LIMIT_TIP",
    "STRING_DOWNLOAD_LIMIT_SPEED_RANGE",
    "STRING_AUTO_DOWNLOAD",
    "STRING_AUTO_DOWNLOAD_ON",
    "STRING_AUTO_DOWNLOAD_OFF",
    "STRING_RESOURCE_LOCAL",
    "STRING_RESOURCE_LOCAL_TIP",
    "STRING_RESOURCE_REPAIR_TIP",
    "STRING_RESOURCE_FIND",
    "STRING_RESOURCE_DIR",
    "STRING_RESOURCE_REPAIR",
    "STRING_RESOURCE_ONCE_REPAIR",
    "STRING_RESOURCE_WAITING",
    "STRING_VERSION_LABEL",
    "STRING_VERSION_LAUNCHER",
    "STRING_VERSION_LAUNCHER_UPDATE",
    "STRING_VERSION_GAME",
    "STRING_VERSION_GAME_UPDATE",
    "STRING_ABOUT",
    "STRING_AGREEMENT",
    "STRING_PRIVACY",
    "STRING_COPYRIGHT",
    "STRING_ERROR_NOTICE",
    "STRING_ERROR_INVALID_GAME_PATH",
    "STRING_ERROR_NEED_DISKSPACE",
    "STRING_ERROR_NEED_DISKSPACE_R",
    "STRING_ERROR_INVALID_DISKSPACE",
    "STRING_ERROR_CHECK_GAME_FAILED",
    "STRING_ERROR_UPDATE",
    "STRING_ERROR_RETRY",
    "STRING_ERROR_EXCEED_MAX_GAME_INSTANCE",
    "STRING_UPDATE_NOTICE",
    "STRING_UPDATE_LAUNCHER",
    "STRING_NOTIFYTRAY_OPEN",
    "STRING_NOTIFYTRAY_EXIT",
    "STRING_CLOSE_CONFIRM_FOR_DOWNLOAD",
    "STRING_INSTALL_GAME",
    "STRING_INSTALL_DIRECTORY",
    "STRING_INSTALL_CHANGE",
    "STRING_INSTALL_NEED_SPACE",
    "STRING_INSTALL_FREE_SPACE",
    "STRING_INSTALL_INSTALL",
    "STRING_PREDLC_TITLE",
    "STRING_PREDLC_BEFORE",
    "STRING_PREDLC_DOWNLOAD",
    "STRING_PREDLC_PAUSE",
    "STRING_PREDLC_WAITING",
    "STRING_PREDLC_FINISH",
    "STRING_PREDLC_CONTINUE",
    "STRING_PREDLC_WND_TITLE",
    "STRING_PREDLC_WND_INFO",
    "STRING_PREDLC_WND_SIZE",
    "STRING_PREDLC_WND_SPACE",
    "STRING_PREDLC_TIP_INFO",
    "STRING_PREDLC_TIP_SIZE",
    "STRING_PREDLC_TIP_TIME",
    "STRING_PREDLC_TIP_SPEED",
    "STRING_PREDLC_LIMIT",
    "STRING_PREDLC_LIMIT_TIP",
    "STRING_ERROR_DLC_OCCUPIED",
    "STRING_ERROR_DLC_LAST",
    "STRING_ERROR_DLC_OUTDATED",
    "STRING_ERROR_DLC_FIRST",
    "STRING_ERROR_DLC_CLOSE",
    "STRING_LANG_ENGLAND",
    "STRING_LANG_CHINA",
    "STRING_LANG_TAIWAN",
    "STRING_LANG_KOREAN",
    "STRING_LANG_JAPANESE",
    "STRING_LANG_FRENCH",
    "STRING_LANG_GERMAN",
    "STRING_LANG_RUSSIAN",
    "STRING_LANG_SPAISH",
    "STRING_LANG_PORTGUESE",
    "STRING_LANG_ITALIAN",
    "STRING_LANG_MALAY",
    "STRING_LANG_TURKIC",
    "STRING_LANG_INDONESIAN",
    "STRING_LANG_THAI",
    "STRING_LANG_VIETNAMESE",
    "STRING_LANG_ARABIC",
    "STRING_LANG_POLISH",
};

class LanguageFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The archive is named by its path, so the length is 0; a source in memory passes its byte
    // count there.
    archive_ = ui::OpenZipArchive(TVL_SKIN_ARCHIVE, 0, ui::kZipSourcePath, "");
    // A fatal failure in SetUp keeps the test body from running, so FileOf can use archive_
    // without a null check.
    ASSERT_NE(nullptr, archive_) << "the built skin archive";
  }

  // The whole file of `code`, read from the archive as the launcher does.
  std::string FileOf(const std::string& code) {
    // A file that is not in the archive and one that fails to unpack both come back as an empty
    // string, so callers have one sign of failure to test for.
    int32_t index = -1;
    ui::ZipArchive* archive = archive_->archive.get();
    if (archive->Locate("resources/lang/" + code + ".ini", &index) != ui::kZipOk)
      return std::string();
    ui::ZipEntry entry;
    archive->GetEntry(index, &entry);
    // UnzipEntry writes into the caller's buffer, so the entry is read first for its unpacked
    // size.
    std::string bytes(static_cast<size_t>(entry.uncompressed_size), '\0');
    if (archive->UnzipEntry(index, &bytes[0], static_cast<uint32_t>(bytes.size())) != ui::kZipOk)
      return std::string();
    return bytes;
  }

  std::unique_ptr<ui::ZipHandle> archive_;
};

// A multiset ignores order but keeps repeats: "{p2} on {p1}" equals "{p1} on {p2}", while a text
// with "%ls" twice differs from one with it once. "%s" and "%ls" are different placeholders.
std::multiset<std::wstring> Placeholders(const std::wstring& text) {
  // Static, so the pattern is compiled once although the function runs twice for each id of each
  // language.
  static const std::wregex pattern(L"%ls|%s|\\{p1\\}|\\{p2\\}");
  std::multiset<std::wstring> found;
  for (std::wsregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    found.insert(it->str());
  return found;
}

TEST_F(LanguageFiles, EveryLanguageHasEveryTextWithTheEnglishPlaceholders) {
  ui::LanguageTable english;
  ASSERT_TRUE(english.LoadFromBytes(FileOf("en")));
  for (int i = 0; i < kLanguageCount; ++i) {
    const std::string code = kLanguageCodes[i];
    const std::string bytes = FileOf(code);
    // Stops here for a file that could not be read; going on would report a wrong first byte and
    // then every text as missing.
    ASSERT_FALSE(bytes.empty()) << code;
    // A byte-order mark would glue itself to the first id: the first line is
    // a comment instead.
    EXPECT_EQ(';', bytes[0]) << code;
    ui::LanguageTable table;
    table.LoadFromBytes(bytes);
    for (const char* id : kTextIds) {
      std::wstring wide_id;
      ui::StringUtil::Utf8ToWide(id, &wide_id);
      const std::wstring text = table.GetText(wide_id);
      // Needed beside the placeholder check: an empty translation of a text without placeholders
      // gives two equal, empty sets.
      EXPECT_FALSE(text.empty()) << code << " " << id;
      EXPECT_EQ(Placeholders(english.GetText(wide_id)), Placeholders(text)) << code << " " << id;
    }
    // The language list shows each language in its own name, in every file.
    for (int j = 0; j < kLanguageCount; ++j) {
      // Compared with the English file's entries, so a language name changed in one file has to
      // change in all of them.
      EXPECT_EQ(english.GetTextUtf8(kLanguageNameIds[j]), table.GetTextUtf8(kLanguageNameIds[j]))
          << code;
    }
  }
  // The array's size over a pointer's size is the number of ids. An id dropped from the list fails
  // here instead of quietly narrowing the test.
  EXPECT_EQ(113u, sizeof(kTextIds) / sizeof(kTextIds[0]));
}

// Every quoted text id in the launcher's sources and its theme's skins, with
// the files naming it.
std::map<std::string, std::set<std::string>> NamedTextIds() {
  namespace fs = std::filesystem;
  // The closing quote must follow the id directly, so an id put together from pieces at run time
  // is not found. L"STRING_ABOUT" is, since the L stands before the opening quote.
  static const std::regex pattern("\"(STRING_[A-Z0-9_]+)\"");
  std::map<std::string, std::set<std::string>> named;
  // The tests' own folder is not scanned, so ids made up for a test are not demanded of the
  // language files.
  const wchar_t* const folders[] = {L"app", L"update",  L"forms",
                                    L"ui",  L"browser", L"resources/themes/default"};
  for (const wchar_t* folder : folders) {
    // With an error code the iterator reports a folder it cannot read instead of throwing. The
    // loop then ends, the check below it fails, and the remaining folders are still scanned.
    std::error_code error;
    for (fs::recursive_directory_iterator it(fs::path(TVL_SOURCE_ROOT) / folder, error), end;
         !error && it != end; it.increment(error)) {
      // The extension includes its dot and is compared by case: "a.h" is scanned, "a.H" is not.
      const std::wstring extension = it->path().extension().wstring();
      if (extension != L".cc" && extension != L".h" && extension != L".xml")
        continue;
      std::ifstream file(it->path(), std::ios::binary);
      // The parentheses round the first iterator keep this line from being parsed as a function
      // declaration.
      const std::string text((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
      // The iterator refers to `text` and `pattern` without copying them, so both must outlive the
      // loop.
      for (std::sregex_iterator match(text.begin(), text.end(), pattern), last; match != last;
           ++match) {
        // Group 1 is the id without its quotes. Only the file's name is kept, so files of the same
        // name in two folders count as one.
        named[(*match)[1].str()].insert(it->path().filename().string());
      }
    }
    EXPECT_FALSE(error) << error.message();
  }
  return named;
}

TEST_F(LanguageFiles, EveryTextIdTheCodeOrASkinNamesIsInEveryLanguage) {
  const std::map<std::string, std::set<std::string>> named = NamedTextIds();
  // The scan reached the sources: the confirm button is named everywhere.
  ASSERT_EQ(1u, named.count("STRING_CONFIRM"));
  for (int i = 0; i < kLanguageCount; ++i) {
    const std::string code = kLanguageCodes[i];
    ui::LanguageTable table;
    ASSERT_TRUE(table.LoadFromBytes(FileOf(code))) << code;
    for (const auto& entry : named) {
      std::wstring wide_id;
      ui::StringUtil::Utf8ToWide(entry.first.c_str(), &wide_id);
      // Taking the first file name is valid because an id enters the map only together with a file
      // that names it; the set is never empty.
      EXPECT_FALSE(table.GetText(wide_id).empty())
          << code << " lacks " << entry.first << ", named in " << *entry.second.begin();
    }
  }
}

// These texts are compared whole, so rewording one in the English file needs the same change here.
TEST_F(LanguageFiles, EnglishKeepsTheTextsOtherPartsFillIn) {
  ui::LanguageTable english;
  english.LoadFromBytes(FileOf("en"));
  // The "%ls" and "%s" entries carry one placeholder each. The text with two uses {p1} and {p2},
  // whose numbers tell them apart whatever their order: here {p2} comes first.
  const std::pair<const wchar_t*, const wchar_t*> fixed[] = {
      {L"STRING_DOWNLOAD_ASSET", L"Downloading game resources: %ls"},
      {L"STRING_DOWNLOAD_LAUNCHER", L"Update Launcher: %ls"},
      {L"STRING_DOWNLOAD_TIME", L"Time remaining: %ls"},
      {L"STRING_DOWNLOAD_SPEED", L"Download speed: %ls/S"},
      {L"STRING_DOWNLOAD_LIMIT_SPEED_RANGE", L"KB/S (100-10240)"},
      {L"STRING_VERSION_LABEL", L"Current version: %s"},
      {L"STRING_ERROR_NEED_DISKSPACE", L"Not enough disk space. %ls needed."},
      {L"STRING_ERROR_NEED_DISKSPACE_R",
       L"You do not have {p2} of available space on disk(s) {p1}. Insufficient space may cause "
       L"the game to not work properly. Continue downloading?"},
      {L"STRING_INSTALL_NEED_SPACE", L"Required disk space: %ls"},
      {L"STRING_INSTALL_FREE_SPACE", L"Available disk space: %ls"},
      {L"STRING_SELECT_PATH", L"Select Directory"},
      {L"STRING_ERROR_RETRY", L"Retry"},
      {L"STRING_UPDATE_LAUNCHER",
       L"A new version of the Launcher has been downloaded. Reset and update?"},
  };
  // The expected text is a plain pointer, but comparing it with a std::wstring compares
  // characters, not addresses.
  for (const auto& entry : fixed)
    EXPECT_EQ(entry.second, english.GetText(entry.first)) << entry.first;
}

}  // namespace
