#include "app/data/utf8_convert.h"

#include "app/util/utf8_path.h"

namespace TextConvert {

// Texts and paths follow one rule, so a name read from a reply converts the
// same way as the path made from it.
bool Utf8ToWide(const std::string& utf8, std::wstring* wide) {
  return FileUtil::Utf8ToWidePath(utf8, wide);
}

bool WideToUtf8(const std::wstring& wide, std::string* utf8) {
  return FileUtil::WideToUtf8Path(wide, utf8);
}

}  // namespace TextConvert
