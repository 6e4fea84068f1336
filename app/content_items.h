// The records behind the main window's content areas: the link buttons that
// the skin's common configuration lists, and the poster and news lists.
//
// Plain values held by the store and read on thread 0; UTF-8 texts.
#pragma once

#include <array>
#include <string>
#include <vector>

// One link button: its two images, its tooltip text id and the key under
// which the store's link map holds its address.
struct JumpLinkInfo {
  std::string NormalImage;
  std::string HotImage;
  std::string Tooltips;
  std::string linkKey;
};

// One page of the poster carousel: an image descriptor of the skin and the key
// of the link it opens.
struct PosterInfo {
  std::string image;
  std::string linkKey;
};

// One news tab: its name and its rows, each four texts in the order the news
// page shows them.
struct NewsCategory {
  std::string name;
  std::vector<std::array<std::string, 4>> items;
};
