#include "app/startup_load.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/data/language_tables.h"
#include "app/data/settings_files.h"
#include "app/font_util.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/skin_check.h"
#include "app/startup_trace.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "base/module_path.h"
#include "base/scoped_win_handle.h"
#include "base/thread_registry.h"
#include "ui/core/skin_limits.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window_impl_base.h"
#include "ui/core/zip_archive.h"

namespace {

constexpr int32_t kJapanese = 2;

struct LocaleLanguage {
  uint32_t locale_id;
  int32_t language_type;
};

// Locales with a language of their own; every other locale runs in English.
constexpr LocaleLanguage kLocaleLanguages[] = {
    {1028, 4},   {3076, 4},   {4100, 4},  {5124, 4},  {197636, 4}, {2052, 1},   {133124, 1},
    {1031, 15},  {2055, 15},  {3079, 15}, {4103, 15}, {5127, 15},  {66567, 15}, {1034, 9},
    {2058, 9},   {3082, 9},   {4106, 9},  {5130, 9},  {6154, 9},   {7178, 9},   {8202, 9},
    {9226, 9},   {10250, 9},  {11274, 9}, {12298, 9}, {13322, 9},  {14346, 9},  {15370, 9},
    {16394, 9},  {17418, 9},  {18442, 9}, {19466, 9}, {20490, 9},  {1036, 6},   {1040, 8},
    {2064, 8},   {1041, 2},   {1042, 3},  {1045, 16}, {1046, 12},  {2070, 12},  {1049, 14},
    {1054, 11},  {1055, 10},  {1057, 7},  {1066, 5},  {1086, 17},  {2110, 17},  {2049, 13},
    {3073, 13},  {4097, 13},  {5121, 13}, {6145, 13}, {11265, 13}, {12289, 13}, {13313, 13},
    {14337, 13}, {15361, 13},
};

bool CanOpenForReading(const std::wstring& path) {
  pbase::ScopedWinHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.IsValid();
}

std::unique_ptr<ui::ZipHandle> OpenEmbeddedArchive(HMODULE module) {
  HRSRC found =
      ::FindResourceW(module, MAKEINTRESOURCEW(kSkinArchiveResourceId), kSkinArchiveResourceType);
  if (!found)
    return nullptr;
  HGLOBAL loaded = ::LoadResource(module, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  const DWORD size = ::SizeofResource(module, found);
  if (!data || size == 0)
    return nullptr;
  // Resource memory lives as long as the module, so the archive may borrow it.
  return ui::OpenZipArchive(data, size, ui::kZipSourceMemory, "");
}

// The texts an outside language file lacks come from the file of the same
// language that the launcher carries.
void FillLanguageGapsFrom(HMODULE module) {
  ui::UiGlobals::SetLanguageFallback([module](const std::wstring& file_name, std::string* bytes) {
    std::unique_ptr<ui::ZipHandle> embedded = OpenEmbeddedArchive(module);
    std::string name;
    return embedded &&
           ui::StringUtil::WideToUtf8((L"resources/lang/" + file_name).c_str(), &name) &&
           embedded->archive->ReadMember(name, ui::kMaxLanguageFileSize, bytes) == ui::kZipOk;
  });
}

// The copy of an outside archive goes with it: left behind, it would hold a
// damaged or removed skin's bytes in the update folder for good.
void RemoveOutsideCopy(const std::wstring& copy) {
  if (!::DeleteFileW(copy.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND &&
      ::GetLastError() != ERROR_PATH_NOT_FOUND) {
    StartupTrace::Record("skin: update\\tmp_resources.zip cannot be removed (error " +
                         std::to_string(::GetLastError()) + ")");
  }
}

// The files the game's version maps list under one name and that lie on disk
// under another.
const std::pair<const wchar_t*, const wchar_t*> kPathRemaps[] = {
    {L"TALO_Data/Resources/unity_default_resources",
     L"TALO_Data/Resources/unity default resources"},
    {L"TALO_Data/Plugins/x86_64/VuplexWebViewChromium/Vuplex_WebView.vuplex",
     L"TALO_Data/Plugins/x86_64/VuplexWebViewChromium/Vuplex WebView.vuplex"},
};

}  // namespace

StartupInputs CurrentStartupInputs() {
  StartupInputs inputs;
  inputs.locale_id = ::GetUserDefaultLCID();
  inputs.launcher_folder = pbase::GetCurrentModuleDirectory();
  inputs.overrides = GetCommandLineOverrides();
  return inputs;
}

int32_t LanguageTypeForLocale(uint32_t locale_id) {
  for (const LocaleLanguage& entry : kLocaleLanguages) {
    if (entry.locale_id == locale_id)
      return entry.language_type;
  }
  return 0;
}

std::wstring DefaultGameFolder(const std::wstring& launcher_folder) {
  return LauncherPath::NormalizePath(launcher_folder, true) + L"Tarnvale Game";
}

std::wstring FirstRunGameFolder(const std::wstring& launcher_folder) {
  const std::wstring folder = LauncherPath::NormalizePath(launcher_folder, false);
  if (CanOpenForReading(folder + L"\\TALO.exe"))
    return folder;
  return DefaultGameFolder(launcher_folder);
}

std::string InterfaceLanguageCode(int32_t* language_type) {
  if (*language_type == kJapanese) {
    *language_type = 0;
    return kLanguageCodes[0];
  }
  return LanguageCodeOf(*language_type);
}

void LoadStartupDataWith(LauncherStore* store, const StartupInputs& inputs) {
  const std::wstring& save_dir = LauncherPath::SaveDir();
  if (!FileUtil::IsDirectory(save_dir))
    FileUtil::CreateDirectories(save_dir);
  store->firstRun = false;
  store->askCloseChoice = false;

  if (!store->LoadExtraConfig()) {
    pbase::AutoLock hold(store->lock);
    store->installPackageType.clear();
  }

  const std::wstring env_path = SettingsFiles::PathIn(save_dir, SettingsFiles::kEnvConfigName);
  EnvConfig config = store->GetEnvConfig();
  if (!SettingsFiles::LoadEnvConfig(env_path, &config)) {
    store->firstRun = true;
    store->askCloseChoice = true;
    config.languageType = LanguageTypeForLocale(inputs.locale_id);
    config.gamePath = FirstRunGameFolder(inputs.launcher_folder);
    {
      pbase::AutoLock hold(store->lock);
      store->envConfig = config;
    }
    store->SaveEnvConfig();
  }

  const std::wstring log_path = SettingsFiles::PathIn(save_dir, SettingsFiles::kInstallLogName);
  InstallLog log;
  {
    pbase::AutoLock hold(store->lock);
    log = store->installLog;
  }
  if (SettingsFiles::LoadInstallLog(log_path, &log)) {
    pbase::AutoLock hold(store->lock);
    store->installLog = log;
  } else {
    {
      pbase::AutoLock hold(store->lock);
      store->installLog.firstInstall = true;
      store->installLog.downloadSize = 0;
      store->installLog.downloadSpeed = 0;
      store->installLog.downloadTime = 0;
      store->installLog.downloadVersion.clear();
    }
    store->SaveInstallLog();
  }

  const std::string gid = SettingsFiles::LoadGid(save_dir, config.gamePath);

  // Nothing below is saved: the command line and the Japanese rule change
  // this run only, and a missing game folder is proposed again next time.
  if (config.gamePath.empty())
    config.gamePath = DefaultGameFolder(inputs.launcher_folder);
  if (inputs.overrides.language_set) {
    std::string wanted;
    ui::StringUtil::WideToMultiByte(inputs.overrides.language, &wanted, CP_UTF8);
    for (int32_t i = 0; i < kLanguageCount; ++i) {
      if (wanted == kLanguageCodes[i]) {
        config.languageType = i;
        break;
      }
    }
  }
  ui::UiGlobals::SetChannel(L"AppStore");
  config.language = InterfaceLanguageCode(&config.languageType);
  {
    pbase::AutoLock hold(store->lock);
    store->envConfig = config;
    store->gid = gid;
  }

  store->LoadSettingOverrides();

  FontUtil::InstallFonts(inputs.overrides);

  pbase::AutoLock hold(store->lock);
  for (const auto& remap : kPathRemaps)
    store->pathRemapTable[remap.first] = remap.second;
}

SkinArchiveSource OpenPreferredSkinArchive(HMODULE module, bool outside_allowed) {
  const std::wstring external = LauncherPath::NormalizePath(L".", true) + L"resources.zip";
  // The skin reads from a copy, so that an update can replace
  // "resources.zip" while the launcher runs.
  const std::wstring copy =
      LauncherPath::NormalizePath(LauncherPath::UpdateDir(), true) + L"tmp_resources.zip";
  if (outside_allowed && CanOpenForReading(external)) {
    ui::UiGlobals::CloseResourceZip();
    if (::CopyFileW(external.c_str(), copy.c_str(), FALSE)) {
      ui::UiGlobals::CloseResourceZip();
      if (auto archive = ui::OpenZipArchive(copy.c_str(), 0, ui::kZipSourcePath, "")) {
        ui::UiGlobals::SetResourceZip(std::move(archive));
        FillLanguageGapsFrom(module);
        return SkinArchiveSource::kExternalCopy;
      }
      // A damaged download must not leave the launcher without its skin:
      // the archive it was built with still works. One that opens but
      // cannot be built from is caught by LauncherStore::LoadSkin.
      StartupTrace::Record("skin: resources.zip cannot be opened (error " +
                           std::to_string(ui::g_lastZipError) + "), the embedded skin is used");
    }
  }
  ui::UiGlobals::CloseResourceZip();
  ui::UiGlobals::SetLanguageFallback(nullptr);
  RemoveOutsideCopy(copy);
  if (auto archive = OpenEmbeddedArchive(module)) {
    ui::UiGlobals::SetResourceZip(std::move(archive));
    return SkinArchiveSource::kEmbedded;
  }
  return SkinArchiveSource::kNone;
}

bool SkinBuildableFromArchive(HMODULE module, std::string* why) {
  std::vector<std::wstring> layouts;
  if (auto embedded = OpenEmbeddedArchive(module))
    layouts = ThemeLayoutsOf(embedded->archive.get());
  return CheckSkinArchive(layouts, ui::UiGlobals::GetLanguage(), why);
}

void LauncherStore::LoadStartupData() {
  LoadStartupDataWith(this, CurrentStartupInputs());
}

void LauncherStore::OpenSkinArchive() {
  skinSource = OpenPreferredSkinArchive(::GetModuleHandleW(nullptr), !outsideSkinDropped);
}

void LauncherStore::LoadSkin(const std::function<void()>& load) {
  if (skinSource != SkinArchiveSource::kExternalCopy) {
    load();
    return;
  }
  const HMODULE module = ::GetModuleHandleW(nullptr);
  std::string why;
  {
    // global.xml is built by the load itself: a failure there must not show
    // the error box while the embedded skin is still to be tried.
    SkinFailureCatcher catcher;
    load();
    if (catcher.caught())
      why = "global.xml cannot be built within the skin's bounds";
  }
  if (why.empty() && SkinBuildableFromArchive(module, &why))
    return;
  // Dropped for the rest of the run: a later reload does not bring it back.
  outsideSkinDropped = true;
  StartupTrace::Record("skin: resources.zip dropped, the embedded skin is used: " + why);
  skinSource = OpenPreferredSkinArchive(module, false);
  // Fonts, colours, classes and texts of the dropped archive go with it.
  ui::UiGlobals::ReloadSkin(std::wstring(), nullptr);
  // Windows built from the dropped archive would show its layout in the
  // embedded skin's fonts and images: each is built again, as it stands.
  const std::vector<ui::Window*> windows = ui::UiGlobals::GetWindows();
  for (ui::Window* window : windows) {
    const std::vector<ui::Window*>& live = ui::UiGlobals::GetWindows();
    if (std::find(live.begin(), live.end(), window) == live.end())
      continue;
    if (auto* skinned = dynamic_cast<ui::WindowImplBase*>(window))
      skinned->RebuildSkin();
  }
}

void LauncherStore::ReloadResourcesThen(std::function<void()> then) {
  pbase::ThreadRegistry::PostTask(0, [this, then]() {
    // A replaced "resources.zip" is a new archive: it is tried afresh.
    if (skinArchiveChanged.load() > 0)
      outsideSkinDropped = false;
    OpenSkinArchive();
    LoadSkin([] { ui::UiGlobals::ReloadSkin(std::wstring(), nullptr); });
    skinArchiveChanged = 0;
    if (LoadCommonConfig())
      NotifyMainWindow(LauncherMessage::kReloadAll, 0, 0);
    // The worker waits for this, whatever became of the reload.
    if (then)
      pbase::ThreadRegistry::PostTask(1, then);
  });
}
