#include "ui/markup/markup_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/message_loop.h"
#include "ui/box/box.h"
#include "ui/box/child_box.h"
#include "ui/box/layout.h"
#include "ui/box/list_box.h"
#include "ui/box/list_container_element.h"
#include "ui/box/scrollable_box.h"
#include "ui/box/tab_box.h"
#include "ui/control/combo.h"
// Slider, circular progress, tile layout, virtual list, tree view
#include "ui/box/tile_layout.h"
#include "ui/box/tree_view.h"
#include "ui/box/virtual_list_box.h"
#include "ui/control/circle_progress.h"
#include "ui/control/slider.h"
#include "ui/control/control.h"
#include "ui/control/label.h"
#include "ui/control/option.h"
#include "ui/control/progress.h"
#include "ui/control/rich_edit.h"
#include "ui/control/scroll_bar.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/event_type.h"
#include "ui/core/language_table.h"
#include "ui/core/named_resources.h"
#include "ui/core/resource_path.h"
#include "ui/core/string_util.h"
#include "ui/core/window.h"
#include "ui/core/window_impl_base.h"
#include "ui/markup/layout_cache.h"

namespace ui {

namespace {

// Longest "source" or "count" value an Include is read with.
constexpr size_t kMaxIncludeValue = 499;

// Orders paths as the file system and the archive find them: ASCII case
// does not matter.
struct IgnoringCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return ::_wcsicmp(a.c_str(), b.c_str()) < 0;
  }
};

// What one build, with every include it expands, has used so far. The
// outermost build starts it afresh; the builders of its includes, and child
// boxes loading inside it, share it.
struct BuildState {
  // The layouts being built right now, outermost first: an Include of one
  // of them would never end. Kept as archive member names, so that other
  // spellings of the same path are recognised.
  std::vector<std::wstring> sources;
  // Builds under way: 1 for the outermost, one more per include level.
  int depth = 0;
  // Elements open inside each other right now, across every include.
  int nesting = 0;
  // Elements handled (a control made or not), includes expanded and skin
  // event bindings made: a window's budget, or `own` for a build that
  // belongs to no window.
  BuildBudget* budget = nullptr;
  BuildBudget own;
  bool over_budget = false;
  // The build loads a child box's file; the load reports its own failure.
  bool child_load = false;
  // The documents this build has included, parsed once each whatever the
  // spelling of their path; null for a layout that could not be loaded.
  std::map<std::wstring, std::unique_ptr<MarkupBuilder>, IgnoringCase> included;
  // Child boxes that met their window during the build, loaded after it.
  std::vector<std::pair<std::weak_ptr<pbase::WeakFlag>, ChildBox*>> later;
};

BuildState& State() {
  static BuildState state;
  return state;
}

// What the next outermost build spends from, set by ScopedBuildCharge.
struct PendingCharge {
  BuildBudget* budget = nullptr;
  bool child_load = false;
};

PendingCharge& Pending() {
  static PendingCharge pending;
  return pending;
}

std::wstring SourceKey(const std::wstring& path) {
  return ResourcePath::ToZipEntryName(ResourcePath::Normalize(path));
}

class ScopedBuild {
 public:
  explicit ScopedBuild(const std::wstring& path) : active_(!path.empty()) {
    BuildState& state = State();
    if (state.depth == 0) {
      state.nesting = 0;
      state.own = BuildBudget();
      state.budget = Pending().budget ? Pending().budget : &state.own;
      state.child_load = Pending().child_load;
      state.over_budget = false;
    }
    ++state.depth;
    if (active_)
      state.sources.push_back(SourceKey(path));
  }
  ~ScopedBuild() {
    BuildState& state = State();
    if (active_)
      state.sources.pop_back();
    if (--state.depth == 0)
      state.included.clear();
  }
  ScopedBuild(const ScopedBuild&) = delete;
  ScopedBuild& operator=(const ScopedBuild&) = delete;

  bool outermost() const { return State().depth == 1; }

 private:
  bool active_;
};

// One level of element nesting, counted across includes; a build that nests
// deeper than kMaxBuildNesting is over its budget.
class ScopedNesting {
 public:
  ScopedNesting() {
    if (++State().nesting > kMaxBuildNesting)
      State().over_budget = true;
  }
  ~ScopedNesting() { --State().nesting; }
  ScopedNesting(const ScopedNesting&) = delete;
  ScopedNesting& operator=(const ScopedNesting&) = delete;
};

// Keeps one skin event handler from running inside itself, and skin
// handlers in general from nesting deeper than kMaxSkinEventNesting: a
// handler's attribute list may fire events whose handlers fire events.
class SkinHandlerGuard {
 public:
  class Entry {
   public:
    explicit Entry(SkinHandlerGuard* guard)
        : guard_(guard), entered_(!guard->running_ && Nesting() < kMaxSkinEventNesting) {
      if (entered_) {
        guard_->running_ = true;
        ++Nesting();
      }
    }
    ~Entry() {
      if (entered_) {
        guard_->running_ = false;
        --Nesting();
      }
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    bool entered() const { return entered_; }

   private:
    SkinHandlerGuard* guard_;
    bool entered_;
  };

 private:
  // Skin handlers running right now, on the UI thread.
  static int& Nesting() {
    static int nesting = 0;
    return nesting;
  }
  bool running_ = false;
};

bool IsUnderWay(const std::wstring& path) {
  const std::wstring key = SourceKey(path);
  for (const std::wstring& active : State().sources) {
    if (::_wcsicmp(active.c_str(), key.c_str()) == 0)
      return true;
  }
  return false;
}

// The parsed layout an Include names, loaded on its first use in this build.
MarkupBuilder* IncludedLayout(const std::wstring& source) {
  auto& included = State().included;
  const std::wstring key = SourceKey(source);
  auto it = included.find(key);
  if (it == included.end()) {
    auto builder = std::make_unique<MarkupBuilder>();
    if (!builder->Load(source))
      builder.reset();
    it = included.emplace(key, std::move(builder)).first;
  }
  return it->second.get();
}

// The UTF-8 bytes of `text`, counted until they pass `bound`.
size_t Utf8LengthUpTo(const wchar_t* text, size_t bound) {
  size_t bytes = 0;
  for (const wchar_t* c = text; *c != L'\0' && bytes <= bound; ++c) {
    const uint32_t unit = static_cast<uint16_t>(*c);
    // A surrogate half is two of a pair's four bytes.
    bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : (unit >= 0xD800 && unit < 0xE000) ? 2 : 3;
  }
  return bytes;
}

bool IsTextAttribute(const wchar_t* name) {
  const size_t length = std::wcslen(name);
  return length >= 4 && ::_wcsicmp(name + length - 4, L"text") == 0;
}

// What of an element may carry a text besides its text attributes: an
// attribute list (any value of a Class, an Event's "applyattribute").
enum class TextCarriers { kTextsOnly, kEveryValue, kAppliedList };

bool CarriesText(const wchar_t* name, TextCarriers carriers) {
  switch (carriers) {
    case TextCarriers::kEveryValue:
      return true;
    case TextCarriers::kAppliedList:
      if (std::wcscmp(name, L"applyattribute") == 0)
        return true;
      break;
    case TextCarriers::kTextsOnly:
      break;
  }
  return IsTextAttribute(name);
}

// Whether `node` gives a text longer than a language text may be: the
// layout is then malformed.
bool HoldsOverlongText(MarkupNode node, TextCarriers carriers = TextCarriers::kTextsOnly) {
  const int count = node.GetAttributeCount();
  for (int i = 0; i < count; ++i) {
    if (CarriesText(node.GetAttributeName(i), carriers) &&
        Utf8LengthUpTo(node.GetAttributeValue(i), kMaxLanguageTextSize) > kMaxLanguageTextSize) {
      return true;
    }
  }
  return false;
}

bool IsResourceTag(const wchar_t* tag) {
  return std::wcscmp(tag, L"Image") == 0 || std::wcscmp(tag, L"Font") == 0 ||
         std::wcscmp(tag, L"Class") == 0 || std::wcscmp(tag, L"TextColor") == 0;
}

// Up to `count` comma-separated integers; the list stops at the end of the
// text and numbers it lacks stay 0.
std::vector<int32_t> ReadInts(const wchar_t* text, size_t count) {
  std::vector<int32_t> values(count, 0);
  const wchar_t* pos = text;
  for (size_t i = 0; i < count && pos && *pos; ++i) {
    wchar_t* end = nullptr;
    values[i] = static_cast<int32_t>(std::wcstol(pos, &end, 10));
    if (end == pos)
      break;
    pos = end;
    if (*pos == L',')
      ++pos;
  }
  return values;
}

Rect ReadRect(const wchar_t* text) {
  std::vector<int32_t> v = ReadInts(text, 4);
  return Rect(v[0], v[1], v[2], v[3]);
}

Rect ScaledRect(const Rect& rect) {
  RECT r = rect.ToRECT();
  DpiManager::GetInstance()->ScaleRect(&r);
  return Rect(r);
}

// A height from a skin's fraction, truncated. A hostile fraction (huge, NaN)
// must not reach a float-to-int conversion that is undefined out of range;
// no work area is taller than this bound anyway.
int32_t TruncatedHeight(double height) {
  constexpr double kBound = 1 << 24;
  if (!std::isfinite(height))
    return 0;
  return static_cast<int32_t>(std::max(-kBound, std::min(height, kBound)));
}

std::wstring Cut(const wchar_t* value) {
  std::wstring text(value);
  if (text.size() > kMaxIncludeValue)
    text.resize(kMaxIncludeValue);
  return text;
}

std::wstring FailureText(const std::wstring& source) {
  return L"Failed to load xml file " + source.substr(0, MAX_PATH - 1);
}

void BuildGlobalXml() {
  Window scratch;
  MarkupBuilder builder;
  Control* stray = builder.Create(L"global.xml", nullptr, &scratch);
  delete stray;
}

}  // namespace

std::wstring ClassAttributeList(MarkupNode node, std::wstring* name) {
  std::vector<std::pair<std::wstring, std::wstring>> attributes;
  const int count = node.GetAttributeCount();
  for (int i = 0; i < count; ++i)
    attributes.emplace_back(node.GetAttributeName(i), node.GetAttributeValue(i));
  return BuildClassAttributeList(attributes, name);
}

MarkupBuilder::MarkupBuilder() {
  document_.set_preserve_whitespace(true);
}

MarkupBuilder::~MarkupBuilder() = default;

void MarkupBuilder::InstallGlobalResourceLoader() {
  UiGlobals::SetGlobalResourceLoader(&BuildGlobalXml);
}

Control* MarkupBuilder::Create(const std::wstring& xml,
                               CreateControlCallback callback,
                               Window* window,
                               Control* parent,
                               Box* box) {
  if (!Load(xml))
    return nullptr;
  return Build(std::move(callback), window, parent, box);
}

bool MarkupBuilder::Load(const std::wstring& xml) {
  if (!xml.empty() && xml[0] == L'<') {
    if (!document_.LoadFromMemory(xml.c_str()))
      return false;
  } else {
    source_ = xml;
    // A name the skin may not open is not looked up in the archive either,
    // so a layout is refused alike from both sources.
    if (!UiGlobals::IsSkinFileAllowed(xml))
      return false;
    bool loaded = false;
    std::string bytes;
    if (UiGlobals::HasResourceZip() &&
        UiGlobals::ReadZipMember(UiGlobals::GetResourcePath() + xml, kMaxMarkupFileSize, &bytes)) {
      // Read as a file on disk is read, so a layout loads the same from the
      // archive and from the tree.
      if (!document_.LoadFromUtf8(bytes.data(), bytes.size()))
        return false;
      loaded = true;
    }
    if (!loaded && !document_.LoadFromFile(xml))
      return false;
  }
  return true;
}

Control* MarkupBuilder::Build(CreateControlCallback callback,
                              Window* window,
                              Control* parent,
                              Box* box) {
  callback_ = std::move(callback);
  failure_reported_ = false;
  MarkupNode root = document_.GetRoot();
  if (!root.IsValid())
    return nullptr;
  Control* built = nullptr;
  {
    ScopedBuild guard(source_);
    // Every build of a file spends its bytes, however often it is built.
    BuildBudget& budget = *State().budget;
    budget.markup_bytes += document_.source_size();
    if (budget.markup_bytes > kMaxMarkupBytesPerBuild)
      State().over_budget = true;
    built = BuildRoot(root, window, parent, box);
    if (guard.outermost() && State().over_budget) {
      // The skin cannot be built: a control of its own goes back unmade;
      // what went into the caller's box stays there, owned by it.
      if (!parent && !box) {
        delete built;
        built = nullptr;
      }
      if (!State().child_load)
        UiGlobals::ReportError(kSkinErrorCaption, FailureText(source_));
      failure_reported_ = true;
    }
  }
  if (State().depth == 0) {
    // The build's own controls are counted: the child boxes it met load now,
    // in the order they were met, those of a tree unmade staying unloaded.
    std::vector<std::pair<std::weak_ptr<pbase::WeakFlag>, ChildBox*>> later;
    later.swap(State().later);
    for (const auto& entry : later) {
      if (!entry.first.expired())
        entry.second->Init();
    }
  }
  return built;
}

Control* MarkupBuilder::BuildRoot(MarkupNode root, Window* window, Control* parent, Box* box) {
  const std::wstring root_name = root.GetName();
  if (window) {
    if (root_name == L"Global") {
      ApplyGlobalAttributes(root);
      ApplyGlobalResources(root);
    } else if (root_name == L"Window") {
      if (window->GetHWND())
        ApplyWindowAttributes(root, window);
      ApplyWindowClasses(root, window);
    }
  }
  for (MarkupNode child = root.GetChild(); child.IsValid(); child = child.GetSibling()) {
    if (IsResourceTag(child.GetName()))
      continue;
    if (HoldsOverlongText(child)) {
      State().over_budget = true;
      return nullptr;
    }
    if (box) {
      const int count = child.GetAttributeCount();
      for (int i = 0; i < count; ++i)
        box->SetAttribute(child.GetAttributeName(i), child.GetAttributeValue(i));
      ParseChildren(child, box, window);
      return box;
    }
    return ParseChildren(root, parent, window);
  }
  return nullptr;
}

Control* MarkupBuilder::ParseChildren(MarkupNode node, Control* parent, Window* window) {
  Control* first = nullptr;
  const ScopedNesting level;
  for (MarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
    BuildState& state = State();
    BuildBudget& budget = *state.budget;
    if (state.over_budget || ++budget.elements > kMaxElementsPerBuild) {
      state.over_budget = true;
      return first;
    }
    const std::wstring tag = child.GetName();
    if (IsResourceTag(tag.c_str()))
      continue;
    if (tag == L"Include") {
      int count = 1;
      std::wstring source;
      const int attributes = child.GetAttributeCount();
      for (int i = 0; i < attributes; ++i) {
        const std::wstring name = child.GetAttributeName(i);
        if (name == L"count")
          count =
              static_cast<int>(std::wcstol(Cut(child.GetAttributeValue(i)).c_str(), nullptr, 10));
        else if (name == L"source")
          source = Cut(child.GetAttributeValue(i));
      }
      // Deeper include levels and a layout including itself are left out;
      // includes past the build's budget make it a skin failure.
      if (source.empty() || state.depth > kMaxIncludeNesting || IsUnderWay(source))
        continue;
      count = std::max(0, std::min(count, kMaxIncludeCount));
      MarkupBuilder* included = count > 0 ? IncludedLayout(source) : nullptr;
      for (int i = 0; included != nullptr && i < count && !state.over_budget; ++i) {
        if (budget.includes >= kMaxIncludesPerBuild) {
          state.over_budget = true;
          break;
        }
        ++budget.includes;
        Control* built = included->Build(callback_, window, parent, nullptr);
        // Without a parent an included control has nowhere to go.
        if (!parent)
          delete built;
      }
      continue;
    }
    if (tag == L"Event" || tag == L"BubbledEvent") {
      if (HoldsOverlongText(child, TextCarriers::kAppliedList)) {
        state.over_budget = true;
        return first;
      }
      AttachXmlEvent(tag == L"BubbledEvent", child, parent);
      continue;
    }
    if (budget.controls >= kMaxControlsPerBuild || HoldsOverlongText(child)) {
      state.over_budget = true;
      return first;
    }

    Control* control = CreateControlByTag(tag);
    if (!control) {
      if (const CreateControlCallback& global = UiGlobals::GetCreateControlCallback())
        control = global(tag);
      if (!control && callback_)
        control = callback_(tag);
      if (!control)
        continue;
    }
    ++budget.controls;
    control->SetWindow(window);
    const int attributes = child.GetAttributeCount();
    for (int i = 0; i < attributes; ++i)
      control->SetAttribute(child.GetAttributeName(i), child.GetAttributeValue(i));
    if (child.GetChild().IsValid())
      ParseChildren(child, control, window);

    if (parent) {
      Box* box = dynamic_cast<Box*>(parent);
      if (!box) {
        delete control;
        return nullptr;
      }
      if (!box->Add(control)) {
        delete control;
        continue;
      }
    } else if (first) {
      // A second top-level control with no parent to own it.
      delete control;
      continue;
    }
    if (!first)
      first = control;
  }
  return first;
}

void MarkupBuilder::AttachXmlEvent(bool bubbled, MarkupNode node, Control* control) {
  if (!control)
    return;
  std::wstring types, receivers, apply;
  const int count = node.GetAttributeCount();
  for (int i = 0; i < count; ++i) {
    const std::wstring name = node.GetAttributeName(i);
    if (name == L"type")
      types = node.GetAttributeValue(i);
    else if (name == L"receiver")
      receivers = node.GetAttributeValue(i);
    else if (name == L"applyattribute")
      apply = node.GetAttributeValue(i);
  }
  Box* box = bubbled ? dynamic_cast<Box*>(control) : nullptr;
  if (bubbled && !box)
    return;
  const std::vector<std::wstring> receiver_names = StringUtil::Split(receivers, L" ");
  for (const std::wstring& type_name : StringUtil::Split(types, L" ")) {
    if (type_name.empty())
      continue;
    const EventType type = EventTypeFromName(type_name);
    for (const std::wstring& receiver : receiver_names) {
      if (receiver.empty())
        continue;
      if (++State().budget->bindings > kMaxEventBindingsPerBuild) {
        State().over_budget = true;
        return;
      }
      auto guarded = std::make_shared<SkinHandlerGuard>();
      auto handler = control->ToWeakCallback([control, receiver, apply, guarded](EventArgs* args) {
        // A handler whose list fires its own event again is not run inside
        // itself; the event goes on as if it had run.
        const SkinHandlerGuard::Entry entry(guarded.get());
        if (!entry.entered())
          return true;
        return control->OnApplyAttributeList(receiver, apply, args);
      });
      if (bubbled)
        box->AttachXmlBubbledEvent(type, handler);
      else
        control->AttachXmlEvent(type, handler);
    }
  }
}

void MarkupBuilder::ApplyGlobalAttributes(MarkupNode root) {
  const int count = root.GetAttributeCount();
  for (int i = 0; i < count; ++i) {
    const std::wstring name = root.GetAttributeName(i);
    const std::wstring value = root.GetAttributeValue(i);
    if (name == L"disabledfontcolor")
      UiGlobals::SetDefaultDisabledTextColor(value);
    else if (name == L"defaultfontcolor")
      UiGlobals::SetDefaultTextColor(value);
    else if (name == L"linkfontcolor" || name == L"linkhoverfontcolor" || name == L"selectedcolor")
      UiGlobals::GetTextColor(value);
  }
}

void MarkupBuilder::ApplyGlobalResources(MarkupNode root) {
  for (MarkupNode child = root.GetChild(); child.IsValid(); child = child.GetSibling()) {
    const std::wstring tag = child.GetName();
    const int count = child.GetAttributeCount();
    if (tag == L"Font") {
      std::wstring id, face;
      long size = 12;
      bool bold = false, underline = false, italic = false, is_default = false;
      for (int i = 0; i < count; ++i) {
        const std::wstring name = child.GetAttributeName(i);
        const std::wstring value = child.GetAttributeValue(i);
        if (name == L"id")
          id = value;
        else if (name == L"name")
          face = value;
        else if (name == L"size")
          size = std::wcstol(value.c_str(), nullptr, 10);
        else if (name == L"bold")
          bold = value == L"true";
        else if (name == L"underline")
          underline = value == L"true";
        else if (name == L"italic")
          italic = value == L"true";
        else if (name == L"default")
          is_default = value == L"true";
      }
      // A size past the bound makes the skin malformed, not a font of some
      // other size: the skin asked for what cannot be drawn.
      if (size < kMinFontSize || size > kMaxFontSize) {
        State().over_budget = true;
        continue;
      }
      if (!face.empty())
        UiGlobals::AddFont(id, face, static_cast<int>(size), bold, underline, italic, is_default);
    } else if (tag == L"Class") {
      if (HoldsOverlongText(child, TextCarriers::kEveryValue)) {
        State().over_budget = true;
        continue;
      }
      std::wstring name;
      std::wstring list = ClassAttributeList(child, &name);
      if (!name.empty())
        UiGlobals::AddClass(name, list);
    } else if (tag == L"TextColor") {
      std::wstring name, value;
      for (int i = 0; i < count; ++i) {
        const std::wstring key = child.GetAttributeName(i);
        if (key == L"name")
          name = child.GetAttributeValue(i);
        else if (key == L"value")
          value = child.GetAttributeValue(i);
      }
      // A colour without a value has nothing to register.
      uint32_t argb = 0;
      if (!name.empty() && ParseTextColorValue(value, &argb))
        UiGlobals::AddTextColor(name, argb);
    }
  }
}

void MarkupBuilder::ApplyWindowClasses(MarkupNode root, Window* window) {
  for (MarkupNode child = root.GetChild(); child.IsValid(); child = child.GetSibling()) {
    if (std::wcscmp(child.GetName(), L"Class") != 0)
      continue;
    if (HoldsOverlongText(child, TextCarriers::kEveryValue)) {
      State().over_budget = true;
      continue;
    }
    std::wstring name;
    std::wstring list = ClassAttributeList(child, &name);
    if (!name.empty())
      window->AddClass(name, list);
  }
}

void MarkupBuilder::ApplyWindowAttributes(MarkupNode root, Window* window) {
  DpiManager* dpi = DpiManager::GetInstance();
  const int count = root.GetAttributeCount();
  for (int i = 0; i < count; ++i) {
    const std::wstring name = root.GetAttributeName(i);
    const wchar_t* value = root.GetAttributeValue(i);
    const Rect padding = window->GetShadowCorner();
    if (name == L"size") {
      std::vector<int32_t> v = ReadInts(value, 2);
      window->SetInitialSize(v[0], v[1], true);
    } else if (name == L"edging") {
      window->SetEdging(ReadRect(value));
    } else if (name == L"expand") {
      std::vector<int32_t> v = ReadInts(value, 2);
      HWND owner = ::GetWindow(window->GetHWND(), GW_OWNER);
      while (owner && ::GetParent(owner))
        owner = ::GetParent(owner);
      Window* framework_owner = UiGlobals::FindWindowByHandle(owner);
      if (!framework_owner)
        continue;
      RECT rect = {};
      ::GetWindowRect(owner, &rect);
      const Rect theirs = framework_owner->GetShadowCorner();
      const int32_t width = rect.right - rect.left - theirs.left - theirs.right - v[0];
      const int32_t height = rect.bottom - rect.top - theirs.top - theirs.bottom - v[1];
      // SetInitialSize adds this window's own shadow padding.
      window->SetInitialSize(width, height, false);
    } else if (name == L"heightpercent") {
      const double percent = std::wcstod(value, nullptr);
      window->SetHeightPercent(percent);
      MONITORINFO monitor = {};
      monitor.cbSize = sizeof(monitor);
      ::GetMonitorInfoW(::MonitorFromWindow(window->GetHWND(), MONITOR_DEFAULTTOPRIMARY), &monitor);
      int32_t h = TruncatedHeight((monitor.rcWork.bottom - monitor.rcWork.top) * percent);
      const int32_t min_h = window->GetMinInfo().height;
      const int32_t max_h = window->GetMaxInfo().height;
      const int32_t pad_v = padding.top + padding.bottom;
      if (min_h != 0 && h < min_h - pad_v)
        h = min_h - pad_v;
      if (max_h != 0 && h > max_h - pad_v)
        h = max_h - pad_v;
      int32_t width = window->GetInitialSize().width - padding.left - padding.right;
      if (window->GetInitialSize().width == 0)
        width = 0;
      window->SetInitialSize(width, h, false);
    } else if (name == L"sizebox") {
      window->SetSizeBox(ReadRect(value));
    } else if (name == L"caption") {
      window->SetCaptionRect(ScaledRect(ReadRect(value)));
    } else if (name == L"textid") {
      const std::wstring text = LanguageTable::GetInstance()->GetText(value);
      ::SetWindowTextW(window->GetHWND(), text.c_str());
    } else if (name == L"roundcorner") {
      std::vector<int32_t> v = ReadInts(value, 2);
      window->SetRoundCorner(v[0], v[1]);
    } else if (name == L"mininfo" || name == L"maxinfo") {
      std::vector<int32_t> v = ReadInts(value, 2);
      int32_t cx = dpi->ScaleInt(v[0]);
      int32_t cy = dpi->ScaleInt(v[1]);
      if (window->IsShadowAttached()) {
        if (cx != 0)
          cx += padding.left + padding.right;
        if (cy != 0)
          cy += padding.top + padding.bottom;
      }
      if (name == L"mininfo")
        window->SetMinInfo(cx, cy);
      else
        window->SetMaxInfo(cx, cy);
    } else if (name == L"shadowattached") {
      window->SetShadowAttached(std::wcscmp(value, L"true") == 0);
    } else if (name == L"shadowimage") {
      window->SetShadowImage(value);
    } else if (name == L"shadowcorner") {
      window->SetShadowCorner(ReadRect(value));
    } else if (name == L"alphafixcorner" || name == L"custom_shadow") {
      window->SetAlphaFixCorner(ScaledRect(ReadRect(value)));
    }
  }
}

Control* MarkupBuilder::CreateControlByTag(const std::wstring& tag) {
  if (tag == L"Box")
    return new Box(new Layout());
  if (tag == L"HBox")
    return new HBox();
  if (tag == L"VBox")
    return new VBox();
  if (tag == L"Control")
    return new Control();
  // Tab box, child box, progress bar
  if (tag == L"TabBox")
    return new TabBox(new Layout());
  if (tag == L"HTabBox")
    return new TabBox(new HLayout());
  if (tag == L"VTabBox")
    return new TabBox(new VLayout());
  if (tag == L"ChildBox")
    return new ChildBox();
  if (tag == L"Progress")
    return new Progress();
  // Scroll bar and scrollable boxes
  if (tag == L"ScrollBar")
    return new ScrollBar();
  if (tag == L"ScrollableBox")
    return new ScrollableBox(new Layout());
  if (tag == L"VScrollableBox")
    return new VScrollableBox();
  if (tag == L"HScrollableBox")
    return new HScrollableBox();
  // The label family
  if (tag == L"Label")
    return new Label();
  if (tag == L"LabelBox")
    return new LabelBox();
  if (tag == L"Button")
    return new Button();
  if (tag == L"ButtonBox")
    return new ButtonBox();
  if (tag == L"CheckBox")
    return new CheckBox();
  if (tag == L"CheckBoxBox")
    return new CheckBoxBox();
  if (tag == L"Option")
    return new Option();
  if (tag == L"OptionBox")
    return new OptionBox();
  // List box and list elements ("TileListBox" with the tile layout below)
  if (tag == L"ListBox")
    return new ListBox(new Layout());
  if (tag == L"VListBox")
    return new ListBox(new VLayout());
  if (tag == L"HListBox")
    return new ListBox(new HLayout());
  if (tag == L"ListContainerElement")
    return new ListContainerElement();
  // Combo box
  if (tag == L"Combo")
    return new Combo();
  // Rich edit
  if (tag == L"RichEdit")
    return new RichEdit();
  // Slider, circular progress, tile layout, virtual list, tree view
  if (tag == L"Slider")
    return new Slider();
  if (tag == L"CircleProgress")
    return new CircleProgress();
  if (tag == L"TileBox")
    return new TileBox();
  if (tag == L"TileListBox")
    return new ListBox(new TileLayout());
  if (tag == L"VirtualListBox")
    return new VirtualListBox();
  if (tag == L"TreeView")
    return new TreeView();
  if (tag == L"TreeNode")
    return new TreeNode();
  return nullptr;
}

bool LoadChildBoxLater(ChildBox* box) {
  if (State().depth == 0)
    return false;
  State().later.emplace_back(box->GetWeakFlag(), box);
  return true;
}

ScopedBuildCharge::ScopedBuildCharge(BuildBudget* budget, bool child_load) {
  Pending().budget = budget;
  Pending().child_load = child_load;
}

ScopedBuildCharge::~ScopedBuildCharge() {
  Pending() = PendingCharge();
}

ChildLayoutLoad::ChildLayoutLoad(Window* window, const std::wstring& path)
    : window_(window), path_(path) {
  BuildState& state = State();
  nested_ = state.depth > 0;
  // Inside a build the load spends what that build spends from (for a
  // window's skin, the window's budget); on its own, the window's.
  budget_ = nested_ ? state.budget : (window ? &BudgetOf(window) : nullptr);
  if (!budget_)
    return;
  // A build already past its budget takes nothing more either.
  refused_ = budget_->child_loads_refused || (nested_ && state.over_budget);
  before_ = budget_->spent();
  if (!nested_) {
    state.over_budget = false;
    charge_ = std::make_unique<ScopedBuildCharge>(budget_, true);
  }
}

ChildLayoutLoad::~ChildLayoutLoad() = default;

bool ChildLayoutLoad::Overran() {
  charge_.reset();
  BuildState& state = State();
  if (!budget_ || !state.over_budget)
    return false;
  // The outer build goes on with what it had before this load.
  if (nested_)
    state.over_budget = false;
  budget_->GiveBack(before_);
  budget_->child_loads_refused = true;
  Report();
  return true;
}

void ChildLayoutLoad::Report() {
  const std::wstring text = FailureText(path_);
  // Said once the window's own work is done: a box shown in the middle of
  // making a window would hold the window back until it is answered. The
  // window's own modal loop, if it has one, says it.
  pbase::MessageLoop* loop = pbase::MessageLoop::current();
  if (loop && window_ && window_->GetHWND()) {
    loop->PostTask([text] { UiGlobals::ReportError(kSkinErrorCaption, text); });
    return;
  }
  UiGlobals::ReportError(kSkinErrorCaption, text);
}

}  // namespace ui
