/*
 * Gives the update states free functions over the launcher store, Windows file calls and JSON
 * values. Version texts pass through two helpers that take a pointer to the store member and hold
 * the store's lock around the copy. The narrow forms of the existence, delete, move and digest
 * functions convert their paths and hand over to the wide form, so a path that does not convert
 * yields false. Replacing a file rests on one pattern: the complete content is moved onto the
 * target by a single rename.
 */
#include "update/state/pipeline_support.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <utility>

#include "app/data/version_map.h"
#include "app/launcher_store.h"
#include "app/util/file_md5.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "app/util/utf8_path.h"
#include "update/state/state.h"

namespace Pipeline {
namespace {

// A function-local static is built on first use, so no caller meets it before construction. While
// it is empty, NowMs reads the system clock.
std::function<uint32_t()>& ClockOverride() {
  static std::function<uint32_t()> clock;
  return clock;
}

std::string ReadText(std::string LauncherStore::*member) {
  LauncherStore* store = LauncherStore::GetInstance();
  pbase::AutoLock hold(store->lock);
  return store->*member;
}

void WriteText(std::string LauncherStore::*member, const std::string& value) {
  LauncherStore* store = LauncherStore::GetInstance();
  pbase::AutoLock hold(store->lock);
  store->*member = value;
}

std::atomic<int64_t> g_digestReads{0};

}  // namespace

std::string LocalGameVersion() {
  return ReadText(&LauncherStore::localGameVersion);
}

std::string RemoteGameVersion() {
  return ReadText(&LauncherStore::remoteGameVersion);
}

std::string LauncherVersion() {
  return ReadText(&LauncherStore::launcherVersion);
}

void SetRemoteGameVersion(const std::string& version) {
  WriteText(&LauncherStore::remoteGameVersion, version);
}

void SetDownloadGameVersion(const std::string& version) {
  WriteText(&LauncherStore::downloadGameVersion, version);
}

std::wstring GameFolder() {
  return LauncherStore::GetInstance()->GetEnvConfig().gamePath;
}

bool FirstInstall() {
  LauncherStore* store = LauncherStore::GetInstance();
  pbase::AutoLock hold(store->lock);
  return store->installLog.firstInstall;
}

bool LoadLocalGameVersionMap() {
  VersionMap& local = LauncherStore::GetInstance()->versionMaps[VersionMapKey::kLocalGame];
  return VersionMapUtil::LoadFromFile(JoinPath(GameFolder(), L"version_map.txt"), &local, nullptr,
                                      VersionUtil::VersionForm::kGame);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty())
    return name;
  const wchar_t last = folder.back();
  return (last == L'\\' || last == L'/') ? folder + name : folder + L"\\" + name;
}

std::string JoinPathA(const std::string& folder, const std::string& name) {
  if (folder.empty())
    return name;
  const char last = folder.back();
  return (last == '\\' || last == '/') ? folder + name : folder + "\\" + name;
}

bool ToNarrowPath(const std::wstring& wide, std::string* narrow) {
  return FileUtil::WideToUtf8Path(wide, narrow);
}

bool ToWidePath(const std::string& narrow, std::wstring* wide) {
  return FileUtil::Utf8ToWidePath(narrow, wide);
}

void CreateFolderOf(const std::wstring& path) {
  std::wstring folder, name;
  if (LauncherPath::SplitPath(path, &folder, &name) && !FileUtil::IsDirectory(folder))
    FileUtil::CreateDirectories(folder);
}

void CreateFolderOfA(const std::string& path) {
  std::string folder, name;
  if (LauncherPath::SplitPathA(path, &folder, &name) && !FileUtil::IsDirectoryA(folder))
    FileUtil::CreateDirectoriesA(folder);
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExistsA(const std::string& path) {
  std::wstring wide;
  return ToWidePath(path, &wide) && FileExists(wide);
}

bool DeleteIfPresent(const std::wstring& path) {
  if (!FileExists(path))
    return true;
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // DeleteFileW refuses a read-only file, hence the attribute reset before it. The second look
  // counts a file that vanished in between as deleted.
  return ::DeleteFileW(path.c_str()) != 0 || !FileExists(path);
}

bool DeleteIfPresentA(const std::string& path) {
  std::wstring wide;
  return ToWidePath(path, &wide) && DeleteIfPresent(wide);
}

bool MoveReplacing(const std::wstring& from, const std::wstring& to) {
  // Without MOVEFILE_COPY_ALLOWED this call fails across volumes rather than copying onto the
  // target piece by piece; a failure, whatever its cause, goes on to the copy below.
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  // Another volume: copy beside the target first, so the target itself is
  // replaced in one step.
  if (!CopyReplacing(from, to))
    return false;
  ::DeleteFileW(from.c_str());
  // The target is complete here, so a source that could not be deleted still counts as success and
  // stays behind.
  return true;
}

bool MoveReplacingA(const std::string& from, const std::string& to) {
  std::wstring wide_from, wide_to;
  return ToWidePath(from, &wide_from) && ToWidePath(to, &wide_to) &&
         MoveReplacing(wide_from, wide_to);
}

bool CopyReplacing(const std::wstring& from, const std::wstring& to) {
  // Beside the target means on its volume, so the last step is a rename. A leftover of this name
  // is overwritten, since CopyFileW gets FALSE for its fail-if-exists argument.
  const std::wstring temporary = to + L".tvl-copy";
  if (!::CopyFileW(from.c_str(), temporary.c_str(), FALSE)) {
    ::DeleteFileW(temporary.c_str());
    return false;
  }
  if (!::MoveFileExW(temporary.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

bool SizeIs(const std::wstring& path, int64_t size) {
  int64_t actual = 0;
  return FileUtil::GetFileSize(path, &actual) && actual == size;
}

void CountDigestRead() {
  g_digestReads.fetch_add(1);
}

int64_t DigestReadsForTesting() {
  return g_digestReads.load();
}

bool HasDigest(const std::wstring& path, const VersionFileInfo& expected) {
  int64_t size = 0;
  if (!FileUtil::GetFileSize(path, &size) || size != expected.size)
    return false;
  // Counted after the size check, so a length mismatch adds nothing.
  CountDigestRead();
  std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
  std::string md5;
  int32_t hashed = 0;
  // The byte count is compared again because the file may have changed length between the size
  // query and the read.
  return FileUtil::StreamMd5(stream, &md5, &hashed) && md5 == expected.md5 &&
         hashed == expected.size;
}

bool HasDigestA(const std::string& path, const VersionFileInfo& expected) {
  std::wstring wide;
  return ToWidePath(path, &wide) && HasDigest(wide, expected);
}

const char* PatchSuffix() {
  return g_altPatchSuffix ? ".mwdiff" : ".patch";
}

bool PatchMode(const VersionMap& patch_map) {
  return LauncherStore::GetInstance()->patchOption.load() > 0 && !patch_map.empty();
}

std::string TextOf(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      return std::string();
    case Json::stringValue:
      return value.asString();
    case Json::booleanValue:
      return value.asBool() ? "true" : "false";
    default: {
      // jsoncpp writes a single line when the indentation is empty, for example {"a":1}.
      Json::StreamWriterBuilder builder;
      builder["indentation"] = "";
      return Json::writeString(builder, value);
    }
  }
}

uint32_t NowMs() {
  if (ClockOverride())
    return ClockOverride()();
  // The result lies between 0 and 0x7FFFFFFE, so it fits a signed 32-bit value; a tick count of
  // 0x80000000 gives 1. A later reading can therefore be smaller than an earlier one.
  return ::GetTickCount() % 0x7FFFFFFFu;
}

void SetClockForTesting(std::function<uint32_t()> clock) {
  ClockOverride() = std::move(clock);
}

}  // namespace Pipeline
