/*
 * Pure string rules that turn what a skin writes into a font face, a colour number or an attribute
 * list; results depend on the arguments alone, so callers supply the probe outcomes and the
 * fallback face.
 */
#include "ui/core/named_resources.h"

#include <stdlib.h>

namespace ui {

std::wstring FallbackFontFace(bool windows6_or_later) {
  return windows6_or_later ? L"\x5FAE\x8F6F\x96C5\x9ED1" : L"Arial";
}

std::wstring ResolveFontFace(const std::wstring& face,
                             bool bold,
                             bool italic,
                             const FontAliasFaces& system_faces,
                             const FontAliasFaces& button_faces,
                             const std::wstring& fallback) {
  const FontAliasFaces* alias = nullptr;
  if (face == L"system")
    alias = &system_faces;
  else if (face == L"button")
    alias = &button_faces;
  else
    return face;
  // Bold wins over italic.
  const int which = bold ? 1 : italic ? 2 : 0;
  // Only the chosen style's flag counts: bold with an unusable bold face gives the fallback, even
  // if the regular face is usable.
  return alias->usable[which] ? alias->faces[which] : fallback;
}

bool ParseTextColorValue(const std::wstring& value, uint32_t* argb) {
  // Keeps the skip of the first character inside the string. "#FF0000" reads as 0x00FF0000, so six
  // digits leave alpha at zero.
  if (value.empty())
    return false;
  *argb = static_cast<uint32_t>(wcstoul(value.c_str() + 1, nullptr, 16));
  return true;
}

std::wstring BuildClassAttributeList(
    const std::vector<std::pair<std::wstring, std::wstring>>& attributes,
    std::wstring* name) {
  name->clear();
  std::wstring list;
  for (const auto& attribute : attributes) {
    if (attribute.first == L"name") {
      *name = attribute.second;
    } else if (attribute.first == L"value") {
      // Already written as attributes, so no blank or quotes are added.
      list += attribute.second;
    } else if (attribute.first == L"_value") {
      list += L" value=\"" + attribute.second + L"\"";
    } else {
      list += L" " + attribute.first + L"=\"" + attribute.second + L"\"";
    }
  }
  // Appended attributes start with a blank; a list of nothing but blanks comes back empty.
  size_t start = 0;
  while (start < list.size() && (list[start] == L' ' || list[start] <= 0x1D))
    ++start;
  return list.substr(start);
}

}  // namespace ui
