// Every text of the launcher's windows fits its control in every interface
// language at 95 %, 100 %, 125 % and 150 %: the theme's screenshot tools
// build each window and page as the launcher shows them (the main window
// also as a player first sees it, with the theme's titles, link row and
// footer and with its web panel loaded), walking all 18
// languages at one display scale per run, and save beside each picture the
// control tree the test seam describes. 95 % is what a 1366 x 768 screen
// gets; every scale but 100 % rounds each length of a row on its own, so
// parts that fill their box at 100 % may pass it by a pixel. Each label
// reports its text laid out by its own rules (wrapping included, untrimmed),
// the rectangle the text is drawn in and how it is aligned there; a text
// larger than its rectangle, or drawn past the part of its control that the
// boxes around it leave in sight, is cut on screen. Only a line in a
// control that takes the layout's width and asks for an ellipsis may end in
// one, and never in an area whose few words are all the player gets of a
// state (below). A panel around an animated text
// keeps its place and size while the text animates. A scrolling view whose
// content is taller than the view shows its scroll bar. The pre-download
// area's pages keep one block in one place, in the game button's column,
// holding all they show.
//
// One process per tool and scale, all started at once before the first case
// (their windows wait on fades and slides far more than they compute, and
// each reads back only its own offscreen render and tree); one case per tool
// then reads its runs.
#include <windows.h>

#include <algorithm>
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

// The part of `rect` inside `clip`, as [left, top, right, bottom]; empty
// (right <= left or bottom <= top) when they do not meet.
Json::Value Clipped(const Json::Value& rect, const Json::Value& clip) {
  Json::Value out(Json::arrayValue);
  out.append(std::max(rect[0].asInt(), clip[0].asInt()));
  out.append(std::max(rect[1].asInt(), clip[1].asInt()));
  out.append(std::min(rect[2].asInt(), clip[2].asInt()));
  out.append(std::min(rect[3].asInt(), clip[3].asInt()));
  return out;
}

// Appends a line for each shown text of `node`'s subtree drawn past the part
// of its control the player sees: every box clips what it paints to its own
// rectangle, so a control sized to its text but pushed out of its box (a
// link at the end of a row too long for it) shows its text cut mid-letter
// with no ellipsis. The text stands in its box by its alignment, as wide as
// it measures, or as the box with an ellipsis. Only the width counts: a
// scrolling view shows its content a part at a time, and a control out of
// sight altogether shows nothing to cut.
void CollectTextsPastTheirControl(const Json::Value& node,
                                  const Json::Value& seen,
                                  const std::string& where,
                                  std::vector<std::string>* cut) {
  if (!node.isObject() || !node["visible"].asBool())
    return;
  const Json::Value visible = Clipped(node["rect"], seen);
  if (Width(visible) <= 0 || Height(visible) <= 0)
    return;
  const Json::Value& extent = node["textextent"];
  const Json::Value& box = node["textbox"];
  if (extent.isArray() && box.isArray() && !node["text"].asString().empty()) {
    const int width =
        node["ellipsis"].asBool() ? std::min(extent[0].asInt(), Width(box)) : extent[0].asInt();
    const std::string align = node["textalign"].asString();
    const int left = align == "center"  ? box[0].asInt() + (Width(box) - width) / 2
                     : align == "right" ? box[2].asInt() - width
                                        : box[0].asInt();
    if (left < visible[0].asInt() || left + width > visible[2].asInt()) {
      cut->push_back(where + ": " + node["name"].asString() + " " + node["textid"].asString() +
                     " \"" + node["text"].asString() + "\" is drawn from " +
                     std::to_string(left) + " to " + std::to_string(left + width) +
                     ", seen from " + std::to_string(visible[0].asInt()) + " to " +
                     std::to_string(visible[2].asInt()));
    }
  }
  for (const Json::Value& child : node["children"])
    CollectTextsPastTheirControl(child, visible, where, cut);
}

// Appends a line for each shown scrolling box of `node`'s subtree whose
// content is taller than the box while its vertical bar is not shown: the
// player sees a view cut at its bottom edge and nothing that says there is
// more.
void CollectHiddenOverflow(const Json::Value& node,
                           const std::string& where,
                           std::vector<std::string>* hidden) {
  if (!node.isObject() || !node["visible"].asBool())
    return;
  if (node.isMember("vbarshown") && !node["vbarshown"].asBool()) {
    bool any = false;
    int top = 0;
    int bottom = 0;
    for (const Json::Value& child : node["children"]) {
      if (!child.isObject() || !child["visible"].asBool())
        continue;
      top = any ? std::min(top, child["rect"][1].asInt()) : child["rect"][1].asInt();
      bottom = any ? std::max(bottom, child["rect"][3].asInt()) : child["rect"][3].asInt();
      any = true;
    }
    if (any && bottom - top > Height(node["rect"])) {
      hidden->push_back(where + ": " + node["name"].asString() + " holds " +
                        std::to_string(bottom - top) + " of content in " +
                        std::to_string(Height(node["rect"])) + " with no scroll bar shown");
    }
  }
  for (const Json::Value& child : node["children"])
    CollectHiddenOverflow(child, where, hidden);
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

bool Inside(const Json::Value& inner, const Json::Value& outer) {
  return inner[0].asInt() >= outer[0].asInt() && inner[1].asInt() >= outer[1].asInt() &&
         inner[2].asInt() <= outer[2].asInt() && inner[3].asInt() <= outer[3].asInt();
}

std::string RectText(const Json::Value& rect) {
  return std::to_string(rect[0].asInt()) + "," + std::to_string(rect[1].asInt()) + " " +
         std::to_string(Width(rect)) + "x" + std::to_string(Height(rect));
}

// Appends a line for each shown control of `node`'s subtree that reaches
// out of `bounds`.
void CollectOutside(const Json::Value& node,
                    const Json::Value& bounds,
                    const std::string& where,
                    std::vector<std::string>* outside) {
  for (const Json::Value& child : node["children"]) {
    if (!child.isObject() || !child["visible"].asBool())
      continue;
    if (!Inside(child["rect"], bounds)) {
      outside->push_back(where + ": " + child["class"].asString() + " " +
                         child["name"].asString() + " at " + RectText(child["rect"]) +
                         " reaches out of the block at " + RectText(bounds));
    }
    CollectOutside(child, bounds, where, outside);
  }
}

// The pre-download area's pages, shot as "page-LANGUAGE-predlc-*.json": each
// shows its content in one block ("box_predlc") that keeps its place and
// size from page to page (the offer turning into the download moves
// nothing), lies in the area, in the game button's column (its right edge
// on the button's, its left edge not left of the button's), and holds
// everything the page shows; the hint
// panel of the offer and of the download has one place and width.
struct PreDownloadBlocks {
  // Per language and scale: the first page's block and panel, and which
  // page they came from.
  struct First {
    std::string page;
    Json::Value block;
    Json::Value panel;
    std::string panel_page;
  };
  std::map<std::string, First> first;
  std::vector<std::string> faults;

  void Check(const std::wstring& name, const Json::Value& root, int scale) {
    const std::string file = test::Narrow(name);
    const std::string kMark = "-predlc-";
    const size_t mark = file.find(kMark);
    if (file.rfind("page-", 0) != 0 || mark == std::string::npos)
      return;
    const std::string where = file + " at " + std::to_string(scale) + "%";
    const std::string key = file.substr(0, mark) + "@" + std::to_string(scale);
    const std::string page = file.substr(mark + kMark.size());
    const Json::Value* area = FindShown(root, "tab_predlc");
    const Json::Value* block = area ? FindShown(*area, "box_predlc") : nullptr;
    const Json::Value* game = FindShown(root, "btn_game");
    if (!area || !block || !game) {
      faults.push_back(where + ": no area, block or game button");
      return;
    }
    const Json::Value& rect = (*block)["rect"];
    const Json::Value& button = (*game)["rect"];
    if (!Inside(rect, (*area)["rect"]))
      faults.push_back(where + ": the block at " + RectText(rect) + " is not inside the area at " +
                       RectText((*area)["rect"]));
    // The button grows to the left with a long text; its right edge stays.
    if (rect[0].asInt() < button[0].asInt() || rect[2].asInt() != button[2].asInt())
      faults.push_back(where + ": the block at " + RectText(rect) +
                       " is not in the game button's column at " + RectText(button));
    CollectOutside(*block, rect, where, &faults);
    auto found = first.find(key);
    if (found == first.end()) {
      found = first.emplace(key, First{page, rect, Json::Value(), ""}).first;
    } else if (found->second.block != rect) {
      faults.push_back(where + ": the block is at " + RectText(rect) + ", on " +
                       found->second.page + " at " + RectText(found->second.block));
    }
    if (const Json::Value* panel = FindShown(*block, "box_hint")) {
      const Json::Value& span = (*panel)["rect"];
      First& seen = found->second;
      if (seen.panel_page.empty()) {
        seen.panel = span;
        seen.panel_page = page;
      } else if (span[0] != seen.panel[0] || span[2] != seen.panel[2]) {
        faults.push_back(where + ": the hint panel spans " + RectText(span) + ", on " +
                         seen.panel_page + " " + RectText(seen.panel));
      }
    }
  }
};

const Tool kTools[] = {{"MainWindow", TVL_MAIN_SHOTS},
                       {"MainPages", TVL_PAGE_SHOTS},
                       {"Settings", TVL_SETTING_SHOTS},
                       {"Dialogs", TVL_DIALOG_SHOTS},
                       {"Boxes", TVL_BOX_SHOTS}};
constexpr int kScales[] = {95, 100, 125, 150};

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

TEST_P(TextFitTest, EveryLabelFitsInEveryLanguageAt95And100And125And150Percent) {
  std::vector<std::string> cut;
  std::vector<std::string> past;
  std::vector<std::string> jumping;
  PreDownloadBlocks blocks;
  std::vector<std::string> hidden;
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
      CollectTextsPastTheirControl(tree["root"], tree["root"]["rect"], where, &past);
      CollectJumpingPanels(out.path(), name, where, &jumping);
      blocks.Check(name, tree["root"], scale);
      CollectHiddenOverflow(tree["root"], where, &hidden);
    }
  }
  std::string report;
  for (const std::string& line : cut)
    report += line + "\n";
  EXPECT_TRUE(cut.empty()) << cut.size() << " cut texts:\n" << report;
  std::string beyond;
  for (const std::string& line : past)
    beyond += line + "\n";
  EXPECT_TRUE(past.empty()) << past.size() << " texts drawn past their control:\n" << beyond;
  std::string jumps;
  for (const std::string& line : jumping)
    jumps += line + "\n";
  EXPECT_TRUE(jumping.empty()) << "panels that change with an animated text:\n" << jumps;
  std::string moved;
  for (const std::string& line : blocks.faults)
    moved += line + "\n";
  EXPECT_TRUE(blocks.faults.empty()) << "pre-download blocks out of place:\n" << moved;
  std::string unseen;
  for (const std::string& line : hidden)
    unseen += line + "\n";
  EXPECT_TRUE(hidden.empty()) << "views cut with no scroll bar:\n" << unseen;
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    TextFitTest,
    testing::ValuesIn(kTools),
    [](const testing::TestParamInfo<Tool>& info) { return std::string(info.param.name); });

}  // namespace
