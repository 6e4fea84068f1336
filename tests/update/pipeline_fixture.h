// The update pipeline run in-process against the development server: the
// launcher's store and both application threads (thread 0 with a window that
// records the launcher messages it receives and a recording box, thread 1
// ticked by the test), a launcher folder as the current directory, a game
// folder, and the served CDN content built from the demo game's three versions.
//
// The worker's tick is run by the test itself, one tick per call, so a test
// can stop a flow between any two ticks. Waits carry a guard only so that a
// broken flow fails instead of hanging.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "app/launcher_store.h"
#include "tests/support/recording_box.h"
#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"

namespace test {

// Relative path ("/" separators) to content.
using Files = std::map<std::string, std::string>;

struct DemoContent {
  Files v1;
  Files v2;
  // Target path to the patch that turns its v1 file into its v2 file.
  Files patches;
  // The next release, offered for pre-download while v2 is installed, and
  // the patches that turn v2 files into v3 files.
  Files v3;
  Files patches3;
};

// The demo game made at build time by tools/democontent.
const DemoContent& Demo();

// The demo's names that a URL path cannot carry as they are (blanks, "#",
// "%", "+", letters outside ASCII) and their percent-encoded form, written out
// by hand: what the server must see for them.
struct WireName {
  const char* key;
  const char* wire;
};
extern const WireName kWireNames[5];
// The wire form of a demo key: from the table, or the key itself when it has
// nothing to encode (ASCII letters, digits, "/", ".", "_" and "-" only).
std::string WireForm(const std::string& key);

constexpr char kVersion1[] = "10077_1_0";
constexpr char kVersion2[] = "10077_2_0";
constexpr char kVersion3[] = "10077_3_0";

std::string Md5Hex(const std::string& bytes);
// A game version map as the CDN serves it: a "version" entry with the version
// text, then one entry per file.
std::string MapText(const Files& files, const std::string& version);

// Replaces everything in `content_dir` by a CDN's content: `files`, their
// version map, and (when `patches` is not empty) the patch list and patches of
// `from_version` with `suffix`.
void WriteCdnContent(const std::wstring& content_dir,
                     const Files& files,
                     const std::string& version,
                     const Files& patches = Files(),
                     const std::string& from_version = std::string(),
                     const std::string& suffix = ".patch");
// Writes one file below `root`, creating its folders.
void WriteTreeFile(const std::wstring& root, const std::string& relative, const std::string& bytes);
// Every file below `folder`, by relative path.
Files ReadFolder(const std::wstring& folder);

// Milliseconds since 1601 on the system clock, the clock the server's log
// is written by.
int64_t WallMs();
// A log record's arrival ("2026-12-14T17:30:01.123+00:00") on the same clock.
int64_t LogArrivalMs(const Json::Value& record);

// One range of a file asked for, as the server's log has it: requests with a
// single "bytes=a-b" range (documents such as the version maps are asked for
// without one).
struct RangeTransfer {
  int64_t seq = 0;
  std::string path;  // percent-decoded, as the server reads it
  int64_t first = 0;
  int64_t last = 0;
  bool whole = false;  // every byte asked for was sent
  int64_t endMs = 0;   // when its last byte went (WallMs's clock)
};
std::vector<RangeTransfer> RangeTransfers(const std::vector<Json::Value>& log);

// The request by which a run learns the CDN's patch suffix: one byte of the
// executable's patch, kept nowhere. Every run makes it; it is no download.
bool IsSuffixProbe(const RangeTransfer& transfer);

// The moment a launcher was ended: the last record of its run in the log
// and the time on WallMs's clock.
struct RunEnd {
  int64_t lastSeq = 0;
  int64_t wallMs = 0;
};
// The bytes that requests after an end asked for again of ranges the server
// had delivered whole more than `grace_ms` before that end; `which` lists
// them.
int64_t BytesAskedAgain(const std::vector<RangeTransfer>& transfers,
                        const std::vector<RunEnd>& ends,
                        int64_t grace_ms,
                        std::string* which);

struct Message {
  UINT id;
  WPARAM wparam;
  LPARAM lparam;
  DWORD at = 0;  // GetTickCount() when the window received it
};

// Waits until the recording box has shown `count` boxes.
bool WaitUntilBoxes(RecordingBox& box, size_t count);

class UiThread;
class WorkerThread;

class PipelineTest : public ::testing::Test {
 protected:
  PipelineTest();
  ~PipelineTest() override;

  void SetUp() override;
  void TearDown() override;

  // Starts the server with a service description (JSON; "{base}" is the
  // server's address). Without one, a gate reply pointing at "{base}/cdn/".
  void StartServer(const std::string& description = std::string());
  // Replaces the served CDN content: `files`, their version map, and (when
  // `patches` is not empty) the patch list and patches of `from_version`
  // with `suffix`.
  void Serve(const Files& files,
             const std::string& version,
             const Files& patches = Files(),
             const std::string& from_version = std::string(),
             const std::string& suffix = ".patch");
  // Writes a raw file into the served content.
  void ServeRaw(const std::string& relative, const std::string& bytes);
  // Puts an installed game in the game folder, with its version map.
  void Install(const Files& files, const std::string& version);

  // Starts both threads and the worker's services (download manager, maps,
  // versions); the store's settings point at the server and the game folder.
  void StartPipeline();
  // The worker's stop, as at the end of the launcher (or its kill: no state
  // gets to finish its work).
  void StopPipeline();
  // Makes a PrepareState of `phase` current, as the store's starts do.
  void Begin(int32_t phase);
  // One worker tick: the states' updates and one pump of the transfers.
  void Tick();
  // Ticks until `done` holds (checked before each tick); false at the guard.
  bool RunUntil(const std::function<bool()>& done, int max_ticks = 20000);
  // Ticks until the flow rests in EnterGameState or ExceptionState.
  bool RunToRest();
  // Runs the game phase to rest, which must be in ExceptionState with its
  // error box shown; the box's detail text (empty, with a failure, when not).
  std::wstring GamePhaseFailureDetail();
  // Runs `task` on thread 1 and waits for it.
  void OnWorker(std::function<void()> task);
  // Runs `task` on thread 0 and waits for it.
  void OnUi(std::function<void()> task);

  PublishedStateInfo Snapshot() const;
  // The launcher messages the main window received so far (thread 0 drained).
  std::vector<Message> Messages();
  std::vector<Message> Messages(UINT id);
  RecordingBox& box();
  // Request paths the server saw, in arrival order, from `since` on, as
  // "METHOD path" with the path percent-decoded the way the server reads it
  // (so map keys compare as they are).
  std::vector<std::string> ServedPaths(int64_t since = 0);
  // The paths exactly as they came over the wire, without the method.
  std::vector<std::string> RawServedPaths(int64_t since = 0);
  int64_t LastSeq();

  // Every file below `folder`, by relative path.
  Files ReadTree(const std::wstring& folder) const;
  // The game folder's files without the launcher's own ones ("save").
  Files GameFiles() const;

  LauncherStore* store() const { return store_; }
  std::wstring launcher_dir() const { return dir_.Join(L"launcher"); }
  std::wstring game_dir() const { return dir_.Join(game_folder_name_); }
  std::wstring content_dir() const { return dir_.Join(L"content"); }

  TempDir dir_;
  std::unique_ptr<DevServer> server_;
  LauncherStore* store_;
  // Patch option the directory reply of StartServer's default gives.
  int patch_option_ = 2;
  // The game folder's name in the test folder; a test may name it in any
  // script before it installs or starts the pipeline.
  // The game folder's name in the test folder, a name a player might give:
  // blanks and letters of two scripts outside the system code page.
  std::wstring game_folder_name_ = L"Tarnvale Игра 游戏";

 private:
  std::unique_ptr<UiThread> ui_;
  std::unique_ptr<WorkerThread> worker_;
  std::wstring saved_directory_;
  bool pipeline_running_ = false;
};

}  // namespace test
