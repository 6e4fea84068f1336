#include "app/game_launcher.h"

#include <windows.h>

#include <shellapi.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data/relative_path.h"
#include "app/data/settings_files.h"
#include "app/data/utf8_convert.h"
#include "app/launcher_store.h"
#include "app/self_update/self_update.h"
#include "app/util/launcher_path.h"
#include "app/util/version_util.h"

namespace GameLaunch {
namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size() ||
        std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
      return false;
  }
  return true;
}

}  // namespace

std::wstring ExecutablePath(const std::wstring& game_folder) {
  return LauncherPath::NormalizePath(game_folder, true) + kExecutableName;
}

bool TakesPlatformArguments(const std::string& local_version) {
  if (local_version.empty())
    return true;
  int first = 0, third = 0, second = 0;
  return VersionUtil::Parse(local_version, &first, &third, &second) &&
         first >= kFirstVersionWithPlatform;
}

std::wstring MakeArguments(const std::string& argument,
                           const std::string& local_version,
                           const std::wstring& platform,
                           int32_t slot) {
  std::wstring wide_argument;
  if (!TextConvert::Utf8ToWide(argument, &wide_argument) || wide_argument.empty())
    wide_argument = L"empty";
  std::wstring arguments = wide_argument;
  if (TakesPlatformArguments(local_version)) {
    arguments += L" " + platform;
    arguments += L" " + std::to_wstring(slot) + L"|" + std::to_wstring(kInstanceLimit);
  }
  return arguments;
}

bool ResolveLink(const std::string& text,
                 bool is_key,
                 const std::map<std::string, std::string>& link_urls,
                 std::string* url) {
  if (text.empty())
    return false;
  std::string address = text;
  if (is_key) {
    auto found = link_urls.find(text);
    if (found == link_urls.end())
      return false;
    address = found->second;
  }
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://"))
    return false;
  *url = address;
  return true;
}

}  // namespace GameLaunch

namespace {

// Opening the game's mutex tells whether it exists; an existing mutex that
// this process may not open exists all the same. It is only ever opened,
// never made: a probe that made the name for a moment (as creating it to
// look would) was taken for a running game by a probe on another thread, and
// the game was not started.
bool InstanceMutexExists() {
  HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, GameLaunch::kInstanceMutexName);
  if (mutex) {
    ::CloseHandle(mutex);
    return true;
  }
  return ::GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

void LauncherStore::LaunchGame(const std::string& argument, int32_t slot) {
  if (slot != 0)
    return;
  const std::wstring game_folder = GetEnvConfig().gamePath;
  std::string local_version;
  {
    pbase::AutoLock hold(lock);
    local_version = localGameVersion;
  }
  const CommandLineOverrides& overrides = GetCommandLineOverrides();
  const std::wstring platform =
      overrides.platform_set ? overrides.platform : std::wstring(GameLaunch::kDefaultPlatform);
  const uint32_t game = SysUtil::StartProcess(
      GameLaunch::ExecutablePath(game_folder),
      GameLaunch::MakeArguments(argument, local_version, platform, slot), game_folder);
  // The player asked for the game while the launcher was in front, and the
  // launcher hides now: the game's window is to take the front and the
  // keyboard, which the system grants a started process only when the
  // process in front allows it.
  if (game != 0)
    ::AllowSetForegroundWindow(game);
  ReportLauncherEvent("rungame", "", "", "", "pre_install", false);
}

bool LauncherStore::GameExeExists(const std::wstring& folder) const {
  const std::wstring path =
      GameLaunch::ExecutablePath(folder.empty() ? GetEnvConfig().gamePath : folder);
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  ::CloseHandle(file);
  return true;
}

bool LauncherStore::IsGameRunning() const {
  return InstanceMutexExists();
}

int32_t LauncherStore::CountRunningGames(std::vector<int32_t>* free_slots) const {
  free_slots->clear();
  for (int32_t slot = 0; slot < GameLaunch::kInstanceLimit; ++slot) {
    // The mutex name carries no slot: every slot asks about the same game.
    if (!InstanceMutexExists())
      free_slots->push_back(slot);
  }
  return GameLaunch::kInstanceLimit - static_cast<int32_t>(free_slots->size());
}

bool LauncherStore::BringGameToFront() {
  if (GetGameWindows().empty())
    FindGameWindows();
  const std::vector<HWND> windows = GetGameWindows();
  HWND game = nullptr;
  if (windows.empty()) {
    game = ::FindWindowW(GameLaunch::kWindowClassName, nullptr);
  } else {
    for (HWND window : windows) {
      if (::IsWindow(window)) {
        game = window;
        break;
      }
    }
  }
  if (!game)
    return false;
  const DWORD own_thread = ::GetCurrentThreadId();
  const DWORD game_thread = ::GetWindowThreadProcessId(game, nullptr);
  const bool attached =
      game_thread != own_thread && ::AttachThreadInput(own_thread, game_thread, TRUE);
  ::ShowWindow(game, SW_SHOWNORMAL);
  ::SetForegroundWindow(game);
  if (attached)
    ::AttachThreadInput(own_thread, game_thread, FALSE);
  return true;
}

void LauncherStore::RepairGame() {
  const std::wstring game_folder = GetEnvConfig().gamePath;
  // Without a game folder there is nothing installed to delete from; the
  // update below then installs afresh.
  if (!game_folder.empty()) {
    for (const auto& entry : GetPathRemapTable()) {
      std::string relative;
      std::wstring full;
      if (TextConvert::WideToUtf8(entry.second, &relative) &&
          RelativePath::JoinUnderRoot(game_folder, relative, &full)) {
        ::DeleteFileW(full.c_str());
      }
    }
    ::DeleteFileW(SettingsFiles::PathIn(game_folder, L"version_map.txt").c_str());
  }
  StartGameUpdate(false, true);
}

void LauncherStore::OpenUrl(const std::string& text, bool is_key) {
  HWND owner = mainWindow.load();
  if (!owner || text.empty())
    return;
  std::map<std::string, std::string> links;
  {
    pbase::AutoLock hold(lock);
    links = linkUrls;
  }
  std::string url;
  std::wstring wide_url;
  if (!GameLaunch::ResolveLink(text, is_key, links, &url) ||
      !TextConvert::Utf8ToWide(url, &wide_url))
    return;
  if (shellOpen) {
    shellOpen(owner, wide_url);
    return;
  }
  ::ShellExecuteW(owner, L"open", wide_url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
