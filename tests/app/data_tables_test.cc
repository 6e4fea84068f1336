/*
 * Guards tables whose entries belong together by index, and the registry that holds version maps
 * under fixed keys. The language and font checks catch a row that was inserted or moved in one
 * table but not in its partners. The registry checks show that bulk operations touch their own
 * keys and leave foreign ones alone.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/data/language_tables.h"
#include "app/data/version_map_registry.h"

namespace {

TEST(LanguageTables, CodesAndNamesByIndex) {
  EXPECT_STREQ("en", kLanguageCodes[0]);
  EXPECT_STREQ("pt_BR", kLanguageCodes[12]);
  EXPECT_STREQ("STRING_LANG_PORTGUESE", kLanguageNameIds[12]);
  EXPECT_STREQ("ms", kLanguageCodes[17]);
  EXPECT_STREQ("STRING_LANG_MALAY", kLanguageNameIds[17]);
  // A set drops duplicates, so a size of 18 means eighteen different codes.
  std::set<std::string> codes(kLanguageCodes, kLanguageCodes + kLanguageCount);
  EXPECT_EQ(18u, codes.size());
}

TEST(LanguageTables, OutOfRangeTypesFallBackToEnglish) {
  EXPECT_STREQ("ja", LanguageCodeOf(2));
  EXPECT_STREQ("ms", LanguageCodeOf(17));
  // 17 is the last valid index, so 18 is the first one past the end; the extremes cover both
  // signs.
  for (int32_t type : {-1, 18, 25, INT32_MIN, INT32_MAX})
    EXPECT_STREQ("en", LanguageCodeOf(type)) << type;
}

TEST(FontTables, SameIndexInAllThree) {
  EXPECT_STREQ(L"Loma Bold", kFontFaceNames[1]);
  EXPECT_STREQ(L"Loma Bold (TrueType)", kFontRegistryNames[1]);
  EXPECT_STREQ(L"LomaB.ttf", kFontFileNames[1]);
  EXPECT_STREQ(L"Tarnvale Sans CN Regular", kFontFaceNames[2]);
  EXPECT_STREQ(L"Tarnvale Sans CN Bold (TrueType)", kFontRegistryNames[3]);
  EXPECT_STREQ(L"SourceHanSansCNBold.ttf", kFontFileNames[3]);
  // Windows lists TrueType fonts in its registry under the face name plus this suffix, so the two
  // tables must agree exactly.
  for (int i = 0; i < kFontCount; ++i)
    EXPECT_EQ(std::wstring(kFontFaceNames[i]) + L" (TrueType)", kFontRegistryNames[i]);
}

TEST(VersionMapRegistry, ResetAndEraseTouchOnlyTheTwelveKeys) {
  VersionMapRegistry registry;
  registry["other"]["x"] = {std::string(32, 'a'), 1};
  registry[VersionMapKey::kLocalGame]["x"] = {std::string(32, 'b'), 2};
  VersionMapUtil::ResetAllVersionMaps(&registry);
  // Twelve fixed keys plus "other": the reset creates keys that were missing and does more than
  // clear existing ones.
  EXPECT_EQ(13u, registry.size());
  EXPECT_TRUE(registry[VersionMapKey::kLocalGame].empty());
  // Hands back a reference into the registry, which is why the entry added through map shows up
  // there.
  VersionMap& map = VersionMapUtil::ResetVersionMap(&registry, "_new_");
  map["y"] = {std::string(32, 'c'), 3};
  EXPECT_EQ(1u, registry["_new_"].size());
  VersionMapUtil::ResetVersionMap(&registry, "_new_");
  EXPECT_TRUE(registry["_new_"].empty());
  VersionMapUtil::EraseAllVersionMaps(&registry);
  // What remains is "other" and "_new_", neither of which is one of the fixed keys.
  EXPECT_EQ(2u, registry.size());
  EXPECT_EQ(1u, registry["other"].size());
}

TEST(VersionMapRegistry, LauncherMapsTakeDottedVersions) {
  using VersionUtil::VersionForm;
  int launcher = 0;
  for (const char* key : VersionMapKey::kAll)
    launcher += VersionMapUtil::FormOfKey(key) == VersionForm::kLauncher;
  // The comparison adds 1 for each match, so four keys hold launcher maps and the rest use the
  // game's form.
  EXPECT_EQ(4, launcher);
  EXPECT_EQ(VersionForm::kLauncher, VersionMapUtil::FormOfKey(VersionMapKey::kRemoteLauncher));
  EXPECT_EQ(VersionForm::kGame, VersionMapUtil::FormOfKey(VersionMapKey::kRemotePreDownload));
}

}  // namespace
