/*
 * Launches the development server from a Windows test program running under Wine and controls it
 * over HTTP. The constructor turns Windows paths into host paths, starts the process and waits for
 * the port file, from which it takes the port. After that the process is reached only through
 * requests to its control paths, which all go through HttpExchange. The port is the only state an
 * object keeps: 0 means there is no server to talk to, both before a successful start and after
 * Stop.
 */
#include "tests/update/dev_server.h"

#include <windows.h>

#include <curl/curl.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/util/json_util.h"

namespace test {
namespace {

// libcurl may call this many times for one reply, with bytes that are not null-terminated, so the
// length is passed on and the pieces are joined. Returning anything but the full count would make
// libcurl abort the transfer.
size_t AppendReply(char* bytes, size_t size, size_t count, void* data) {
  static_cast<std::string*>(data)->append(bytes, size * count);
  return size * count;
}

}  // namespace

std::string UnixPath(const std::wstring& windows_path) {
  using Convert = char*(CDECL*)(LPCWSTR);
  // Wine's kernel32 exports this function and that of Windows does not, so outside Wine the lookup
  // gives null and the result is an empty string.
  FARPROC entry = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(entry));
  if (!convert)
    return std::string();
  char* unix_path = convert(windows_path.c_str());
  if (!unix_path)
    return std::string();
  // Copied first, because the buffer comes from the process heap and has to be freed here.
  std::string result(unix_path);
  ::HeapFree(::GetProcessHeap(), 0, unix_path);
  return result;
}

// True means that a reply arrived in full, whatever its status: a 404 also returns true, so
// callers that care check `status`. Any method other than "POST" is sent as a GET and `body` is
// ignored.
bool HttpExchange(const std::string& method,
                  const std::string& url,
                  const std::string& body,
                  long* status,
                  std::string* reply) {
  CURL* easy = curl_easy_init();
  if (!easy)
    return false;
  reply->clear();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendReply);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, reply);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 20L);
  if (method == "POST") {
    // libcurl keeps this pointer without copying the data, so `body` must live until the transfer
    // is over. The explicit size lets the body be empty or contain zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  CURLcode result = curl_easy_perform(easy);
  *status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, status);
  curl_easy_cleanup(easy);
  return result == CURLE_OK;
}

DevServer::DevServer(const std::wstring& content,
                     const std::wstring& work,
                     const std::string& description,
                     const std::string& extra_arguments) {
  // A port file left in the same folder by an earlier server would otherwise be read as the port
  // of this one.
  std::wstring port_file = work + L"\\devserver.port";
  ::DeleteFileW(port_file.c_str());
  std::string command = "/usr/bin/timeout 600 /usr/bin/python3 " TVL_DEVSERVER_SCRIPT
                        " --port 0 --content " +
                        UnixPath(content) + " --port-file " + UnixPath(port_file);
  if (!description.empty()) {
    std::wstring config = work + L"\\devserver-config.json";
    // The stream is a temporary, destroyed at the end of this statement, so the description is
    // written out and closed before the server starts.
    std::ofstream(config.c_str(), std::ios::binary) << description;
    command += " --config " + UnixPath(config);
  }
  if (!extra_arguments.empty())
    command += " " + extra_arguments;
  std::wstring wide(command.begin(), command.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write to the command line it is given, hence the pointer into a string of
  // our own.
  if (!::CreateProcessW(nullptr, &wide[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    return;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // Up to 1500 tries with 10 ms between them, so about 15 seconds. A file that is absent or still
  // empty yields no number and is tried again. If none comes, port_ stays 0 and started() is
  // false.
  for (int i = 0; i < 1500 && port_ == 0; ++i) {
    std::ifstream in(port_file.c_str());
    int port = 0;
    if (in >> port)
      port_ = port;
    else
      ::Sleep(10);
  }
}

DevServer::~DevServer() {
  Stop();
}

std::string DevServer::base() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

bool DevServer::SetFaults(const std::string& rules_json) {
  long status = 0;
  std::string reply;
  return HttpExchange("POST", base() + "/_control/faults", rules_json, &status, &reply) &&
         status == 200;
}

// A failed request gives an empty list, the same as a log without records. The reply holds one
// JSON record per line, and lines that do not parse are skipped.
std::vector<Json::Value> DevServer::Log(int64_t since) {
  std::vector<Json::Value> records;
  long status = 0;
  std::string reply;
  std::string url = base() + "/_control/log";
  if (since > 0)
    url += "?since=" + std::to_string(since);
  if (!HttpExchange("GET", url, "", &status, &reply) || status != 200)
    return records;
  std::istringstream lines(reply);
  std::string line;
  while (std::getline(lines, line)) {
    Json::Value record;
    if (JsonUtil::Parse(line, &record, nullptr))
      records.push_back(record);
  }
  std::sort(records.begin(), records.end(), [](const Json::Value& a, const Json::Value& b) {
    return a["seq"].asInt64() < b["seq"].asInt64();
  });
  return records;
}

// The result stays a null value when no reply came or it did not parse, so callers have to check
// its type.
Json::Value DevServer::Stats() {
  long status = 0;
  std::string reply;
  Json::Value stats;
  if (HttpExchange("GET", base() + "/_control/stats", "", &status, &reply))
    JsonUtil::Parse(reply, &stats, nullptr);
  return stats;
}

// Statistics that could not be fetched count as not yet idle and are asked for again. An endpoint
// missing from them reads as 0, so a misspelled name returns true at once. The deadline is checked
// after the query, so a wait of 0 still asks once.
bool DevServer::WaitUntilNoneInFlight(const std::string& endpoint, uint32_t wait_ms) {
  const ULONGLONG end = ::GetTickCount64() + wait_ms;
  for (;;) {
    const Json::Value stats = Stats();
    if (stats.isObject() && stats["in_flight"][endpoint].asInt() == 0)
      return true;
    if (::GetTickCount64() >= end)
      return false;
    ::Sleep(20);
  }
}

bool DevServer::Reset() {
  long status = 0;
  std::string reply;
  return HttpExchange("POST", base() + "/_control/reset", "", &status, &reply) && status == 200;
}

// The outcome of the request is ignored and the port is cleared either way, so a second call, such
// as the destructor's after an explicit Stop, does nothing.
void DevServer::Stop() {
  if (port_ == 0)
    return;
  long status = 0;
  std::string reply;
  HttpExchange("POST", base() + "/_control/shutdown", "", &status, &reply);
  port_ = 0;
}

}  // namespace test
