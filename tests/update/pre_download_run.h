// A launcher run folder for the process tests that start launcher.exe with a
// pre-download offered: version 2 of the demo game installed and served,
// version 3 (with its patches from version 2) offered beside it, the fake
// game standing in for the game's executable in both. The folders stay in the
// caller's temporary folder; the caller starts the development server on the
// content and writes the run's settings with WritePreDownloadSettings, adding
// what its case needs. Test thread only (gtest assertions).
#pragma once

#include <windows.h>

#include <json/json.h>

#include <string>

#include "app/util/utf8_path.h"
#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"
#include "tests/update/pipeline_fixture.h"

namespace test {

struct PreDownloadRun {
  std::wstring run;      // holds launcher.exe and its save folder
  std::wstring content;  // what the server serves: the game, and the next version at pre\.
  std::wstring work;     // the server's own folder
  std::wstring game;     // the installed game
};

// Makes the folders below `dir`: `launcher_exe` copied in as the run's
// launcher.exe, the content served, and the game installed with a version map
// that names `installed_version` (version 2's files all the same, so a run
// told it has an older version updates without fetching anything).
inline void MakePreDownloadRun(const TempDir& dir,
                               const wchar_t* launcher_exe,
                               const wchar_t* game_exe_path,
                               const std::string& installed_version,
                               PreDownloadRun* out) {
  out->run = dir.Join(L"run");
  out->work = dir.Join(L"work");
  out->content = dir.Join(L"content");
  out->game = out->run + L"\\Tarnvale Game";
  ::CreateDirectoryW(out->run.c_str(), nullptr);
  ::CreateDirectoryW(out->work.c_str(), nullptr);
  ASSERT_TRUE(::CopyFileW(launcher_exe, (out->run + L"\\launcher.exe").c_str(), FALSE));

  const std::string game_exe = ReadFileContent(game_exe_path);
  ASSERT_FALSE(game_exe.empty());
  Files installed = Demo().v2;
  installed["TALO.exe"] = game_exe;
  Files next = Demo().v3;
  next["TALO.exe"] = game_exe;
  WriteCdnContent(out->content, installed, kVersion2);
  WriteCdnContent(out->content + L"\\pre", next, kVersion3, Demo().patches3, kVersion2);
  for (const auto& entry : installed)
    WriteTreeFile(out->game, entry.first, entry.second);
  WriteTreeFile(out->game, "version_map.txt", MapText(installed, installed_version));
}

// Writes the run's "save/setting.json" (`overrides` with the server's
// directory and tracking addresses) and, unless `settings` is null,
// "save/EnvConfig.json" (`settings` with the installed game's path).
inline void WritePreDownloadSettings(const PreDownloadRun& run,
                                     const DevServer& server,
                                     Json::Value overrides,
                                     const Json::Value* settings) {
  Json::StreamWriterBuilder builder;
  overrides["GateURLs"].append(server.base() + "/gate/");
  overrides["TrackURL"] = server.base() + "/track/json_track";
  WriteTreeFile(run.run, "save/setting.json", Json::writeString(builder, overrides));
  if (!settings)
    return;
  Json::Value env = *settings;
  std::string game_utf8;
  EXPECT_TRUE(FileUtil::WideToUtf8Path(run.game, &game_utf8));
  env["gamePath"] = game_utf8;
  WriteTreeFile(run.run, "save/EnvConfig.json", Json::writeString(builder, env));
}

}  // namespace test
