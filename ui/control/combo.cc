/*
 * Keeps a closed combo's chosen index in step with the list it owns and draws that element's text
 * in the combo's place. Activating hands the list to a popup window; a choice there comes back
 * through the list's select event, which posts the popup's closing and then raises the combo's own
 * event. The popup and the combo point at each other, so the popup pointer is checked again after
 * calls that can run handlers, and the destructor separates the two before the list dies. The
 * shown font, rectangle and extent share one lookup of the chosen element, so painting and the
 * test seam agree.
 */
#include "ui/control/combo.h"

#include <algorithm>

#include "ui/box/layout.h"
#include "ui/box/list_box.h"
#include "ui/box/list_container_element.h"
#include "ui/control/combo_wnd.h"
#include "ui/control/label_format.h"
#include "ui/control/scroll_bar.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/image_descriptor.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace ui {

namespace {

// Scripts read a combo's choice, its element count and whether its list is
// open through the test seam; registered with the first combo.
void RegisterComboDescriber() {
  // A function-local static runs its initialiser once, so later combos add no second describer.
  static const bool registered = [] {
    TestSeam::AddDescriber([](Control* control, SeamFields* fields) {
      // The describer is handed plain controls; those that are not combos get no fields.
      if (auto* combo = dynamic_cast<Combo*>(control)) {
        fields->Add("cursel", combo->GetCurSel());
        fields->Add("count", combo->GetCount());
        fields->AddBool("open", combo->GetPopup() != nullptr);
        fields->Add("font", combo->GetShownFont());
        const Size extent = combo->GetShownTextExtent();
        fields->AddInts("textextent", {extent.width, extent.height});
        Rect box = combo->GetShownTextRect();
        const Point scroll = combo->GetScrollOffset();
        // Takes the scroll offset off the layout position, as the popup does when it places
        // itself, so the box is where the text appears in the window.
        box.Offset(-scroll.x, -scroll.y);
        fields->AddInts("textbox", {box.left, box.top, box.right, box.bottom});
      }
    });
    return true;
  }();
  (void)registered;
}

}  // namespace

// With a frame of 1 above and below, three rows of 20 give 62; ten rows give 202, cut to a maximum
// of 150. Negative heights, paddings and maximum count as 0.
int32_t ComboDropHeight(const std::vector<int32_t>& element_heights,
                        const Rect& list_padding,
                        int32_t max_height) {
  // Summed in 64 bits so a very long list cannot overflow before the maximum is applied.
  int64_t sum = static_cast<int64_t>(std::max(list_padding.top, 0)) +
                std::max(list_padding.bottom, 0);
  for (int32_t height : element_heights)
    sum += std::max(height, 0);
  return static_cast<int32_t>(std::min<int64_t>(sum, std::max(max_height, 0)));
}

Rect ComboDropRect(const Rect& combo,
                   int32_t drop_width,
                   int32_t height,
                   int32_t work_bottom,
                   bool above) {
  // A width of 0 or less keeps the combo's own right edge.
  const int32_t right = drop_width >= 1 ? combo.left + drop_width : combo.right;
  const Rect below(combo.left, combo.bottom + 1, right, combo.bottom + 1 + height);
  // For a combo at top 100, bottom 124 and a height of 62, the lower place ends at 187. A work
  // area ending at 180 therefore sends the drop-down above, from 38 to 100.
  if (below.bottom > work_bottom || above)
    return Rect(combo.left, combo.top - height, right, combo.top);
  return below;
}

Combo::Combo() : Box(new Layout()), list_(std::make_unique<ListBox>(new VLayout())) {
  RegisterComboDescriber();
  list_->GetLayout()->SetPadding(Rect(1, 1, 1, 1), true);
  RECT border{1, 1, 1, 1};
  // The border is scaled by hand because the sizes are handed over as finished pixels.
  DpiManager::GetInstance()->ScaleRect(&border);
  list_->SetBorderSizes(Rect(border));
  // Elements removed from the combo go back to the caller.
  list_->SetAutoDestroy(false);
  list_->EnableScrollBar(true, false);
  // The drop-down opens under the pointer's combo, not under the pointer: a
  // bar that waited for the pointer to enter the list would hide that there
  // is more to choose from. It shows whenever the list holds more than the
  // drop-down shows.
  list_->GetVerticalScrollBar()->SetAttribute(L"autohidescroll", L"false");
  list_->ApplyAttributeList(drop_box_attributes_);
  list_->AttachEvent(kEvSelect,
                     ToWeakCallback([this](EventArgs* args) { return OnSelectItem(args); }));
}

Combo::~Combo() {
  // The popup writes through its combo pointer until it is gone: take the
  // list back and cut the popup loose before anything here dies.
  if (CComboWnd* popup = popup_) {
    // Cleared first, so nothing reached from the release finds the popup through the combo. The
    // list must still exist here, since the release takes it out of the popup's root.
    popup_ = nullptr;
    popup->ReleaseCombo();
  }
  // The elements still in the list are the combo's.
  list_->SetAutoDestroy(true);
  // Deleted explicitly while the combo's other members are still alive.
  list_.reset();
}

void Combo::Activate() {
  if (!CanActivate() || popup_ != nullptr || window_ == nullptr || window_->GetHWND() == nullptr)
    return;
  // Creating the popup and raising the click both run outside code that may delete this combo; the
  // flag tells whether members may still be touched.
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  popup_ = new CComboWnd();
  popup_->Init(this);
  // A popup that failed to open, or closed during creation, has already cleared the pointer, so no
  // click is raised.
  if (alive.expired() || popup_ == nullptr)
    return;
  SendEvent(kEvClick, 0, 0, 0, popup_->GetLastMousePos());
  if (!alive.expired())
    Invalidate();
}

// Posts instead of closing directly, so the popup goes through its usual kill-focus path after the
// current handler returns. The zero wParam differs from the popup's own handle, which that path
// requires.
void Combo::Deactivate() {
  if (popup_ != nullptr && popup_->GetHWND() != nullptr)
    ::PostMessageW(popup_->GetHWND(), WM_KILLFOCUS, 0, 0);
}

void Combo::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"dropbox") {
    drop_box_attributes_ = value;
    list_->ApplyAttributeList(value);
  } else if (name == L"vscrollbar") {
    // The list scrolls; the combo itself never does.
  } else if (name == L"dropboxsize") {
    // Only the first two numbers count: width arrives in left, height in top.
    const RECT four = ParseFourInts(value);
    DpiManager* dpi = DpiManager::GetInstance();
    drop_box_size_ = Size{dpi->ScaleInt(four.left), dpi->ScaleInt(four.top)};
  } else if (name == L"popuptop") {
    popup_top_ = value == L"true";
  } else if (name == L"font") {
    font_id_ = value;
  } else if (name == L"normaltextcolor") {
    text_color_ = value;
  } else if (name == L"textpadding") {
    RECT padding = ParseTextPadding(value).ToRECT();
    DpiManager::GetInstance()->ScaleRect(&padding);
    text_padding_ = Rect(padding);
    // A flag records that padding was given, so an explicit 0,0,0,0 still overrides the element's
    // padding.
    has_text_padding_ = true;
  } else {
    Box::SetAttribute(name, value);
  }
}

ListContainerElement* Combo::ShownElement() const {
  if (current_selection_ < 0)
    return nullptr;
  // An index the list cannot resolve, or an element of another type, ends as null, and callers
  // then show nothing.
  auto* element = dynamic_cast<ListContainerElement*>(
      list_->GetItemAt(static_cast<size_t>(current_selection_)));
  return element != nullptr && element->GetOwner() != nullptr ? element : nullptr;
}

std::wstring Combo::GetShownFont() const {
  if (!font_id_.empty())
    return font_id_;
  ListContainerElement* element = ShownElement();
  return element != nullptr ? element->GetFont() : std::wstring();
}

Rect Combo::GetShownTextRect() const {
  ListContainerElement* element = ShownElement();
  if (element == nullptr)
    return Rect();
  Rect rect = GetPos();
  const Rect padding = has_text_padding_ ? text_padding_ : element->GetTextPadding();
  rect.left += padding.left;
  rect.top += padding.top;
  rect.right -= padding.right;
  rect.bottom -= padding.bottom;
  return rect;
}

Size Combo::GetShownTextExtent() const {
  ListContainerElement* element = ShownElement();
  IRenderContext* context = window_ != nullptr ? window_->GetRenderContext() : nullptr;
  if (element == nullptr || context == nullptr || element->GetText().empty())
    return Size();
  // Measured with the font that PaintText uses and the same single-line flags, so the extent
  // matches the drawn text unless an ellipsis cuts it.
  const Rect bounds =
      context->MeasureText(element->GetText(), GetShownFont(), DT_SINGLELINE | DT_VCENTER, -1);
  return Size{bounds.Width(), bounds.Height()};
}

void Combo::PaintText(IRenderContext* context) {
  ListContainerElement* element = ShownElement();
  if (element == nullptr)
    return;
  const std::wstring text = element->GetText();
  if (text.empty())
    return;
  // The element's normal colour is used whatever state the element is in, so a hovered row does
  // not recolour the closed combo.
  const std::wstring color =
      text_color_.empty() ? element->GetStateTextColor(kControlStateNormal) : text_color_;
  context->DrawText(GetShownTextRect(), text, UiGlobals::GetTextColor(color), GetShownFont(),
                    DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER, 255, false);
}

int32_t Combo::GetCount() const {
  return list_->GetCount();
}

bool Combo::Add(Control* control) {
  // A control already in a box (or none) is refused, never owned twice.
  if (control == nullptr || !list_->Add(control))
    return false;
  control->SetReceivePointer(true);
  // The selection is read back from the list after each change instead of being adjusted here, so
  // both hold the same index.
  current_selection_ = list_->GetCurSel();
  return true;
}

bool Combo::Remove(Control* control) {
  const bool removed = list_->Remove(control);
  current_selection_ = list_->GetCurSel();
  return removed;
}

bool Combo::RemoveAt(size_t index) {
  const bool removed = list_->RemoveElementAt(index);
  current_selection_ = list_->GetCurSel();
  return removed;
}

void Combo::RemoveAll() {
  list_->RemoveAll();
  current_selection_ = -1;
}

bool Combo::SelectItem(int32_t index) {
  if (index < 0 || index >= list_->GetCount() || index == current_selection_)
    return false;
  // Stored before the list is told, so a repeated call with this index returns early. The popup
  // relies on that when it hands the list back after a choice.
  current_selection_ = index;
  list_->SelectItem(index, false, false);
  return true;
}

// The kill-focus is only posted, so the popup is still open for the rest of this handler and its
// pointer can decide whether the event is raised.
bool Combo::OnSelectItem(EventArgs*) {
  if (popup_ != nullptr && popup_->GetHWND() != nullptr)
    ::PostMessageW(popup_->GetHWND(), WM_KILLFOCUS, 0, 0);
  current_selection_ = list_->GetCurSel();
  if (Control* chosen = list_->GetItemAt(static_cast<size_t>(current_selection_))) {
    // The chosen element does not stay lit once the list is closed.
    chosen->SetHotAlpha(0);
    chosen->SetState(kControlStateNormal);
    chosen->Invalidate();
  }
  if (popup_ != nullptr) {
    SendEvent(kEvSelect, static_cast<WPARAM>(current_selection_), static_cast<LPARAM>(-1), 0,
              popup_->GetLastMousePos());
  }
  return true;
}

}  // namespace ui
