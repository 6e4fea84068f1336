/*
 * Holds what the update states share: empty reply handlers, the patch path and the error report. A
 * report runs through MakeErrorMessage, which joins code and details, then BoundReportedMessage,
 * which cuts the text to the size limit; ReportError saves the whole text if it was cut and sends
 * the bounded one to analytics and to the error box on thread 0. The free functions work on their
 * arguments alone, while the State methods read the store.
 */
#include "update/state/state.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "app/language_text.h"
#include "app/launcher_store.h"
#include "app/msgbox_request.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "base/thread_registry.h"

bool g_altPatchSuffix = false;

namespace {

constexpr int kUiThread = 0;

// Failure details come from servers and file systems; a damaged byte must not
// cost the player the whole message.
std::wstring Utf8ToWideLenient(const std::string& utf8) {
  if (utf8.empty())
    return std::wstring();
  // The first call only measures and the second fills the buffer. With flags 0 an invalid byte is
  // converted to a replacement character instead of failing the call.
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
  }
  return wide;
}

std::string WideToUtf8(const std::wstring& wide) {
  if (wide.empty())
    return std::string();
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length,
                          nullptr, nullptr);
  }
  return utf8;
}

bool IsSurrogatePair(const std::wstring& text, size_t at) {
  // The bounds test comes first so that a high surrogate at the very end is not read past; it then
  // counts as a lone one.
  return at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF &&
         text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
}

// The UTF-8 bytes of the first `count` code units of `text` as they are sent:
// a pair of surrogates takes four, one alone (sent as a replacement
// character) three.
size_t Utf8Bytes(const std::wstring& text, size_t count) {
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) {
    const wchar_t c = text[i];
    // The second test stops a count that ends inside a pair from taking in the low half: for "a"
    // followed by a pair, a count of 3 gives 1 + 4 = 5 bytes and a count of 2 gives 1 + 3 = 4.
    if (IsSurrogatePair(text, i) && i + 1 < count) {
      bytes += 4;
      ++i;
    } else {
      bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
  }
  return bytes;
}

// Writes `text` to `name` in the exception folder, made when missing.
void SaveToExceptionFolder(const wchar_t* name, std::string_view text) {
  if (!FileUtil::IsDirectory(LauncherPath::ExceptionDir()))
    FileUtil::CreateDirectories(LauncherPath::ExceptionDir());
  FileUtil::WriteTextFile(LauncherPath::ExceptionDir() + L"\\" + name, text);
}

}  // namespace

State::State() : State(UpdatePhase::Game) {}

State::State(int32_t phase) : phase(phase) {
  // Making a state already clears the flag, before it becomes current, so the flag tells whether
  // an error was reported since the newest state was made.
  LauncherStore::GetInstance()->errorShown = false;
}

State::~State() = default;

int32_t State::GetType() const {
  return StateType::None;
}

uint32_t State::MsUntilWork() const {
  return 0;
}

// The reply handlers do nothing by default, so a state overrides just those for the requests it
// makes.
void State::OnDownloadDone(int32_t /*code*/, std::string /*path*/, std::string /*message*/) {}

void State::OnRequestDone(int32_t /*code*/,
                          std::string /*url*/,
                          const char* /*data*/,
                          int32_t /*size*/,
                          std::string /*message*/) {}

void State::OnProbeDone(int32_t /*code*/,
                        std::string /*url*/,
                        bool /*exists*/,
                        std::string /*message*/) {}

std::string State::MakePatchPath(const std::string& file_name) const {
  LauncherStore* store = LauncherStore::GetInstance();
  std::string game_version, launcher_version;
  {
    // Both versions are copied under one hold of the lock, and the path is built after it is
    // released.
    pbase::AutoLock hold(store->lock);
    game_version = store->localGameVersion;
    launcher_version = store->launcherVersion;
  }
  return MakePatchPathFor(phase, game_version, launcher_version, file_name);
}

void State::ReportError(const std::wstring& cancel_button_id,
                        const std::wstring& confirm_button_id,
                        std::function<void(bool confirmed)> on_result) {
  LauncherStore* store = LauncherStore::GetInstance();
  bool cut = false;
  const std::wstring whole = MakeErrorMessage(errorCode, detail, extraDetail);
  const std::wstring message = BoundReportedMessage(whole, kSavedErrorNotice, &cut);
  // The file gets the uncut text, as the message sent below ends by pointing to it.
  if (cut)
    SaveToExceptionFolder(L"error.txt", WideToUtf8(whole));
  store->ReportLauncherEvent(WideToUtf8(message), "", "", "exception", "", true);
  store->errorShown = true;

  ErrorBoxRequest request;
  request.store = store;
  request.titleId = L"STRING_ERROR_NOTICE";
  request.contentText = LanguageText::Get(L"STRING_ERROR_UPDATE");
  request.detailText = message;
  request.cancelButtonId = cancel_button_id;
  request.confirmButtonId = confirm_button_id;
  if (on_result) {
    // Wrapped only when a handler was given, because calling an empty std::function throws. Any
    // non-zero box result counts as confirmed.
    request.callback = [on_result](int32_t result) { on_result(result != 0); };
  }
  pbase::ThreadRegistry::PostTask(kUiThread, store->MakeErrorBoxTask(request));
}

void State::KeepReplyAsDetail(std::string_view reply) {
  // The limit is inclusive: 128 bytes stay inline, 129 go to the file. The inline case copies the
  // bytes, since the reply's buffer is gone after the handler returns.
  if (reply.size() <= kMaxInlineReply) {
    extraDetail.assign(reply.data(), reply.size());
    return;
  }
  SaveToExceptionFolder(L"response.txt", reply);
  extraDetail = kSavedReplyNotice;
}

std::wstring BoundReportedMessage(const std::wstring& message,
                                  const std::wstring& notice,
                                  bool* cut) {
  // Measured in UTF-8 bytes, not code units: 2000 characters of three bytes each make 6000 and are
  // over the limit of 4096.
  const bool over = Utf8Bytes(message, message.size()) > kMaxReportedMessage;
  if (cut)
    *cut = over;
  if (!over)
    return message;
  // The min keeps the unsigned subtraction from wrapping when the notice alone exceeds the limit;
  // room is then 0. kSavedErrorNotice takes 63 bytes, which leaves 4033: 1344 three-byte
  // characters (4032 bytes) fit, and the result is 4095 bytes long.
  const size_t room = kMaxReportedMessage - std::min(kMaxReportedMessage,
                                                     Utf8Bytes(notice, notice.size()));
  // Whole characters only: a pair of surrogates is kept or cut together.
  size_t kept = 0;
  size_t bytes = 0;
  while (kept < message.size()) {
    const bool pair = IsSurrogatePair(message, kept);
    const size_t length = pair ? 2 : 1;
    const wchar_t c = message[kept];
    const size_t more = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    // Tested before anything is added, so kept always ends on a whole character. The byte sizes
    // here must agree with Utf8Bytes, or the result could pass the limit.
    if (bytes + more > room)
      break;
    bytes += more;
    kept += length;
  }
  return message.substr(0, kept) + notice;
}

std::wstring MakeErrorMessage(int32_t error_code,
                              const std::string& detail,
                              const std::string& extra_detail) {
  std::wstring message = Utf8ToWideLenient(detail);
  // Code -3 with detail "Load Failed:x" and extra detail "y" gives "-3", a line feed, then "Load
  // Failed:x(y)".
  if (error_code != 0)
    message = std::to_wstring(error_code) + L"\n" + message;
  if (!extra_detail.empty())
    message += L"(" + Utf8ToWideLenient(extra_detail) + L")";
  return message;
}

std::string MakePatchPathFor(int32_t phase,
                             const std::string& game_version,
                             const std::string& launcher_version,
                             const std::string& file_name) {
  std::string version = game_version;
  if (phase == UpdatePhase::Launcher) {
    version = launcher_version;
    // For "patch_list.txt" at version 1.2.3 the launcher phase gives "patchs/1_2_3/patch_list.txt"
    // and the game phase "patchs/1.2.3/patch_list.txt".
    for (char& c : version) {
      if (c == '.')
        c = '_';
    }
  }
  return "patchs/" + version + "/" + file_name;
}
