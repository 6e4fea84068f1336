// Builds a control tree from a skin XML layout: the root element's window
// or global settings, the resource sections (fonts, colours, style
// classes), one control per element (a fixed table of framework tags, then
// the create-control callbacks), every attribute set in document order,
// Include elements expanded and Event / BubbledEvent elements bound.
//
// Recursion and size are bounded (skin_limits.h): an Include of a layout
// that is already being built further up (in any spelling of its path) or
// nested past kMaxIncludeNesting is skipped, an include count is clamped to
// 0..1000, and one build parses each included file once, whatever the case
// of its name. A build that would expand more than kMaxIncludesPerBuild
// includes, make more than kMaxControlsPerBuild controls, handle more than
// kMaxElementsPerBuild elements, bind more than kMaxEventBindingsPerBuild
// skin handlers or nest elements deeper than kMaxBuildNesting across its
// includes is a skin failure: it stops, is reported through
// UiGlobals::ReportError, and a control of its own is not returned. The
// handlers it binds never run inside themselves and nest at most
// kMaxSkinEventNesting deep.
// Controls a layout declares beside its first top-level control, when they
// have no parent to go to, are destroyed rather than leaked.
//
// A builder owns its parsed document (so a cached builder builds again
// without parsing) and its callback; the controls it makes belong to their
// parents or, for the returned control, to the caller. Thread 0 only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/markup/markup_document.h"
#include "ui/core/skin_limits.h"
#include "ui/core/ui_globals.h"

namespace ui {

class Box;
class Control;
class Window;

class MarkupBuilder {
 public:
  MarkupBuilder();
  ~MarkupBuilder();
  MarkupBuilder(const MarkupBuilder&) = delete;
  MarkupBuilder& operator=(const MarkupBuilder&) = delete;

  // `xml` is layout text when it starts with '<', else a path (skin archive
  // first, then the disk, below the resource root). Null when it cannot be
  // loaded or describes no control.
  Control* Create(const std::wstring& xml,
                  CreateControlCallback callback,
                  Window* window,
                  Control* parent = nullptr,
                  Box* box = nullptr);
  // Builds again from the parsed document.
  Control* Build(CreateControlCallback callback,
                 Window* window,
                 Control* parent = nullptr,
                 Box* box = nullptr);
  // Parses `xml` (as Create reads it) without building; false when it cannot
  // be loaded.
  bool Load(const std::wstring& xml);
  // True when the last build was a skin failure it reported itself.
  bool failure_reported() const { return failure_reported_; }

  // A new framework control for `tag`, or null for a tag it does not know.
  static Control* CreateControlByTag(const std::wstring& tag);

  // Installs the loader of "global.xml" into the globals.
  static void InstallGlobalResourceLoader();

  MarkupDocument& document() { return document_; }

 private:
  Control* BuildRoot(MarkupNode root, Window* window, Control* parent, Box* box);
  Control* ParseChildren(MarkupNode node, Control* parent, Window* window);
  void AttachXmlEvent(bool bubbled, MarkupNode node, Control* control);
  void ApplyWindowAttributes(MarkupNode root, Window* window);
  void ApplyGlobalAttributes(MarkupNode root);
  void ApplyGlobalResources(MarkupNode root);
  void ApplyWindowClasses(MarkupNode root, Window* window);

  MarkupDocument document_;
  CreateControlCallback callback_;
  // The path this builder loaded, for recognising an include of itself.
  std::wstring source_;
  bool failure_reported_ = false;
};

// The attribute list of a Class element ("name" names it; "value" is taken
// as it is; "_value" and any other attribute become name="value").
std::wstring ClassAttributeList(MarkupNode node, std::wstring* name);

}  // namespace ui
