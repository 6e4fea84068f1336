/*
 * Runs the update pipeline inside a test: it lays out launcher, game and server folders, writes
 * the content a local server hands out, and drives the states tick by tick. StartServer comes
 * first, then StartPipeline, which resets the process-wide LauncherStore and starts a UI thread
 * (id 0) and a worker thread (id 1). Begin and Tick post to the worker and wait, so a test
 * advances the flow in steps and looks at it in between. The UI thread's window records launcher
 * messages under a lock, and its box presenter records the dialogs. TearDown stops the pipeline
 * before the server and undoes the process-wide test settings. The free functions build version
 * maps and read the server's log back as paths and byte ranges.
 */
#include "tests/update/pipeline_fixture.h"

#include <stdio.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>

#include <json/json.h>

#include "app/data/version_map.h"
#include "app/pipeline_hooks.h"
#include "app/util/json_util.h"
#include "app/util/md5.h"
#include "app/util/utf8_path.h"
#include "base/critical_section.h"
#include "base/thread_registry.h"
#include "tests/base/thread_test_util.h"
#include "update/download/download_manager.h"
#include "update/state/apply_update_state.h"
#include "update/state/enter_game_state.h"
#include "update/state/pipeline_support.h"
#include "update/state/prepare_state.h"
#include "update/state/state.h"

namespace test {
namespace {

// WaitUntilBoxes gives up after this long; RunOn allows four times as much, 120 seconds, for a
// task on another thread.
constexpr DWORD kGuardMs = 30000;
constexpr wchar_t kRecorderClass[] = L"TvlPipelineTestMainWindow";

// A file that cannot be opened reads as an empty string, just like an empty file; callers that
// care have to tell the two apart themselves.
std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Relative paths and keys are UTF-8, as in the maps.
std::wstring Widen(const std::string& text) {
  // A failed conversion marks the test as failed but does not stop it, so the caller goes on with
  // whatever is in the result.
  std::wstring wide;
  EXPECT_TRUE(FileUtil::Utf8ToWidePath(text, &wide)) << text;
  return wide;
}

std::string Utf8(const std::wstring& text) {
  std::string utf8;
  EXPECT_TRUE(FileUtil::WideToUtf8Path(text, &utf8));
  return utf8;
}

// Creates every missing parent folder, then replaces the file. The search starts at index 3 to
// skip the backslash of a drive root: for C:\t\a\b.txt it creates C:\t, then C:\t\a. Folders that
// exist already make the call fail, which is harmless here.
void WriteAll(const std::wstring& path, const std::string& bytes) {
  const size_t cut = path.find_last_of(L'\\');
  if (cut != std::wstring::npos) {
    const std::wstring folder = path.substr(0, cut);
    for (size_t at = folder.find(L'\\', 3);; at = folder.find(L'\\', at + 1)) {
      ::CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
      // The check stands after the creation because the last round, where no further backslash is
      // found, is the one that creates the full folder path.
      if (at == std::wstring::npos)
        break;
    }
  }
  // The unnamed stream is destroyed at the end of the statement, so the file is closed before the
  // function returns and can be read at once.
  std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << bytes;
}

std::wstring ToBackslashes(std::string relative) {
  // Replacing single bytes is correct in UTF-8, where the byte of a slash never occurs inside a
  // longer character.
  for (char& c : relative) {
    if (c == '/')
      c = '\\';
  }
  return Widen(relative);
}

// Walks the tree below root and adds each file under its path relative to root, with forward
// slashes. Entries already in the map stay unless a key repeats. Empty folders leave no trace, and
// a missing folder adds nothing.
void ListInto(const std::wstring& root, const std::wstring& relative, Files* files) {
  WIN32_FIND_DATAW data;
  const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
  HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    const std::wstring name = data.cFileName;
    // Following these two entries would send the recursion round in circles.
    if (name == L"." || name == L"..")
      continue;
    const std::wstring child = relative.empty() ? name : relative + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListInto(root, child, files);
    } else {
      // Listed back through the wide API: the key is the name on disk.
      std::string key = Utf8(child);
      for (char& c : key) {
        if (c == '\\')
          c = '/';
      }
      (*files)[key] = ReadAll(root + L"\\" + child);
    }
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// "%XX" back to its byte, everything else as it is.
std::string PercentDecoded(const std::string& path) {
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    // An escape needs two hex digits after the sign, so a cut-off "%4" at the end is kept as it
    // is.
    if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 &&
        HexValue(path[i + 2]) >= 0) {
      // Both digits are consumed at once and the result is not looked at again: "%2520" becomes
      // "%20", not a space.
      decoded.push_back(static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2])));
      i += 2;
    } else {
      decoded.push_back(path[i]);
    }
  }
  return decoded;
}

Files ReadVersionFolder(const std::wstring& root, const std::string& number) {
  Files files;
  ListInto(root + L"\\" + Widen(number), L"", &files);
  return files;
}

// Messages from the launcher's range that reach the recording window.
pbase::CriticalSection g_messages_lock;
// Filled on the UI thread and read on the test's thread, hence the lock. It outlives a single
// test, so SetUp empties it.
std::vector<Message> g_messages;

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages in this range end here and get the result 0; the rest take the default handling,
  // which window creation and destruction depend on.
  if (message >= 2025 && message <= 2532) {
    pbase::AutoLock hold(g_messages_lock);
    g_messages.push_back({message, wparam, lparam, ::GetTickCount()});
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

// Owns the thread that plays the launcher's main thread. The first function sets up the window and
// the box presenter on that thread, the second takes them down there, since a window can be
// destroyed only by the thread that created it.
class UiThread {
 public:
  explicit UiThread(LauncherStore* store)
      : store_(store),
        thread_(
            "MainThread",
            [this] {
              pbase::ThreadRegistry::RegisterThread(0);
              // The class is never unregistered, so a second UI thread in the same process fails
              // to register it; the window is then created from the earlier registration.
              WNDCLASSEXW window_class = {};
              window_class.cbSize = sizeof(window_class);
              window_class.lpfnWndProc = &RecorderProc;
              window_class.hInstance = ::GetModuleHandleW(nullptr);
              window_class.lpszClassName = kRecorderClass;
              ::RegisterClassExW(&window_class);
              // Created without the visible style and never shown, so it receives messages without
              // appearing on the screen.
              window_ = ::CreateWindowExW(0, kRecorderClass, L"main", WS_OVERLAPPED, 0, 0, 50, 50,
                                          nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
              store_->mainWindow = window_;
              store_->SetBoxPresenter(&box_);
            },
            [this] {
              // The store lets go of the presenter and the window before the window is destroyed,
              // so it does not keep a dead handle.
              store_->SetBoxPresenter(nullptr);
              store_->mainWindow = nullptr;
              ::DestroyWindow(window_);
              pbase::ThreadRegistry::UnregisterThread();
            }) {
    thread_.StartWithLoop(pbase::MessageLoop::kUILoop);
  }
  ~UiThread() { thread_.Stop(); }

  RecordingBox& box() { return box_; }

 private:
  LauncherStore* store_;
  HWND window_ = nullptr;
  RecordingBox box_;
  // Declared last so that the box and the window handle are initialised before the thread that
  // uses them exists.
  pbase::test::TestThread thread_;
};

// The thread on which the states and downloads run; its id 1 is the one OnWorker addresses.
class WorkerThread {
 public:
  WorkerThread()
      : thread_(
            "MiscThread",
            [] { pbase::ThreadRegistry::RegisterThread(1); },
            [] { pbase::ThreadRegistry::UnregisterThread(); }) {
    thread_.Start();
  }
  ~WorkerThread() { thread_.Stop(); }

 private:
  pbase::test::TestThread thread_;
};

bool RunOn(int id, std::function<void()> task) {
  return pbase::test::RunOnThread(id, std::move(task), kGuardMs * 4);
}

// Succeeds with at least this many boxes, so a test that needs an exact number must also check the
// size. It polls because boxes are recorded on another thread.
bool WaitUntilBoxes(RecordingBox& box, size_t count) {
  const ULONGLONG end = ::GetTickCount64() + kGuardMs;
  while (box.records().size() < count) {
    if (::GetTickCount64() >= end)
      return false;
    ::Sleep(10);
  }
  return true;
}

// Read from disk on the first call and shared by all later ones in the process, so tests must copy
// the content before changing it.
const DemoContent& Demo() {
  static const DemoContent content = [] {
    DemoContent demo;
    const std::wstring root = Widen(TVL_DEMO_CONTENT_DIR);
    demo.v1 = ReadVersionFolder(root, "1");
    demo.v2 = ReadVersionFolder(root, "2");
    const auto read_patches = [&root](const wchar_t* folder, Files* patches) {
      Files patch_files;
      ListInto(root + L"\\" + folder, L"", &patch_files);
      for (const auto& entry : patch_files) {
        // The suffix is cut off by length without a look at the name, so each file in the patch
        // folders has to end in it: "TALO.exe.patch" is stored under "TALO.exe", the key of the
        // file it patches.
        const std::string suffix = ".patch";
        (*patches)[entry.first.substr(0, entry.first.size() - suffix.size())] = entry.second;
      }
    };
    read_patches(L"patches", &demo.patches);
    demo.v3 = ReadVersionFolder(root, "3");
    read_patches(L"patches3", &demo.patches3);
    return demo;
  }();
  return content;
}

// Expected request paths, spelled out by hand rather than computed. Escaping works on UTF-8 bytes:
// the ü of Zürich is C3 BC and becomes "%C3%BC", while the slash between folders stays.
const WireName kWireNames[5] = {
    {"Audio 567.pak", "Audio%20567.pak"},
    {"Sounds #1/50% more+less.bin", "Sounds%20%231/50%25%20more%2Bless.bin"},
    {"Zürich/data_331.bin", "Z%C3%BCrich/data_331.bin"},
    {"Audio/ключ/ドラゴン-657.bin",
     "Audio/%D0%BA%D0%BB%D1%8E%D1%87/%E3%83%89%E3%83%A9%E3%82%B4%E3%83%B3-657.bin"},
    {"ملف/بيانات 7.bin", "%D9%85%D9%84%D9%81/%D8%A8%D9%8A%D8%A7%D9%86%D8%A7%D8%AA%207.bin"},
};

std::string WireForm(const std::string& key) {
  for (const WireName& name : kWireNames) {
    if (key == name.key)
      return name.wire;
  }
  // Names made only of these characters travel unchanged. Any other key without a table entry
  // fails the test, so a new special name needs its wire form added above.
  const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '-';
  });
  EXPECT_TRUE(plain) << "no wire form written for " << key;
  return key;
}

std::string Md5Hex(const std::string& bytes) {
  MD5 digest;
  digest.Update(bytes.data(), bytes.size());
  return digest.HexDigest();
}

std::string MapText(const Files& files, const std::string& version) {
  Json::Value root(Json::objectValue);
  // The version string sits in the md5 field of a pseudo entry named "version"; a real file with
  // that key would overwrite it.
  root["version"]["md5"] = version;
  root["version"]["size"] = 0;
  for (const auto& entry : files) {
    root[entry.first]["md5"] = Md5Hex(entry.second);
    root[entry.first]["size"] = static_cast<Json::Int>(entry.second.size());
  }
  return JsonUtil::ToStyledText(root);
}

void WriteCdnContent(const std::wstring& content_dir,
                     const Files& files,
                     const std::string& version,
                     const Files& patches,
                     const std::string& from_version,
                     const std::string& suffix) {
  // The content folder is emptied first, so Serve discards whatever ServeRaw wrote earlier. Tests
  // that replace a single served file must do so after Serve.
  test::RemoveTree(content_dir);
  ::CreateDirectoryW(content_dir.c_str(), nullptr);
  for (const auto& entry : files)
    WriteTreeFile(content_dir, entry.first, entry.second);
  WriteTreeFile(content_dir, "version_map.txt", MapText(files, version));
  if (patches.empty())
    return;
  const std::string folder = "patchs/" + from_version + "/";
  for (const auto& entry : patches)
    WriteTreeFile(content_dir, folder + entry.first + suffix, entry.second);
  // The list is keyed by the target file's name without the suffix, but its digests and sizes are
  // those of the patch bytes.
  WriteTreeFile(content_dir, folder + "patch_list.txt", MapText(patches, from_version));
}

void WriteTreeFile(const std::wstring& root,
                   const std::string& relative,
                   const std::string& bytes) {
  WriteAll(root + L"\\" + ToBackslashes(relative), bytes);
}

Files ReadFolder(const std::wstring& folder) {
  Files files;
  ListInto(folder, L"", &files);
  return files;
}

int64_t WallMs() {
  FILETIME now = {};
  ::GetSystemTimeAsFileTime(&now);
  // A FILETIME counts steps of 100 nanoseconds, so 10000 of them make a millisecond. LogArrivalMs
  // counts from the same origin, which lets the two be compared.
  return static_cast<int64_t>(
      (static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 10000);
}

// Arrival time of a logged request in milliseconds, or 0 when the text does not parse. No time
// zone is applied, so it matches WallMs only for a log in UTC. The fraction is read as a whole
// number and needs three digits: ".5" would count as 5 ms, not 500.
int64_t LogArrivalMs(const Json::Value& record) {
  SYSTEMTIME time = {};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  if (sscanf(record["time"].asString().c_str(), "%d-%d-%dT%d:%d:%d.%d", &year, &month, &day, &hour,
             &minute, &second, &ms) != 7)
    return 0;
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  time.wMilliseconds = static_cast<WORD>(ms);
  FILETIME file = {};
  if (!::SystemTimeToFileTime(&time, &file))
    return 0;
  return static_cast<int64_t>(
      (static_cast<uint64_t>(file.dwHighDateTime) << 32 | file.dwLowDateTime) / 10000);
}

std::vector<RangeTransfer> RangeTransfers(const std::vector<Json::Value>& log) {
  // Only closed ranges count; an open one such as "bytes=100-" is left out of the result.
  static const std::regex range("^bytes=(\\d+)-(\\d+)$");
  std::vector<RangeTransfer> transfers;
  for (const Json::Value& record : log) {
    std::smatch parts;
    const std::string text = record["range"].asString();
    if (record["method"].asString() != "GET" || !std::regex_match(text, parts, range))
      continue;
    RangeTransfer transfer;
    transfer.seq = record["seq"].asInt64();
    transfer.path = PercentDecoded(record["path"].asString());
    transfer.first = std::stoll(parts[1]);
    transfer.last = std::stoll(parts[2]);
    const int status = record["status"].asInt();
    // The server must have finished the reply and sent exactly the length asked for:
    // "bytes=0-1023" needs 1024 bytes. A 200 qualifies too, provided its length is the same.
    transfer.whole = record["end"].asString() == "complete" && (status == 206 || status == 200) &&
                     record["bytes"].asInt64() == transfer.last - transfer.first + 1;
    transfer.endMs = LogArrivalMs(record) + record["duration_ms"].asInt64();
    transfers.push_back(transfer);
  }
  return transfers;
}

// Recognises a request for just the first byte of that patch, which asks whether the name exists
// rather than for its content.
bool IsSuffixProbe(const RangeTransfer& transfer) {
  const std::string probe = "/TALO.exe.patch";
  return transfer.first == 0 && transfer.last == 0 && transfer.path.size() >= probe.size() &&
         transfer.path.compare(transfer.path.size() - probe.size(), probe.size(), probe) == 0;
}

// Sums the bytes requested after a run's end although they had fully arrived before it, and
// appends each case to which. The later request counts even if it never completed. Every end is
// judged by itself: a range delivered in run 1 and asked for again in run 3 is counted for end 1
// and again for end 2.
int64_t BytesAskedAgain(const std::vector<RangeTransfer>& transfers,
                        const std::vector<RunEnd>& ends,
                        int64_t grace_ms,
                        std::string* which) {
  int64_t again = 0;
  for (size_t run = 0; run < ends.size(); ++run) {
    for (const RangeTransfer& delivered : transfers) {
      // Transfers that finished less than grace_ms before the end are excused, as the run may not
      // have had time to record them.
      if (!delivered.whole || delivered.seq > ends[run].lastSeq ||
          delivered.endMs > ends[run].wallMs - grace_ms)
        continue;
      for (const RangeTransfer& later : transfers) {
        // The sequence number separates requests made after the end from earlier ones; the two
        // range tests drop those without a common byte.
        if (later.seq <= ends[run].lastSeq || later.path != delivered.path ||
            later.first > delivered.last || later.last < delivered.first)
          continue;
        // Both ends are inclusive, hence the 1: delivered 0-999 and later 500-1499 share 500-999,
        // which gives 999 - 500 + 1 = 500.
        again += std::min(later.last, delivered.last) - std::max(later.first, delivered.first) + 1;
        *which += " " + delivered.path + " " + std::to_string(later.first) + "-" +
                  std::to_string(later.last) + " after end " + std::to_string(run + 1) + ";";
      }
    }
  }
  return again;
}

PipelineTest::PipelineTest() : store_(LauncherStore::GetInstance()) {}

// Defined here, where UiThread and WorkerThread are complete types, as the owning pointers need
// that to delete them.
PipelineTest::~PipelineTest() = default;

void PipelineTest::SetUp() {
  ::CreateDirectoryW(launcher_dir().c_str(), nullptr);
  // No game folder: a fresh install makes its own.
  ::CreateDirectoryW(content_dir().c_str(), nullptr);
  ::CreateDirectoryW(dir_.Join(L"work").c_str(), nullptr);
  ::CreateDirectoryW((launcher_dir() + L"\\save").c_str(), nullptr);
  // The first call returns the size including the terminator, the second the length without it:
  // for "C:\t" that is 5, then 4. The second resize thus trims the terminator.
  DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  saved_directory_.resize(length);
  saved_directory_.resize(::GetCurrentDirectoryW(length, &saved_directory_[0]));
  ::SetCurrentDirectoryW(launcher_dir().c_str());
  {
    pbase::AutoLock hold(g_messages_lock);
    g_messages.clear();
  }
}

void PipelineTest::TearDown() {
  // Goes first so that no state or download is still running when the clock, the current folder
  // and the server are taken away.
  StopPipeline();
  ApplyUpdateState::SetFilesPerStepForTesting(0);
  Pipeline::SetClockForTesting(nullptr);
  ::SetCurrentDirectoryW(saved_directory_.c_str());
  if (server_)
    server_->Stop();
}

void PipelineTest::StartServer(const std::string& description) {
  std::string text = description;
  if (text.empty()) {
    // The usual reply offers patches according to patch_option_, so a test has to set that member
    // before this call.
    text = R"({"gate": {"DlcAddr": ["{base}/cdn/"],
                        "Others": {"PatchOption": )" +
           std::to_string(patch_option_) + R"(, "PreDlcCheck": true,
                                   "DlcAddr": ["{base}/cdn/"]}}})";
  }
  server_ = std::make_unique<DevServer>(content_dir(), dir_.Join(L"work"), text);
  // A fatal assertion leaves only this helper, not the calling test; StartPipeline checks the
  // server again for that reason.
  ASSERT_TRUE(server_->started());
}

void PipelineTest::Serve(const Files& files,
                         const std::string& version,
                         const Files& patches,
                         const std::string& from_version,
                         const std::string& suffix) {
  WriteCdnContent(content_dir(), files, version, patches, from_version, suffix);
}

void PipelineTest::ServeRaw(const std::string& relative, const std::string& bytes) {
  WriteTreeFile(content_dir(), relative, bytes);
}

void PipelineTest::Install(const Files& files, const std::string& version) {
  for (const auto& entry : files)
    WriteAll(game_dir() + L"\\" + ToBackslashes(entry.first), entry.second);
  WriteAll(game_dir() + L"\\version_map.txt", MapText(files, version));
}

// Puts the shared store back to known values, then starts the threads and services. Settings a
// test makes before this call are overwritten, so its own overrides belong after it.
void PipelineTest::StartPipeline() {
  ASSERT_TRUE(server_ && server_->started());
  {
    pbase::AutoLock hold(store_->lock);
    store_->envConfig = EnvConfig();
    store_->envConfig.gamePath = game_dir();
    store_->settingOverrides = SettingOverrides();
    store_->settingOverrides.GateURLs = {server_->base() + "/gate/"};
    store_->installLog = InstallLog();
    store_->externalIp.clear();
    store_->remoteGameVersion.clear();
    store_->downloadGameVersion.clear();
    store_->pathRemapTable.clear();
  }
  store_->patchOption = 2;
  store_->preDlcCheck = false;
  store_->forceLauncherUpdate = false;
  store_->preDownloadWanted = false;
  store_->preDownloadPaused = false;
  store_->preDownloadVersion.clear();
  store_->msgBoxOpen = 0;
  // Reports 1 TiB free whatever the disk holds, so the outcome does not depend on the machine.
  store_->freeSpaceQuery = [](const std::wstring&, uint64_t* free_bytes) {
    *free_bytes = 1ull << 40;
    return true;
  };
  g_altPatchSuffix = false;
  EnterGameState::ResetClocksForTesting();
  store_->SetAddressEchoUrlForTesting(server_->base() + "/ip");
  DownloadTuning tuning;
  tuning.fileConnectTimeout = 5;
  tuning.requestConnectTimeout = 5;
  tuning.requestTimeout = 20;
  tuning.lowSpeedTime = 10;
  DownloadManager::GetInstance().SetTuningForTesting(tuning);

  ui_ = std::make_unique<UiThread>(store_);
  worker_ = std::make_unique<WorkerThread>();
  // Set before the services start, so that StopPipeline still cleans up if that step fails.
  pipeline_running_ = true;
  OnWorker([this] { store_->InitServices(); });
}

void PipelineTest::StopPipeline() {
  // Makes a second call harmless: a test may end the pipeline itself, and TearDown calls this
  // again.
  if (!pipeline_running_)
    return;
  pipeline_running_ = false;
  // Shutdown happens on the worker, where the services were started, and waits for the resume
  // files first so that a following run finds them written.
  OnWorker([this] {
    DownloadManager::GetInstance().WaitForResumeFiles();
    store_->ShutdownServices();
  });
  // A round trip through the UI thread gives it the chance to deal with what the shutdown queued
  // there, before the threads are stopped.
  RunOn(0, [] {});
  worker_.reset();
  ui_.reset();
}

void PipelineTest::Begin(int32_t phase) {
  // Only puts the first state in place; the work starts with the following ticks.
  OnWorker([this, phase] { store_->SetState(StatePtr(new PrepareState(phase))); });
}

void PipelineTest::Tick() {
  // One round of the worker's loop: the states take their step first, then finished or pending
  // transfers are handled. Both run in one task, so nothing else on the worker comes between them.
  OnWorker([this] {
    PipelineHooks::UpdateStates(store_);
    PipelineHooks::PollDownloads();
  });
}

// The condition is tested on the caller's thread before each tick, so one that already holds costs
// no tick. The limit counts ticks, not time.
bool PipelineTest::RunUntil(const std::function<bool()>& done, int max_ticks) {
  for (int tick = 0; tick < max_ticks; ++tick) {
    if (done())
      return true;
    Tick();
    // The first 51 ticks run back to back; after that a short sleep leaves real time for network
    // replies.
    if (tick > 50)
      ::Sleep(1);
  }
  // Checks once more, as the last tick may have fulfilled the condition.
  return done();
}

// Rest means success or failure alike, so callers still have to check which state was reached.
// When the flow already rests this returns at once without a tick.
bool PipelineTest::RunToRest() {
  return RunUntil([this] {
    const int32_t type = Snapshot().currentType;
    return type == StateType::EnterGame || type == StateType::Exception;
  });
}

std::wstring PipelineTest::GamePhaseFailureDetail() {
  Begin(UpdatePhase::Game);
  EXPECT_TRUE(RunToRest());
  EXPECT_EQ(StateType::Exception, Snapshot().currentType);
  if (!test::WaitUntilBoxes(box(), 1)) {
    ADD_FAILURE() << "no error box";
    return std::wstring();
  }
  // The box list begins with StartPipeline, so this is the first box of the whole run, not
  // necessarily of this phase.
  return box().records()[0].msgBox.detail.text;
}

// Waits for the task to finish, which is what lets tests capture locals by reference and read
// results right afterwards.
void PipelineTest::OnWorker(std::function<void()> task) {
  ASSERT_TRUE(RunOn(1, std::move(task)));
}

void PipelineTest::OnUi(std::function<void()> task) {
  ASSERT_TRUE(RunOn(0, std::move(task)));
}

PublishedStateInfo PipelineTest::Snapshot() const {
  return store_->GetStateSnapshot();
}

std::vector<Message> PipelineTest::Messages() {
  // Lets the UI thread catch up before the copy is taken; without it, messages just posted by the
  // worker could be missing.
  RunOn(0, [] {});
  pbase::AutoLock hold(g_messages_lock);
  return g_messages;
}

std::vector<Message> PipelineTest::Messages(UINT id) {
  std::vector<Message> all = Messages();
  std::vector<Message> selected;
  for (const Message& message : all) {
    if (message.id == id)
      selected.push_back(message);
  }
  return selected;
}

RecordingBox& PipelineTest::box() {
  // Valid only between StartPipeline and StopPipeline, since the box belongs to the UI thread
  // object.
  return ui_->box();
}

// Entries read like "GET /path" with escapes decoded, for comparison with map keys. RawServedPaths
// keeps the escapes and leaves out the method, for checks of the wire form.
std::vector<std::string> PipelineTest::ServedPaths(int64_t since) {
  std::vector<std::string> paths;
  for (const Json::Value& record : server_->Log(since))
    paths.push_back(record["method"].asString() + " " + PercentDecoded(record["path"].asString()));
  return paths;
}

std::vector<std::string> PipelineTest::RawServedPaths(int64_t since) {
  std::vector<std::string> paths;
  for (const Json::Value& record : server_->Log(since))
    paths.push_back(record["path"].asString());
  return paths;
}

// Highest sequence number logged so far, 0 for an empty log. Taking the maximum makes the order of
// the records irrelevant.
int64_t PipelineTest::LastSeq() {
  int64_t last = 0;
  for (const Json::Value& record : server_->Log())
    last = std::max<int64_t>(last, record["seq"].asInt64());
  return last;
}

Files PipelineTest::ReadTree(const std::wstring& folder) const {
  Files files;
  ListInto(folder, L"", &files);
  return files;
}

Files PipelineTest::GameFiles() const {
  Files files = ReadTree(game_dir());
  for (auto it = files.begin(); it != files.end();) {
    // Leaves out what lies in the save folder, so the rest can be compared with a version's files.
    // The slash is part of the prefix: a file named "save.dat" stays.
    if (it->first.compare(0, 5, "save/") == 0)
      it = files.erase(it);
    else
      ++it;
  }
  return files;
}

}  // namespace test
