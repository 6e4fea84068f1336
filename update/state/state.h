// The base of the update pipeline's states. Each step of the update flow (check,
// fetch, compare, download, apply, idle, failure, pre-download) is a State
// subclass; the store holds the current one and a pre-download state beside
// it, switches them on thread 1 and deletes the one it replaces.
//
// A state is made with new by whoever decides the transition and handed to
// LauncherStore::SetState, which owns it from then on. Every state lives and
// dies on thread 1; thread 0 learns about it only through the store's
// published snapshot and must never call into one.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <string_view>

// Which file set a state works on.
struct UpdatePhase {
  enum Value : int32_t {
    Launcher = 0,
    Game = 1,
  };
};

// The type id a state reports through GetType; one per concrete class. The
// ids are shared with thread 0 through the published snapshot, so they never
// change.
struct StateType {
  enum Value : int32_t {
    None = 0,
    Prepare = 1,
    RequestRemote = 2,
    CheckVersion = 3,
    RequestPatch = 4,
    DownloadFiles = 5,
    ApplyUpdate = 6,
    EnterGame = 7,
    Exception = 8,
    PreDownload = 9,
  };
};

class State {
 public:
  // The game phase.
  State();
  explicit State(int32_t phase);
  virtual ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  virtual int32_t GetType() const;
  // Once, when the state becomes current; `previous` is the state it replaces
  // (null when there was none) and is deleted right after.
  virtual void Enter(State* previous) = 0;
  // Every worker tick while the state is current. A state switches to its
  // successor only from here and touches nothing of itself afterwards: the
  // switch deletes it.
  virtual void Update() = 0;
  // Once, before the state is replaced; `next` is its successor, null when the
  // pipeline shuts down or the pre-download state is dropped.
  virtual void Exit(State* next) = 0;
  // How many milliseconds from now the state's next Update can wait without
  // anything going late: 0 (the default) asks for every worker tick. The
  // worker sleeps that long only when nothing else has work, and anything
  // posted to it ends the sleep, so only the state's own clocks count here.
  virtual uint32_t MsUntilWork() const;

  // Replies of the download manager to requests this state (or an earlier
  // state of the same type) made. `data` is valid only during the call.
  virtual void OnDownloadDone(int32_t code, std::string path, std::string message);
  virtual void OnRequestDone(int32_t code,
                             std::string url,
                             const char* data,
                             int32_t size,
                             std::string message);
  virtual void OnProbeDone(int32_t code, std::string url, bool exists, std::string message);

  // The CDN path of a patch file of this state's file set at its installed
  // version: "patchs/<version>/<file_name>".
  std::string MakePatchPath(const std::string& file_name) const;

  // Reports `errorCode`, `detail` and `extraDetail` to analytics and asks
  // thread 0 for an error box with the two button captions (language text
  // ids). `on_result` (may be empty) runs on thread 0 with true when the player
  // confirms; one that needs the pipeline posts to thread 1 itself.
  void ReportError(const std::wstring& cancel_button_id,
                   const std::wstring& confirm_button_id,
                   std::function<void(bool confirmed)> on_result);

  // Keeps a reply that failed its checks as `extraDetail`: whole when it is
  // at most kMaxInlineReply bytes; a longer one is written to the exception
  // folder's "response.txt" (replacing it) and `extraDetail` names that file
  // (kSavedReplyNotice). A reply of any length then costs the error report a
  // few bytes, never a copy of itself.
  void KeepReplyAsDetail(std::string_view reply);
  static constexpr size_t kMaxInlineReply = 128;

  // The UpdatePhase this state works on.
  int32_t phase;
  // 0 while the state waits, above 0 when its work (or a step) is done, below
  // 0 when it failed; each state gives the values their exact meaning.
  int32_t result = 0;
  // Failure code (0 none) and two failure details, UTF-8.
  int32_t errorCode = 0;
  std::string detail;
  std::string extraDetail;
};

// The file a long reply is saved to, and the text that then stands for it.
constexpr char kSavedReplyNotice[] =
    "The information has been saved to file:exception/response.txt";

// The most an error report's message holds, in UTF-8 bytes, in the error
// box and in the analytics report alike; what a longer one holds is saved to
// the exception folder's "error.txt" and its end says so (kSavedErrorNotice).
constexpr size_t kMaxReportedMessage = 4096;
constexpr wchar_t kSavedErrorNotice[] =
    L"...(The information has been saved to file:exception/error.txt)";

// `message` as an error report carries it: unchanged when its UTF-8 form is
// at most kMaxReportedMessage bytes, else its longest start that leaves room
// for `notice` (cut between whole characters, a surrogate pair kept whole)
// followed by `notice`. `cut` (optional) says whether it was cut.
std::wstring BoundReportedMessage(const std::wstring& message,
                                  const std::wstring& notice,
                                  bool* cut = nullptr);

// The message an error report shows and sends: the failure code (when not 0)
// and a line feed before `detail`, and `extra_detail` in parentheses after it.
// Texts that are not valid UTF-8 are shown with replacement characters rather
// than dropped.
std::wstring MakeErrorMessage(int32_t error_code,
                              const std::string& detail,
                              const std::string& extra_detail);

// The CDN path of a patch file: the game phase uses `game_version` as it is;
// the launcher phase uses `launcher_version` with every "." turned into "_".
std::string MakePatchPathFor(int32_t phase,
                             const std::string& game_version,
                             const std::string& launcher_version,
                             const std::string& file_name);

// Whether patch files on the CDN carry ".mwdiff" (true) or ".patch" (false).
// Set by the probes of the download and pre-download states; thread 1 only.
extern bool g_altPatchSuffix;
