// Seeded hostile skins through the markup builder, in each of the ways a
// layout is built (alone, for a window, into a box, into a parent, alone
// and then attached to a window), each
// tree then laid out and painted: style classes in cycles and long chains,
// include chains across many files (deep, spelled differently, cyclic) and
// include fan-out, images whose files claim huge sizes or 100,000 frames or
// hide their frame, outline lists of absurd length and sizes at the 32-bit
// limit, image and include names whose ".." climbs out of the resource root
// to files beside it (never read: no sentinel control is made, no outside
// image decoded), in every spelling of the climb, the system's trimming of
// trailing dots and blanks included; and beyond single files:
// large images together past the pixels all images may hold, one heavy
// include under a hundred spellings, an Event binding millions of handlers,
// boxes nested thousands deep across includes, a check box whose events flip
// it back, classes fanning out ten ways per level, includes of files full
// of elements that make nothing, files whose bytes hold a zero or are not
// UTF-8, and child boxes whose files hold child boxes, each loading when its
// tree meets a window. Each skin
// builds or fails with the skin-failure report; none may take more than
// 256 MiB of memory beyond what the process had (its peak, as the system
// reports it) or stall (the test's time-out), and no control the builder
// made outlives the caller's tree.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/process_memory.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/hostile_images.h"
#include "tests/ui/probe_controls.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/image_budget.h"
#include "ui/core/resource_path.h"
#include "ui/core/skin_limits.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window_impl_base.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace {

constexpr int kSkins = 32;
constexpr uint64_t kMaxExtraMemory = 256ull * 1024 * 1024;

// One hostile skin: its files below the resource root, the layout text the
// builder is given, and the style classes registered globally beforehand.
struct HostileSkin {
  std::map<std::wstring, std::string> files;
  // Files beside the resource root, which no name may reach.
  std::map<std::wstring, std::string> outside_files;
  // Image names of the skin that climb out to them.
  std::vector<std::wstring> climbing_images;
  std::string body;  // elements inside the root ProbeBox
  std::string window_classes;
  std::vector<std::pair<std::wstring, std::wstring>> global_classes;
  std::string kinds;
};

int Pick(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

std::string Num(int64_t value) {
  return std::to_string(value);
}

// Classes naming each other: a chain longer than the depth bound, with a
// back edge (a cycle) now and then, some global and some the window's, one
// reached through an attribute list an event applies.
void AddClassTangle(std::mt19937& random, HostileSkin* skin) {
  const int length = Pick(random, 2, 3 * ui::kMaxClassDepth);
  for (int k = 0; k < length; ++k) {
    const int next = Pick(random, 0, 4) == 0 ? Pick(random, 0, k) : k + 1;
    const std::string attributes = "width=\"" + Num(k + 1) + "\" class=\"c" + Num(next) + " c" +
                                   Num(Pick(random, 0, length)) + "\"";
    if (k % 2 == 0) {
      skin->global_classes.emplace_back(L"c" + std::to_wstring(k),
                                        std::wstring(attributes.begin(), attributes.end()));
    } else {
      std::string escaped;
      for (char c : attributes)
        escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
      skin->window_classes += "<Class name=\"c" + Num(k) + "\" value=\"" + escaped + "\"/>";
    }
  }
  skin->body += "<Probe name=\"tangle\" class=\"c0 c" + Num(length - 1) + "\">"
                "<Event type=\"buttondown\" receiver=\"tangle\" "
                "applyattribute=\"class=&quot;c1 c0&quot;\"/></Probe>";
  skin->kinds += "classes ";
}

// A spelling of `name` the cycle check must see through.
std::string Spelled(std::mt19937& random, const std::string& name) {
  switch (Pick(random, 0, 3)) {
    case 0:
      return "./" + name;
    case 1:
      return "sub/../" + name;
    case 2: {
      std::string upper = name;
      for (char& c : upper)
        c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
      return upper;
    }
    default:
      return name;
  }
}

// A chain of files each including the next, deeper than the nesting bound,
// sometimes closing on itself.
void AddIncludeChain(std::mt19937& random, HostileSkin* skin, int id) {
  const int depth = Pick(random, ui::kMaxIncludeNesting / 2, 3 * ui::kMaxIncludeNesting);
  const std::string stem = "chain" + Num(id) + "_";
  for (int k = 0; k < depth; ++k) {
    const int next = Pick(random, 0, 6) == 0 ? Pick(random, 0, k) : k + 1;
    skin->files[std::wstring(L"chain") + std::to_wstring(id) + L"_" + std::to_wstring(k) +
                L".xml"] = "<Window><Probe/><Include source=\"" +
                           Spelled(random, stem + Num(next) + ".xml") + "\" count=\"" +
                           Num(Pick(random, 1, 2)) + "\"/></Window>";
  }
  skin->body += "<Include source=\"" + stem + "0.xml\"/>";
  skin->kinds += "chain ";
}

// Levels of files each including the next up to a thousand times: a billion
// builds asked for, with or without controls at the end.
void AddFanOut(std::mt19937& random, HostileSkin* skin, int id) {
  const int levels = Pick(random, 2, 4);
  const bool controls = Pick(random, 0, 2) == 0;
  const std::string stem = "fan" + Num(id) + "_";
  for (int k = 0; k < levels; ++k) {
    const std::string inner =
        k + 1 < levels ? "<Include source=\"" + stem + Num(k + 1) + ".xml\" count=\"" +
                             Num(Pick(random, 500, 1000)) + "\"/>"
                       : (controls ? "<Probe/>" : "");
    skin->files[std::wstring(L"fan") + std::to_wstring(id) + L"_" + std::to_wstring(k) + L".xml"] =
        "<Window>" + inner + "</Window>";
  }
  skin->body += "<Include source=\"" + stem + "0.xml\" count=\"" + Num(Pick(random, 1, 1000)) +
                "\"/>";
  skin->kinds += controls ? "fan-out(controls) " : "fan-out ";
}

// Images whose files claim more than the decoder may be asked for, beside
// a small animation that may be decoded.
void AddHugeImages(std::mt19937& random, HostileSkin* skin) {
  skin->files[L"claims.png"] = test::PngFile(Pick(random, 20000, 200000), 100000, false);
  skin->files[L"wide.png"] = test::PngFile(ui::kMaxImageSide + 1, 1, true);
  skin->files[L"frames.gif"] = test::GifFile(100000);
  skin->files[L"screen.gif"] = test::GifFile(2, 65535, 65535);
  skin->files[L"small.gif"] = test::GifFile(12);
  skin->files[L"hidden.jpg"] = test::JpegFrameBehindLoneMarker(0xD0);
  const char* const names[] = {"claims.png", "wide.png",  "frames.gif",
                               "screen.gif", "small.gif", "hidden.jpg"};
  const char* const attributes[] = {"bkimage", "normalimage", "hotimage", "forenormalimage"};
  for (int i = 0; i < 6; ++i) {
    const std::string size = Pick(random, 0, 1) ? "width=\"auto\" height=\"auto\"" : "width=\"30\"";
    skin->body += std::string("<Control ") + attributes[Pick(random, 0, 3)] + "=\"file='" +
                  names[Pick(random, 0, 5)] + "'\" " + size + "/>";
  }
  skin->kinds += "images ";
}

// Outline lists of any length, and sizes at the 32-bit limit.
void AddOutlinesAndExtremes(std::mt19937& random, HostileSkin* skin) {
  const int64_t counts[] = {ui::kMaxOutlineEntries, ui::kMaxOutlineEntries + 1, 2000000000,
                            2147483647, -5};
  for (int i = 0; i < 3; ++i) {
    skin->body += "<Label text=\"Outlined\" width=\"auto\" height=\"auto\" gradient_outline=\"red,"
                  "blue," +
                  Num(counts[Pick(random, 0, 4)]) + "," + (Pick(random, 0, 1) ? "true" : "false") +
                  "\"/>";
  }
  const std::string limit = "2147483647";
  skin->body += "<Probe width=\"" + limit + "\" height=\"" + limit + "\" margin=\"" + limit + "," +
                limit + "," + limit + "," + limit + "\"/><ProbeBox childmargin=\"" + limit +
                "\" padding=\"" + limit + ",0," + limit + ",0\"><Probe width=\"" + limit +
                "\"/><Probe width=\"" + limit + "\"/></ProbeBox>";
  skin->kinds += "outlines ";
}

// Sixteen pictures, each within every bound of a single image, that
// together ask for eight times the pixels all images may hold at once.
void AddManyLargeImages(HostileSkin* skin) {
  static const std::string large =
      test::PngFile(4096, static_cast<uint32_t>(ui::kMaxLiveImagePixels / 4096 / 2), true);
  for (int k = 0; k < 16; ++k) {
    skin->files[L"large" + std::to_wstring(k) + L".png"] = large;
    skin->body += "<Control bkimage=\"file='large" + Num(k) + ".png'\" width=\"30\" height=\"10\"/>";
  }
  skin->kinds += "large-images ";
}

// One layout of nearly the largest markup a file may hold, included under a
// hundred spellings of its name: parsed once, however it is spelled.
void AddIncludeSpellings(HostileSkin* skin, int id) {
  static const std::string heavy =
      "<Window><!--" + std::string(ui::kMaxMarkupFileSize - 1024, 'x') + "--><Probe/></Window>";
  const std::string name = "spelled_include_" + Num(id) + ".xml";
  skin->files[std::wstring(name.begin(), name.end())] = heavy;
  for (int k = 0; k < 100; ++k) {
    std::string spelled = name;
    for (size_t at = 0, bit = 0; at < spelled.size() && bit < 7; ++at) {
      if (!::isalpha(static_cast<unsigned char>(spelled[at])))
        continue;
      if (k & (1 << bit))
        spelled[at] = static_cast<char>(::toupper(static_cast<unsigned char>(spelled[at])));
      ++bit;
    }
    skin->body += "<Include source=\"" + spelled + "\"/>";
  }
  skin->kinds += "spellings ";
}

// One Event element that binds two thousand types to two thousand
// receivers: four million bindings from 24 KB of text.
void AddEventFlood(HostileSkin* skin) {
  std::string types, receivers;
  for (int k = 0; k < 2000; ++k) {
    types += "buttondown ";
    receivers += "flood ";
  }
  skin->body += "<Probe name=\"flood\"><Event type=\"" + types + "\" receiver=\"" + receivers +
                "\" applyattribute=\"width=&quot;5&quot;\"/></Probe>";
  skin->kinds += "event-flood ";
}

// Thirty-two files each nesting 240 boxes round an include of the next:
// each file within the nesting of one document, 7,680 levels together.
void AddDeepNesting(HostileSkin* skin, int id) {
  const int files = ui::kMaxIncludeNesting;
  for (int k = 0; k < files; ++k) {
    std::string text = "<Window>";
    for (int level = 0; level < 240; ++level)
      text += "<ProbeBox>";
    text += k + 1 < files ? "<Include source=\"nest" + Num(id) + "_" + Num(k + 1) + ".xml\"/>"
                          : std::string("<Probe/>");
    for (int level = 0; level < 240; ++level)
      text += "</ProbeBox>";
    skin->files[L"nest" + std::to_wstring(id) + L"_" + std::to_wstring(k) + L".xml"] =
        text + "</Window>";
  }
  skin->body += "<Include source=\"nest" + Num(id) + "_0.xml\"/>";
  skin->kinds += "deep-nesting ";
}

// A check box whose select unselects it and whose unselect selects it.
void AddFlippingCheckBox(HostileSkin* skin) {
  skin->body += "<CheckBox name=\"flip\">"
                "<Event type=\"select\" receiver=\"flip\" applyattribute=\"selected=&quot;false&quot;\"/>"
                "<Event type=\"unselect\" receiver=\"flip\" applyattribute=\"selected=&quot;true&quot;\"/>"
                "</CheckBox>";
  skin->kinds += "flip ";
}

// Sixteen levels of classes each naming the next ten times: within the
// depth bound, 10^15 applications for one control.
void AddClassFan(HostileSkin* skin) {
  for (int k = 0; k < ui::kMaxClassDepth; ++k) {
    std::wstring value = L"width=\"1\"";
    if (k + 1 < ui::kMaxClassDepth) {
      value += L" class=\"";
      for (int n = 0; n < 10; ++n)
        value += (n ? L" fan_c" : L"fan_c") + std::to_wstring(k + 1);
      value += L"\"";
    }
    skin->global_classes.emplace_back(L"fan_c" + std::to_wstring(k), value);
  }
  skin->body += "<Probe class=\"fan_c0\"/>";
  skin->kinds += "class-fan ";
}

// A file of 300,000 elements that make no control, included 100,000 times.
void AddElementFlood(HostileSkin* skin, int id) {
  std::string text = "<Window>";
  for (int k = 0; k < 300000; ++k)
    text += "<Nothing/>";
  skin->files[L"flood" + std::to_wstring(id) + L".xml"] = text + "</Window>";
  for (int k = 0; k < 100; ++k)
    skin->body += "<Include source=\"flood" + Num(id) + ".xml\" count=\"1000\"/>";
  skin->kinds += "element-flood ";
}

// Image and include names that climb out of the root to files beside it, in
// the spellings a name can take: either separator, "." and inner segments.
void AddClimbingNames(std::mt19937& random, HostileSkin* skin) {
  skin->outside_files[L"outside.png"] = test::PngFile(4, 4, true);
  skin->outside_files[L"outside.xml"] = "<Window><Sentinel/><Probe/></Window>";
  // The system trims trailing dots and blanks from a segment before it
  // opens a name: "..." and ".. " climb as ".." does.
  const char* const climbs[] = {"../",        "..\\",         "./../",     "sub/../../",
                                "sub\\..\\..\\", "../../../",    "a/b/../../../", ".../",
                                "...\\",       "sub/.../.../", ".. /",      "... \\",
                                "..../"};
  constexpr int kClimbs = sizeof(climbs) / sizeof(climbs[0]);
  for (int i = 0; i < 3; ++i) {
    const std::string climb = climbs[Pick(random, 0, kClimbs - 1)];
    const std::string image = climb + "outside.png";
    skin->climbing_images.emplace_back(image.begin(), image.end());
    skin->body += "<Control width=\"10\" height=\"10\" bkimage=\"file='" + image + "'\"/>";
    skin->body += std::string("<Include source=\"") + climbs[Pick(random, 0, kClimbs - 1)] +
                  "outside.xml\"/>";
  }
  skin->kinds += "climbing ";
}

// Included files damaged in their bytes: a zero byte, or bytes that are not
// UTF-8, after well-formed markup. Each file is malformed as a whole, so
// nothing in it is built.
void AddMalformedText(std::mt19937& random, HostileSkin* skin, int id) {
  const std::string damages[] = {std::string("\xFF\xFE\x00", 3), std::string(1, '\0'), "\xC0\xAF",
                                 "\x80", "\xED\xA0\x80", "caf\xE9", "\xE5\xBE"};
  constexpr int kDamages = sizeof(damages) / sizeof(damages[0]);
  for (int k = 0; k < 3; ++k) {
    const std::string name = "malformed" + Num(id) + "_" + Num(k) + ".xml";
    skin->files[std::wstring(name.begin(), name.end())] =
        "<Window><Malformed/>" + damages[Pick(random, 0, kDamages - 1)] + "<Malformed/></Window>";
    skin->body += "<Include source=\"" + name + "\"/>";
  }
  skin->kinds += "malformed-text ";
}

// Three hundred child boxes of a file holding three hundred child boxes of a
// file of twenty controls: 1.8 million controls, every load after the one
// before had finished when the tree is attached to a window.
void AddChildBoxFan(HostileSkin* skin, int id) {
  const std::string stem = "childfan" + Num(id) + "_";
  std::string leaf = "<Window><VBox>";
  for (int k = 0; k < 20; ++k)
    leaf += "<Control/>";
  std::string middle = "<Window><VBox>";
  for (int k = 0; k < 300; ++k)
    middle += "<ChildBox xmlfile=\"" + stem + "leaf.xml\"/>";
  const std::wstring wide_stem(stem.begin(), stem.end());
  skin->files[wide_stem + L"leaf.xml"] = leaf + "</VBox></Window>";
  skin->files[wide_stem + L"middle.xml"] = middle + "</VBox></Window>";
  for (int k = 0; k < 300; ++k)
    skin->body += "<ChildBox xmlfile=\"" + stem + "middle.xml\"/>";
  skin->kinds += "child-box-fan ";
}

constexpr int kKinds = 15;

void AddPiece(int kind, std::mt19937& random, HostileSkin* skin, int id) {
  switch (kind) {
    case 0:
      AddClassTangle(random, skin);
      break;
    case 1:
      AddIncludeChain(random, skin, id);
      break;
    case 2:
      AddFanOut(random, skin, id);
      break;
    case 3:
      AddHugeImages(random, skin);
      break;
    case 4:
      AddOutlinesAndExtremes(random, skin);
      break;
    case 5:
      AddManyLargeImages(skin);
      break;
    case 6:
      AddIncludeSpellings(skin, id);
      break;
    case 7:
      AddEventFlood(skin);
      break;
    case 8:
      AddDeepNesting(skin, id);
      break;
    case 9:
      AddFlippingCheckBox(skin);
      break;
    case 10:
      AddClassFan(skin);
      break;
    case 11:
      AddElementFlood(skin, id);
      break;
    case 12:
      AddClimbingNames(random, skin);
      break;
    case 13:
      AddMalformedText(random, skin, id);
      break;
    default:
      AddChildBoxFan(skin, id);
      break;
  }
}

HostileSkin Generate(std::mt19937& random, int id) {
  HostileSkin skin;
  const int pieces = Pick(random, 1, 3);
  for (int p = 0; p < pieces; ++p) {
    // Each kind leads one of the first skins, so that every kind is built.
    const int kind = p == 0 && id < kKinds ? id : Pick(random, 0, kKinds - 1);
    AddPiece(kind, random, &skin, id * 10 + p);
  }
  return skin;
}

class HostileSkinTest : public test::UiTest {
 protected:
  // Lays the tree out and paints it, which decodes its images; then, while
  // the tree lives, checks that no image beside the root was decoded.
  void LayOutAndPaint(ui::Control* root, const HostileSkin& skin) {
    root->SetPos(ui::Rect(0, 0, 640, 480));
    const ui::Rect all(0, 0, 640, 480);
    root->Paint(context_.get(), all);
    root->PaintChildren(context_.get(), all);
    // A control without a skin folder takes a relative name below the root.
    for (const std::wstring& name : skin.climbing_images) {
      const std::wstring path =
          ui::ResourcePath::Normalize(ui::UiGlobals::GetResourcePath() + L"\\" + name);
      EXPECT_EQ(nullptr, ui::UiGlobals::FindCachedImage(path)) << "decoded " << name.c_str();
    }
  }

  test::ProbeControls probes_;
  std::unique_ptr<ui::IRenderContext> context_;
};

TEST_F(HostileSkinTest, EveryHostileSkinBuildsOrFailsWithinItsBounds) {
  context_ = ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
  ASSERT_TRUE(context_->Resize(640, 480));
  const uint64_t peak_before = test::PeakMemory();
  ASSERT_GT(peak_before, 0u);
  std::mt19937 random(20261213);
  // A sentinel is asked for only by a layout read from beside the root, a
  // malformed element only by a file whose bytes are damaged.
  int sentinels = 0;
  int malformed = 0;
  auto callback = [this, &sentinels, &malformed](const std::wstring& tag) -> ui::Control* {
    if (tag == L"Sentinel") {
      ++sentinels;
      return nullptr;
    }
    if (tag == L"Malformed") {
      ++malformed;
      return nullptr;
    }
    return probes_.Make(tag);
  };
  int built = 0;
  int failed = 0;
  for (int n = 0; n < kSkins; ++n) {
    test::TempDir beside;
    const std::wstring root = beside.Join(L"skin");
    ui::UiGlobals::SetResourcePath(root);
    ui::UiGlobals::RemoveAllNamedResources();
    ui::UiGlobals::ClearImageCache();
    const HostileSkin skin = Generate(random, n);
    SCOPED_TRACE(testing::Message() << "skin " << n << ": " << skin.kinds);
    for (const auto& file : skin.files)
      beside.WriteFile(L"skin\\" + file.first, file.second);
    for (const auto& file : skin.outside_files)
      beside.WriteFile(file.first, file.second);
    for (const auto& entry : skin.global_classes)
      ui::UiGlobals::AddClass(entry.first, entry.second);
    const std::string text = "<Window>" + skin.window_classes + "<ProbeBox name=\"root\">" +
                             skin.body + "</ProbeBox></Window>";
    const std::wstring layout(text.begin(), text.end());

    test::CountingWindow window;
    ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 200, 200)));
    for (int way = 0; way < 5; ++way) {
      SCOPED_TRACE(way);
      probes_.Clear();
      skin_failures.clear();
      ui::MarkupBuilder builder;
      bool made_something = false;
      switch (way) {
        case 0: {  // alone
          std::unique_ptr<ui::Control> tree(builder.Create(layout, callback, nullptr));
          made_something = tree != nullptr;
          if (tree)
            LayOutAndPaint(tree.get(), skin);
          break;
        }
        case 1: {  // for a window
          std::unique_ptr<ui::Control> tree(builder.Create(layout, callback, &window));
          made_something = tree != nullptr;
          if (tree) {
            tree->SetWindow(&window);
            if (ui::Control* tangle = window.FindControlByName(L"tangle"))
              tangle->SendEvent(ui::kEvButtonDown);
            if (ui::Control* flip = window.FindControlByName(L"flip"))
              flip->SetAttribute(L"selected", L"true");
            LayOutAndPaint(tree.get(), skin);
          }
          break;
        }
        case 2: {  // into a box
          ui::VBox box;
          box.SetWindow(&window);
          made_something = builder.Create(layout, callback, &window, nullptr, &box) == &box;
          LayOutAndPaint(&box, skin);
          break;
        }
        case 3: {  // into a parent
          ui::HBox parent;
          made_something = builder.Create(layout, callback, nullptr, &parent) != nullptr;
          LayOutAndPaint(&parent, skin);
          break;
        }
        default: {  // alone, then attached to a window, which initialises it
          test::CountingWindow attached;
          ASSERT_NE(nullptr, attached.CreateAndBind(ui::Rect(0, 0, 200, 200)));
          ui::Control* tree = builder.Create(layout, callback, nullptr);
          made_something = tree != nullptr;
          if (tree) {
            attached.AttachRoot(tree);
            LayOutAndPaint(tree, skin);
          }
          break;
        }
      }
      const bool reported = !skin_failures.empty();
      EXPECT_TRUE(made_something || reported);
      EXPECT_LE(skin_failures.size(), 1u);
      // The layout is given as text: a report names no file, or the file a
      // child box failed to load.
      if (reported) {
        EXPECT_EQ(0u, skin_failures[0].rfind(
                          std::wstring(ui::kSkinErrorCaption) + L"|Failed to load xml file ", 0))
            << std::string(skin_failures[0].begin(), skin_failures[0].end());
      }
      built += made_something && !reported ? 1 : 0;
      failed += reported ? 1 : 0;
      // The caller's tree is gone: nothing the builder made outlives it, and
      // the pixels of its images are free again.
      ASSERT_EQ(0u, probes_.Alive());
      EXPECT_EQ(0u, ui::PixelReservation::InUse());
      EXPECT_EQ(0, sentinels);
      EXPECT_EQ(0, malformed);
    }
    const uint64_t peak = test::PeakMemory();
    ASSERT_LE(peak, peak_before + kMaxExtraMemory) << "peak " << peak << ", before " << peak_before;
  }
  // The generator must give skins of both outcomes, or it tests too little.
  EXPECT_GT(built, kSkins);
  EXPECT_GT(failed, 0);
  ui::UiGlobals::ClearImageCache();
}

}  // namespace
