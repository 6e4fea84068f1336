/*
 * Finds the zip archive held as a resource in the running executable, opens it in memory and
 * unpacks it member by member, leaving out entries that cannot be read or unpacked.
 */
#include "tests/app/carried_skin.h"

#include <windows.h>

#include "app/startup_load.h"
#include "ui/core/zip_archive.h"

namespace test {

std::vector<ZipMember> CarriedSkin() {
  std::vector<ZipMember> members;
  HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(kSkinArchiveResourceId),
                                kSkinArchiveResourceType);
  HGLOBAL loaded = found ? ::LoadResource(nullptr, found) : nullptr;
  // Resource memory lasts as long as its module, so nothing is freed here.
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  auto handle = ui::OpenZipArchive(data, found ? ::SizeofResource(nullptr, found) : 0,
                                   ui::kZipSourceMemory, "");
  if (!handle)
    return members;
  ui::ZipArchive* archive = handle->archive.get();
  for (int32_t i = 0; i < archive->member_count(); ++i) {
    ui::ZipEntry entry;
    if (archive->GetEntry(i, &entry) != ui::kZipOk)
      continue;
    ZipMember member;
    member.name.assign(entry.name.begin(), entry.name.end());  // the skin's names are ASCII
    member.data.resize(static_cast<size_t>(entry.uncompressed_size));
    // An empty member has no first byte to point at, so the unpacking gets this one with size 0.
    char none = 0;
    if (archive->UnzipEntry(i, member.data.empty() ? &none : &member.data[0],
                            static_cast<uint32_t>(member.data.size())) == ui::kZipOk) {
      members.push_back(member);
    }
  }
  return members;
}

}  // namespace test
