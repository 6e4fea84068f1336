/*
 * Keeps one replaceable text source behind a lock; a lookup copies it out, then calls the copy.
 */
#include "app/language_text.h"

#include <utility>

#include "base/critical_section.h"

namespace LanguageText {
namespace {

struct Texts {
  pbase::CriticalSection lock;
  Source source;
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
    // The copy keeps this callable alive even if SetSource replaces the stored one during the
    // call.
    source = texts.source;
  }
  return source ? source(id) : std::wstring();
}

}  // namespace LanguageText
