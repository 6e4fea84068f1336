// The settings window in Arabic as the picture tool draws it for the demo:
// every label, check box, option and button text has smoothed glyph edges,
// ink fading into its background through intermediate values, not the two
// colours of text drawn without smoothing (as a face whose table asks for
// none at small sizes draws it).
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/util/json_util.h"
#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/file_content.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/png_probe.h"
#include "ui/render/gdiplus_session.h"

namespace {

struct Box {
  int left, top, right, bottom;
};

Box BoxOf(const Json::Value& rect) {
  return Box{rect[0].asInt(), rect[1].asInt(), rect[2].asInt(), rect[3].asInt()};
}

bool Inside(const Box& inner, const Box& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom && inner.left < inner.right && inner.top < inner.bottom;
}

int Distance(uint32_t a, uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift < 24; shift += 8)
    sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
  return sum;
}

// The text boxes of the shown controls with text under `node` that lie
// whole in `view` (the scrolled pages' viewport once inside it).
void CollectTexts(const Json::Value& node,
                  Box view,
                  std::vector<std::pair<std::string, Box>>* texts) {
  if (!node["visible"].asBool())
    return;
  if (node["name"].asString() == "setting_pages")
    view = BoxOf(node["rect"]);
  if (!node["text"].asString().empty() && node["textbox"].isArray()) {
    const Box box = BoxOf(node["textbox"]);
    if (Inside(box, view))
      texts->emplace_back(node["text"].asString(), box);
  }
  for (const Json::Value& child : node["children"])
    CollectTexts(child, view, texts);
}

TEST(SettingTextSmoothing, EveryArabicTextOfTheSettingsWindowIsSmoothed) {
  ui::GdiplusSession gdiplus;
  test::TempDir out;
  const std::wstring command = std::wstring(L"\"") + TVL_SETTING_SHOTS + L"\" \"" +
                               TVL_RESOURCES_DIR + L"\" \"" + out.path() + L"\" --trees ar";
  ASSERT_EQ(0, test::RunProcess(command, 300000));
  int checked = 0;
  for (const wchar_t* page : {L"general", L"resources", L"version"}) {
    const std::wstring base = out.Join(std::wstring(L"settings-ar-") + page);
    Json::Value tree;
    ASSERT_TRUE(JsonUtil::Parse(test::ReadFileContent(base + L".json"), &tree, nullptr));
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        test::DecodePngArgb(test::ReadFileContent(base + L".png"), &width, &height);
    ASSERT_GT(width, 0);
    std::vector<std::pair<std::string, Box>> texts;
    CollectTexts(tree["root"], Box{0, 0, width, height}, &texts);
    for (const auto& text : texts) {
      const Box& box = text.second;
      // The background is the box's commonest colour; the ink what lies
      // farthest from it.
      std::map<uint32_t, int> counts;
      for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x)
          ++counts[pixels[y * width + x] & 0xFFFFFF];
      }
      uint32_t background = 0;
      int most = 0;
      for (const auto& count : counts) {
        if (count.second > most) {
          most = count.second;
          background = count.first;
        }
      }
      int farthest = 0;
      for (const auto& count : counts)
        farthest = std::max(farthest, Distance(count.first, background));
      int ink = 0, edge = 0;
      for (const auto& count : counts) {
        const int d = Distance(count.first, background);
        if (d * 5 >= farthest * 4)
          ink += count.second;
        else if (d * 5 > farthest)
          edge += count.second;
      }
      ASSERT_GT(ink, 0) << text.first;
      // Smoothed letters fade at their edges (bold ones have fewer edge
      // pixels for their ink, down to one in 25 on a button's gradient);
      // letters drawn without smoothing have none at all.
      EXPECT_TRUE(edge >= 3 && edge * 50 >= ink) << test::Narrow(page) << ": " << text.first << " ink " << ink
                               << " edge " << edge;
      ++checked;
    }
  }
  EXPECT_GE(checked, 20);
}

}  // namespace
