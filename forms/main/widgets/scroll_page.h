// One poster of the main window's carousel ("main/scroll_page.xml"): a list
// element holding the picture control "bk_image". A press on the picture
// opens the poster's link (a key of the store's link table).
//
// Made and owned by the main window's poster list, which builds the skin into
// the element, inserts it and then calls Init. The picture control belongs to
// the element's subtree; the pointer here is a plain cache. The press handler
// is bound to the element's weak flag. Events raised: none of its own.
// Thread 0.
#pragma once

#include <string>

#include "ui/box/list_container_element.h"

namespace MainComponents {

class ScrollPage : public ui::ListContainerElement {
 public:
  // `picture` (UTF-8) replaces the picture's background image; `link` is
  // kept even when the skin has no picture control.
  void Init(const std::string& picture, const std::string& link);

  ui::Control* GetPicture() const { return picture_; }
  const std::string& GetLink() const { return link_; }

 private:
  ui::Control* picture_ = nullptr;  // "bk_image", in the subtree
  std::string link_;
};

}  // namespace MainComponents
