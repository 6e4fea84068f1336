/*
 * Builds each headline from its skin, appends it to the list, then binds and fills it, and finally
 * trims the list from the front, where the oldest item sits.
 */
#include "forms/main/widgets/tab_page.h"

#include "forms/main/widgets/find_in_box.h"
#include "forms/main/widgets/widget_links.h"
#include "ui/box/layout.h"
#include "ui/core/ui_globals.h"

namespace MainComponents {

void TabPage::NewsItem::InitControls() {
  headline_ = FindInBoxAs<ui::Label>(this, L"news_content");
  date_ = FindInBoxAs<ui::Label>(this, L"news_date");
  // The date is already bound here, so an item without a headline still shows its date but opens
  // nothing.
  if (headline_ == nullptr)
    return;
  headline_->AttachEvent(ui::kEvButtonDown, ToWeakCallback([this](ui::EventArgs* args) {
                           if (args->sender != headline_)
                             return true;
                           OpenWidgetLink(link_);
                           return false;
                         }));
}

TabPage::TabPage() : ui::ListBox(new ui::VLayout()) {}

void TabPage::AddNews(const std::string& headline,
                      const std::string& date,
                      const std::string& tooltip,
                      const std::string& link) {
  auto* item = new NewsItem();
  ui::UiGlobals::FillBoxWithCache(item, L"main/news_item.xml", nullptr);
  // A refused item never joined the list, so it is still owned here and must be deleted.
  if (!InsertElementAt(item, static_cast<size_t>(GetCount()))) {
    delete item;
    return;
  }
  item->InitControls();
  item->SetLink(link);
  if (ui::Label* label = item->GetHeadline()) {
    label->SetUTF8Text(headline);
    label->SetUTF8ToolTipText(tooltip);
  }
  if (ui::Label* label = item->GetDate())
    label->SetUTF8Text(date);
  // With four items present, a fifth makes the count 5, and removing index 0 brings it back to 4.
  // The break keeps a refused removal from looping forever.
  while (GetCount() > kMaxNews) {
    if (!RemoveElementAt(0))
      break;
  }
}

}  // namespace MainComponents
