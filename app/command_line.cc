/*
 * Turns the raw command line into an argument list, the list into a launch mode with overrides,
 * and keeps one set of overrides for the process. ParseCommandLine only returns the overrides it
 * finds; they take effect once SetCommandLineOverrides copies them into the function-local static.
 * Neither that copy nor the reads take a lock, so the set must come before other threads read.
 */
#include "app/command_line.h"

#include <windows.h>

#include <shellapi.h>

namespace {

CommandLineOverrides& ProcessOverrides() {
  static CommandLineOverrides overrides;
  return overrides;
}

// Empty values leave the override unset, and so do values that do not fit.
void TakeOverride(const std::wstring& value, std::wstring* target, bool* is_set) {
  if (value.empty() || value.size() > CommandLineOverrides::kMaxLength)
    return;
  *target = value;
  *is_set = true;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::wstring>& argv) {
  ParsedCommandLine parsed;
  const size_t count = argv.size();
  // Past this point argv[1] and argv[2] exist, since every mode word needs at least one argument.
  if (count < 3)
    return parsed;
  const std::wstring& word = argv[1];
  if (count == 5 && word == L"replace") {
    parsed.mode = LaunchMode::kReplace;
  } else if (count == 3 && word == L"make_version") {
    parsed.mode = LaunchMode::kMakeVersion;
  } else if (count == 3 && word == L"make_dependence_version") {
    parsed.mode = LaunchMode::kMakeDependenceVersion;
  } else if ((count == 3 || count == 4) && word == L"set_language") {
    TakeOverride(argv[2], &parsed.overrides.language, &parsed.overrides.language_set);
    if (count == 4)
      TakeOverride(argv[3], &parsed.overrides.text_option, &parsed.overrides.text_option_set);
  } else if (count == 3 && word == L"set_platform") {
    TakeOverride(argv[2], &parsed.overrides.platform, &parsed.overrides.platform_set);
  }
  // Dropping the path and the mode word leaves three arguments for "replace" and one for either
  // maker.
  if (parsed.mode != LaunchMode::kNormalStart)
    parsed.mode_arguments.assign(argv.begin() + 2, argv.end());
  return parsed;
}

bool SplitCommandLine(const wchar_t* command_line, std::vector<std::wstring>* argv) {
  argv->clear();
  if (!command_line)
    return false;
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(command_line, &count);
  if (!arguments)
    return false;
  // The texts live in the one block that LocalFree releases, so they are copied out first.
  for (int i = 0; i < count; ++i)
    argv->emplace_back(arguments[i]);
  ::LocalFree(arguments);
  return true;
}

const CommandLineOverrides& GetCommandLineOverrides() {
  return ProcessOverrides();
}

void SetCommandLineOverrides(const CommandLineOverrides& overrides) {
  ProcessOverrides() = overrides;
}
