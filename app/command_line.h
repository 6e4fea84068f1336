// The launcher's command line: which mode a start runs in, and the language,
// platform and text-option overrides a normal start takes with it.
//
// ParseCommandLine is a pure function of the argument list, so every mode can
// be checked without a process. The process-wide overrides are written once by
// the entry function, before any other thread exists, and only read after.
#pragma once

#include <string>
#include <vector>

// Values given on the command line that take the place of saved or built-in
// ones. An override longer than kMaxLength characters is refused and stays
// unset: a cut language code or platform name would silently select something
// the player never asked for.
struct CommandLineOverrides {
  static constexpr size_t kMaxLength = 31;

  // Takes the place of the saved language at start-up.
  std::wstring language;
  bool language_set = false;
  // Takes the place of the platform word given to the game.
  std::wstring platform;
  bool platform_set = false;
  // Text rendering option for the fonts ("text_anti_alias" or "taa").
  std::wstring text_option;
  bool text_option_set = false;
};

enum class LaunchMode {
  // Everything else, including set_language and set_platform.
  kNormalStart,
  // The self-update copy: new executable, executable to replace, restart
  // target.
  kReplace,
  // Writes the launcher's version map, with the version text argument.
  kMakeVersion,
  // Writes the version map of the "dependence" folder.
  kMakeDependenceVersion,
};

struct ParsedCommandLine {
  LaunchMode mode = LaunchMode::kNormalStart;
  // The mode's own arguments (everything after the mode word) for kReplace
  // and the two makers; empty for a normal start.
  std::vector<std::wstring> mode_arguments;
  CommandLineOverrides overrides;
};

// Decides the mode from `argv`, whose first element is the program path. A
// mode word counts only with its exact argument count and spelling; anything
// else is a normal start.
ParsedCommandLine ParseCommandLine(const std::vector<std::wstring>& argv);

// Splits a command line the way the shell does. False when it cannot be split;
// the caller then treats it as having no arguments.
bool SplitCommandLine(const wchar_t* command_line, std::vector<std::wstring>* argv);

// The overrides of this process; empty until the entry function sets them.
const CommandLineOverrides& GetCommandLineOverrides();
void SetCommandLineOverrides(const CommandLineOverrides& overrides);
