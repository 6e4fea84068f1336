#include "app/language_text.h"

#include <map>
#include <utility>

#include "base/critical_section.h"

namespace LanguageText {
namespace {

struct Texts {
  pbase::CriticalSection lock;
  Source source;
  std::map<std::wstring, std::wstring> overrides;
};

Texts& GetTexts() {
  static Texts* texts = new Texts;  // never destroyed: read until the very end
  return *texts;
}

}  // namespace

void SetSource(Source source) {
  Texts& texts = GetTexts();
  pbase::AutoLock hold(texts.lock);
  texts.source = std::move(source);
}

std::wstring Get(const std::wstring& id) {
  Texts& texts = GetTexts();
  Source source;
  {
    pbase::AutoLock hold(texts.lock);
    auto found = texts.overrides.find(id);
    if (found != texts.overrides.end())
      return found->second;
    source = texts.source;
  }
  return source ? source(id) : std::wstring();
}

void SetOverride(const std::wstring& id, const std::wstring& text) {
  Texts& texts = GetTexts();
  pbase::AutoLock hold(texts.lock);
  texts.overrides[id] = text;
}

void ClearOverrides() {
  Texts& texts = GetTexts();
  pbase::AutoLock hold(texts.lock);
  texts.overrides.clear();
}

}  // namespace LanguageText
