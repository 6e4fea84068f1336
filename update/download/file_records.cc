/*
 * Holds the per-file download records in a hash map, beside a set of the files whose arrived bytes
 * wait for a record. MarkArrived and ClearArrived change the set together with the record's
 * arrivedSince, and Forget and Clear empty both containers alike.
 */
#include "update/download/file_records.h"

FileRecord* FileRecords::Find(const std::string& local_file) {
  auto found = records_.find(local_file);
  return found == records_.end() ? nullptr : &found->second;
}

FileRecord& FileRecords::Get(const std::string& local_file, const std::string& md5) {
  // An existing record is returned untouched, so a differing `md5` is ignored then.
  auto made = records_.try_emplace(local_file);
  if (made.second)
    made.first->second.md5 = md5;
  return made.first->second;
}

void FileRecords::Forget(const std::string& local_file) {
  records_.erase(local_file);
  arrived_.erase(local_file);
}

void FileRecords::Clear() {
  records_.clear();
  arrived_.clear();
}

void FileRecords::MarkArrived(const std::string& local_file, uint32_t tick) {
  FileRecord* record = Find(local_file);
  if (!record || record->arrivedSince)
    return;
  record->arrivedSince = tick;
  arrived_.insert(local_file);
}

void FileRecords::ClearArrived(const std::string& local_file) {
  if (FileRecord* record = Find(local_file))
    record->arrivedSince.reset();
  arrived_.erase(local_file);
}

std::vector<std::string> FileRecords::ArrivedFiles() const {
  // A copy, so the caller may clear marks while walking it.
  return std::vector<std::string>(arrived_.begin(), arrived_.end());
}

void FileRecords::ForEach(const std::function<void(const std::string&, FileRecord&)>& visit) {
  // `visit` must not add or forget records, which could invalidate this iteration.
  for (auto& entry : records_)
    visit(entry.first, entry.second);
}

bool FileRecords::AnyHasher() const {
  for (const auto& entry : records_) {
    if (entry.second.hasher)
      return true;
  }
  return false;
}
