// The runtime API layer without a runtime: its data objects (strings, lists,
// process messages, command lines, counted references) and the no-runtime
// backend the launcher ships with.
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_cookie.h"
#include "include/cef_task.h"
#include "include/cef_v8.h"
#include "include/wrapper/cef_closure_task.h"

#include <cwchar>
#include <string>
#include <vector>

#include "backend/cef_backend.h"
#include "backend/cef_data.h"
#include "gtest/gtest.h"

namespace {

TEST(CefString, ConvertsUtf8BothWaysAndReplacesIllFormedInput) {
  struct Case {
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {"", L""},
      {"plain", L"plain"},
      {"gr\xC3\xBC\xC3\x9F", L"gr\u00FC\u00DF"},
      {"\xE2\x82\xAC", L"\u20AC"},
      {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
  };
  // The last row is U+1F600, four bytes in UTF-8 and the surrogate pair D83D DE00 in UTF-16, so a
  // converter that handled one code unit at a time would fail it in both directions.
  for (const Case& c : cases) {
    EXPECT_EQ(c.utf16, CefString(c.utf8).ToWString()) << c.utf8;
    EXPECT_EQ(c.utf8, CefString(c.utf16).ToString()) << c.utf8;
  }
  // Truncated, overlong, stray continuation, surrogate encoded in UTF-8.
  EXPECT_EQ(L"a\uFFFD", CefString("a\xE2\x82").ToWString());
  // C0 AF is an overlong spelling of "/" (U+002F). The two bytes together give one U+FFFD, not one
  // for each byte and not the slash itself.
  EXPECT_EQ(L"\uFFFD", CefString("\xC0\xAF").ToWString());
  // The literal is split because a hex escape takes as many hex digits as follow it: written in
  // one piece, the "b" would become part of the escape.
  EXPECT_EQ(L"\uFFFDb", CefString("\x80"
                                  "b")
                            .ToWString());
  // ED A0 80 would decode to the surrogate D800, and the whole three-byte sequence is replaced by
  // a single U+FFFD.
  EXPECT_EQ(L"\uFFFD", CefString("\xED\xA0\x80").ToWString());
  // A lone surrogate in UTF-16.
  EXPECT_EQ("\xEF\xBF\xBDx", CefString(std::wstring(L"\xD800x")).ToString());
}

// Settings records hold C strings set through a CefString attached to the
// field; the record owns what was written and copies it deeply.
TEST(CefString, AnAttachedStringWritesIntoTheRecordWhichOwnsAndCopiesIt) {
  CefSettings settings;
  EXPECT_EQ(nullptr, settings.cache_path.str);
  // The temporary CefString is gone at the end of this statement. The text has to live in the
  // field itself, which the checks on the raw str and length below rely on.
  CefString(&settings.cache_path) = std::wstring(L"C:\\data\\CefLocalStorage");
  CefString(&settings.log_file) = "gr\xC3\xBC\xC3\x9F.log";
  ASSERT_NE(nullptr, settings.cache_path.str);
  EXPECT_EQ(L"C:\\data\\CefLocalStorage",
            std::wstring(settings.cache_path.str, settings.cache_path.length));
  EXPECT_EQ(L"gr\u00FC\u00DF.log", CefString(&settings.log_file).ToWString());
  EXPECT_EQ(0, std::wcscmp(L"gr\u00FC\u00DF.log", CefString(&settings.log_file).c_str()));

  // Reading through an attached string leaves the record's text in place;
  // assigning the field to itself keeps it.
  CefString attached(&settings.cache_path);
  // Source and target are the same storage here, so an assignment that freed the old text before
  // reading the new one would lose the path.
  attached = CefString(&settings.cache_path);
  EXPECT_EQ(L"C:\\data\\CefLocalStorage", attached.ToWString());

  // The copy is taken before either record changes. Each side is then altered once, the original's
  // cache_path and the copy's log_file, and the other side must keep its text.
  CefSettings copy = settings;
  CefString(&settings.cache_path) = L"changed";
  EXPECT_EQ(L"C:\\data\\CefLocalStorage", CefString(&copy.cache_path).ToWString());
  EXPECT_NE(copy.log_file.str, settings.log_file.str);
  CefString(&copy.log_file).clear();
  EXPECT_EQ(0u, copy.log_file.length);
  EXPECT_EQ(L"gr\u00FC\u00DF.log", CefString(&settings.log_file).ToWString());

  // Owned strings copy and move as values.
  CefString owned(L"abc");
  CefString moved = std::move(owned);
  CefString copied = moved;
  moved = L"xyz";
  EXPECT_EQ(L"abc", copied.ToWString());
  EXPECT_EQ(L"xyz", moved.ToWString());
  EXPECT_TRUE(CefString() < CefString(L"a"));
  // A default-constructed string and one made from an empty literal compare as equal.
  EXPECT_EQ(0, CefString().compare(CefString(L"")));
}

// A bound callback keeps its arguments (and a counted object) until it runs
// once, then lets go of them.
TEST(CefClosureTask, RunsTheBoundCallOnceAndReleasesItsArguments) {
  struct Target : public CefBaseRefCounted {
    void Add(int amount, std::string label) { total += amount, labels.push_back(label); }
    int total = 0;
    std::vector<std::string> labels;
    IMPLEMENT_REFCOUNTING(Target);
  };
  CefRefPtr<Target> target = new Target;
  CefRefPtr<CefTask> task =
      CefCreateClosureTask(base::BindOnce(&Target::Add, target, 3, std::string("three")));
  // The bound closure holds its own reference to target beside the local one.
  EXPECT_FALSE(target->HasOneRef());
  task->Execute();
  // The second run must do nothing: total stays 3 instead of reaching 6, and the label is recorded
  // once.
  task->Execute();
  EXPECT_EQ(3, target->total);
  EXPECT_EQ(std::vector<std::string>{"three"}, target->labels);
  // The task is still alive at this point, so the reference was dropped by running the closure and
  // not by destroying the task.
  EXPECT_TRUE(target->HasOneRef());

  int sum = 0;
  base::OnceClosure closure = base::BindOnce([](int* out, int a, int b) { *out = a + b; }, &sum, 2, 5);
  EXPECT_FALSE(closure.is_null());
  // Run consumes the closure, hence the std::move. It is null afterwards, which the check below
  // reads on purpose.
  std::move(closure).Run();
  EXPECT_EQ(7, sum);
  EXPECT_TRUE(closure.is_null());
  EXPECT_EQ(42, base::BindOnce([] { return 42; }).Run());
}

TEST(CefListValue, ReadsOfAnotherTypeOrOutOfRangeGiveZeroValues) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  ASSERT_TRUE(list->SetString(0, "name"));
  ASSERT_TRUE(list->SetInt(2, 7));  // index 1 becomes null
  ASSERT_TRUE(list->SetBool(3, true));
  EXPECT_EQ(4u, list->GetSize());
  EXPECT_EQ(VTYPE_NULL, list->GetType(1));
  EXPECT_EQ(VTYPE_INVALID, list->GetType(4));
  EXPECT_EQ(VTYPE_INVALID, list->GetType(static_cast<size_t>(-1)));

  // Index 0 holds the string "name"; a read of the wrong type yields 0, false, an empty string or
  // null and converts nothing. An integer read as a double, the last check of this group, is the
  // exception and gives 7.0.
  EXPECT_EQ(0, list->GetInt(0));
  EXPECT_EQ(CefString(), list->GetString(2));
  EXPECT_FALSE(list->GetBool(2));
  EXPECT_EQ(0, list->GetInt(1000000));
  EXPECT_EQ(nullptr, list->GetList(0).get());
  EXPECT_EQ(7, list->GetInt(2));
  EXPECT_EQ(7.0, list->GetDouble(2));

  // A stray index far out does not grow the list.
  EXPECT_FALSE(list->SetInt(static_cast<size_t>(1) << 40, 1));
  EXPECT_FALSE(list->SetSize(static_cast<size_t>(-1)));
  // Both refused calls leave the size at 4, the highest index set (3) plus one.
  EXPECT_EQ(4u, list->GetSize());
}

TEST(CefProcessMessage, ACrossingCopyIsDeepAndReadOnly) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("CallCppFunction");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetString(0, "f");
  CefRefPtr<CefListValue> inner = CefListValue::Create();
  inner->SetInt(0, 1);
  args->SetList(1, inner);

  CefRefPtr<CefProcessMessage> copy = cef_backend::ReadOnlyCopy(message);
  EXPECT_EQ("CallCppFunction", copy->GetName().ToString());
  EXPECT_TRUE(copy->IsReadOnly());
  EXPECT_FALSE(copy->GetArgumentList()->SetInt(0, 3));
  // Being read-only extends to nested lists, not just to the top-level arguments.
  EXPECT_FALSE(copy->GetArgumentList()->GetList(1)->SetInt(0, 2));
  // Equality has to be checked before inner is changed below, while both sides still hold the same
  // values.
  EXPECT_TRUE(args->IsEqual(copy->GetArgumentList()));

  inner->SetInt(0, 5);  // the sender changes its list after sending
  EXPECT_EQ(1, copy->GetArgumentList()->GetList(1)->GetInt(0));
  EXPECT_FALSE(message->IsReadOnly());
}

TEST(CefCommandLine, KeepsSwitchesInTheOrderTheyWereAdded) {
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  line->InitFromString("\"C:\\Program Files\\tvl.exe\" --type=renderer --lang=de page.html");
  EXPECT_EQ("C:\\Program Files\\tvl.exe", line->GetProgram().ToString());
  EXPECT_EQ("renderer", line->GetSwitchValue("type").ToString());
  // These two are appended after page.html was parsed, yet GetArgv lists them before it, since
  // switches precede plain arguments. The names are in reverse alphabetical order so that sorted
  // storage would show up as a swap.
  line->AppendSwitchWithValue("b-second", "2");
  line->AppendSwitch("a-third");
  std::vector<CefString> argv;
  line->GetArgv(argv);
  std::vector<std::string> narrow;
  for (const CefString& item : argv)
    narrow.push_back(item.ToString());
  EXPECT_EQ((std::vector<std::string>{"C:\\Program Files\\tvl.exe", "--type=renderer", "--lang=de",
                                      "--b-second=2", "--a-third", "page.html"}),
            narrow);
  EXPECT_TRUE(line->HasSwitch("a-third"));
  EXPECT_FALSE(line->HasSwitch("A-third"));
}

// A task that does nothing but count its destructions. The int it points to must outlive the last
// reference.
class Counted : public CefTask {
 public:
  explicit Counted(int* deleted) : deleted_(deleted) {}
  ~Counted() override { ++*deleted_; }
  void Execute() override {}

 private:
  int* deleted_;
  IMPLEMENT_REFCOUNTING(Counted);
};

TEST(CefRefPtr, DeletesWithTheLastReference) {
  int deleted = 0;
  {
    CefRefPtr<CefTask> first = new Counted(&deleted);
    EXPECT_TRUE(first->HasOneRef());
    CefRefPtr<CefTask> second = first;
    EXPECT_FALSE(first->HasOneRef());
    // Moving hands over the reference without adding one, so second is left null and the count
    // stays at two until first is cleared.
    CefRefPtr<CefTask> moved = std::move(second);
    EXPECT_EQ(nullptr, second.get());
    first = nullptr;
    EXPECT_EQ(0, deleted);
    EXPECT_TRUE(moved->HasOneRef());
  }
  // The last reference, moved, ended with the block, and the object was deleted exactly once.
  EXPECT_EQ(1, deleted);
}

// Overrides nothing; it only provides a non-null client to pass to CreateBrowser.
class PlainClient : public CefClient {
  IMPLEMENT_REFCOUNTING(PlainClient);
};

TEST(NoRuntime, EveryEntryTakesTheAbsentRuntimePath) {
  // A fatal assertion, because the expectations below hold only while no backend is installed.
  ASSERT_EQ(nullptr, cef_backend::SetBackend(nullptr));
  CefSettings settings;
  settings.size = sizeof(settings);
  // -1 is also what the call answers in a main process, so a caller simply carries on with its own
  // startup.
  EXPECT_EQ(-1, CefExecuteProcess(CefMainArgs(nullptr), nullptr, nullptr));
  EXPECT_FALSE(CefInitialize(CefMainArgs(nullptr), settings, nullptr, nullptr));
  int deleted = 0;
  EXPECT_FALSE(CefPostTask(TID_UI, new Counted(&deleted)));
  EXPECT_EQ(1, deleted);  // the refused task is released, not leaked
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  CefRefPtr<CefClient> client = new PlainClient();
  // The client is valid, so the refusal cannot be put down to a null argument.
  EXPECT_FALSE(
      CefBrowserHost::CreateBrowser(CefWindowInfo(), client, "", CefBrowserSettings(), nullptr));
  EXPECT_EQ(nullptr, CefCookieManager::GetGlobalManager(nullptr).get());
  EXPECT_EQ(nullptr, CefV8Value::CreateString("x").get());
  EXPECT_EQ(nullptr, CefV8Context::GetCurrentContext().get());
  EXPECT_FALSE(CefV8Context::InContext());
  EXPECT_FALSE(CefRegisterExtension("v8/extern", "", nullptr));
  // Shutdown follows an initialization that failed, and it has to return normally even so.
  CefShutdown();
}

}  // namespace
