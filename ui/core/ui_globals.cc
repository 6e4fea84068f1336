/*
 * Holds the framework's process-wide settings and finds its resource files, in an archive or on
 * disk. The settings live in one static object behind G(), where only the language is guarded by a
 * lock. Reading a member turns the path into an entry name, looks it up and unpacks it, and the
 * zip steps record their result in g_lastZipError. SetResourcePath and SetResourceZip have to come
 * before the reads that depend on them, and SetLanguage before LoadLanguageFile.
 */
#include "ui/core/ui_globals.h"

#include <shlwapi.h>

#include <algorithm>
#include <utility>

#include "base/critical_section.h"
#include "base/scoped_win_handle.h"
#include "ui/core/language_table.h"
#include "ui/core/resource_path.h"
#include "ui/core/skin_limits.h"
#include "ui/core/string_util.h"

namespace ui {

bool g_textAntiAlias = true;

namespace {

// The framework's statics, built on first use on thread 0.
struct Globals {
  // Empty, or ending in a separator, so a relative path can be appended as it is.
  std::wstring resource_root;
  // Read on thread 1 too (the analytics bodies): guarded by language_lock.
  std::wstring language = L"zh_CN";
  pbase::CriticalSection language_lock;
  std::wstring channel = L"AppStore";
  // Language-adapted image names use it when set, else the language.
  std::wstring image_language;
  // Replaces the face of every new window's default font when set.
  std::wstring default_window_font_face;
  // 0 to 2 are the system faces and 3 to 5 the button faces, each in the order regular, bold,
  // italic.
  std::wstring font_faces[6];
  CreateControlCallback create_control;
  std::unique_ptr<ZipHandle> archive;
  UiGlobals::LanguageFallback language_fallback;
  // Grows on every CloseResourceZip, and so on every SetResourceZip, even with no archive open.
  // After a change, indexes found earlier may not fit the present archive.
  uint32_t archive_generation = 0;
};

Globals& G() {
  static Globals globals;
  return globals;
}

// On failure `bytes` stays untouched, because the swap comes last. A file larger than `max_size`
// is refused before memory is taken for it, a short read counts as failure, and an empty file
// succeeds without a read.
bool ReadWholeFile(const std::wstring& path, std::string* bytes, uint32_t max_size) {
  pbase::ScopedWinHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid())
    return false;
  LARGE_INTEGER size = {};
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
      size.QuadPart > max_size) {
    return false;
  }
  std::string data(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!data.empty() &&
      (!::ReadFile(file.Get(), &data[0], static_cast<DWORD>(data.size()), &read, nullptr) ||
       read != data.size())) {
    return false;
  }
  bytes->swap(data);
  return true;
}

}  // namespace

// With an archive open the disk folder is not tried, even when the archive lacks the file. The
// fallback is asked only after the archive's own file has loaded.
void UiGlobals::LoadLanguageFile(const std::wstring& archive_folder,
                                 const std::wstring& disk_folder) {
  const std::wstring file_name = GetLanguage() + L".ini";
  if (HasResourceZip()) {
    // A language missing from the archive keeps the texts already loaded.
    if (HGLOBAL data = GetZipData(archive_folder + file_name, kMaxLanguageFileSize)) {
      const bool loaded = LanguageTable::GetInstance()->LoadFromMemory(data);
      ::GlobalFree(data);
      std::string fill;
      if (loaded && G().language_fallback && G().language_fallback(file_name, &fill))
        LanguageTable::GetInstance()->FillGapsFromBytes(fill);
    }
    return;
  }
  LanguageTable::GetInstance()->LoadFromFile(disk_folder + file_name);
}

void UiGlobals::SetResourcePath(const std::wstring& path) {
  std::wstring root = path;
  if (!root.empty() && root.back() != L'\\' && root.back() != L'/')
    root.push_back(L'\\');
  G().resource_root = root;
}

const std::wstring& UiGlobals::GetResourcePath() {
  return G().resource_root;
}

bool UiGlobals::IsSkinFileAllowed(const std::wstring& name, const std::wstring& folder) {
  const std::wstring& root = GetResourcePath();
  std::wstring absolute;
  if (!root.empty()) {
    // The first call counts the terminator, the second does not: an absolute root of 8 characters
    // gives needed 9 and written 8. A result of 9 or more means the path outgrew the buffer, and
    // the file is refused.
    const DWORD needed = ::GetFullPathNameW(root.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
      return false;
    absolute.resize(needed);
    const DWORD written = ::GetFullPathNameW(root.c_str(), needed, &absolute[0], nullptr);
    if (written == 0 || written >= needed)
      return false;
    absolute.resize(written);
  }
  return ResourcePath::IsAllowedSkinFile(name, absolute, folder);
}

void UiGlobals::SetLanguageFallback(LanguageFallback fallback) {
  G().language_fallback = std::move(fallback);
}

void UiGlobals::SetLanguage(const std::wstring& language) {
  pbase::AutoLock hold(G().language_lock);
  G().language = language;
}

// Returns a copy, since a reference would be read after the lock is released, while another thread
// may still be using or setting the language.
std::wstring UiGlobals::GetLanguage() {
  pbase::AutoLock hold(G().language_lock);
  return G().language;
}

void UiGlobals::SetImageLanguage(const std::wstring& language) {
  G().image_language = language;
}

// Resolved on each call, so a later SetLanguage shows here as long as no image language is set.
std::wstring UiGlobals::GetImageLanguage() {
  return G().image_language.empty() ? GetLanguage() : G().image_language;
}

void UiGlobals::SetDefaultWindowFontFace(const std::wstring& face) {
  G().default_window_font_face = face;
}

const std::wstring& UiGlobals::GetDefaultWindowFontFace() {
  return G().default_window_font_face;
}

void UiGlobals::SetChannel(const std::wstring& channel) {
  G().channel = channel;
}

const std::wstring& UiGlobals::GetChannel() {
  return G().channel;
}

void UiGlobals::SetSystemFontFaces(const std::wstring& regular,
                                   const std::wstring& bold,
                                   const std::wstring& italic) {
  G().font_faces[0] = regular;
  G().font_faces[1] = bold;
  G().font_faces[2] = italic;
}

void UiGlobals::SetButtonFontFaces(const std::wstring& regular,
                                   const std::wstring& bold,
                                   const std::wstring& italic) {
  G().font_faces[3] = regular;
  G().font_faces[4] = bold;
  G().font_faces[5] = italic;
}

const std::wstring& UiGlobals::GetConfiguredFontFace(int index) {
  static const std::wstring empty;
  return index >= 0 && index < 6 ? G().font_faces[index] : empty;
}

const CreateControlCallback& UiGlobals::GetCreateControlCallback() {
  return G().create_control;
}

void UiGlobals::SetCreateControlCallback(CreateControlCallback callback) {
  G().create_control = std::move(callback);
}

void UiGlobals::SetResourceZip(std::unique_ptr<ZipHandle> archive) {
  // The old archive is closed before the new one is installed. Passing null leaves no archive.
  CloseResourceZip();
  G().archive = std::move(archive);
}

uint32_t UiGlobals::ResourceZipGeneration() {
  return G().archive_generation;
}

bool UiGlobals::HasResourceZip() {
  return G().archive != nullptr;
}

void UiGlobals::CloseResourceZip() {
  ++G().archive_generation;
  // Moved out first, so HasResourceZip is already false while the archive closes; the handle is
  // freed when this local goes.
  std::unique_ptr<ZipHandle> archive = std::move(G().archive);
  if (!archive)
    return;
  if (archive->mode != ZipHandle::kReadingMode) {
    // Not a reading handle: nothing to close, only the object to free.
    g_lastZipError = kZipNotReadingHandle;
    return;
  }
  if (archive->archive)
    archive->archive->Close();
  g_lastZipError = kZipOk;
}

// `index` and `entry` may be null. A failed lookup resets the entry, so a caller cannot pick up
// stale data, and `index` becomes -1 for a bad argument or a handle not open for reading.
uint32_t UiGlobals::FindZipEntry(const std::wstring& name, int32_t* index, ZipEntry* entry) {
  uint32_t result = kZipOk;
  ZipHandle* handle = G().archive.get();
  if (!handle || !handle->archive) {
    result = kZipBadArgument;
  } else if (handle->mode != ZipHandle::kReadingMode) {
    result = kZipNotReadingHandle;
  } else {
    std::string utf8;
    int32_t found = -1;
    if (!StringUtil::WideToUtf8(name.c_str(), &utf8))
      utf8.clear();
    result = handle->archive->Locate(utf8, &found);
    if (index)
      *index = found;
    if (result != kZipOk) {
      if (entry)
        *entry = ZipEntry();
    } else if (entry) {
      result = handle->archive->GetEntry(found, entry);
    }
  }
  if (result == kZipBadArgument || result == kZipNotReadingHandle) {
    if (index)
      *index = -1;
  }
  g_lastZipError = result;
  return result;
}

// `index` and `size` must not be null. `size` is written only on success, while `index` may change
// on failure too.
bool UiGlobals::FindMemberToRead(const std::wstring& path,
                                 uint32_t max_size,
                                 int32_t* index,
                                 uint32_t* size) {
  const std::wstring member = ResourcePath::ToZipEntryName(path);
  if (!HasResourceZip() || member.empty())
    return false;
  ZipEntry entry;
  if (FindZipEntry(member, index, &entry) != kZipOk || *index < 0)
    return false;
  // The entry's size is signed, so a negative one is refused before the cast could make it a huge
  // positive number.
  if (entry.uncompressed_size < 0 ||
      static_cast<uint32_t>(entry.uncompressed_size) > std::min<uint32_t>(max_size, kZipMaxMemberSize))
    return false;
  *size = static_cast<uint32_t>(entry.uncompressed_size);
  return true;
}

bool UiGlobals::UnzipMemberInto(int32_t index, char* buffer, uint32_t size) {
  // A member of size 0 is read too: the read checks its CRC.
  char empty = 0;
  ZipHandle* handle = G().archive.get();
  if (!handle || !handle->archive)
    g_lastZipError = kZipBadArgument;
  else if (handle->mode != ZipHandle::kReadingMode)
    g_lastZipError = kZipNotReadingHandle;
  else
    g_lastZipError = handle->archive->UnzipEntry(index, size ? buffer : &empty, size);
  return g_lastZipError == kZipOk;
}

// Returns a movable block that the caller must release with GlobalFree, or null. A member of 10
// bytes asks for a block of 11.
HGLOBAL UiGlobals::GetZipData(const std::wstring& path, uint32_t max_size) {
  int32_t index = -1;
  uint32_t size = 0;
  if (!FindMemberToRead(path, max_size, &index, &size))
    return nullptr;
  // A zero-sized movable block cannot be locked; one spare zero byte keeps
  // every block usable and ends the text it holds.
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 1);
  if (!block)
    return nullptr;
  char* data = static_cast<char*>(::GlobalLock(block));
  const bool unpacked = data && UnzipMemberInto(index, data, size);
  if (data)
    ::GlobalUnlock(block);
  if (!unpacked) {
    ::GlobalFree(block);
    return nullptr;
  }
  return block;
}

bool UiGlobals::ReadZipMember(const std::wstring& path, uint32_t max_size, std::string* bytes) {
  const std::wstring member = ResourcePath::ToZipEntryName(path);
  std::string utf8;
  ZipHandle* handle = G().archive.get();
  // These early returns leave g_lastZipError as an earlier operation set it.
  if (!handle || !handle->archive || member.empty() ||
      !StringUtil::WideToUtf8(member.c_str(), &utf8))
    return false;
  if (handle->mode != ZipHandle::kReadingMode) {
    g_lastZipError = kZipNotReadingHandle;
    return false;
  }
  g_lastZipError = handle->archive->ReadMember(
      utf8, std::min<uint32_t>(max_size, kZipMaxMemberSize), bytes);
  return g_lastZipError == kZipOk;
}

bool UiGlobals::ReadResourceFile(const std::wstring& path, std::string* bytes, uint32_t max_size) {
  std::wstring full = path;
  if (::PathIsRelativeW(path.c_str()))
    full = GetResourcePath() + path;
  full = ResourcePath::Normalize(full);
  int32_t index = -1;
  uint32_t size = 0;
  // Looked up with the general limit rather than `max_size`, to tell too large from absent. With a
  // `max_size` of 100, a member of 150 bytes within the general limit is found and then refused;
  // the stricter limit would have made it look missing.
  if (FindMemberToRead(full, kZipMaxMemberSize, &index, &size)) {
    // A member that is there but too large is refused, not passed over for
    // the disk.
    if (size > max_size)
      return false;
    // A member that cannot be unpacked does not end the search: the file on disk is tried next.
    if (ReadZipMember(full, max_size, bytes))
      return true;
  }
  return ReadWholeFile(full, bytes, max_size);
}

// The globals keep ownership, so the pointer is dead after CloseResourceZip or SetResourceZip.
// Null when no archive is set.
ZipArchive* UiGlobals::GetResourceArchive() {
  ZipHandle* handle = G().archive.get();
  return handle ? handle->archive.get() : nullptr;
}

}  // namespace ui
