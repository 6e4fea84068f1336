// launcher.exe with the demo game installed, whose CDN answers the game's
// version map with something that is no map: 64 MiB of a map cut off inside
// a text, or 2 MB of gzip-compressed bytes that the launcher never asked to
// be encoded, sent as they are. The launcher's peak memory stays within
// 100 MiB of a launcher that found the game current, the error box's detail
// and the "exception" report each hold at most 4 KiB, and the reply is saved
// whole in the exception folder. Each run is measured in a fresh folder.
#include <windows.h>
#include <psapi.h>

#include <json/json.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/launcher_message.h"
#include "app/util/utf8_path.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"
#include "tests/update/pipeline_fixture.h"
#include "tools/driver/seam_client.h"

namespace {

using test::LauncherProcess;
using test::WaitUntil;

constexpr char kService[] = R"({"gate": {"DlcAddr": ["{base}/cdn/"],
                                         "Others": {"PatchOption": 2}}})";
constexpr uint64_t kMaxGrowthBytes = 100ull << 20;
constexpr size_t kMaxReportBytes = 4096;

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  return Json::writeString(builder, value);
}

// Bytes no compressor can shrink, in a gzip stream of about `size` bytes.
std::string Gzipped(size_t size) {
  std::string plain(size, '\0');
  uint32_t x = 2024;
  for (char& c : plain) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  z_stream stream = {};
  // 15 + 16: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::string();
  std::string packed(deflateBound(&stream, static_cast<uLong>(size)), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(&plain[0]);
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(&packed[0]);
  stream.avail_out = static_cast<uInt>(packed.size());
  const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return done ? packed : std::string();
}

// A map that starts as the real one does and is cut off inside the digest of
// its first file, 64 MiB in.
std::string CutOffMap() {
  const std::string head = R"({"version": {"md5": "10077_1_0"}, "a.bin": {"md5": ")";
  std::string text = head;
  text.resize(64u << 20, 'f');
  return text;
}

struct Outcome {
  uint64_t peak = 0;
  std::string detail;       // the error box's detail line, UTF-8
  std::string reported;     // the "exception" report's print_info
  bool reportSeen = false;
  std::string saved;        // exception\response.txt
  std::string failure;
};

class LongReplyProcess : public testing::Test {
 protected:
  // One launcher run whose CDN serves `map` as the game's version map (the
  // real one when empty); it ends once the error box shows and the report
  // went out, or once the launcher rests.
  Outcome RunWith(const std::string& map) {
    Outcome run;
    test::TempDir dir;
    const std::wstring folder = dir.Join(L"run");
    const std::wstring game = folder + L"\\Tarnvale Game";
    const std::wstring content = dir.Join(L"content");
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ::CreateDirectoryW(dir.Join(L"work").c_str(), nullptr);
    if (!::CopyFileW(TVL_LAUNCHER_EXE, (folder + L"\\launcher.exe").c_str(), FALSE)) {
      run.failure = "launcher.exe could not be copied";
      return run;
    }
    const test::Files& files = test::Demo().v1;
    test::WriteCdnContent(content, files, test::kVersion1);
    if (!map.empty())
      test::WriteTreeFile(content, "version_map.txt", map);
    for (const auto& entry : files)
      test::WriteTreeFile(game, entry.first, entry.second);
    test::WriteTreeFile(game, "version_map.txt", test::MapText(files, test::kVersion1));

    test::DevServer server(content, dir.Join(L"work"), kService);
    if (!server.started()) {
      run.failure = "the development server did not start";
      return run;
    }
    Json::Value overrides(Json::objectValue);
    overrides["GateURLs"].append(server.base() + "/gate/");
    overrides["TrackURL"] = server.base() + "/track/json_track";
    overrides["DisableAutoEnterGame"] = true;
    test::WriteTreeFile(folder, "save/setting.json", JsonText(overrides));
    Json::Value settings(Json::objectValue);
    std::string game_utf8;
    FileUtil::WideToUtf8Path(game, &game_utf8);
    settings["gamePath"] = game_utf8;
    test::WriteTreeFile(folder, "save/EnvConfig.json", JsonText(settings));

    LauncherProcess launcher;
    const std::wstring trace = dir.Join(L"trace.txt");
    if (!launcher.Start(folder, L"", trace, L"launcher.exe", L"TVL_UI_TEST_SEAM", L"1")) {
      run.failure = "the launcher did not start";
      return run;
    }
    HWND main = launcher.WaitForShownWindow();
    auto steps = [&] { return test::ReadFileContent(trace, FILE_SHARE_READ | FILE_SHARE_WRITE); };
    if (!main) {
      run.failure = "no main window showed; its steps:\n" + steps();
      return run;
    }
    if (!WaitUntil([&] { return steps().find("Flow/at rest\n") != std::string::npos; }, 90000)) {
      run.failure = "the launcher never came to rest; its steps:\n" + steps();
    } else if (!map.empty()) {
      // The player asks for the game's check, as its button does.
      ::PostMessageW(main, LauncherMessage::kShowMainWindow, 1, 0);
      HWND box = nullptr;
      std::string tree;
      if (!WaitUntil(
              [&] {
                return (box = test::ShownWindowOf(launcher.pid(), L"MsgBox")) != nullptr &&
                       seam::Ask(box, seam::kTree, &tree) &&
                       seam::ReadField(tree, "detail", "text", &run.detail) &&
                       !run.detail.empty();
              },
              90000)) {
        run.failure = "no error box showed its detail; its steps:\n" + steps();
      }
      WaitUntil([&] {
        for (const Json::Value& record : server.Log()) {
          Json::Value body;
          Json::CharReaderBuilder builder;
          std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
          const std::string text = record["body"].asString();
          if (record["endpoint"].asString() == "tracking" &&
              reader->parse(text.data(), text.data() + text.size(), &body, nullptr) &&
              body["action_type"].asString() == "exception") {
            run.reported = body["print_info"].asString();
            run.reportSeen = true;
          }
        }
        return run.reportSeen;
      });
      run.saved = test::ReadFileContent(folder + L"\\exception\\response.txt");
    }
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (launcher.QueryMemory(&counters))
      run.peak = std::max<uint64_t>(counters.PeakPagefileUsage, counters.PeakWorkingSetSize);
    std::string why;
    if (!launcher.AskToEnd(main, false, &why) && run.failure.empty())
      run.failure = why;
    return run;
  }
};

TEST_F(LongReplyProcess, ARemoteMapThatIsNoMapCostsLittleAndIsSavedWhole) {
  const Outcome rest = RunWith(std::string());
  ASSERT_TRUE(rest.failure.empty()) << rest.failure;
  ASSERT_GT(rest.peak, 0u);

  struct Case {
    const char* name;
    std::string map;
  } cases[] = {
      {"a map of 64 MiB cut off", CutOffMap()},
      {"2 MB of gzip bytes", Gzipped(2u << 20)},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.map.size(), 2000000u) << c.name;
    const Outcome run = RunWith(c.map);
    EXPECT_TRUE(run.failure.empty()) << c.name << ": " << run.failure;
    std::printf("peak memory of the launcher with %s: %.1f MiB (at rest: %.1f MiB)\n", c.name,
                run.peak / 1048576.0, rest.peak / 1048576.0);
    EXPECT_LE(run.peak, rest.peak + kMaxGrowthBytes)
        << c.name << ": " << run.peak / 1048576 << " MiB against " << rest.peak / 1048576
        << " MiB at rest";
    EXPECT_NE(std::string::npos, run.detail.find("Load Failed:")) << c.name << ": " << run.detail;
    EXPECT_NE(std::string::npos, run.detail.find("exception/response.txt")) << c.name;
    EXPECT_LE(run.detail.size(), kMaxReportBytes) << c.name;
    EXPECT_TRUE(run.reportSeen) << c.name << ": no exception report reached the server";
    EXPECT_LE(run.reported.size(), kMaxReportBytes) << c.name;
    EXPECT_NE(std::string::npos, run.reported.find("exception/response.txt")) << c.name;
    EXPECT_TRUE(run.saved == c.map) << c.name << ": saved " << run.saved.size() << " bytes of "
                                    << c.map.size();
  }
}

}  // namespace
