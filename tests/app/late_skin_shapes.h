// Shapes of an outside skin that only a window meets, after the start: a
// settings page of many child boxes, hundreds of controls each resampling
// the background at a size of its own, an animated background, text that
// wraps at every word, thousands of override texts. Each edits the members
// of the outside archive (outside_skin.h). Shared by the test that the
// windows stay the player's under each and the test of how long the main
// window takes to answer under each. Plain data; any thread.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/outside_skin.h"
#include "tests/support/short_words.h"
#include "tests/ui/hostile_images.h"
#include "tests/ui/zip_builder.h"

namespace test {

struct LateShape {
  const char* what;
  std::function<void(std::vector<ZipMember>*)> apply;
};

// `count` controls in one box, each drawing the main window's background at
// a width of its own, so that none shares another's resized piece. Floating
// below the headlines, under every other control and letting the pointer
// through.
inline void BackgroundAtWidthsOfTheirOwn(std::vector<ZipMember>* m, int count) {
  std::string box =
      "<Box float=\"true\" margin=\"0,240,0,0\" height=\"200\" mouse=\"false\" "
      "mousechild=\"false\">";
  for (int i = 0; i < count; ++i) {
    box += "<Control width=\"" + std::to_string(700 + i) +
           "\" height=\"200\" mouse=\"false\" bkimage=\"bg.png\"/>";
  }
  IntoMainRootBox(m, box + "</Box>");
}

inline const LateShape kLateShapes[] = {
    {"the genuine skin", [](std::vector<ZipMember>*) {}},
    {"300 child boxes of a file of 300 child boxes of 20 controls in a settings page",
     [](std::vector<ZipMember>* m) {
       AddMember(m, "setting/cb_leaf.xml", ControlsFile(20));
       std::string middle = "<Window><VBox>";
       for (int i = 0; i < 300; ++i)
         middle += "<ChildBox xmlfile=\"setting/cb_leaf.xml\" height=\"1\"/>";
       AddMember(m, "setting/cb_mid.xml", middle + "</VBox></Window>");
       std::string boxes;
       for (int i = 0; i < 300; ++i)
         boxes += "<ChildBox xmlfile=\"setting/cb_mid.xml\" height=\"1\"/>";
       IntoSettingsPage(m, boxes);
     }},
    {"a child box of 200,000 controls in a settings page",
     [](std::vector<ZipMember>* m) {
       AddMember(m, "setting/cb_big.xml", ControlsFile(200000));
       IntoSettingsPage(m, "<ChildBox xmlfile=\"setting/cb_big.xml\" height=\"1\"/>");
     }},
    {"600 controls in one box, each drawing the background at a width of its own",
     [](std::vector<ZipMember>* m) { BackgroundAtWidthsOfTheirOwn(m, 600); }},
    {"a background of 2,000 one-pixel frames of no delay",
     [](std::vector<ZipMember>* m) {
       AddMember(m, "main/bg_frames.gif", GifFile(2000, 1, 1, 0));
       std::string& main = Find(m, kMainSkin)->data;
       const size_t at = main.find("bkimage=\"bg.png\"");
       main.replace(at, std::string("bkimage=\"bg.png\"").size(), "bkimage=\"bg_frames.gif\"");
     }},
    // Each label wraps to the window's width a paragraph with a thousand
    // places to break a line at on every line.
    {"200 wrapped labels of 4 KiB of short words in a 1 px font",
     [](std::vector<ZipMember>* m) {
       std::string& global = Find(m, kGlobal)->data;
       global.insert(global.find("<Font "), "<Font id=\"tiny_1\" name=\"system\" size=\"1\"/>");
       std::string labels = "<VBox height=\"1\">";
       for (uint32_t i = 0; i < 200; ++i) {
         labels += "<Label width=\"stretch\" height=\"auto\" singleline=\"false\" "
                   "font=\"tiny_1\" text=\"" + ShortWords(4096, i) + "\"/>";
       }
       IntoMainRootBox(m, labels + "</VBox>");
     }},
    {"30,000 override texts in common_config.json",
     [](std::vector<ZipMember>* m) {
       std::string entries;
       for (int i = 0; i < 30000; ++i) {
         entries +=
             std::string(i ? "," : "") + "{\"key\":\"S" + std::to_string(i) + "\",\"value\":\"v\"}";
       }
       SetOverrideTexts(m, entries);
     }},
};

}  // namespace test
