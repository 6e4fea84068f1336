// The development server (tools/devserver) run from a test: a host Python
// process started through Wine, serving a content folder on 127.0.0.1, with
// fault rules and a request log that the test reads back.
//
// Each object starts its own server on a free port and stops it when it goes.
// Wine does not track host processes, so the server is also bounded in time
// by the host's `timeout`, in case a test dies before it can stop it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <json/json.h>

namespace test {

// The host (Unix) path of a Windows path, through Wine's own conversion.
std::string UnixPath(const std::wstring& windows_path);

// One blocking HTTP exchange with libcurl; false when no reply came.
bool HttpExchange(const std::string& method,
                  const std::string& url,
                  const std::string& body,
                  long* status,
                  std::string* reply);

class DevServer {
 public:
  // `content` and `work` are Windows folders; `work` receives the port file
  // and the service description. `description` is the JSON service
  // description (may be empty).
  DevServer(const std::wstring& content,
            const std::wstring& work,
            const std::string& description,
            const std::string& extra_arguments = std::string());
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string base() const;

  // Replaces the fault rules (a JSON list); false when the server refused them.
  bool SetFaults(const std::string& rules_json);
  // The request log, in arrival order; `since` skips records up to that seq.
  std::vector<Json::Value> Log(int64_t since = 0);
  Json::Value Stats();
  // Waits until no request of `endpoint` ("content", "gate", ...) is in
  // flight: the request of a client that went away ends, and is logged, once
  // the server notices. False when that takes longer than `wait_ms`.
  bool WaitUntilNoneInFlight(const std::string& endpoint, uint32_t wait_ms = 60000);
  bool Reset();
  void Stop();

 private:
  int port_ = 0;
};

}  // namespace test
