// Certificates are checked. Schannel under Wine checks a server certificate
// only against a given CA file, so the test hands one in through the tuning
// seam: a server whose certificate comes from that authority is accepted, a
// server with a certificate from another authority is refused.
#include <fstream>

#include <gtest/gtest.h>

#include "tests/update/download_test_util.h"

namespace test {
namespace {

// Runs a Python TLS server as a separate process, waits for the two port numbers in the temporary
// folder, then sends one request, one probe and one file download to each port through a single
// manager. The callbacks fill the shared result lists, which are cleared first and checked once
// polling has brought both file results.
TEST(DownloadTlsTest, CertificateFromAnotherAuthorityIsRefused) {
  TempDir dir;
  std::string command =
      "/usr/bin/timeout 120 /usr/bin/python3 " TVL_TLS_SERVER_SCRIPT " " + UnixPath(dir.path());
  // CreateProcessW may write to its command line, so it gets a mutable buffer. Widening char by
  // char holds only for ASCII text.
  std::wstring wide(command.begin(), command.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(::CreateProcessW(nullptr, &wide[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  int trusted_port = 0;
  int other_port = 0;
  // 3000 tries with 10 ms pauses give the server at least 30 s to start.
  for (int i = 0; i < 3000 && trusted_port == 0; ++i) {
    std::ifstream in(dir.Join(L"ports").c_str());
    if (!(in >> trusted_port >> other_port)) {
      // With only the first number readable, the port goes back to 0 so that the loop tries again.
      trusted_port = 0;
      ::Sleep(10);
    }
  }
  ASSERT_NE(0, trusted_port) << "the TLS server did not start";

  ClearResults();
  RecordingEvents events;
  DownloadManager manager;
  manager.SetEventsForTesting(&events);
  manager.SetTraceLogPathForTesting(Narrow(dir.Join(L"dltrace.log")));
  DownloadTuning tuning = FastTuning();
  tuning.caFile = Narrow(dir.Join(L"ca.pem"));
  manager.SetTuningForTesting(tuning);
  manager.Init();
  std::string trusted = "https://localhost:" + std::to_string(trusted_port);
  std::string other = "https://localhost:" + std::to_string(other_port);

  manager.RequestUrl(trusted + "/x", "", &RecordRequestDone, 1);
  manager.RequestUrl(other + "/x", "", &RecordRequestDone, 2);
  manager.SetActiveUrls({other + "/"});
  manager.ProbeFile("x", "", &RecordProbeDone, 3);
  manager.SetActiveUrls({trusted + "/"});
  manager.ProbeFile("x", "", &RecordProbeDone, 4);
  // File transfers check the same way.
  const std::string body = "{\"ok\":true}";
  manager.SetActiveUrls({other + "/"});
  manager.DownloadFile("f.json", Narrow(dir.Join(L"other.json")), Md5Of(body),
                       static_cast<int32_t>(body.size()), &RecordFileDone, 5);
  manager.SetActiveUrls({trusted + "/"});
  manager.DownloadFile("f.json", Narrow(dir.Join(L"trusted.json")), Md5Of(body),
                       static_cast<int32_t>(body.size()), &RecordFileDone, 6);
  DWORD start = ::GetTickCount();
  // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  while (FileResults().size() < 2 && ::GetTickCount() - start < 60000) {
    manager.Poll();
    ::Sleep(2);
  }
  // Sent ahead of the assertions so that a failing one still ends the server; the null callback
  // keeps the request count at two.
  manager.RequestUrl(trusted + "/shutdown", "", nullptr, 0);
  ASSERT_EQ(2u, FileResults().size());
  // Matched by user data, so the downloads may finish in either order: 6 expects 0, 5 expects -3.
  for (const FileResult& result : FileResults())
    EXPECT_EQ(result.userData == 6 ? 0 : -3, result.code) << result.message;
  EXPECT_EQ(body, dir.ReadFile(L"trusted.json"));

  ASSERT_EQ(2u, RequestResults().size());
  EXPECT_EQ(0, RequestResults()[0].code) << RequestResults()[0].message;
  EXPECT_EQ("{\"ok\":true}", RequestResults()[0].data);
  EXPECT_EQ(-2, RequestResults()[1].code);
  EXPECT_EQ("", RequestResults()[1].data);
  ASSERT_EQ(2u, ProbeResults().size());
  // The probes went to the other server first, the reverse of the requests.
  EXPECT_EQ(-2, ProbeResults()[0].code);
  EXPECT_EQ(0, ProbeResults()[1].code) << ProbeResults()[1].message;
  EXPECT_TRUE(ProbeResults()[1].exists);
  ClearResults();
}

}  // namespace
}  // namespace test
