// The skin's common configuration: per-language title texts, the privacy,
// service, forum and help links with their icons, and override texts for the
// language table. The skin archive carries it as JSON; a launcher update may
// replace the archive, so the text is read with the same care as any other
// outside input.
//
// ParseCommonConfig is a pure function of the text and the language; the
// store keeps the result (LauncherStore::ApplyCommonConfig) and hands copies to
// thread 0.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/content_items.h"

struct CommonConfig {
  // "title_main" and "title_sub".
  std::map<std::string, std::wstring> titleTexts;
  // "Privacy", "Service", "Forum_<name>", "FAQ" to a URL.
  std::map<std::string, std::string> linkUrls;
  // Forum links of the language in file order, then the help link.
  std::vector<JumpLinkInfo> jumpLinks;
  // Language text id and its override text, in file order (not per language).
  std::vector<std::pair<std::wstring, std::wstring>> overrideTexts;
};

// A configuration above this size is refused unread: the shipped one is a few
// KiB, and parsing costs many times its size in memory and time.
constexpr uint32_t kMaxCommonConfigSize = 1024 * 1024;

// The names the configuration is looked up under, below the skin's resource
// root: when the first is there, the second is not read at all.
extern const wchar_t* const kCommonConfigNames[2];

// Reads the configuration for `language` (falling back to "en" per section)
// into `config`, which is replaced as a whole. False, with `config` unchanged,
// when the text does not parse, or when a text it gives a window (an override
// text, a title, a link's tooltip, in any language) is longer than a language
// text may be (ui::kMaxLanguageTextSize UTF-8 bytes): such a file is as
// malformed as a language file holding one. Members of an unexpected kind are
// skipped.
bool ParseCommonConfig(const std::string& text, const std::string& language, CommonConfig* config);
