// Every text of the launcher's windows fits its control in every interface
// language at 100 % and 150 %: the theme's screenshot tools build each window
// and page as the launcher shows them, walking all 18 languages at one display
// scale per run, and save beside each picture the control tree the test seam
// describes. Each label reports its text laid out by its own rules (wrapping
// included, untrimmed) and the rectangle the text is drawn in; a text larger
// than its rectangle is cut on screen. Only a line in a control that takes
// the layout's width and asks for an ellipsis may end in one, and never in
// an area whose few words are all the player gets of a state (below). A
// panel around an animated text keeps its place and size while the text
// animates.
//
// One process per tool and scale, all started at once before the first case
// (their windows wait on fades and slides far more than they compute, and
// each reads back only its own offscreen render and tree); one case per tool
// then reads its two runs.
#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/data/language_tables.h"
#include "app/util/json_util.h"
#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/file_content.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

struct Tool {
  const char* name;
  const wchar_t* exe;
};

// Runs `exe` over the shipped theme into `out` at `scale` for every language;
// its exit status, or -1 when it hung.
int RunTool(const wchar_t* exe, const std::wstring& out, int scale) {
  std::wstring command = std::wstring(L"\"") + exe + L"\" \"" + TVL_RESOURCES_DIR + L"\" \"" + out +
                         L"\" --scale=" + std::to_wstring(scale) +
                         L" --exact-scale --trees";
  for (const char* code : kLanguageCodes)
    command += L" " + std::wstring(code, code + strlen(code));
  return test::RunProcess(command, 540000);
}

std::vector<std::wstring> TreeFiles(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((folder + L"\\*.json").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE)
    return names;
  do {
    names.push_back(found.cFileName);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  return names;
}

int Width(const Json::Value& rect) {
  return rect[2].asInt() - rect[0].asInt();
}

int Height(const Json::Value& rect) {
  return rect[3].asInt() - rect[1].asInt();
}

// Areas whose texts are shown whole whatever their skin asks: the
// pre-download area's title and lines are the player's only view of the
// pre-download's state (no tooltip, no other page repeats them), so a text
// cut there says nothing.
const char* const kWholeTextAreas[] = {"tab_predlc"};

bool IsWholeTextArea(const Json::Value& node) {
  for (const char* area : kWholeTextAreas) {
    if (node["name"].asString() == area)
      return true;
  }
  return false;
}

// Appends a line for each shown label of `node`'s subtree whose text does
// not fit; `whole` when the subtree lies in an area of kWholeTextAreas.
void CollectCutTexts(const Json::Value& node,
                     const std::string& where,
                     std::vector<std::string>* cut,
                     bool whole = false) {
  if (!node.isObject() || !node["visible"].asBool())
    return;
  whole = whole || IsWholeTextArea(node);
  const Json::Value& extent = node["textextent"];
  const Json::Value& box = node["textbox"];
  // A control whose width follows the layout and whose skin asks for an
  // ellipsis is meant to shorten a long line; a width the skin fixed is
  // meant to hold the text, and no ellipsis makes a text fit in height.
  const bool shortened =
      !whole && node["ellipsis"].asBool() && node["fixedwidth"].asInt() <= 0;
  if (extent.isArray() && box.isArray() && !node["text"].asString().empty() &&
      ((extent[0].asInt() > Width(box) && !shortened) || extent[1].asInt() > Height(box))) {
    cut->push_back(where + ": " + node["name"].asString() + " " + node["textid"].asString() +
                   " \"" + node["text"].asString() + "\" needs " +
                   std::to_string(extent[0].asInt()) + "x" + std::to_string(extent[1].asInt()) +
                   ", has " + std::to_string(Width(box)) + "x" + std::to_string(Height(box)));
  }
  for (const Json::Value& child : node["children"])
    CollectCutTexts(child, where, cut, whole);
}

// The first shown control named `name` in `node`'s subtree, or null.
const Json::Value* FindShown(const Json::Value& node, const std::string& name) {
  if (!node.isObject() || !node["visible"].asBool())
    return nullptr;
  if (node["name"].asString() == name)
    return &node;
  for (const Json::Value& child : node["children"]) {
    if (const Json::Value* found = FindShown(child, name))
      return found;
  }
  return nullptr;
}

// A text that animates (the pre-download title's dots) is shot at its
// shortest in "<name>-dots0.json" beside its longest in "<name>.json"; the
// panel around it must keep its place and size between the two, or it
// jumps with every tick. Appends a line when it does not.
void CollectJumpingPanels(const std::wstring& folder,
                          const std::wstring& name,
                          const std::string& where,
                          std::vector<std::string>* jumping) {
  const std::wstring kShortest = L"-dots0.json";
  if (name.size() <= kShortest.size() ||
      name.compare(name.size() - kShortest.size(), kShortest.size(), kShortest) != 0)
    return;
  const std::wstring longest = name.substr(0, name.size() - kShortest.size()) + L".json";
  Json::Value shortest_tree;
  Json::Value longest_tree;
  if (!JsonUtil::Parse(test::ReadFileContent(folder + L"\\" + name), &shortest_tree, nullptr) ||
      !JsonUtil::Parse(test::ReadFileContent(folder + L"\\" + longest), &longest_tree, nullptr)) {
    jumping->push_back(where + ": no pair of trees");
    return;
  }
  const Json::Value* shortest = FindShown(shortest_tree["root"], "box_hint");
  const Json::Value* at_longest = FindShown(longest_tree["root"], "box_hint");
  if (!shortest || !at_longest) {
    jumping->push_back(where + ": no panel");
    return;
  }
  if ((*shortest)["rect"] != (*at_longest)["rect"]) {
    const auto text = [](const Json::Value& rect) {
      return std::to_string(rect[0].asInt()) + "," + std::to_string(rect[1].asInt()) + " " +
             std::to_string(Width(rect)) + "x" + std::to_string(Height(rect));
    };
    jumping->push_back(where + ": the panel is " + text((*shortest)["rect"]) +
                       " with no dots and " + text((*at_longest)["rect"]) + " with three");
  }
}

const Tool kTools[] = {{"MainPages", TVL_PAGE_SHOTS},
                       {"Settings", TVL_SETTING_SHOTS},
                       {"Dialogs", TVL_DIALOG_SHOTS},
                       {"Boxes", TVL_BOX_SHOTS}};
constexpr int kScales[] = {100, 150};

// One tool's run at one scale: where it wrote, and how it ended.
struct ToolRun {
  test::TempDir out;
  int status = -2;
};

class TextFitTest : public testing::TestWithParam<Tool> {
 public:
  static void SetUpTestSuite() {
    std::vector<std::thread> waiting;
    for (const Tool& tool : kTools) {
      if (!Selected(tool))
        continue;
      for (int scale : kScales) {
        ToolRun* run = (runs_[Key(tool, scale)] = std::make_unique<ToolRun>()).get();
        waiting.emplace_back(
            [run, exe = tool.exe, scale] { run->status = RunTool(exe, run->out.path(), scale); });
      }
    }
    for (std::thread& thread : waiting)
      thread.join();
  }
  static void TearDownTestSuite() { runs_.clear(); }

 protected:
  // Whether the run's filter keeps the tool's case (a run of one case starts
  // one tool only).
  static bool Selected(const Tool& tool) {
    const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
    const std::string suffix = std::string("/") + tool.name;
    for (int i = 0; suite && i < suite->total_test_count(); ++i) {
      const std::string name = suite->GetTestInfo(i)->name();
      if (suite->GetTestInfo(i)->should_run() && name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return true;
    }
    return false;
  }
  static std::string Key(const Tool& tool, int scale) {
    return std::string(tool.name) + "@" + std::to_string(scale);
  }
  // Made by SetUpTestSuite for every case the run keeps.
  static ToolRun& Run(const Tool& tool, int scale) { return *runs_.at(Key(tool, scale)); }

 private:
  static std::map<std::string, std::unique_ptr<ToolRun>> runs_;
};

std::map<std::string, std::unique_ptr<ToolRun>> TextFitTest::runs_;

TEST_P(TextFitTest, EveryLabelFitsInEveryLanguageAt100And150Percent) {
  std::vector<std::string> cut;
  std::vector<std::string> jumping;
  for (int scale : kScales) {
    ToolRun& run = Run(GetParam(), scale);
    test::TempDir& out = run.out;
    ASSERT_EQ(0, run.status) << scale;
    const std::vector<std::wstring> trees = TreeFiles(out.path());
    // Every language made at least one window.
    ASSERT_GE(trees.size(), static_cast<size_t>(kLanguageCount)) << scale;
    for (const std::wstring& name : trees) {
      const std::string where = test::Narrow(name) + " at " + std::to_string(scale) + "%";
      Json::Value tree;
      ASSERT_TRUE(JsonUtil::Parse(test::ReadFileContent(out.Join(name)), &tree, nullptr))
          << where;
      ASSERT_TRUE(tree["root"].isObject()) << where;
      CollectCutTexts(tree["root"], where, &cut);
      CollectJumpingPanels(out.path(), name, where, &jumping);
    }
  }
  std::string report;
  for (const std::string& line : cut)
    report += line + "\n";
  EXPECT_TRUE(cut.empty()) << cut.size() << " cut texts:\n" << report;
  std::string jumps;
  for (const std::string& line : jumping)
    jumps += line + "\n";
  EXPECT_TRUE(jumping.empty()) << "panels that change with an animated text:\n" << jumps;
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    TextFitTest,
    testing::ValuesIn(kTools),
    [](const testing::TestParamInfo<Tool>& info) { return std::string(info.param.name); });

}  // namespace
