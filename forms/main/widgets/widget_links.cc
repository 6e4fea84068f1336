/*
 * Drops an empty key before asking the store to open anything.
 */
#include "forms/main/widgets/widget_links.h"

#include "app/launcher_store.h"

namespace MainComponents {

void OpenWidgetLink(const std::string& link) {
  if (link.empty())
    return;
  LauncherStore::GetInstance()->OpenUrl(link, true);
}

}  // namespace MainComponents
