// The gallery's page of sliders, circular progresses, a tile box, a virtual
// list and a tree view (skin/gallery/range_lists.xml): what the skin cannot
// say is set here. The virtual list gets a provider of 100,000 numbered
// items, shown by 12 re-used elements, and is scrolled to item 50,000. The
// provider lives as long as the process, so it outlives the page's window.
// Thread 0 of the gallery.
#include <memory>
#include <string>

#include "ui/box/list_container_element.h"
#include "ui/box/virtual_list_box.h"
#include "ui/control/control.h"
#include "ui/core/window.h"

namespace {

constexpr int kItemCount = 100000;
constexpr int kItemHeight = 32;

class NumberedItems : public ui::VirtualListDataProvider {
 public:
  ui::Control* CreateElement() override {
    auto* element = new ui::ListContainerElement();
    element->SetClass(L"item");
    return element;
  }
  void FillElement(ui::Control* control, int32_t index) override {
    if (auto* element = dynamic_cast<ui::ListContainerElement*>(control))
      element->SetText(L"Item " + std::to_wstring(index + 1));
  }
  int32_t GetElementCount() override { return kItemCount; }
};

}  // namespace

// Declared where the gallery shows its pages (control_gallery.cc).
bool PrepareRangeListsPage(ui::Window* window) {
  static NumberedItems items;
  auto* list = dynamic_cast<ui::VirtualListBox*>(window->FindControlByName(L"vlist"));
  if (list == nullptr)
    return false;
  list->SetDataProvider(&items);
  list->SetElementHeight(kItemHeight);
  list->InitElements(12);
  list->SetPos(list->GetPos());
  list->Relayout();
  list->SetScrollPosY(kItemHeight * 49999);
  return list->IsVirtual();
}
