// The download manager's plain parts: URL joining, the reply check that
// guards the file, the capped reply buffer, the hashing of files under way
// and the resume-file reader, the latter also under a long run of mutated
// files.
#include <algorithm>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "tests/update/download_test_util.h"
#include "update/download/file_reply_check.h"
#include "update/download/join_url.h"
#include "update/download/prefix_hasher.h"
#include "update/download/reply_buffer.h"
#include "update/download/resume_file.h"
#include "update/download/resume_flusher.h"

namespace test {
namespace {

TEST(JoinUrlTest, AddsOneSlashOnlyWhenTheBaseLacksIt) {
  struct Case {
    const char* base;
    const char* path;
    const char* joined;
  } cases[] = {
      {"http://h/cdn/", "a/b.bin", "http://h/cdn/a/b.bin"},
      {"http://h/cdn", "a/b.bin", "http://h/cdn/a/b.bin"},
      {"http://h/cdn/", "/a", "http://h/cdn//a"},
      {"", "a/b", "a/b"},
      {"http://h/cdn", "", "http://h/cdn/"},
      {"http://h/cdn/", "", "http://h/cdn/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.joined, JoinUrl(c.base, c.path)) << c.base << " + " << c.path;
}

// A file's relative path becomes part of the address byte for byte: what is
// not unreserved (or "/") is "%XX" of its UTF-8 bytes, so a blank no longer
// makes the URL malformed and "#", "?", "%" or "+" no longer ends or changes
// the name the server sees. The base is never touched.
TEST(JoinUrlTest, FilePathsArePercentEncodedFromTheirUtf8Bytes) {
  struct Case {
    const char* base;
    const char* path;
    const char* joined;
  } cases[] = {
      {"http://h/cdn/", "Audio 567.pak", "http://h/cdn/Audio%20567.pak"},
      {"http://h/cdn", "Packs/big/exact 32MiB.pak", "http://h/cdn/Packs/big/exact%2032MiB.pak"},
      {"http://h/cdn/", "a#b?c%d+e&f=g;h", "http://h/cdn/a%23b%3Fc%25d%2Be%26f%3Dg%3Bh"},
      {"http://h/cdn/", "Keep-these_.~/AZaz09", "http://h/cdn/Keep-these_.~/AZaz09"},
      {"http://h/cdn/", "%20", "http://h/cdn/%2520"},  // never taken for an escape
      {"http://h/cdn/", "back\\slash:'()*!@$,",
       "http://h/cdn/back%5Cslash%3A%27%28%29%2A%21%40%24%2C"},
      // Latin-1, Cyrillic, CJK and Arabic letters, each by its UTF-8 bytes.
      {"http://h/cdn/", "Zürich/data_331.bin", "http://h/cdn/Z%C3%BCrich/data_331.bin"},
      {"http://h/cdn/", "Audio/ключ/x", "http://h/cdn/Audio/%D0%BA%D0%BB%D1%8E%D1%87/x"},
      {"http://h/cdn/", "ドラ-657.bin", "http://h/cdn/%E3%83%89%E3%83%A9-657.bin"},
      {"http://h/cdn/", "ملف", "http://h/cdn/%D9%85%D9%84%D9%81"},
      {"http://h/cdn/", "\x7f\x01\xff", "http://h/cdn/%7F%01%FF"},
      // The base is used as given, query and escapes included.
      {"http://h/a b/%41?x=1#", "p q", "http://h/a b/%41?x=1#/p%20q"},
      {"", "a b", "a%20b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.joined, JoinFileUrl(c.base, c.path)) << c.base << " + " << c.path;
  // Request paths keep their own query.
  EXPECT_EQ("http://h/get/urls?key=a&udid=b", JoinUrl("http://h", "get/urls?key=a&udid=b"));
}

FileReplyHeaders Headers(const std::vector<std::string>& lines) {
  FileReplyHeaders headers;
  for (const std::string& line : lines)
    headers.OnHeaderLine(line.data(), line.size());
  return headers;
}

TEST(FileReplyCheckTest, OnlyTheAskedBytesMayReachTheFile) {
  struct Case {
    std::vector<std::string> lines;
    int32_t start;
    bool accepted;
  } cases[] = {
      {{"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199/500\r\n"}, 100, true},
      {{"HTTP/1.1 206 Partial Content\r\n", "content-range:bytes 0-9/10\r\n"}, 0, true},
      {{"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 0-199/500\r\n"}, 100, false},
      {{"HTTP/1.1 206 Partial Content\r\n"}, 100, false},
      {{"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes */500\r\n"}, 0, false},
      {{"HTTP/1.1 200 OK\r\n"}, 0, true},
      {{"HTTP/1.1 200 OK\r\n"}, 100, false},
      {{"HTTP/1.1 404 Not Found\r\n"}, 0, false},
      {{"HTTP/1.1 500 Internal Server Error\r\n", "Content-Range: bytes 0-9/10\r\n"}, 0, false},
      // A followed redirect: only the last reply counts.
      {{"HTTP/1.1 302 Found\r\n", "Content-Range: bytes 100-199/500\r\n", "HTTP/1.1 200 OK\r\n"},
       100,
       false},
      {{"HTTP/1.1 302 Found\r\n", "HTTP/1.1 206 Partial Content\r\n",
        "Content-Range: bytes 100-199/500\r\n"},
       100,
       true},
      {{"HTTP/1.1 206\r\n", "Content-Range: bytes 99999999999999999999999-1/2\r\n"}, 0, false},
      {{"garbage\r\n"}, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.accepted, FileReplyAcceptable(Headers(c.lines), c.start))
        << c.lines[0] << (c.lines.size() > 1 ? c.lines[1] : "") << " start " << c.start;
  }
}

TEST(ReplyBufferTest, GrowsToTheCapAndRefusesMore) {
  ReplyBuffer buffer(1000);
  std::string piece(300, 'a');
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(buffer.Append(piece.data(), piece.size()));
  EXPECT_FALSE(buffer.Append(piece.data(), piece.size()));
  EXPECT_EQ(900, buffer.size());
  EXPECT_EQ('\0', buffer.data()[buffer.size()]);
  EXPECT_TRUE(buffer.Append(piece.data(), 100));
  EXPECT_FALSE(buffer.Append("x", 1));
  EXPECT_EQ(1000, buffer.size());
  EXPECT_EQ(std::string(1000, 'a'), buffer.ToString());
}

// One hashing thread follows several files written piece by piece at once:
// each digest covers exactly its file, a file dropped half way holds up no
// other, a digest asked for without waiting becomes ready by itself, and a
// file of another length than the one asked for gives none.
TEST(PrefixHasherTest, OneWorkerHashesFilesWrittenSideBySide) {
  TempDir dir;
  const size_t size = 1000001;
  std::vector<std::string> contents;
  std::vector<HANDLE> files;
  for (int i = 0; i < 4; ++i) {
    contents.push_back(RandomBytes(40 + i, size));
    files.push_back(::CreateFileW(dir.Join(L"f" + std::to_wstring(i)).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, files.back());
  }
  HashWorker worker;
  std::vector<std::unique_ptr<PrefixHasher>> hashers;
  for (int i = 0; i < 4; ++i)
    hashers.push_back(
        std::make_unique<PrefixHasher>(&worker, Narrow(dir.Join(L"f" + std::to_wstring(i)))));
  // Pieces of different sizes per file, so the prefixes grow out of step.
  std::vector<size_t> written(4, 0);
  for (bool more = true; more;) {
    more = false;
    for (int i = 0; i < 4; ++i) {
      size_t piece = std::min<size_t>(size - written[i], 70001 * (i + 1));
      if (piece == 0)
        continue;
      DWORD done = 0;
      ASSERT_TRUE(::WriteFile(files[i], contents[i].data() + written[i], static_cast<DWORD>(piece),
                              &done, nullptr));
      written[i] += piece;
      if (hashers[i])
        hashers[i]->Advance(written[i]);
      more = true;
    }
    if (written[1] > size / 2)
      hashers[1].reset();
  }
  for (HANDLE file : files)
    ::CloseHandle(file);

  EXPECT_EQ(Md5Of(contents[0]), hashers[0]->Finish(size));
  EXPECT_EQ("", hashers[2]->Finish(size + 1));
  // Asked without waiting, the digest becomes ready by itself.
  for (int waited = 0; !hashers[3]->Ready(size) && waited < 10000; ++waited)
    ::Sleep(1);
  EXPECT_TRUE(hashers[3]->Ready(size));
  EXPECT_EQ(Md5Of(contents[3]), hashers[3]->Finish(size));
  // A file longer than asked gives none either, though every asked byte was
  // hashed.
  PrefixHasher longer(&worker, Narrow(dir.Join(L"f0")));
  longer.Advance(size - 1);
  EXPECT_EQ("", longer.Finish(size - 1));
}

TEST(ResumeFileTest, ReadsWhatItWritesAndSkipsCompleteSegments) {
  const int32_t size = 3 * kSegmentBytes + 10;
  std::vector<DownloadSegment> segments = SplitIntoSegments(size);
  ASSERT_EQ(4u, segments.size());
  EXPECT_EQ(3 * kSegmentBytes + 9, segments[3].end);
  segments[1].begin = segments[1].end + 1;  // complete
  segments[2].begin += 12345;
  std::string md5(32, 'a');
  std::vector<DownloadSegment> read;
  ASSERT_EQ(ResumeParse::kUsable,
            ParseResumeText(BuildResumeText(md5, segments), md5, size, &read));
  ASSERT_EQ(3u, read.size());
  EXPECT_EQ(0, read[0].index);
  EXPECT_EQ(2, read[1].index);
  EXPECT_EQ(2 * kSegmentBytes + 12345, read[1].begin);
  EXPECT_EQ(3, read[2].index);
  EXPECT_TRUE(ResumeTextMatches(BuildResumeText(md5, segments), md5));
  EXPECT_FALSE(ResumeTextMatches(BuildResumeText(md5, segments), std::string(32, 'b')));
  // Duplicate indexes cannot describe one file.
  segments[1] = segments[0];
  EXPECT_EQ(ResumeParse::kUnusable,
            ParseResumeText(BuildResumeText(md5, segments), md5, size, &read));
}

// Mutates a valid resume text the way a damaged or hand-edited file might be.
std::string Mutate(std::string text, std::mt19937& random) {
  static const char* const kInserts[] = {
      "\"",    "{",          "}",    "[",          "]",
      ",",     ":",          "-",    "0",          "99999999999999999999",
      "1e309", "null",       "true", "\"begin\":", "\\u0000",
      "\xff",  "-2147483648"};
  int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    size_t at = random() % text.size();
    switch (random() % 5) {
      case 0:
        text[at] = static_cast<char>(random());
        break;
      case 1:
        text.insert(at, kInserts[random() % (sizeof(kInserts) / sizeof(kInserts[0]))]);
        break;
      case 2:
        text.erase(at, 1 + random() % 8);
        break;
      case 3:
        text.resize(at);
        break;
      default: {
        // Replace a run of digits with another number.
        size_t digit = text.find_first_of("0123456789", at);
        if (digit != std::string::npos) {
          size_t end = text.find_first_not_of("0123456789", digit);
          text.replace(
              digit, end - digit,
              std::to_string(static_cast<int64_t>(random()) - static_cast<int64_t>(random())));
        }
      }
    }
  }
  return text;
}

TEST(ResumeFileTest, MutatedFilesNeverYieldSegmentsOutsideTheFile) {
  const int32_t size = 2 * kSegmentBytes + 777;
  const std::string md5 = "0123456789abcdef0123456789abcdef";
  std::vector<DownloadSegment> segments = SplitIntoSegments(size);
  segments[0].begin = 1000;
  std::string valid = BuildResumeText(md5, segments);
  std::mt19937 random(20240611);
  int usable = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = Mutate(valid, random);
    std::vector<DownloadSegment> read;
    ResumeParse result = ParseResumeText(text, md5, size, &read);
    if (result != ResumeParse::kUsable) {
      EXPECT_TRUE(read.empty());
      continue;
    }
    ++usable;
    std::set<int32_t> indexes;
    for (const DownloadSegment& segment : read) {
      ASSERT_TRUE(SegmentFitsFile(segment, size)) << text;
      ASSERT_LE(segment.begin, segment.end) << text;
      ASSERT_TRUE(indexes.insert(segment.index).second) << text;
    }
  }
  EXPECT_GT(usable, 0);
}

// The same through the manager, from files on disk: a download over any
// mutated resume file queues only ranges inside the file, and the files are
// deleted only when the record is unusable.
TEST(ResumeFileTest, ManagerSurvivesMutatedResumeFiles) {
  TempDir dir;
  RecordingEvents events;
  DownloadManager manager;
  manager.SetEventsForTesting(&events);
  manager.SetTraceLogPathForTesting(Narrow(dir.Join(L"dltrace.log")));
  manager.Init();
  manager.SetActiveUrls({"http://127.0.0.1:9/cdn/"});
  const int32_t size = kSegmentBytes + 5;
  const std::string md5 = "0123456789abcdef0123456789abcdef";
  std::vector<DownloadSegment> segments = SplitIntoSegments(size);
  segments[1].begin = segments[1].end + 1;
  std::string valid = BuildResumeText(md5, segments);
  std::string local = Narrow(dir.Join(L"f.bin"));
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    std::string text = Mutate(valid, random);
    dir.WriteFile(L"f.bin.cfg", text);
    dir.WriteFile(L"f.bin", "partial");
    manager.DownloadFile("f.bin", local, md5, size, nullptr, 0);
    ASSERT_GE(manager.doneBytes(), 0) << text;
    ASSERT_LE(manager.doneBytes(), size) << text;
    ASSERT_TRUE(manager.HasResumeFile(local, md5)) << text;
    manager.CancelAll(0);
  }
  manager.Shutdown();
}

// A finished download's resume file is deleted on the flusher's thread, in
// the order of the file's jobs: a record still waiting or being written
// never outlives the deletion that follows it, and a record asked for after
// the deletion is never deleted by it. Each sequence runs many times, so
// that the deletion meets the record both waiting and under way (a record
// that claims bytes first flushes the file, which takes a while).
TEST(ResumeFlusherTest, DeletionKeepsTheOrderOfTheFilesJobs) {
  const std::string md5 = "0123456789abcdef0123456789abcdef";
  const std::vector<DownloadSegment> record = SplitIntoSegments(kSegmentBytes + 5);
  enum Step { kRecord, kFirstRecord, kRemove, kRemoveWithLeftover, kRecordAgain };
  // The leftover of an unfinished rewrite: a record written for good takes
  // its name over as well, so after one it may be either way.
  enum Leftover { kKept, kGone, kEither };
  struct Case {
    std::vector<Step> steps;
    bool record_left;
    Leftover leftover;
  } cases[] = {
      {{kRemove}, false, kKept},
      {{kRemoveWithLeftover}, false, kGone},
      {{kRemove, kRemove}, false, kKept},
      {{kRecord, kRemove}, false, kEither},
      {{kFirstRecord, kRemove}, false, kKept},
      {{kRecord, kRemoveWithLeftover}, false, kGone},
      {{kRecord, kRemove, kRecordAgain}, true, kEither},
      {{kRemove, kRecordAgain}, true, kEither},
  };
  TempDir dir;
  dir.WriteFile(L"f.bin", std::string(64 * 1024, 'x'));
  const std::string local = Narrow(dir.Join(L"f.bin"));
  ResumeFlusher flusher;
  for (const Case& c : cases) {
    for (int run = 0; run < 20; ++run) {
      dir.WriteFile(L"f.bin.cfg", "old record");
      dir.WriteFile(L"f.bin.cfg.tvl-tmp", "unfinished");
      for (Step step : c.steps) {
        // Every other run gives the thread time to take the job up.
        if (run % 2)
          ::Sleep(1);
        switch (step) {
          case kRecord:
          case kFirstRecord:
            ASSERT_TRUE(flusher.Submit(local, md5, record, step == kRecord));
            break;
          case kRemove:
          case kRemoveWithLeftover:
            flusher.Remove(local, step == kRemoveWithLeftover);
            break;
          case kRecordAgain:
            // The manager writes the record itself when the flusher is busy
            // with the file, once the file's jobs are done.
            if (!flusher.Submit(local, md5, record, false)) {
              flusher.Drain(local);
              WriteResumeFileOf(local, md5, record);
            }
            break;
        }
      }
      flusher.DrainAll();
      ASSERT_EQ(c.record_left, dir.Exists(L"f.bin.cfg")) << "case " << (&c - cases);
      if (c.record_left) {
        std::vector<DownloadSegment> read;
        ASSERT_EQ(ResumeParse::kUsable,
                  ParseResumeText(dir.ReadFile(L"f.bin.cfg"), md5, kSegmentBytes + 5, &read));
      }
      if (c.leftover != kEither) {
        ASSERT_EQ(c.leftover == kKept, dir.Exists(L"f.bin.cfg.tvl-tmp")) << "case " << (&c - cases);
      }
    }
  }
}

}  // namespace
}  // namespace test
