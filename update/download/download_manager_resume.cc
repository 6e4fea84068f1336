// The download manager's resume data: the in-memory entries and the
// "<file>.cfg" files beside the downloads.
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "update/download/download_manager.h"
#include "update/download/download_task.h"
#include "update/download/resume_file.h"

ResumeParse DownloadManager::ReadResumeFile(const std::string& local_file,
                                            const std::string& md5,
                                            int32_t size,
                                            std::vector<DownloadSegment>* segments) {
  flusher_.Drain(local_file);
  std::string text;
  // Nothing past the bound is read: a larger file is no record.
  if (!FileUtil::ReadTextFileA(local_file + ".cfg", &text, kMaxResumeTextBytes))
    return ResumeParse::kNotJson;
  const ResumeParse parsed = ParseResumeText(text, md5, size, segments);
  if (parsed != ResumeParse::kUnusable)
    return parsed;
  // Another file's record, or one that cannot describe this file: neither it
  // nor the bytes it speaks for can be trusted.
  FileUtil::RemoveFileA(local_file);
  FileUtil::RemoveFileA(local_file + ".cfg");
  return ResumeParse::kUnusable;
}

void DownloadManager::WriteResumeFile(const std::string& local_file,
                                      const std::string& md5,
                                      const std::vector<DownloadSegment>& segments) {
  flusher_.Drain(local_file);
  WriteResumeFileOf(local_file, md5, segments);
}

void DownloadManager::WaitForResumeFiles() {
  files_.ForEach([this](const std::string& local_file, FileRecord& record) {
    if (!record.unmade || record.unmade->handed)
      return;
    record.unmade->handed = true;
    // The record only: the file is made when its transfer starts.
    if (!flusher_.Submit(local_file, record.md5, record.segments, false))
      WriteResumeFile(local_file, record.md5, record.segments);
  });
  flusher_.DrainAll();
}

bool DownloadManager::HasResumeFile(const std::string& local_file, const std::string& md5) {
  flusher_.Drain(local_file);
  std::string text;
  return FileUtil::ReadTextFileA(local_file + ".cfg", &text, kMaxResumeTextBytes) &&
         ResumeTextMatches(text, md5);
}

void DownloadManager::AddResumeSegment(const DownloadTask& task) {
  DownloadSegment segment;
  segment.index = task.segmentIndex;
  segment.begin = task.next;
  segment.end = task.last;
  files_.Get(task.localFile, task.md5).segments.push_back(segment);
}

int DownloadManager::RemoveResumeSegment(const DownloadTask& task) {
  FileRecord* record = files_.Find(task.localFile);
  if (!record)
    return 0;
  std::vector<DownloadSegment>& segments = record->segments;
  for (auto it = segments.begin(); it != segments.end(); ++it) {
    if (it->index == task.segmentIndex) {
      segments.erase(it);
      break;
    }
  }
  return static_cast<int>(segments.size());
}

void DownloadManager::RecordArrivedFiles(bool now) {
  // Long enough that the files of a batch that ends at its own pace are
  // checked before they would need a record; short enough that a record
  // follows well within a second.
  constexpr uint32_t kArrivedRecordMs = 200;
  for (const std::string& local_file : files_.ArrivedFiles()) {
    FileRecord* record = files_.Find(local_file);
    if (!record) {
      files_.ClearArrived(local_file);
      continue;
    }
    if (!now && static_cast<uint32_t>(tick_ - record->arrivedSince.value_or(tick_)) <
                    kArrivedRecordMs)
      continue;
    if (now)
      flusher_.Drain(local_file);
    // The flusher flushes the file before it writes the record, which may
    // then claim every byte. Busy with the file, it is asked again later.
    // Once the launcher ends, the record goes without that flush: the bytes
    // are with the system, which keeps them when the process ends, while the
    // flushes of files downloading at full speed held the end up for
    // seconds. Only a crash of the system could then leave a record that
    // claims bytes the disk never got, and the file's MD5 at the end of its
    // download catches that: the file is fetched afresh.
    const bool durable = running_;
    if (!flusher_.Submit(local_file, record->md5, record->segments, durable))
      continue;
    record->flushTick = tick_;
    files_.ClearArrived(local_file);
  }
}

std::vector<DownloadSegment>* DownloadManager::RecordProgress(const DownloadTask& task) {
  FileRecord* record = files_.Find(task.localFile);
  if (!record)
    return nullptr;
  for (DownloadSegment& segment : record->segments) {
    if (segment.index == task.segmentIndex) {
      segment.begin = task.next;
      segment.end = task.last;
      break;
    }
  }
  return &record->segments;
}
