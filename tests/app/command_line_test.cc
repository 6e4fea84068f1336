// The command-line table: each mode with its right and wrong argument counts,
// the override rules, and the shell splitting of the self-update command line.
#include "app/command_line.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// These two lie on either side of the length limit for an override: 31 characters are taken, 32
// are refused.
const std::wstring k31(31, L'x');
const std::wstring k32(32, L'x');

// One row of the table. The last three members have defaults, so a row may stop after
// mode_arguments; a row that expects a platform has to write empty texts for language and
// text_option first, since the values are matched by position.
struct CommandLineCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores, as googletest requires.
  const char* name;
  std::vector<std::wstring> argv;
  LaunchMode mode;
  // What follows the mode word, without the program path and the word itself. It stays empty for a
  // normal start, even when the command line had further words.
  std::vector<std::wstring> mode_arguments;
  // Expected overrides; empty means unset.
  std::wstring language = L"";
  std::wstring text_option = L"";
  std::wstring platform = L"";
};

class CommandLineTable : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, DecidesModeAndOverrides) {
  const CommandLineCase& c = GetParam();
  ParsedCommandLine parsed = ParseCommandLine(c.argv);
  EXPECT_EQ(c.mode, parsed.mode);
  EXPECT_EQ(c.mode_arguments, parsed.mode_arguments);
  // The expected flag is derived from the expected text, so a row cannot ask for an override that
  // is set but empty. An empty argument on the command line must therefore leave the flag false,
  // as SetLanguageEmpty and SetPlatformEmpty check.
  EXPECT_EQ(!c.language.empty(), parsed.overrides.language_set);
  EXPECT_EQ(c.language, parsed.overrides.language);
  EXPECT_EQ(!c.text_option.empty(), parsed.overrides.text_option_set);
  EXPECT_EQ(c.text_option, parsed.overrides.text_option);
  EXPECT_EQ(!c.platform.empty(), parsed.overrides.platform_set);
  EXPECT_EQ(c.platform, parsed.overrides.platform);
}

// Takes the place of argv[0]; the mode word is looked for after it, so a valid replace line has
// five elements, of which three are mode arguments.
const std::wstring kExe = L"C:\\Tarnvale\\launcher.exe";
using M = LaunchMode;

// The rows fix the argument counts: three for replace, one for make_version and
// make_dependence_version, one or two for set_language, one for set_platform. Any other count
// gives a normal start without mode arguments or overrides. An empty argument counts like any
// other, so make_version with "" is still kMakeVersion. The two set_ words never change the mode.
// The language and the text option are judged separately: with a language of 32 characters and
// "taa", the language is refused and "taa" is kept.
INSTANTIATE_TEST_SUITE_P(
    Modes,
    CommandLineTable,
    testing::Values(
        CommandLineCase{"NoArguments", {kExe}, M::kNormalStart, {}},
        CommandLineCase{"EmptyArgv", {}, M::kNormalStart, {}},
        CommandLineCase{"UnknownWord", {kExe, L"hello", L"x"}, M::kNormalStart, {}},
        CommandLineCase{"Replace",
                        {kExe, L"replace", L".\\update\\launcher.exe", L".\\launcher.exe", L""},
                        M::kReplace,
                        {L".\\update\\launcher.exe", L".\\launcher.exe", L""}},
        CommandLineCase{"ReplaceTwoArguments", {kExe, L"replace", L"a", L"b"}, M::kNormalStart, {}},
        CommandLineCase{"ReplaceFourArguments",
                        {kExe, L"replace", L"a", L"b", L"c", L"d"},
                        M::kNormalStart,
                        {}},
        CommandLineCase{"ReplaceWrongCase",
                        {kExe, L"Replace", L"a", L"b", L"c"},
                        M::kNormalStart,
                        {}},
        CommandLineCase{"MakeVersion",
                        {kExe, L"make_version", L"1.0.5"},
                        M::kMakeVersion,
                        {L"1.0.5"}},
        CommandLineCase{"MakeVersionEmptyVersion",
                        {kExe, L"make_version", L""},
                        M::kMakeVersion,
                        {L""}},
        CommandLineCase{"MakeVersionAlone", {kExe, L"make_version"}, M::kNormalStart, {}},
        CommandLineCase{"MakeVersionTwoArguments",
                        {kExe, L"make_version", L"1", L"2"},
                        M::kNormalStart,
                        {}},
        CommandLineCase{"MakeDependenceVersion",
                        {kExe, L"make_dependence_version", L"3_1_0"},
                        M::kMakeDependenceVersion,
                        {L"3_1_0"}},
        CommandLineCase{"MakeDependenceVersionTwoArguments",
                        {kExe, L"make_dependence_version", L"3", L"4"},
                        M::kNormalStart,
                        {}},
        CommandLineCase{"SetLanguage", {kExe, L"set_language", L"de"}, M::kNormalStart, {}, L"de"},
        CommandLineCase{"SetLanguageWithTextOption",
                        {kExe, L"set_language", L"de", L"taa"},
                        M::kNormalStart,
                        {},
                        L"de",
                        L"taa"},
        CommandLineCase{"SetLanguageEmptyCodeKeepsTextOption",
                        {kExe, L"set_language", L"", L"text_anti_alias"},
                        M::kNormalStart,
                        {},
                        L"",
                        L"text_anti_alias"},
        CommandLineCase{"SetLanguageEmpty", {kExe, L"set_language", L""}, M::kNormalStart, {}},
        CommandLineCase{"SetLanguageEmptyTextOption",
                        {kExe, L"set_language", L"fr", L""},
                        M::kNormalStart,
                        {},
                        L"fr"},
        CommandLineCase{"SetLanguageAlone", {kExe, L"set_language"}, M::kNormalStart, {}},
        CommandLineCase{"SetLanguageThreeArguments",
                        {kExe, L"set_language", L"de", L"taa", L"x"},
                        M::kNormalStart,
                        {}},
        CommandLineCase{"SetPlatform",
                        {kExe, L"set_platform", L"steam"},
                        M::kNormalStart,
                        {},
                        L"",
                        L"",
                        L"steam"},
        CommandLineCase{"SetPlatformTwoArguments",
                        {kExe, L"set_platform", L"steam", L"x"},
                        M::kNormalStart,
                        {}},
        CommandLineCase{"SetPlatformEmpty", {kExe, L"set_platform", L""}, M::kNormalStart, {}},
        CommandLineCase{"LanguageOf31Characters",
                        {kExe, L"set_language", k31, k31},
                        M::kNormalStart,
                        {},
                        k31,
                        k31},
        CommandLineCase{"LanguageOf32CharactersRefused",
                        {kExe, L"set_language", k32, L"taa"},
                        M::kNormalStart,
                        {},
                        L"",
                        L"taa"},
        CommandLineCase{"TextOptionOf32CharactersRefused",
                        {kExe, L"set_language", L"de", k32},
                        M::kNormalStart,
                        {},
                        L"de"},
        CommandLineCase{"PlatformOf31Characters",
                        {kExe, L"set_platform", k31},
                        M::kNormalStart,
                        {},
                        L"",
                        L"",
                        k31},
        CommandLineCase{"PlatformOf32CharactersRefused",
                        {kExe, L"set_platform", k32},
                        M::kNormalStart,
                        {}}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

// The three empty arguments have to survive the splitting. If they were dropped, two elements
// would be left, the count for replace would be wrong, and the parser would choose a normal start
// instead of kReplace.
TEST(SplitCommandLine, KeepsQuotedEmptyArgumentsOfTheReplacementCommandLine) {
  std::vector<std::wstring> argv;
  ASSERT_TRUE(
      SplitCommandLine(L"\"C:\\Tarnvale\\launcher_temp.exe\" \"replace\" \"\" \"\" \"\"", &argv));
  // Checked before parsing, so that a splitting error is reported as such and not as a wrong mode.
  ASSERT_EQ(5u, argv.size());
  ParsedCommandLine parsed = ParseCommandLine(argv);
  EXPECT_EQ(LaunchMode::kReplace, parsed.mode);
  EXPECT_EQ((std::vector<std::wstring>{L"", L"", L""}), parsed.mode_arguments);
}

// Quoted and bare words are mixed here: launcher.exe and replace stand bare, the two paths and the
// empty argument are quoted, which makes five. The backslashes inside the quotes must come through
// unchanged, since none of them stands before a quote.
TEST(SplitCommandLine, SplitsBlanksInsideQuotesAsOneArgument) {
  std::vector<std::wstring> argv;
  ASSERT_TRUE(SplitCommandLine(
      L"launcher.exe replace \".\\update\\launcher.exe\" \"C:\\Program Files\\T\\launcher.exe\" "
      L"\"\"",
      &argv));
  ASSERT_EQ(5u, argv.size());
  EXPECT_EQ(L"C:\\Program Files\\T\\launcher.exe", argv[3]);
}

TEST(SplitCommandLine, NullIsNoArguments) {
  // The vector starts with an old entry to show that a failed split empties it rather than leaving
  // it as it was; parsing the result then gives a normal start.
  std::vector<std::wstring> argv = {L"stale"};
  EXPECT_FALSE(SplitCommandLine(nullptr, &argv));
  EXPECT_TRUE(argv.empty());
  EXPECT_EQ(LaunchMode::kNormalStart, ParseCommandLine(argv).mode);
}

// The overrides are shared by the whole process, so the first check holds only while nothing in
// this process has stored any. The table tests above only look at the parser's result and never
// call SetCommandLineOverrides; a new test that calls it can break this one, depending on the
// order of the run.
TEST(CommandLineOverrides, ProcessOverridesStartEmptyAndKeepWhatIsSet) {
  EXPECT_FALSE(GetCommandLineOverrides().language_set);
  ParsedCommandLine parsed = ParseCommandLine({kExe, L"set_language", L"de", L"taa"});
  SetCommandLineOverrides(parsed.overrides);
  EXPECT_TRUE(GetCommandLineOverrides().language_set);
  EXPECT_EQ(L"de", GetCommandLineOverrides().language);
  EXPECT_EQ(L"taa", GetCommandLineOverrides().text_option);
  // set_language carries a language and a text option but no platform, so storing its result must
  // leave the platform unset.
  EXPECT_FALSE(GetCommandLineOverrides().platform_set);
}

}  // namespace
