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
// includes, build from more than kMaxMarkupBytesPerBuild bytes of markup
// (each file counted every time it is built), give a control a text longer
// than kMaxLanguageTextSize, or register a font outside kMinFontSize..
// kMaxFontSize is a skin failure: it stops, is reported through
// UiGlobals::ReportError, and a control of its own is not returned. The
// handlers it binds never run inside themselves and nest at most
// kMaxSkinEventNesting deep. The counts are one budget per window: a
// window's own skin and every child box loaded into it spend from
// BudgetOf(window) (build_budget.h); a build that belongs to no window counts for
// itself.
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
#include "ui/core/build_budget.h"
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

// While it lives, the next build that is not inside another one spends from
// `budget` (a window's) instead of a budget of its own; `child_load` says
// the build loads a child box's file, whose failure ChildLayoutLoad reports.
class ScopedBuildCharge {
 public:
  explicit ScopedBuildCharge(BuildBudget* budget, bool child_load = false);
  ~ScopedBuildCharge();
  ScopedBuildCharge(const ScopedBuildCharge&) = delete;
  ScopedBuildCharge& operator=(const ScopedBuildCharge&) = delete;
};

// One child box's load of `path` into `window`, around the build that makes
// its content: the build spends from the window's budget (or, inside
// another build, from that build's). A load past the budget is undone:
// Overran() gives back what it spent, makes the window refuse further
// loads, reports the skin failure once (after the current message when a
// loop runs, so the window is made first) and says the caller must delete
// what the build returned.
class ChildLayoutLoad {
 public:
  ChildLayoutLoad(Window* window, const std::wstring& path);
  ~ChildLayoutLoad();
  ChildLayoutLoad(const ChildLayoutLoad&) = delete;
  ChildLayoutLoad& operator=(const ChildLayoutLoad&) = delete;

  // The window's budget was passed by an earlier load: build nothing.
  bool refused() const { return refused_; }
  // After the build: true when it passed the budget and was undone.
  bool Overran();

 private:
  void Report();

  Window* window_;
  std::wstring path_;
  BuildBudget* budget_ = nullptr;
  BuildBudget::Spent before_{};
  bool nested_ = false;
  bool refused_ = false;
  std::unique_ptr<ScopedBuildCharge> charge_;
};

// The attribute list of a Class element ("name" names it; "value" is taken
// as it is; "_value" and any other attribute become name="value").
std::wstring ClassAttributeList(MarkupNode node, std::wstring* name);

}  // namespace ui
