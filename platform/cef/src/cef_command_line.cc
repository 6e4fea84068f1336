// The command line and the request: plain data that does not need a runtime.
// Switches keep the order in which they were added.
#include <utility>
#include <vector>

#include "include/cef_command_line.h"
#include "include/cef_request.h"

namespace {

// Keeps a command line as a program name, an ordered list of switches and a list of arguments, and
// a request as a few stored fields. Text enters whole through InitFromString, which replaces what
// was there, or piece by piece through the setters and Append methods. GetArgv puts the parts back
// in order and GetCommandLineString joins its result. Nothing here locks, so an object shared
// between threads needs outside synchronization.
class CommandLineImpl : public CefCommandLine {
 public:
  bool IsValid() override { return true; }
  bool IsReadOnly() override { return false; }
  // The containers are copied by value, so later changes to either object do not reach the other.
  CefRefPtr<CefCommandLine> Copy() override {
    CefRefPtr<CommandLineImpl> copy = new CommandLineImpl();
    copy->program_ = program_;
    copy->switches_ = switches_;
    copy->arguments_ = arguments_;
    return copy.get();
  }
  void InitFromString(const CefString& command_line) override;
  void Reset() override {
    program_.clear();
    switches_.clear();
    arguments_.clear();
  }
  // Replaces the caller's vector. The program comes first even when empty, then the switches, then
  // the arguments, so an argument added before a switch still comes out after it.
  void GetArgv(std::vector<CefString>& argv) override {
    argv.clear();
    argv.push_back(program_);
    for (const auto& entry : switches_)
      argv.push_back(SwitchText(entry));
    for (const CefString& argument : arguments_)
      argv.push_back(argument);
  }
  CefString GetCommandLineString() override {
    std::vector<CefString> argv;
    GetArgv(argv);
    std::wstring text;
    for (const CefString& item : argv) {
      // The test avoids a leading space when the program is empty. Program app, switch lang with
      // value en and argument file give: app --lang=en file
      if (!text.empty())
        text += L' ';
      text += item.ToWString();
    }
    return text;
  }
  CefString GetProgram() override { return program_; }
  void SetProgram(const CefString& program) override { program_ = program; }
  bool HasSwitches() override { return !switches_.empty(); }
  bool HasSwitch(const CefString& name) override { return FindSwitch(name) != nullptr; }
  CefString GetSwitchValue(const CefString& name) override {
    const auto* entry = FindSwitch(name);
    // A missing switch and one without a value both give an empty string; HasSwitch tells them
    // apart.
    return entry ? entry->second : CefString();
  }
  void GetSwitches(SwitchMap& switches) override {
    switches.clear();
    // Going in order of addition lets a later duplicate overwrite the earlier one, which agrees
    // with FindSwitch.
    for (const auto& entry : switches_)
      switches[entry.first] = entry.second;
  }
  // The name is given without dashes, as SwitchText adds them. An earlier switch of the same name
  // stays in the list and still shows in GetArgv.
  void AppendSwitch(const CefString& name) override { switches_.emplace_back(name, CefString()); }
  void AppendSwitchWithValue(const CefString& name, const CefString& value) override {
    switches_.emplace_back(name, value);
  }
  bool HasArguments() override { return !arguments_.empty(); }
  void GetArguments(ArgumentList& arguments) override { arguments = arguments_; }
  void AppendArgument(const CefString& argument) override { arguments_.push_back(argument); }

 private:
  using Switch = std::pair<CefString, CefString>;

  static CefString SwitchText(const Switch& entry) {
    std::wstring text = L"--" + entry.first.ToWString();
    if (!entry.second.empty())
      text += L"=" + entry.second.ToWString();
    return text;
  }
  // The last one wins when a switch was added twice, as on a real command line.
  const Switch* FindSwitch(const CefString& name) const {
    // The result points into switches_, so it holds only until the next append or reset.
    for (auto it = switches_.rbegin(); it != switches_.rend(); ++it) {
      if (it->first == name)
        return &*it;
    }
    return nullptr;
  }

  CefString program_;
  std::vector<Switch> switches_;
  std::vector<CefString> arguments_;
  IMPLEMENT_REFCOUNTING(CommandLineImpl);
};

void CommandLineImpl::InitFromString(const CefString& command_line) {
  // Resetting first means that text without any token leaves an empty command line, not the
  // previous one.
  Reset();
  const std::wstring text = command_line.ToWString();
  std::vector<std::wstring> tokens;
  std::wstring token;
  bool quoted = false;
  // Tells that a token has begun even if it has no characters yet: a pair of quotes with nothing
  // inside gives an empty token, while a run of blanks gives none.
  bool any = false;
  for (wchar_t c : text) {
    if (c == L'"') {
      // Quotes are dropped and may open in mid-token, so --name="a b" is the single token --name=a
      // b. An unclosed quote runs to the end of the text.
      quoted = !quoted;
      any = true;
    } else if ((c == L' ' || c == L'\t') && !quoted) {
      if (any)
        tokens.push_back(token);
      token.clear();
      any = false;
    } else {
      token += c;
      any = true;
    }
  }
  if (any)
    tokens.push_back(token);
  if (tokens.empty())
    return;
  program_ = tokens[0];
  bool only_arguments = false;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::wstring& item = tokens[i];
    // Shorter items cannot hold two dashes and a name. An item with a single dash, such as -x, is
    // an argument.
    if (only_arguments || item.size() < 3 || item.compare(0, 2, L"--") != 0) {
      // A lone "--" ends the switches.
      if (item == L"--")
        only_arguments = true;
      else
        arguments_.push_back(item);
      continue;
    }
    // Only the first equals sign splits. In --lang=en it is at index 6, so the name is the 4
    // characters from index 2; --a=b=c gives a and b=c.
    const size_t equals = item.find(L'=');
    if (equals == std::wstring::npos)
      switches_.emplace_back(item.substr(2), CefString());
    else
      switches_.emplace_back(item.substr(2, equals - 2), item.substr(equals + 1));
  }
}

class RequestImpl : public CefRequest {
 public:
  bool IsReadOnly() override { return false; }
  CefString GetURL() override { return url_; }
  void SetURL(const CefString& url) override { url_ = url; }
  CefString GetMethod() override { return method_; }
  void SetMethod(const CefString& method) override { method_ = method; }
  // The referrer, the first-party URL and the identifier are fixed answers; nothing sets them.
  CefString GetReferrerURL() override { return CefString(); }
  void GetHeaderMap(HeaderMap& header_map) override { header_map = headers_; }
  void SetHeaderMap(const HeaderMap& header_map) override { headers_ = header_map; }
  CefString GetFirstPartyForCookies() override { return CefString(); }
  uint64_t GetIdentifier() override { return 0; }

 private:
  CefString url_;
  CefString method_ = "GET";
  HeaderMap headers_;
  IMPLEMENT_REFCOUNTING(RequestImpl);
};

}  // namespace

// static
CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  return new CommandLineImpl();
}

// static
CefRefPtr<CefRequest> CefRequest::Create() {
  return new RequestImpl();
}
