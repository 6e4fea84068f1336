// The skin's common configuration: titles, links and jump links of the current
// language with "en" as fallback, the override texts, and the handling of
// sections of the wrong kind. A launcher update can replace the skin, so its
// JSON is outside input like any other.
#include "app/common_config.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/data/language_tables.h"
#include "app/language_text.h"
#include "app/launcher_store.h"
#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/zip_builder.h"
#include "ui/core/language_table.h"
#include "ui/core/skin_limits.h"
#include "ui/core/ui_globals.h"
#include "ui/core/zip_archive.h"

namespace {

const char kConfig[] = R"({
  "OverwriteStrings": [
    {"key": "STRING_PLAY", "value": "Spielen!"},
    {"key": "STRING_BAD", "value": 3},
    "not an object"
  ],
  "Titles": {
    "en": {"title_main": "Tarnvale", "title_sub": "The north"},
    "de": {"title_main": "Tarnvale DE"}
  },
  "Privacy": {"en": "https://example.test/privacy", "de": "https://example.test/de/privacy"},
  "Service": {"en": "https://example.test/service"},
  "Forum": {
    "en": [
      {"name": "discord", "url": "https://discord.test/x", "NormalImage": "../menu/d.png",
       "HotImage": "../menu/d_hot.png", "Tooltips": "STRING_DISCORD"},
      {"name": "broken", "url": "https://broken.test", "NormalImage": "../menu/b.png"},
      {"name": "youtube", "url": "https://youtube.test/x", "NormalImage": "../menu/y.png",
       "HotImage": "../menu/y_hot.png"}
    ]
  },
  "FAQ": {
    "NormalImage": "../menu/faq.png", "HotImage": "../menu/faq_hot.png",
    "en": {"url": "https://example.test/faq", "Tooltips": "STRING_FAQ"}
  }
})";

TEST(CommonConfig, ReadsEverySectionForTheLanguage) {
  CommonConfig config;
  ASSERT_TRUE(ParseCommonConfig(kConfig, "en", &config));
  EXPECT_EQ(L"Tarnvale", config.titleTexts["title_main"]);
  EXPECT_EQ(L"The north", config.titleTexts["title_sub"]);
  EXPECT_EQ("https://example.test/privacy", config.linkUrls["Privacy"]);
  EXPECT_EQ("https://example.test/service", config.linkUrls["Service"]);
  EXPECT_EQ("https://discord.test/x", config.linkUrls["Forum_discord"]);
  EXPECT_EQ("https://youtube.test/x", config.linkUrls["Forum_youtube"]);
  EXPECT_EQ(0u, config.linkUrls.count("Forum_broken"));
  EXPECT_EQ("https://example.test/faq", config.linkUrls["FAQ"]);

  ASSERT_EQ(3u, config.jumpLinks.size());
  EXPECT_EQ("../menu/d.png", config.jumpLinks[0].NormalImage);
  EXPECT_EQ("../menu/d_hot.png", config.jumpLinks[0].HotImage);
  EXPECT_EQ("STRING_DISCORD", config.jumpLinks[0].Tooltips);
  EXPECT_EQ("Forum_discord", config.jumpLinks[0].linkKey);
  EXPECT_EQ("Forum_youtube", config.jumpLinks[1].linkKey);
  EXPECT_EQ("", config.jumpLinks[1].Tooltips);
  EXPECT_EQ("FAQ", config.jumpLinks[2].linkKey);
  EXPECT_EQ("STRING_FAQ", config.jumpLinks[2].Tooltips);

  ASSERT_EQ(1u, config.overrideTexts.size());
  EXPECT_EQ(L"STRING_PLAY", config.overrideTexts[0].first);
  EXPECT_EQ(L"Spielen!", config.overrideTexts[0].second);
}

TEST(CommonConfig, FallsBackToEnglishPerSection) {
  CommonConfig config;
  ASSERT_TRUE(ParseCommonConfig(kConfig, "de", &config));
  // "de" has its own title and privacy link; the rest is the "en" entry.
  EXPECT_EQ(L"Tarnvale DE", config.titleTexts["title_main"]);
  EXPECT_EQ(0u, config.titleTexts.count("title_sub"));
  EXPECT_EQ("https://example.test/de/privacy", config.linkUrls["Privacy"]);
  EXPECT_EQ("https://example.test/service", config.linkUrls["Service"]);
  EXPECT_EQ(3u, config.jumpLinks.size());
  // The override texts are not per language.
  EXPECT_EQ(1u, config.overrideTexts.size());
}

TEST(CommonConfig, WithoutEitherLanguageTheSectionStandsIn) {
  CommonConfig config;
  ASSERT_TRUE(ParseCommonConfig(
      R"({"Privacy": "https://plain.test", "Titles": {"title_main": "Plain"}})", "fr", &config));
  EXPECT_EQ("https://plain.test", config.linkUrls["Privacy"]);
  EXPECT_EQ(L"Plain", config.titleTexts["title_main"]);
}

TEST(CommonConfig, SectionsOfTheWrongKindAreSkippedWithoutThrowing) {
  const char* texts[] = {
      R"({"OverwriteStrings": {"key": "a"}, "Titles": [1, 2], "Privacy": {"en": 5},
          "Forum": {"en": {"name": "x"}}, "FAQ": ["x"]})",
      R"({"Titles": {"en": "just text"}, "Forum": {"en": [1, "two", null, [3]]},
          "FAQ": {"NormalImage": 1, "HotImage": "h", "en": "u"}})",
      R"({"Titles": {"en": {"title_main": {"a": 1}, "title_sub": ["b"]}},
          "Forum": {"en": [{"name": 1, "NormalImage": "n", "HotImage": "h"}]}})",
      // Not UTF-8: a title is shown right or not at all.
      "{\"Titles\": {\"en\": {\"title_main\": \"bad \xff utf8\"}}}",
      R"(["Titles", "Forum"])",
      R"(7)",
  };
  for (const char* text : texts) {
    CommonConfig config;
    EXPECT_TRUE(ParseCommonConfig(text, "en", &config)) << text;
    EXPECT_TRUE(config.jumpLinks.empty()) << text;
    EXPECT_TRUE(config.titleTexts.empty()) << text;
    EXPECT_TRUE(config.overrideTexts.empty()) << text;
  }
}

// A list of a hundred thousand entries of which two are overrides holds
// room for the two, not for the entries skipped.
TEST(CommonConfig, SkippedOverridesHoldNoRoom) {
  std::string text = R"({"OverwriteStrings": [{"key": "A", "value": "a"})";
  for (int i = 0; i < 100000; ++i)
    text += i % 2 ? R"(,{"key": 1})" : ",0";
  text += R"(,{"key": "B", "value": "b"}]})";
  CommonConfig config;
  ASSERT_TRUE(ParseCommonConfig(text, "en", &config));
  ASSERT_EQ(2u, config.overrideTexts.size());
  EXPECT_EQ(L"B", config.overrideTexts[1].first);
  EXPECT_LE(config.overrideTexts.capacity(), 4u);
}

TEST(CommonConfig, TextThatDoesNotParseChangesNothing) {
  CommonConfig config;
  ASSERT_TRUE(ParseCommonConfig(kConfig, "en", &config));
  const std::string deep(100000, '[');
  for (const std::string& text : {std::string("{\"Titles\": "), std::string(""), deep}) {
    EXPECT_FALSE(ParseCommonConfig(text, "en", &config));
    EXPECT_EQ(L"Tarnvale", config.titleTexts["title_main"]);
    EXPECT_EQ(3u, config.jumpLinks.size());
  }
}

// Every text the file gives a window is bounded as a language text is, at
// 4,096 UTF-8 bytes: one byte more in any of them, in whichever language,
// refuses the whole file as one that does not parse, whatever the language
// shown; exactly the bound is taken.
TEST(CommonConfig, ATextOverTheLanguageTextBoundRefusesTheFile) {
  const std::string at_bound(ui::kMaxLanguageTextSize, 'x');
  // 2,049 characters of two UTF-8 bytes each: the bound is in UTF-8 bytes,
  // not in characters.
  std::string over_in_utf8;
  for (size_t i = 0; i < ui::kMaxLanguageTextSize / 2 + 1; ++i)
    over_in_utf8 += "\xC3\xA9";
  struct Case {
    const char* what;
    std::string text;
    bool taken;
  };
  const std::string over = at_bound + "x";
  auto override_text = [](const std::string& text) {
    return R"({"OverwriteStrings": [{"key": "STRING_GAME_TITLE", "value": ")" + text + R"("}]})";
  };
  auto title = [](const char* language, const char* name, const std::string& text) {
    return std::string(R"({"Titles": {")") + language + R"(": {")" + name + R"(": ")" + text +
           R"("}}})";
  };
  const Case cases[] = {
      {"an override of the bound", override_text(at_bound), true},
      {"an override a byte over", override_text(over), false},
      {"an override over in two-byte characters", override_text(over_in_utf8), false},
      {"an override of a megabyte", override_text(std::string(1 << 20, 'x')), false},
      {"a main title of the bound", title("en", "title_main", at_bound), true},
      {"a main title a byte over", title("en", "title_main", over), false},
      {"a German subtitle a byte over", title("de", "title_sub", over), false},
      {"a main title of a megabyte", title("en", "title_main", std::string(1 << 20, 'x')), false},
      {"a tooltip a byte over",
       R"({"Forum": {"fr": [{"name": "d", "NormalImage": "a.png", "HotImage": "b.png",
           "Tooltips": ")" + over + R"("}]}})",
       false},
      {"a help tooltip a byte over", R"({"FAQ": {"en": {"Tooltips": ")" + over + R"("}}})", false},
      // The reader finds a language's entry at any depth below its section.
      {"a main title a byte over, its language in an array of the section",
       R"({"Titles": {"a": [{"en": {"title_main": ")" + over + R"("}}]}})", false},
      {"a help tooltip a byte over, three levels down",
       R"({"FAQ": {"a": [{"b": [{"en": {"Tooltips": ")" + over + R"("}}]}]}})", false},
      // Not a text shown: a link.
      {"a link over the bound", R"({"Privacy": {"en": ")" + over + R"("}})", true},
  };
  for (const Case& c : cases) {
    CommonConfig config;
    ASSERT_TRUE(ParseCommonConfig(kConfig, "en", &config));
    EXPECT_EQ(c.taken, ParseCommonConfig(c.text, "en", &config)) << c.what;
    if (!c.taken) {
      // Refused, the previous configuration stands.
      EXPECT_EQ(L"Tarnvale", config.titleTexts["title_main"]) << c.what;
      EXPECT_EQ(3u, config.jumpLinks.size()) << c.what;
    }
  }
}

// The store hands the override texts to the language table, which keeps
// each only while the loaded language file defines its id and turns its
// escapes into line breaks at lookup, like the file's own texts.
TEST(LauncherStoreCommonConfig, OverrideTextsGoToTheLanguageTable) {
  ui::LanguageTable* table = ui::LanguageTable::GetInstance();
  table->LoadFromBytes(
      "STRING_PLAY=Play\nSTRING_BAD=Bad\nSTRING_LINES=One line\nSTRING_KEPT=Kept\n");
  LauncherStore store;
  ASSERT_TRUE(store.ApplyCommonConfig(R"({"OverwriteStrings": [
    {"key": "STRING_PLAY", "value": "Spielen!"},
    {"key": "STRING_BAD", "value": 3},
    {"key": "STRING_LINES", "value": "First\\nSecond"},
    {"key": "STRING_NOT_IN_FILE", "value": "Invented"},
    {"key": "STRING_KEPT"}
  ]})"));
  // The launcher core reads the same table, from either thread.
  LanguageText::SetSource([table](const std::wstring& id) { return table->GetText(id); });
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"STRING_PLAY", L"Spielen!"}, {L"STRING_BAD", L"Bad"},   {L"STRING_LINES", L"First\nSecond"},
      {L"STRING_NOT_IN_FILE", L""},  {L"STRING_KEPT", L"Kept"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.second, table->GetText(c.first)) << c.first;
    EXPECT_EQ(c.second, LanguageText::Get(c.first)) << c.first;
  }
  // Loading a language file forgets the overrides with the texts they
  // belonged to.
  table->LoadFromBytes("STRING_PLAY=Play\n");
  EXPECT_EQ(L"Play", LanguageText::Get(L"STRING_PLAY"));
  LanguageText::SetSource(nullptr);
  table->Clear();
}

TEST(LauncherStoreCommonConfig, AFailedReadKeepsThePreviousTitlesAndLinks) {
  ui::LanguageTable* table = ui::LanguageTable::GetInstance();
  table->LoadFromBytes("STRING_PLAY=Play\n");
  LauncherStore store;
  ASSERT_TRUE(store.ApplyCommonConfig(kConfig));
  EXPECT_EQ(L"Spielen!", table->GetText(L"STRING_PLAY"));

  // A language reload forgets the override texts; a failed read afterwards
  // keeps the titles and links of the last good one.
  table->LoadFromBytes("STRING_PLAY=Play\n");
  EXPECT_FALSE(store.ApplyCommonConfig("{broken"));
  EXPECT_EQ(L"Play", table->GetText(L"STRING_PLAY"));
  {
    pbase::AutoLock hold(store.lock);
    EXPECT_EQ(L"Tarnvale", store.titleTexts["title_main"]);
    EXPECT_EQ("https://discord.test/x", store.linkUrls["Forum_discord"]);
    EXPECT_EQ(3u, store.jumpLinks.size());
  }
  table->Clear();
}

std::string TitleConfig(const std::string& title) {
  return R"({"Titles": {"en": {"title_main": ")" + title + R"("}}})";
}

struct LoadCase {
  const char* label;
  // Files below the skin's resource root, in the archive and on disk.
  std::vector<std::pair<std::string, std::string>> in_archive;
  std::vector<std::pair<std::string, std::string>> on_disk;
  bool loaded;
  const wchar_t* title;  // after the read; "Before" is the earlier one
};

// The store reads the file through the framework: below the resource root,
// the underscore name before the plain one, each in the archive and then on
// disk. A read that fails keeps what the last one gave.
TEST(LauncherStoreCommonConfig, ReadsTheSkinsFileFromTheArchiveOrTheDisk) {
  const LoadCase cases[] = {
      {"both names in the archive: the underscore one wins",
       {{"common_config_.json", TitleConfig("Underscore")},
        {"common_config.json", TitleConfig("Plain")}},
       {},
       true,
       L"Underscore"},
      {"plain name in the archive",
       {{"common_config.json", TitleConfig("Plain")}},
       {},
       true,
       L"Plain"},
      {"no archive: the tree on disk",
       {},
       {{"common_config.json", TitleConfig("Disk")}},
       true,
       L"Disk"},
      {"missing from the archive: the disk",
       {{"other.json", "{}"}},
       {{"common_config.json", TitleConfig("Disk")}},
       true,
       L"Disk"},
      {"underscore name on disk before the plain one in the archive",
       {{"common_config.json", TitleConfig("Plain")}},
       {{"common_config_.json", TitleConfig("Underscore")}},
       true,
       L"Underscore"},
      {"the underscore file does not parse: the plain one is not read",
       {{"common_config_.json", "{broken"}, {"common_config.json", TitleConfig("Plain")}},
       {},
       false,
       L"Before"},
      {"neither name anywhere", {{"other.json", "{}"}}, {}, false, L"Before"},
      {"only in the folder above the theme",
       {{"../../common_config.json", TitleConfig("Up")}},
       {{"..\\..\\common_config.json", TitleConfig("Up")}},
       false,
       L"Before"},
  };
  ui::UiGlobals::SetResourcePath(L"resources\\themes\\default");
  for (const LoadCase& c : cases) {
    test::TempDir dir;
    std::vector<test::ZipMember> members;
    for (const auto& file : c.in_archive) {
      test::ZipMember member;
      member.name = "resources/themes/default/" + file.first;
      member.data = file.second;
      members.push_back(member);
    }
    std::string archive;
    if (!members.empty()) {
      archive = test::BuildZip(members);
      ui::UiGlobals::SetResourceZip(ui::OpenZipArchive(
          archive.data(), static_cast<uint32_t>(archive.size()), ui::kZipSourceMemory, ""));
      ASSERT_TRUE(ui::UiGlobals::HasResourceZip()) << c.label;
    }
    for (const auto& file : c.on_disk) {
      std::wstring name(file.first.begin(), file.first.end());
      dir.WriteFile(L"resources\\themes\\default\\" + name, file.second);
    }
    test::ScopedCurrentDirectory cwd(dir.path());
    LauncherStore store;
    ASSERT_TRUE(store.ApplyCommonConfig(TitleConfig("Before")));
    EXPECT_EQ(c.loaded, store.LoadCommonConfig()) << c.label;
    {
      pbase::AutoLock hold(store.lock);
      EXPECT_EQ(c.title, store.titleTexts["title_main"]) << c.label;
    }
    ui::UiGlobals::CloseResourceZip();
  }
}

// The shipped theme names the main window in every interface language: a
// language without its own titles would show the English subtitle.
TEST(ShippedCommonConfig, EveryLanguageHasItsOwnTitles) {
  std::ifstream file(std::filesystem::path(std::wstring(TVL_RESOURCES_DIR) +
                                           L"/themes/default/common_config.json"),
                     std::ios::binary);
  ASSERT_TRUE(file.is_open());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  CommonConfig english;
  ASSERT_TRUE(ParseCommonConfig(text, "en", &english));
  for (const char* code : kLanguageCodes) {
    CommonConfig config;
    ASSERT_TRUE(ParseCommonConfig(text, code, &config)) << code;
    EXPECT_FALSE(config.titleTexts["title_main"].empty()) << code;
    EXPECT_FALSE(config.titleTexts["title_sub"].empty()) << code;
    if (std::string(code) != "en") {
      EXPECT_NE(english.titleTexts["title_sub"], config.titleTexts["title_sub"]) << code;
    }
  }
}

TEST(LanguageText, ReadsTheInstalledSource) {
  LanguageText::SetSource([](const std::wstring& id) { return L"source:" + id; });
  EXPECT_EQ(L"source:STRING_A", LanguageText::Get(L"STRING_A"));
  LanguageText::SetSource(nullptr);
  EXPECT_EQ(L"", LanguageText::Get(L"STRING_A"));
}

}  // namespace
