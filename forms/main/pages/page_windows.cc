#include "forms/main/pages/page_windows.h"

namespace MainComponents {

PageWindows& GetPageWindows() {
  static PageWindows windows;
  return windows;
}

}  // namespace MainComponents
