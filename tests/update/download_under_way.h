// A launcher.exe with a download of five large files under way, as a player
// has it after asking for the game's install: the development server serves
// the files at full speed on 127.0.0.1, and the launcher is caught once a
// whole batch of transfers is under way (the resume files show bytes of five
// segments on disk). Shared by the exit test (the process ends within its bound) and
// the exit benchmark (how long that takes), so both bring about the same
// state.
//
// The content is made once (LargeContent) and served to each run from its
// own folder; the files stay in the callers' temporary folders. Any thread;
// the launcher runs in its own process.
#pragma once

#include <windows.h>

#include <json/json.h>

#include <string.h>

#include <memory>
#include <string>

#include "app/launcher_message.h"
#include "app/util/md5.h"
#include "tests/app/launcher_process.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"
#include "update/download/download_segment.h"

namespace test {

// Five files of three segments each; a batch is five transfers.
constexpr int kLargeFiles = 5;
constexpr size_t kLargeFileBytes = 3 * static_cast<size_t>(kSegmentBytes);
constexpr int kLargeBatch = 5;

// The free space the tests' build of the launcher is told its drives have.
constexpr wchar_t kLargeDriveBytes[] = L"68719476736";

inline std::string LargeFileName(int i) {
  return "Data/Large/part" + std::to_string(i) + ".pak";
}

inline bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                              nullptr) &&
                  written == bytes.size();
  ::CloseHandle(file);
  return ok;
}

inline std::string JsonTextOf(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  return Json::writeString(builder, value);
}

// The CDN's content in `folder`: the five files (bytes no disk or link
// compresses) and their version map. False when it could not be written.
inline bool LargeContent(const std::wstring& folder) {
  ::CreateDirectoryW(folder.c_str(), nullptr);
  ::CreateDirectoryW((folder + L"\\Data").c_str(), nullptr);
  ::CreateDirectoryW((folder + L"\\Data\\Large").c_str(), nullptr);
  Json::Value map(Json::objectValue);
  map["version"]["md5"] = "10077_1_0";
  map["version"]["size"] = 0;
  std::string bytes(kLargeFileBytes, '\0');
  for (int i = 0; i < kLargeFiles; ++i) {
    uint32_t x = 977u * (i + 1);
    for (size_t at = 0; at < bytes.size(); at += 4) {
      x = x * 1664525u + 1013904223u;
      memcpy(&bytes[at], &x, 4);
    }
    MD5 digest;
    digest.Update(bytes.data(), bytes.size());
    const std::string name = LargeFileName(i);
    map[name]["md5"] = digest.HexDigest();
    map[name]["size"] = static_cast<Json::Int>(bytes.size());
    if (!WriteWhole(folder + L"\\Data\\Large\\part" + std::to_wstring(i) + L".pak", bytes))
      return false;
  }
  return WriteWhole(folder + L"\\version_map.txt", JsonTextOf(map));
}

// One run: `run`\launcher.exe (a copy of `launcher_exe`) set to install the
// game into `run`\Tarnvale Game from `server`, which serves the content.
inline bool PrepareLargeDownload(const std::wstring& run,
                                 const std::wstring& launcher_exe,
                                 const DevServer& server) {
  ::CreateDirectoryW(run.c_str(), nullptr);
  ::CreateDirectoryW((run + L"\\save").c_str(), nullptr);
  if (!::CopyFileW(launcher_exe.c_str(), (run + L"\\launcher.exe").c_str(), FALSE))
    return false;
  Json::Value overrides(Json::objectValue);
  overrides["GateURLs"].append(server.base() + "/gate/");
  overrides["TrackURL"] = server.base() + "/track/json_track";
  // Nothing here looks after a game a finished install would start.
  overrides["DisableAutoEnterGame"] = true;
  Json::Value settings(Json::objectValue);
  const std::wstring game = run + L"\\Tarnvale Game";
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, game.c_str(), -1, nullptr, 0, nullptr,
                                           nullptr);
  std::string game_utf8(static_cast<size_t>(length > 0 ? length - 1 : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, game.c_str(), -1, &game_utf8[0], length, nullptr, nullptr);
  settings["gamePath"] = game_utf8;
  return WriteWhole(run + L"\\save\\setting.json", JsonTextOf(overrides)) &&
         WriteWhole(run + L"\\save\\EnvConfig.json", JsonTextOf(settings));
}

// The service description the server needs for these runs.
constexpr char kLargeDownloadService[] = R"({
    "gate": {"DlcAddr": ["{base}/cdn/"],
             "Others": {"PatchOption": 2, "DlcAddr": ["{base}/cdn/"]}}})";

// How many segments of large file `i` in `run` its resume file shows bytes
// of on disk.
inline int LargeFileSegmentsUnderWay(const std::wstring& run, int i) {
  const std::string text =
      ReadFileContent(run + L"\\update\\Data\\Large\\part" + std::to_wstring(i) + L".pak.cfg",
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) ||
      !root.isObject() || !root["infoList"].isArray())
    return 0;
  int under_way = 0;
  for (const Json::Value& segment : root["infoList"]) {
    if (segment["begin"].asInt64() > static_cast<int64_t>(segment["index"].asInt()) * kSegmentBytes)
      ++under_way;
  }
  return under_way;
}

// Starts the run's launcher with the seam on and asks for the install as the
// player's button does once its own check rests. Its main window; null,
// with `why` set, when a step failed.
inline HWND StartLargeInstall(LauncherProcess* launcher,
                              const std::wstring& run,
                              const std::wstring& trace,
                              std::string* why) {
  ::SetEnvironmentVariableW(L"TVL_TEST_FREE_BYTES", kLargeDriveBytes);
  const bool started =
      launcher->Start(run, L"", trace, L"launcher.exe", L"TVL_UI_TEST_SEAM", L"1");
  ::SetEnvironmentVariableW(L"TVL_TEST_FREE_BYTES", nullptr);
  HWND main = started ? launcher->WaitForShownWindow() : nullptr;
  if (!main) {
    *why = "the launcher showed no window";
    return nullptr;
  }
  auto noted = [&](const char* step) {
    return ReadFileContent(trace, FILE_SHARE_READ | FILE_SHARE_WRITE).find(step) !=
           std::string::npos;
  };
  if (!WaitUntil([&] { return noted("Flow/at rest\n") || noted("Flow/game update asked"); },
                 90000)) {
    *why = "the launcher's check never came to rest";
    return nullptr;
  }
  if (!noted("Flow/game update asked"))
    ::PostMessageW(main, LauncherMessage::kShowMainWindow, 1, 0);
  return main;
}

// StartLargeInstall, then waits until a whole batch of transfers is under
// way.
inline HWND StartLargeDownload(LauncherProcess* launcher,
                               const std::wstring& run,
                               const std::wstring& trace,
                               std::string* why) {
  HWND main = StartLargeInstall(launcher, run, trace, why);
  if (!main)
    return nullptr;
  if (!WaitUntil(
          [&] {
            int under_way = 0;
            for (int i = 0; i < kLargeFiles; ++i)
              under_way += LargeFileSegmentsUnderWay(run, i);
            return under_way >= kLargeBatch;
          },
          120000)) {
    *why = "the download's first transfers never were under way together";
    return nullptr;
  }
  return main;
}

}  // namespace test
