// How the main window's widgets open their links: the link is a key of the
// store's named-link table, opened (http and https only) in the system's
// default handler by LauncherStore::OpenUrl. An empty or unknown key opens
// nothing. Thread 0.
#pragma once

#include <string>

namespace MainComponents {

void OpenWidgetLink(const std::string& link);

}  // namespace MainComponents
