// A box whose content comes from another skin file: "xmlfile" names a
// layout, and when the child box is first initialised (bound to a parent)
// that layout is built into a new box and added as its child, so one skin
// file can place a shared piece of another where an element stands. The
// parsed layout is cached per path (CreateChildBoxContent, ui/markup/layout_cache.h):
// several child boxes of one file parse it once and get their own controls.
// What a load builds is spent from its window's one element budget
// (build_budget.h), whenever it happens: child boxes loading child boxes
// cannot multiply it, and a load past it is undone and ends the window's
// loads, the rest of the window kept.
//
// Tag "ChildBox" (base layout). Skin attributes: "xmlfile" (skin-relative
// path), then Box's. Raises no events of its own.
//
// A file that cannot be built (missing, garbled, no box at its top) leaves
// the child box empty. Recursion is bounded: a child box whose file is
// already being loaded by an enclosing child box stays empty, and child
// boxes nest at most kMaxChildBoxDepth deep. The built box is owned like any
// child. Thread 0 only.
#pragma once

#include <string>

#include "ui/box/box.h"

namespace ui {

// Deepest chain of child boxes loading one another's files.
constexpr int kMaxChildBoxDepth = 32;

class ChildBox : public Box {
 public:
  ChildBox() = default;

  void Init() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

  const std::wstring& GetChildLayoutXml() const { return xml_file_; }
  void SetChildLayoutXml(const std::wstring& path) { xml_file_ = path; }

 private:
  std::wstring xml_file_;
  // The file was loaded (or refused) once; later bindings with init (a
  // window attaching the tree again) must not add a second copy.
  bool loaded_ = false;
};

}  // namespace ui
