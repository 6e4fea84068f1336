#include "ui/box/child_box.h"

#include <cwchar>
#include <vector>

#include "ui/core/resource_path.h"
#include "ui/core/ui_globals.h"
#include "ui/markup/layout_cache.h"

namespace ui {

namespace {

// The files the child boxes on the stack are loading, outermost first. A
// file is "being loaded" from the build through the Add that binds (and so
// initialises) the child boxes inside it.
std::vector<std::wstring>& FilesUnderWay() {
  static std::vector<std::wstring> files;
  return files;
}

bool IsUnderWay(const std::wstring& file) {
  for (const std::wstring& loading : FilesUnderWay()) {
    if (::_wcsicmp(loading.c_str(), file.c_str()) == 0)
      return true;
  }
  return false;
}

class ScopedLoad {
 public:
  explicit ScopedLoad(const std::wstring& file) { FilesUnderWay().push_back(file); }
  ~ScopedLoad() { FilesUnderWay().pop_back(); }
  ScopedLoad(const ScopedLoad&) = delete;
  ScopedLoad& operator=(const ScopedLoad&) = delete;
};

}  // namespace

void ChildBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"xmlfile")
    xml_file_ = value;
  else
    Box::SetAttribute(name, value);
}

void ChildBox::Init() {
  if (xml_file_.empty() || loaded_ || LoadChildBoxLater(this))
    return;
  loaded_ = true;
  const std::wstring file = ResourcePath::Normalize(xml_file_);
  if (IsUnderWay(file) || FilesUnderWay().size() >= static_cast<size_t>(kMaxChildBoxDepth))
    return;
  ScopedLoad loading(file);
  if (Box* content = CreateChildBoxContent(xml_file_, GetWindow())) {
    if (!Add(content))
      delete content;
  } else {
    RemoveAll();
  }
}

}  // namespace ui
