#include "app/common_config.h"

#include <json/json.h>

#include <cstring>
#include <utility>

#include "app/data/utf8_convert.h"
#include "app/launcher_store.h"
#include "app/util/json_util.h"
#include "ui/core/language_table.h"
#include "ui/core/skin_limits.h"
#include "ui/core/ui_globals.h"

namespace {

constexpr char kFallbackLanguage[] = "en";

// A direct member of an object; null for absent members and non-objects (the
// library would throw on a member access to an array or a scalar).
const Json::Value* Member(const Json::Value& object, const char* name) {
  if (!object.isObject())
    return nullptr;
  const Json::Value* found = object.find(name, name + strlen(name));
  return found && !found->isNull() ? found : nullptr;
}

// The member's text when it is a string, else empty.
std::string TextOf(const Json::Value& object, const char* name) {
  const Json::Value* value = Member(object, name);
  return value && value->isString() ? value->asString() : std::string();
}

// The entry of `language` in a section found anywhere the directory search
// reaches, falling back to "en" and then to the section itself. False when
// the root has no such section.
bool FindLanguageEntry(const Json::Value& root,
                       const char* section_name,
                       const std::string& language,
                       Json::Value* section,
                       Json::Value* entry) {
  if (!JsonUtil::FindKey(root, section_name, section))
    return false;
  if (!JsonUtil::FindKey(*section, language, entry) &&
      !JsonUtil::FindKey(*section, kFallbackLanguage, entry)) {
    *entry = *section;
  }
  return true;
}

// The texts a section gives a window, by member name (one or two).
struct ShownTexts {
  const char* section;
  const char* names[2];
};
const ShownTexts kShownTexts[] = {
    {"OverwriteStrings", {"value", nullptr}},
    {"Titles", {"title_main", "title_sub"}},
    {"Forum", {"Tooltips", nullptr}},
    {"FAQ", {"Tooltips", nullptr}},
};

// Whether the members `texts.names` of `value` (an object) and of every
// object below it, in objects and arrays at any depth, are no texts or texts
// within the bound of a language text. The reader finds a language's entry
// wherever the directory search reaches below the section, so every level
// is checked (the parser bounds the nesting, the file's bound the work). A
// section is checked for every language it holds, not only the one shown
// now, so the file is taken or refused whatever the language.
bool ShownTextsWithinBound(const Json::Value& value, const ShownTexts& texts) {
  if (value.isObject()) {
    for (const char* name : texts.names) {
      const Json::Value* text = name ? Member(value, name) : nullptr;
      const char* begin = nullptr;
      const char* end = nullptr;
      if (text && text->isString() && text->getString(&begin, &end) &&
          static_cast<size_t>(end - begin) > ui::kMaxLanguageTextSize) {
        return false;
      }
    }
  }
  if (!value.isObject() && !value.isArray())
    return true;
  for (const Json::Value& inner : value) {
    if (!ShownTextsWithinBound(inner, texts))
      return false;
  }
  return true;
}

// Whether every text the file gives a window is within the bound of a
// language text: the override texts, the titles and the links' tooltips.
bool TextsWithinBound(const Json::Value& root) {
  for (const ShownTexts& texts : kShownTexts) {
    const Json::Value* section = JsonUtil::FindKeyIn(root, texts.section);
    if (section && !ShownTextsWithinBound(*section, texts))
      return false;
  }
  return true;
}

void ReadOverrideTexts(const Json::Value& root, CommonConfig* config) {
  const Json::Value* list = JsonUtil::FindKeyIn(root, "OverwriteStrings");
  // No room is reserved by the list's length: entries that are skipped
  // (no key, no text, not UTF-8) would hold room too, some 64 bytes for each
  // of the half a million a file of the allowed size can list.
  if (!list || !list->isArray())
    return;
  for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
    const Json::Value* key = Member((*list)[i], "key");
    const Json::Value* value = Member((*list)[i], "value");
    if (!key || !value || !key->isString() || !value->isString())
      continue;
    std::wstring wide_key, wide_value;
    if (TextConvert::Utf8ToWide(key->asString(), &wide_key) &&
        TextConvert::Utf8ToWide(value->asString(), &wide_value)) {
      config->overrideTexts.emplace_back(std::move(wide_key), std::move(wide_value));
    }
  }
}

void ReadTitles(const Json::Value& root, const std::string& language, CommonConfig* config) {
  Json::Value section, entry;
  if (!FindLanguageEntry(root, "Titles", language, &section, &entry))
    return;
  for (const char* name : {"title_main", "title_sub"}) {
    const Json::Value* value = Member(entry, name);
    std::wstring text;
    if (value && value->isString() && TextConvert::Utf8ToWide(value->asString(), &text))
      config->titleTexts[name] = text;
  }
}

void ReadPlainLink(const Json::Value& root,
                   const char* name,
                   const std::string& language,
                   CommonConfig* config) {
  Json::Value section, entry;
  if (FindLanguageEntry(root, name, language, &section, &entry) && entry.isString())
    config->linkUrls[name] = entry.asString();
}

void ReadForumLinks(const Json::Value& root, const std::string& language, CommonConfig* config) {
  Json::Value section, entry;
  if (!FindLanguageEntry(root, "Forum", language, &section, &entry) || !entry.isArray())
    return;
  for (Json::ArrayIndex i = 0; i < entry.size(); ++i) {
    const Json::Value& link = entry[i];
    const std::string name = TextOf(link, "name");
    JumpLinkInfo info{TextOf(link, "NormalImage"), TextOf(link, "HotImage"),
                      TextOf(link, "Tooltips"), "Forum_" + name};
    if (name.empty() || info.NormalImage.empty() || info.HotImage.empty())
      continue;
    config->linkUrls[info.linkKey] = TextOf(link, "url");
    config->jumpLinks.push_back(info);
  }
}

void ReadHelpLink(const Json::Value& root, const std::string& language, CommonConfig* config) {
  Json::Value section, entry;
  if (!FindLanguageEntry(root, "FAQ", language, &section, &entry))
    return;
  JumpLinkInfo info{TextOf(section, "NormalImage"), TextOf(section, "HotImage"),
                    TextOf(entry, "Tooltips"), "FAQ"};
  if (info.NormalImage.empty() || info.HotImage.empty())
    return;
  config->linkUrls[info.linkKey] = TextOf(entry, "url");
  config->jumpLinks.push_back(info);
}

}  // namespace

// Looked up in the archive first, then on disk.
const wchar_t* const kCommonConfigNames[2] = {L"common_config_.json", L"common_config.json"};

bool ParseCommonConfig(const std::string& text, const std::string& language, CommonConfig* config) {
  Json::Value root;
  if (!JsonUtil::Parse(text, &root, nullptr) || !TextsWithinBound(root))
    return false;
  CommonConfig read;
  ReadOverrideTexts(root, &read);
  ReadTitles(root, language, &read);
  ReadPlainLink(root, "Privacy", language, &read);
  ReadPlainLink(root, "Service", language, &read);
  ReadForumLinks(root, language, &read);
  ReadHelpLink(root, language, &read);
  *config = std::move(read);
  return true;
}

bool LauncherStore::ApplyCommonConfig(const std::string& text) {
  CommonConfig config;
  if (!ParseCommonConfig(text, GetEnvConfig().language, &config))
    return false;
  // The table keeps an override only while its language file defines the
  // id, and drops all of them with the next load of a language file.
  ui::LanguageTable::GetInstance()->SetOverrides(config.overrideTexts);
  pbase::AutoLock hold(lock);
  titleTexts = std::move(config.titleTexts);
  linkUrls = std::move(config.linkUrls);
  jumpLinks = std::move(config.jumpLinks);
  return true;
}

bool LauncherStore::LoadCommonConfig() {
  std::string text;
  for (const wchar_t* name : kCommonConfigNames) {
    if (ui::UiGlobals::ReadResourceFile(name, &text, kMaxCommonConfigSize))
      return ApplyCommonConfig(text);
  }
  return false;
}
