#include "update/state/state.h"

#include <windows.h>

#include <utility>

#include "app/language_text.h"
#include "app/launcher_store.h"
#include "app/msgbox_request.h"
#include "base/thread_registry.h"

bool g_altPatchSuffix = false;

namespace {

constexpr int kUiThread = 0;

// Failure details come from servers and file systems; a damaged byte must not
// cost the player the whole message.
std::wstring Utf8ToWideLenient(const std::string& utf8) {
  if (utf8.empty())
    return std::wstring();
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

}  // namespace

State::State() : State(UpdatePhase::Game) {}

State::State(int32_t phase) : phase(phase) {
  LauncherStore::GetInstance()->errorShown = false;
}

State::~State() = default;

int32_t State::GetType() const {
  return StateType::None;
}

uint32_t State::MsUntilWork() const {
  return 0;
}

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
  const std::wstring message = MakeErrorMessage(errorCode, detail, extraDetail);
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
    request.callback = [on_result](int32_t result) { on_result(result != 0); };
  }
  pbase::ThreadRegistry::PostTask(kUiThread, store->MakeErrorBoxTask(request));
}

std::wstring MakeErrorMessage(int32_t error_code,
                              const std::string& detail,
                              const std::string& extra_detail) {
  std::wstring message = Utf8ToWideLenient(detail);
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
    for (char& c : version) {
      if (c == '.')
        c = '_';
    }
  }
  return "patchs/" + version + "/" + file_name;
}
