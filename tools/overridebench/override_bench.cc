// The common configuration's override texts, measured in one process under
// Wine:
//
//   tvl_override_bench [ROUNDS] [KEYS]
//     A language file of the shipped size and a common configuration of
//     KEYS (30,000) override texts, within its 1 MiB bound. Each round
//     loads the file and applies the configuration as the launcher does at
//     start and at every language switch (LauncherStore::ApplyCommonConfig),
//     and, alternately, its floor: the same file loaded and the same
//     configuration only parsed. Prints the minimum and median time of each
//     and the ratio of the medians (launcher / floor, goal <= 3): applying
//     the overrides costs a small multiple of reading them, never one copy
//     of the table per key.
//
// One thread, no window.
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include <json/json.h>

#include "app/launcher_store.h"
#include "app/util/json_util.h"
#include "tools/benchtiming/bench_timing.h"
#include "ui/core/language_table.h"

namespace {

constexpr double kGoal = 3.0;

std::string LanguageFile() {
  std::string file = "; the shipped files hold 111 texts\n";
  for (int i = 0; i < 111; ++i)
    file += "STRING_TEXT_" + std::to_string(i) + "=The text number " + std::to_string(i) + "\n";
  return file;
}

std::string Config(int keys) {
  std::string config = "{\"OverwriteStrings\": [";
  for (int i = 0; i < keys; ++i) {
    config += std::string(i ? "," : "") + "{\"key\":\"S" + std::to_string(i) + "\",\"value\":\"v" +
              std::to_string(i) + "\"}";
  }
  return config + "], \"Titles\": {\"en\": {\"title_main\": \"Tarnvale\"}}}";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
  const int keys = argc > 2 ? std::max(1, _wtoi(argv[2])) : 30000;
  const std::string file = LanguageFile();
  const std::string config = Config(keys);
  ui::LanguageTable* table = ui::LanguageTable::GetInstance();
  std::vector<double> applied, floor;
  for (int round = 0; round < rounds; ++round) {
    double start = bench_timing::Now();
    {
      LauncherStore store;
      table->LoadFromBytes(file);
      if (!store.ApplyCommonConfig(config)) {
        fprintf(stderr, "the configuration was refused\n");
        return 1;
      }
    }
    applied.push_back(bench_timing::Now() - start);

    start = bench_timing::Now();
    {
      LauncherStore store;
      table->LoadFromBytes(file);
      Json::Value root;
      if (!JsonUtil::Parse(config, &root, nullptr)) {
        fprintf(stderr, "the configuration does not parse\n");
        return 1;
      }
    }
    floor.push_back(bench_timing::Now() - start);
  }
  const double launcher = bench_timing::Median(applied);
  const double peer = bench_timing::Median(floor);
  const double ratio = launcher / peer;
  printf(
      "overrides-%d: launcher min %.4f s median %.4f s, floor (parse only) min %.4f s median "
      "%.4f s, ratio %.2f (goal <= %.0f), config %zu KiB\n",
      keys, bench_timing::Min(applied), launcher, bench_timing::Min(floor), peer, ratio, kGoal,
      config.size() >> 10);
  return ratio <= kGoal ? 0 : 2;
}
