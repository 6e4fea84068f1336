// One news list ("main/tab_page.xml", a vertical list box) and its headlines
// (TabPage::NewsItem, "main/news_item.xml"). A page keeps the last 4 news
// added to it: adding a fifth drops the oldest. A press on a headline opens
// its link (a key of the store's link table).
//
// Pages are made and owned by the main window's news tab box; a page owns
// its items as any list owns its elements. Item control pointers are plain
// caches into the item's subtree; the press handler is bound to the item's
// weak flag. Events raised: the list's own. Thread 0.
#pragma once

#include <string>

#include "ui/box/list_box.h"
#include "ui/box/list_container_element.h"
#include "ui/control/label.h"

namespace MainComponents {

class TabPage : public ui::ListBox {
 public:
  // The most headlines a page shows.
  static constexpr int32_t kMaxNews = 4;

  class NewsItem : public ui::ListContainerElement {
   public:
    // Binds "news_content" and "news_date" and the headline's press.
    void InitControls();

    ui::Label* GetHeadline() const { return headline_; }
    ui::Label* GetDate() const { return date_; }
    const std::string& GetLink() const { return link_; }
    void SetLink(const std::string& link) { link_ = link; }

   private:
    ui::Label* headline_ = nullptr;  // "news_content"
    ui::Label* date_ = nullptr;      // "news_date"
    std::string link_;
  };

  TabPage();

  // Appends one headline (all texts UTF-8), then drops the oldest while more
  // than kMaxNews remain.
  void AddNews(const std::string& headline,
               const std::string& date,
               const std::string& tooltip,
               const std::string& link);
};

}  // namespace MainComponents
