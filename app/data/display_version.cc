/*
 * Unpacks the first number of a game version by repeated division and remainder, then appends the
 * last two parts in swapped order.
 */
#include "app/data/display_version.h"

#include <vector>

#include "app/util/str_util.h"
#include "app/util/version_util.h"

namespace VersionUtil {

std::string MakeDisplayVersion(const std::string& version) {
  std::vector<std::string> parts;
  if (StrUtil::SplitA(version, "_", &parts) != 3)
    return version;
  // Only the first number is read; the other two parts are shown as written.
  int n = 0, unused_third = 0, unused_second = 0;
  // Padding with "_0_0" lets the three-part parser judge the first number alone.
  if (!Parse(parts[0] + "_0_0", &n, &unused_third, &unused_second))
    return version;
  std::string groups;
  if (n >= 1000000) {
    groups += std::to_string(n / 1000000) + ".";
    n %= 1000000;
  }
  if (n >= 10000) {
    groups += std::to_string(n / 10000) + ".";
    n %= 10000;
  } else {
    groups += "0.";
  }
  if (n >= 100) {
    groups += std::to_string(n / 100) + ".";
    n %= 100;
  } else {
    groups += "0.";
  }
  groups += std::to_string(n);
  return groups + "." + parts[2] + "." + parts[1];
}

}  // namespace VersionUtil
