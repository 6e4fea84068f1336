// Skin attributes of a control, style classes and attribute lists.
//
// Values: a bool is true only for the exact text "true"; numbers read as 0
// when malformed; a list of numbers stops at the end of the text and leaves
// the missing ones 0; pixel values are DPI-scaled when read. Unknown names
// and values are ignored: skins get no error from a control. Classes naming
// classes are followed at most kMaxClassDepth deep, never round a cycle, and
// one class attribute applies at most kMaxClassApplications classes.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <utility>

#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/image_descriptor.h"
#include "ui/core/image_info.h"
#include "ui/core/skin_limits.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"

namespace ui {
namespace {

bool ReadBool(const std::wstring& value) {
  return value == L"true";
}

// A decimal integer with leading blanks and a sign; 0 when there is none,
// clamped to 32 bits.
int32_t ReadInt(const std::wstring& value) {
  const wchar_t* text = value.c_str();
  wchar_t* end = nullptr;
  // Parsing stops at the first character that is not a digit, so "12px" gives 12. The wide type
  // lets "3000000000" be read in full and then clamped to 2147483647 instead of wrapping to a
  // negative number.
  long long number = std::wcstoll(text, &end, 10);
  if (number > INT32_MAX)
    number = INT32_MAX;
  if (number < INT32_MIN)
    number = INT32_MIN;
  return static_cast<int32_t>(number);
}

// The two words become marker values, not pixels, so a caller has to tell them apart from real
// sizes before doing arithmetic on the result.
int32_t ReadSize(const std::wstring& value) {
  if (value == L"stretch")
    return kSizeStretch;
  if (value == L"auto")
    return kSizeAuto;
  return ReadInt(value);
}

// Two numbers the way ParseFourInts reads four.
Size ReadPair(const std::wstring& value) {
  // Only the first two of the four numbers are used: the first becomes the width, the second the
  // height.
  const RECT four = ParseFourInts(value);
  return Size{four.left, four.top};
}

int32_t Scale(int32_t value) {
  return DpiManager::GetInstance()->ScaleInt(value);
}

// Works on a copy because the DPI manager scales the rectangle in place.
Rect ScaleRect(const RECT& rect) {
  RECT scaled = rect;
  DpiManager::GetInstance()->ScaleRect(&scaled);
  return Rect(scaled);
}

// The style classes being applied right now, outermost first, on any
// control (an attribute list may reach another control through its events).
std::vector<std::wstring>& ClassesBeingApplied() {
  // One list for the whole process, without a lock: it relies on all controls being used from a
  // single thread. It is empty exactly when no class is being applied.
  static std::vector<std::wstring> names;
  return names;
}

// Classes applied since the outermost class attribute began.
int& ClassApplications() {
  static int applications = 0;
  return applications;
}

}  // namespace

// Scans by position without copying the list. For width="10" height='20' the first round finds the
// equals sign at 5, the quotes at 6 and 9 and the blank at 10, and goes on at 11. A value ends at
// the same kind of quote that opened it, so it may contain the other kind; there is no escape
// character.
std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(const std::wstring& list) {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  size_t at = 0;
  while (at < list.size()) {
    const size_t equals = list.find(L'=', at);
    if (equals == std::wstring::npos)
      break;
    std::wstring name = list.substr(at, equals - at);
    const size_t open = equals + 1;
    if (open >= list.size() || (list[open] != L'"' && list[open] != L'\''))
      break;
    const size_t close = list.find(list[open], open + 1);
    if (close == std::wstring::npos)
      break;
    pairs.emplace_back(std::move(name), list.substr(open + 1, close - open - 1));
    // The next pair starts after exactly one blank; anything else ends the
    // list.
    if (close + 1 >= list.size() || list[close + 1] != L' ' || close + 2 >= list.size())
      break;
    at = close + 2;
  }
  return pairs;
}

void Control::ApplyAttributeList(const std::wstring& list) {
  // Setting an attribute can run handlers that destroy this control. The flag is taken before the
  // loop, and after each attribute an expired flag ends the work before a member is touched again.
  // The pairs are a separate copy, so they outlive the control.
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  for (const auto& pair : ParseAttributeList(list)) {
    SetAttribute(pair.first, pair.second);
    if (alive.expired())
      return;
  }
}

// Classes are applied from left to right, so where two set the same attribute the later one wins.
// Nested class attributes come back into this method through ApplyAttributeList and SetAttribute,
// which is why the running state is shared and not kept in locals.
void Control::SetClass(const std::wstring& classes) {
  std::vector<std::wstring>& applying = ClassesBeingApplied();
  // An empty list marks the outermost call, the only place where the count may restart; resetting
  // it in a nested call would defeat the bound.
  if (applying.empty())
    ClassApplications() = 0;
  for (const std::wstring& name : StringUtil::Split(classes, L" ")) {
    if (name.empty())
      continue;
    // A class naming itself, directly or through others, is cut where it
    // comes round again; a chain ends at the depth bound, and a tree of
    // classes naming several each at the bound on applications.
    if (ClassApplications() >= kMaxClassApplications)
      return;
    if (applying.size() >= static_cast<size_t>(kMaxClassDepth) ||
        std::find(applying.begin(), applying.end(), name) != applying.end()) {
      continue;
    }
    std::wstring attributes;
    // Global classes take precedence over the window's. A global class with no attributes counts
    // as not found, so the window's class of the same name is then used.
    if (!UiGlobals::GetClassAttributes(name, &attributes) || attributes.empty()) {
      attributes.clear();
      if (window_ == nullptr || !window_->GetClassAttributes(name, &attributes))
        continue;
    }
    std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
    ++ClassApplications();
    applying.push_back(name);
    ApplyAttributeList(attributes);
    // The pop comes before the check for a destroyed control, since the list outlives it.
    // Returning without the pop would leave the name behind, and later uses of that class would be
    // skipped as a cycle.
    applying.pop_back();
    if (alive.expired())
      return;
  }
}

// For "./title" the first two characters are cut off and "title" is looked up from this control;
// "title" alone goes to the window and finds nothing while the control has no window. A receiver
// that is not found is silently ignored, and the result is true either way.
bool Control::OnApplyAttributeList(const std::wstring& receiver,
                                   const std::wstring& attributes,
                                   EventArgs*) {
  Control* target = nullptr;
  if (receiver.size() >= 2 && receiver[0] == L'.' &&
      (receiver[1] == L'\\' || receiver[1] == L'/')) {
    std::wstring name = receiver.substr(2);
    // Flags of 0 set none of the kFind conditions, so the search does not ask for a visible or
    // enabled control.
    target = FindControl(Window::MatchControlName, &name, 0);
  } else if (window_ != nullptr) {
    target = window_->FindControlByName(receiver);
  }
  if (target != nullptr)
    target->ApplyAttributeList(attributes);
  return true;
}

bool ApplyAttributeToReceiver(Control* sender,
                              const std::wstring& receiver,
                              const std::wstring& attributes) {
  if (sender != nullptr)
    sender->OnApplyAttributeList(receiver, attributes, nullptr);
  return true;
}

void Control::SetBackgroundImage(const std::wstring& descriptor) {
  // A running GIF is stopped before its image is replaced, so that a pending frame timer does not
  // go on to act on the new image.
  if (background_image_.playing && background_image_.image && background_image_.image->IsAnimated()) {
    background_image_.playing = false;
    gif_timer_flag_.Cancel();
    Invalidate();
  }
  background_image_.SetDescriptor(descriptor);
  // Recomputed for each new image: a play count of 0 forbids playback, and any other value allows
  // it again.
  gif_play_allowed_ = background_image_.descriptor.play_count != 0;
  // An auto-sized control may take its size from the image, so the ancestor has to lay out again;
  // with both sizes fixed or stretched a repaint is enough.
  if (fixed_width_ == kSizeAuto || fixed_height_ == kSizeAuto)
    RelayoutAncestor();
  else
    Invalidate();
}

void Control::SetStateImage(StateImageType type,
                            ControlState state,
                            const std::wstring& descriptor) {
  // Only stores the descriptor. The caller has to repaint or lay out, as the two lambdas in
  // SetAttribute do.
  state_images_.SetImage(type, state, descriptor);
}

// Applies one attribute at once, so the order in a skin matters wherever two attributes touch the
// same state. Some branches return early to leave the old value, and skip the repaint or layout,
// when the new value is unusable or unchanged.
void Control::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // A background state image relayouts an auto-sized control.
  auto background_image = [this](ControlState state, const std::wstring& descriptor) {
    SetStateImage(kStateImageBackground, state, descriptor);
    if (fixed_width_ == kSizeAuto || fixed_height_ == kSizeAuto)
      RelayoutAncestor();
    else
      Invalidate();
  };
  auto foreground_image = [this](ControlState state, const std::wstring& descriptor) {
    SetStateImage(kStateImageForeground, state, descriptor);
    Invalidate();
  };
  // A floating control lays itself out again; otherwise the ancestor does, as a changed limit can
  // move the siblings.
  auto relayout_by_float = [this] {
    if (float_)
      Relayout();
    else
      RelayoutAncestor();
  };

  if (name == L"class") {
    SetClass(value);
  } else if (name == L"halign") {
    if (value == L"left")
      hor_align_ = kHorAlignLeft;
    else if (value == L"center")
      hor_align_ = kHorAlignCenter;
    else if (value == L"right")
      hor_align_ = kHorAlignRight;
  } else if (name == L"valign") {
    if (value == L"top")
      ver_align_ = kVerAlignTop;
    else if (value == L"center")
      ver_align_ = kVerAlignCenter;
    else if (value == L"bottom")
      ver_align_ = kVerAlignBottom;
  } else if (name == L"margin") {
    SetMargin(Rect(ParseFourInts(value)), true);
  } else if (name == L"bkcolor" || name == L"bkcolor1") {
    SetBkColor(value);
  } else if (name == L"bordersize") {
    // The comma decides between the two forms: "2" sets the single border size, while "1,0,1,0"
    // sets the four sides separately.
    if (value.find(L',') == std::wstring::npos) {
      SetBorderSize(Scale(ReadInt(value)));
    } else {
      SetBorderSizes(ScaleRect(ParseFourInts(value)));
    }
  } else if (name == L"borderround") {
    SetBorderRound(ReadPair(value));
  } else if (name == L"width" || name == L"height") {
    int32_t size = ReadSize(value);
    // Stretch and auto are let through although they may be negative; any other negative size is
    // dropped and the old one stays.
    if (size < 0 && size != kSizeStretch && size != kSizeAuto)
      return;
    // Only positive sizes are scaled, so that the stretch and auto markers keep their exact
    // values. At 150 percent "100" becomes 150, while "auto" stays as it is.
    if (size > 0)
      size = Scale(size);
    int32_t& fixed = name == L"width" ? fixed_width_ : fixed_height_;
    // The comparison uses the scaled value, because that is what the field holds; an equal size
    // saves a layout.
    if (size != fixed) {
      fixed = size;
      RelayoutAncestor();
    }
  } else if (name == L"maxwidth" || name == L"maxheight") {
    const int32_t size = Scale(ReadSize(value));
    int32_t& max = name == L"maxwidth" ? max_width_ : max_height_;
    if (size != max) {
      max = size;
      relayout_by_float();
    }
  } else if (name == L"state") {
    // Sets the state directly and brings the hot alpha to the matching end of the fade, 0 for
    // normal and 255 for hot, so that no half-finished fade shows. The pushed and disabled states
    // leave the alpha alone.
    if (value == L"normal") {
      state_ = kControlStateNormal;
      hot_alpha_ = 0;
    } else if (value == L"hot") {
      state_ = kControlStateHot;
      hot_alpha_ = 255;
    } else if (value == L"pushed") {
      state_ = kControlStatePushed;
    } else if (value == L"disabled") {
      state_ = kControlStateDisabled;
    } else {
      return;
    }
    Invalidate();
  } else if (name == L"cursortype") {
    if (value == L"arrow")
      cursor_type_ = kCursorArrow;
    else if (value == L"hand")
      cursor_type_ = kCursorHand;
    else if (value == L"ibeam")
      cursor_type_ = kCursorHandIbeam;
  } else if (name == L"renderoffset") {
    const Size pair = ReadPair(value);
    // Goes through a POINT because the DPI manager scales that type in place; the offset is stored
    // already scaled.
    POINT offset{pair.width, pair.height};
    DpiManager::GetInstance()->ScaleSize(&offset);
    SetRenderOffset(Point{offset.x, offset.y});
  } else if (name == L"normalcolor") {
    SetStateColor(kControlStateNormal, value);
  } else if (name == L"hotcolor") {
    SetStateColor(kControlStateHot, value);
  } else if (name == L"pushedcolor") {
    SetStateColor(kControlStatePushed, value);
  } else if (name == L"disabledcolor") {
    SetStateColor(kControlStateDisabled, value);
  } else if (name == L"bordercolor") {
    SetBorderColor(value);
  } else if (name == L"leftbordersize") {
    // Each of the four side attributes changes its own side and keeps the others, so they can
    // refine an earlier "bordersize" list. The control is only repainted, not laid out.
    side_border_sizes_.left = Scale(ReadInt(value));
    Invalidate();
  } else if (name == L"topbordersize") {
    side_border_sizes_.top = Scale(ReadInt(value));
    Invalidate();
  } else if (name == L"rightbordersize") {
    side_border_sizes_.right = Scale(ReadInt(value));
    Invalidate();
  } else if (name == L"bottombordersize") {
    side_border_sizes_.bottom = Scale(ReadInt(value));
    Invalidate();
  } else if (name == L"bkimage") {
    SetBackgroundImage(value);
  } else if (name == L"bkimageadaptlanguage") {
    // Only sets the flag; this branch neither reloads nor repaints an image.
    adapt_language_ = ReadBool(value);
  } else if (name == L"minwidth" || name == L"minheight") {
    const int32_t size = Scale(ReadInt(value));
    int32_t& min = name == L"minwidth" ? min_width_ : min_height_;
    // A negative minimum is refused here, unlike 0, which is accepted and removes a minimum set
    // before.
    if (size < 0 || size == min)
      return;
    min = size;
    relayout_by_float();
  } else if (name == L"name") {
    name_ = value;
  } else if (name == L"tooltiptext") {
    SetToolTipText(value);
  } else if (name == L"tooltiptextid") {
    SetToolTipTextId(value);
  } else if (name == L"dataid") {
    SetDataId(value);
  } else if (name == L"enabled") {
    SetEnabled(ReadBool(value));
  } else if (name == L"mouse") {
    SetMouseEnabled(ReadBool(value));
  } else if (name == L"keyboard") {
    SetKeyboardEnabled(ReadBool(value));
  } else if (name == L"visible") {
    SetVisible(ReadBool(value));
  } else if (name == L"fadevisible") {
    SetVisibleAnimated(ReadBool(value));
  } else if (name == L"float") {
    const bool floating = ReadBool(value);
    // Laying out is needed only on a real change, and it is the ancestor's task, since the
    // siblings gain or lose the space this control took.
    if (floating != float_) {
      float_ = floating;
      RelayoutAncestor();
    }
  } else if (name == L"menu") {
    SetContextMenuUsed(ReadBool(value));
  } else if (name == L"cache") {
    use_cache_ = ReadBool(value);
  } else if (name == L"nofocus") {
    // The value is not read: "nofocus" in any form means no focus.
    no_focus_ = true;
  } else if (name == L"alpha") {
    SetAlpha(ReadInt(value));
  } else if (name == L"normalimage") {
    background_image(kControlStateNormal, value);
  } else if (name == L"hotimage") {
    // A hot image brings the hot fade with it, even without "fadehot". To have the image without
    // the fade, fadehot="false" must come after this attribute; placed before, it is undone here.
    // The player is also replaced by a fresh one.
    animator_.SetFadeHot(true);
    background_image(kControlStateHot, value);
  } else if (name == L"pushedimage") {
    background_image(kControlStatePushed, value);
  } else if (name == L"disabledimage") {
    background_image(kControlStateDisabled, value);
  } else if (name == L"forenormalimage") {
    foreground_image(kControlStateNormal, value);
  } else if (name == L"forehotimage") {
    animator_.SetFadeHot(true);
    foreground_image(kControlStateHot, value);
  } else if (name == L"forepushedimage") {
    foreground_image(kControlStatePushed, value);
  } else if (name == L"foredisabledimage") {
    foreground_image(kControlStateDisabled, value);
  } else if (name == L"fadealpha") {
    // Switching on sets the alpha to 0 and switching off to 255, so the order relative to "alpha"
    // counts: alpha="128" before this attribute is overwritten, after it the 128 stays until the
    // player runs.
    animator_.SetFadeAlpha(ReadBool(value));
  } else if (name == L"fadehot") {
    animator_.SetFadeHot(ReadBool(value));
  } else if (name == L"fadewidth") {
    // The control is measured while this attribute is read, so sizes, text or images set by later
    // attributes are missing from the end value. The same holds for "fadeheight" and the slides.
    animator_.SetFadeWidth(ReadBool(value));
  } else if (name == L"fadeheight") {
    animator_.SetFadeHeight(ReadBool(value));
  } else if (name == L"fadeinoutxfromleft") {
    // The second argument picks the side. The left and right slides are separate players, so
    // switching one off leaves the other in place.
    animator_.SetFadeInOutX(ReadBool(value), false);
  } else if (name == L"fadeinoutxfromright") {
    animator_.SetFadeInOutX(ReadBool(value), true);
  } else if (name == L"fadeinoutyfromtop") {
    animator_.SetFadeInOutY(ReadBool(value), false);
  } else if (name == L"fadeinoutyfrombottom") {
    animator_.SetFadeInOutY(ReadBool(value), true);
  } else if (name == L"receivepointer") {
    SetReceivePointer(ReadBool(value));
  } else if (name == L"channel") {
    SetChannel(value);
  }
}

}  // namespace ui
